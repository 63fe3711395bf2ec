/*
 * Adapts a page's data frame to the computed-channel interface: each call forwards to the frame,
 * and small flags remember what was last applied, so repeated or needless calls do nothing. The
 * integer flag string is compared with the last one sent. Clearing of filtered rows runs only
 * after a marking, and saturation colours are torn down only while shown. Marking and clearing
 * pass the grid's current row order, so the frame keeps it.
 */
#include "shell/ComputedChannelView.h"

#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"

#include <QTableView>

namespace quorta::inline gui {

void TDataFrameComputedView::SetIntegerChannels(const std::string& flags) {
  // An unchanged flag string skips the model update, so a repeated call costs nothing.
  if (flags == integerFlags_) return;
  integerFlags_ = flags;
  view_.SetIntegerChannels(flags);
}

void TDataFrameComputedView::MarkFilteredRows(const std::vector<int>& rows) {
  view_.MarkFilteredRows(rows, view_.NewestFirst());
  rowsMarked_ = true;
}

void TDataFrameComputedView::ClearFilteredRows() {
  // Without an earlier marking there is nothing to clear, and the frame's remaking of all series
  // points is avoided.
  if (!rowsMarked_) return;
  view_.ClearFilteredRows(view_.NewestFirst());
  rowsMarked_ = false;
}

void TDataFrameComputedView::ShowSaturationColours(const TComputedRows& rows) {
  // One entry per channel and row, plus one, all without colour at first.
  view_.SetCellColours(rows.ColourRows + 1, rows.ColourChannels);
  for (const auto& [channel, colours] : rows.SaturationColours) {
    for (std::size_t record = 0; record < colours.size(); ++record) {
      view_.SetCellColour(static_cast<int>(record), channel, colours[record]);
    }
  }
  // The style sheet is set only on the first showing; later calls just refill the colour table.
  if (!coloured_) {
    // The colours stay readable under the selection: no row highlight, the
    // selected cells framed instead.
    const QColor frame = ToQColor(kSatSelectionColour);
    view_.Grid()->setStyleSheet(QStringLiteral("QTableView { selection-background-color: transparent; "
                                               "selection-color: palette(text); } "
                                               "QTableView::item:selected { border: 2px solid %1; }")
                                    .arg(frame.name()));
  }
  view_.SetSaturationColours(true);
  coloured_ = true;
}

void TDataFrameComputedView::HideSaturationColours() {
  if (!coloured_) return;
  view_.SetSaturationColours(false);
  view_.SetCellColours(0, 0);
  view_.Grid()->setStyleSheet(QString());
  coloured_ = false;
}

void TDataFrameComputedView::RefillFromShown() {
  if (!refill_) return;
  // The chart is filled in full, not incrementally; the grid model is then reset so every cell
  // reads again.
  view_.FillChart(false);
  view_.GridModel().Reset();
}

}  // namespace quorta::gui
