/*
 * A small button that shows one colour and, when clicked, opens a menu holding a single panel of
 * 216 colour swatches. Each swatch closes the menu and passes its colour to Pick, which stores it
 * and raises OnColourPicked; paintEvent draws the stored colour itself.
 */
#include "shell/ColorSelector.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace quorta::inline gui {

TColorSelector::TColorSelector(QWidget* parent) : QToolButton(parent) {
  setFixedSize(16, 16);
  setAutoRaise(false);
  setPopupMode(QToolButton::InstantPopup);
  cube_ = new QMenu(this);
  BuildCube();
  setMenu(cube_);
}

void TColorSelector::BuildCube() {
  auto* panel = new QWidget(cube_);
  auto* grid = new QGridLayout(panel);
  grid->setSpacing(1);
  grid->setContentsMargins(2, 2, 2, 2);
  // Six levels 51 apart, from 0 to 255.
  constexpr int kLevels[] = {0, 51, 102, 153, 204, 255};
  // 36 columns of red and green, 6 rows of blue.
  for (int b = 0; b < 6; ++b) {
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        const QColor colour(kLevels[r], kLevels[g], kLevels[b]);
        auto* cell = new QToolButton(panel);
        cell->setFixedSize(10, 10);
        cell->setAutoRaise(false);
        cell->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(colour.name()));
        connect(cell, &QToolButton::clicked, this, [this, colour] {
          // The menu closes before Pick, so OnColourPicked runs with the popup already gone.
          cube_->close();
          Pick(colour);
        });
        // Blue picks the row and red and green the column: red level 2 with green level 3 lands in
        // column 15.
        grid->addWidget(cell, b, r * 6 + g);
      }
    }
  }
  auto* action = new QWidgetAction(cube_);
  action->setDefaultWidget(panel);
  cube_->addAction(action);
}

void TColorSelector::SetColour(const QColor& colour) {
  colour_ = colour;
  update();
}

void TColorSelector::Pick(const QColor& colour) {
  SetColour(colour);
  if (OnColourPicked) OnColourPicked(colour);
}

void TColorSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(colour_);
  // An inset square, outlined in grey and filled with the colour, on the button's background.
  painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

}  // namespace quorta::gui
