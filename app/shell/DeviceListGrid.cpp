/*
 * Builds the device table with one column and no rows yet. Both headers are hidden and the single
 * column stretches to the full width. One whole row can be selected at a time, and nothing can be
 * edited.
 */
#include "shell/DeviceListGrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace quorta::inline gui {

QTableWidget* NewDeviceListGrid(QWidget* parent) {
  auto* grid = new QTableWidget(0, 1, parent);
  grid->setObjectName(QStringLiteral("devListAdvStringGrid"));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

}  // namespace quorta::gui
