#pragma once
// The grid half of a page's data view: the table of records (read on demand
// from the data handler through TDataGridModel) with its search bar. What
// the grid shows of the records (layout, hidden rows) is set by the data view.

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QTableView;
class QToolButton;

namespace quorta::inline core {
class TMeasDataHandler;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDataGridModel;

class TDataGridPanel : public QWidget {
 public:
  TDataGridPanel(TProgSettings& settings, const TMeasDataHandler& handler, QWidget* parent = nullptr);

  QTableView* Grid() const { return grid_; }
  TDataGridModel& Model() const { return *model_; }

  // Texts of the search bar in the program's language.
  void ApplyTexts();
  // Each column as wide as its longest text (header lines included).
  void AutoSizeColumns();
  void ToggleSearchBar();
  bool SearchBarShown() const;
  // Selects the next visible cell (after the current one, wrapping) whose
  // text contains `text`; false when none does.
  bool FindText(const std::string& text, bool forward, bool matchCase);
  // What the search bar's buttons do: its text, with its match-case choice.
  bool FindNextFromBar(bool forward);
  // Selects the row of a record and scrolls it into view.
  void SelectRecord(int record);
  // The channels (0-based) whose columns are not hidden, in order.
  std::vector<int> ShownChannels(int channelCount) const;

 private:
  TProgSettings& settings_;
  QTableView* grid_ = nullptr;
  TDataGridModel* model_ = nullptr;
  QWidget* searchBar_ = nullptr;
  QLineEdit* searchEdit_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QToolButton* highlightAll_ = nullptr;

  void UpdateHighlight();
};

}  // namespace quorta::gui
