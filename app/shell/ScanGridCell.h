#pragma once
// A choice inside a grid cell of the scan start window: a column of radio
// buttons, one per choice, exactly one checked. A click (or Choose) reports
// the choice through OnChosen; Set changes the choices without reporting.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QTableWidget;
class QVBoxLayout;

namespace quorta::inline gui {

class TRadioCell final : public QWidget {
 public:
  explicit TRadioCell(QWidget* parent = nullptr);

  // Replaces the choices; `selected` outside them checks none.
  void Set(const std::vector<std::string>& choices, int selected);
  int Count() const;
  // The checked choice, -1 when none is.
  int Selected() const;
  QString SelectedText() const;
  // Checks the choice without reporting it.
  void Select(int index);
  // As a click on choice `index`: checks it and reports it.
  void Choose(int index);

  std::function<void(int index)> OnChosen;

 private:
  QButtonGroup* group_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
};

// The width left for the columns of a grid: its width inside the frame, less
// the vertical scroll bar when the rows need one. Taken from the grid's own
// geometry, so it holds before the grid has been shown.
int GridClientWidth(const QTableWidget& grid);

// The width a grid column needs to show its header text and every cell
// whole: the widest of the header's size hint, the cells' widgets' size
// hints and the items' texts, and at least `least`.
int ColumnNeed(const QTableWidget& grid, int column, int least);

}  // namespace quorta::gui
