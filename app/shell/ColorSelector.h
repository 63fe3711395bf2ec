#pragma once
// A small button showing a colour; a click opens a colour cube (six levels of
// red, green and blue) to pick another.

#include <QColor>
#include <QToolButton>

#include <functional>

class QMenu;

namespace quorta::inline gui {

class TColorSelector : public QToolButton {
 public:
  explicit TColorSelector(QWidget* parent = nullptr);

  QColor Colour() const { return colour_; }
  // Sets the colour without raising OnColourPicked.
  void SetColour(const QColor& colour);
  // As a pick by the user: sets the colour and raises OnColourPicked.
  void Pick(const QColor& colour);

  std::function<void(const QColor&)> OnColourPicked;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildCube();

  QColor colour_ = Qt::gray;
  QMenu* cube_ = nullptr;
};

}  // namespace quorta::gui
