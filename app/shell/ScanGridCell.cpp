/*
 * Helpers for QTableWidget grids. TRadioCell is a cell widget holding a column of exclusive radio
 * buttons whose ids are their indexes, and it reports user choices through OnChosen.
 * GridClientWidth gives a grid's usable width, and ColumnNeed gives the width one column's
 * contents need.
 */
#include "shell/ScanGridCell.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorta::inline gui {

TRadioCell::TRadioCell(QWidget* parent) : QWidget(parent) {
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(4, 1, 2, 1);
  layout_->setSpacing(0);
  // idClicked comes only from a click, so Choose reports through OnChosen but Select does not.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (OnChosen) OnChosen(id);
  });
}

void TRadioCell::Set(const std::vector<std::string>& choices, int selected) {
  // Set rebuilds the buttons. The old ones are removed from the group and the layout and deleted,
  // and the new ones get ids 0, 1, 2 and so on in choice order.
  for (QAbstractButton* button : group_->buttons()) {
    group_->removeButton(button);
    layout_->removeWidget(button);
    delete button;
  }
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto* button = new QRadioButton(QString::fromStdString(choices[i]), this);
    group_->addButton(button, static_cast<int>(i));
    layout_->addWidget(button);
  }
  Select(selected);
}

int TRadioCell::Count() const { return static_cast<int>(group_->buttons().size()); }

int TRadioCell::Selected() const { return group_->checkedId(); }

QString TRadioCell::SelectedText() const {
  const QAbstractButton* button = group_->checkedButton();
  return button ? button->text() : QString();
}

// An index with no button, such as -1, unchecks every button, after which Selected returns -1.
void TRadioCell::Select(int index) {
  if (QAbstractButton* button = group_->button(index)) {
    button->setChecked(true);
    return;
  }
  // None checked: an exclusive group keeps its checked button, so let go
  // of exclusiveness for the moment.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
}

void TRadioCell::Choose(int index) {
  if (QAbstractButton* button = group_->button(index)) button->click();
}

int GridClientWidth(const QTableWidget& grid) {
  const int frame = 2 * grid.frameWidth();
  int rowsHeight = grid.horizontalHeader()->isHidden() ? 0 : grid.horizontalHeader()->height();
  for (int row = 0; row < grid.rowCount(); ++row) rowsHeight += grid.rowHeight(row);
  // A vertical scroll bar is counted when its policy always shows it. It is also counted when it
  // shows as needed and the header plus rows are taller than the space inside the frame.
  const bool scrollBar = grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                         (grid.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && rowsHeight > grid.height() - frame);
  const int barWidth = scrollBar ? grid.verticalScrollBar()->sizeHint().width() : 0;
  return grid.width() - frame - barWidth;
}

int ColumnNeed(const QTableWidget& grid, int column, int least) {
  // An item's text needs the cell's padding on both sides beside its letters.
  const int padding = 2 * grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 8;
  // The need is the largest of least, the header's hint, each cell widget's size hint and each
  // item's text width plus padding. A cell widget is measured instead of any item in the same
  // cell.
  int need = std::max(least, grid.horizontalHeader()->sectionSizeHint(column));
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (const QWidget* cell = grid.cellWidget(row, column)) {
      need = std::max(need, cell->sizeHint().width());
    } else if (const QTableWidgetItem* item = grid.item(row, column)) {
      need = std::max(need, grid.fontMetrics().horizontalAdvance(item->text()) + padding);
    }
  }
  return need;
}

}  // namespace quorta::gui
