#pragma once
// The grid of a data page as a table model: cells are produced on demand from
// the data handler's shown arrays, never copied. Columns: record number, date
// and time (only when the data carry time stamps), one per channel of the
// page's devices, and the comments when they are shown.
//
// Rows can be hidden (filtered records, rows outside the chart's visible
// range); the model then lists only the rows that remain, in record order or
// newest first.

#include "settings/ColorText.h"

#include <QAbstractTableModel>
#include <QColor>

#include <string>
#include <vector>

namespace quorta::inline core {
class TMeasDataHandler;
}  // namespace quorta::core

namespace quorta::inline gui {


// What the grid's columns show; set by the data view whenever the devices
// or the view settings change.
struct TGridLayout {
  bool HasTimeStamps = true;
  bool ShowComments = false;
  // Per channel column (device order): the two header lines.
  std::vector<std::string> DeviceHeaders;   // device name above its first shown channel, else empty
  std::vector<std::string> ChannelHeaders;  // "name, unit"
  std::vector<bool> ChannelShaded;          // the channel's device group is shaded
  std::string DateHeader;
  std::string TimeHeader;
  std::string CommentHeader;
};

class TDataGridModel : public QAbstractTableModel {
 public:
  // The handler must outlive the model.
  explicit TDataGridModel(const TMeasDataHandler& handler, QObject* parent = nullptr);

  void SetLayout(TGridLayout layout);
  const TGridLayout& Layout() const { return layout_; }

  // The number of records that hold data (a recording fills its arrays row
  // by row). Growing the count inserts rows without a reset.
  void SetRecordCount(int records);
  int RecordCount() const { return records_; }

  void SetNewestFirst(bool on);
  bool NewestFirst() const { return newestFirst_; }

  // Records not listed; an empty list shows all.
  void SetHiddenRecords(const std::vector<bool>& hidden);
  int HiddenRowCount() const { return hiddenCount_; }

  // "1" at a channel: its values show without decimals.
  void SetIntegerChannels(std::string flags);
  void SetDeviceShading(bool on);
  // Per-cell colours by channel and record; kNoCellColour marks none.
  void SetCellColours(int records, int channels);
  void SetCellColour(int record, int channel, TColor colour);
  TColor CellColour(int record, int channel) const;
  void SetSaturationColours(bool on);
  bool SaturationColours() const { return saturationColours_; }
  // Cells whose text contains `text` are marked (an empty text marks none).
  void SetHighlightedText(const std::string& text, bool matchCase);
  bool IsHighlighted(int column, int record) const;

  // Column kinds and positions.
  int DateColumn() const { return layout_.HasTimeStamps ? 1 : -1; }
  int TimeColumn() const { return layout_.HasTimeStamps ? 2 : -1; }
  int FirstChannelColumn() const { return layout_.HasTimeStamps ? 3 : 1; }
  int ChannelColumn(int channel) const { return FirstChannelColumn() + channel; }
  int CommentColumn() const;
  int ChannelOfColumn(int column) const;  // -1 for other columns

  // The record shown in a grid row (0-based rows below the headers); -1 outside.
  int RecordOfRow(int row) const;
  // The grid row of a record; -1 when it is hidden or outside.
  int RowOfRecord(int record) const;

  // The text of a cell with the two header rows counted as rows 0 and 1.
  std::string CellText(int column, int gridRow) const;
  // The longest text seen in a column (starts with its header).
  const std::string& RememberedText(int column) const;

  // Cells of new or changed rows of one record.
  void RecordChanged(int record);
  // Everything changed (a load, computed channels).
  void Reset();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::string DataText(int column, int record) const;
  void RebuildRowMap();

  QString highlightedText_;
  Qt::CaseSensitivity highlightCase_ = Qt::CaseInsensitive;
  void ResetRememberedTexts();

  const TMeasDataHandler& handler_;
  TGridLayout layout_;
  int records_ = 0;
  bool newestFirst_ = false;
  std::vector<bool> hidden_;
  int hiddenCount_ = 0;
  std::vector<int> rowRecords_;  // only when rows are hidden
  std::string integerFlags_;
  bool shading_ = true;
  bool saturationColours_ = false;
  int colourRecords_ = 0;
  int colourChannels_ = 0;
  std::vector<TColor> cellColours_;
  mutable std::vector<std::string> rememberedTexts_;
};

inline constexpr TColor kNoCellColour = 0x1FFFFFFF;
// $CCFFFF: the background of shaded device groups.
inline constexpr TColor kShadeColour = 0xCCFFFF;

QColor ToQColor(TColor colour);
TColor FromQColor(const QColor& colour);

// TDateTime (days since 1899-12-30, local clock) as the grid shows it.
std::string GridDateText(double dateTime);
std::string GridTimeText(double dateTime);

}  // namespace quorta::gui
