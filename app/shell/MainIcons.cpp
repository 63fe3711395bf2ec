/*
 * Builds the icons for the main window's actions and the program icon. MainActionIcon picks an
 * icon for each action. Some actions get a standard icon from the current application style. The
 * others get a picture that a lambda paints into a transparent 24×24 pixmap through Drawn, using a
 * few shared helpers: axes with a curve, a 3×3 grid, four bars, centred letters and a magnifier.
 * ProgramIcon paints one 64-unit design at three pixmap sizes into a single QIcon. Every call
 * paints again; nothing is cached.
 */
#include "shell/MainIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <array>
#include <functional>

namespace quorta::inline gui {

namespace {

// Edge length of every drawn action pixmap; all helper coordinates assume a 0..24 square.
constexpr int kSize = 24;

// Gives each drawing a fresh, fully transparent, antialiased pixmap. The painter is ended before
// the pixmap is wrapped in the icon, so QIcon never gets a pixmap that is still being painted on.
QIcon Drawn(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return QIcon(pixmap);
}

// The icon comes from the application style in effect at call time, so these images follow the
// active style.
QIcon Standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

// A dark L-shaped pair of axes, from (4,3) down to (4,20) and then right to (21,20), with a red
// line through five points above the horizontal axis.
void DrawChart(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawLine(4, 3, 4, 20);
  p.drawLine(4, 20, 21, 20);
  p.setPen(QPen(QColor(200, 40, 40), 2));
  p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(9, 10), QPointF(13, 13), QPointF(17, 6), QPointF(21, 9)}));
}

// A white rectangle with a dark outline, cut into 3×3 cells by two inner lines each way. For
// example, the 9-pixel-high area of the combined view gives a row step of 3, so the lines sit 3
// and 6 pixels below the top.
void DrawGrid(QPainter& p, const QRectF& area) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawRect(area);
  const double rowStep = area.height() / 3.0;
  for (int i = 1; i < 3; ++i) p.drawLine(QPointF(area.left(), area.top() + i * rowStep), QPointF(area.right(), area.top() + i * rowStep));
  const double columnStep = area.width() / 3.0;
  for (int i = 1; i < 3; ++i)
    p.drawLine(QPointF(area.left() + i * columnStep, area.top()), QPointF(area.left() + i * columnStep, area.bottom()));
}

// Four bars, each 4 pixels wide, on a 5-pixel pitch, all standing on y = 21. Bar i starts at x = 3
// + 5i, so the last bar covers x 18..22. A height h puts the bar's top at 21 − h; for example, 17
// gives a top at y = 4.
void DrawBars(QPainter& p, const std::array<int, 4>& heights, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(3 + i * 5, 21 - heights[static_cast<std::size_t>(i)], 4, heights[static_cast<std::size_t>(i)]));
}

void DrawLetters(QPainter& p, const QString& text, const QColor& colour) {
  QFont font = p.font();
  font.setBold(true);
  // Texts longer than two characters drop to 9 pixels so that, for example, "ISO" fits across 24
  // pixels; "Cl" keeps 12. The leading blanks of the save-as dots count too, so that text is also
  // drawn at 9 pixels.
  font.setPixelSize(text.size() > 2 ? 9 : 12);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void DrawMagnifier(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(200, 225, 255));
  // The lens spans 3..15 in both directions. The handle starts just inside its lower right edge at
  // (14,14) and runs to (21,21).
  p.drawEllipse(QRectF(3, 3, 12, 12));
  p.setPen(QPen(QColor(40, 40, 40), 3));
  p.drawLine(QPointF(14, 14), QPointF(21, 21));
}

}  // namespace

QIcon MainActionIcon(TMainAction action) {
  using A = TMainAction;
  // Actions without a case here fall to the default and get a null icon, which the header
  // documents as showing no image.
  switch (action) {
    case A::OpenLogFile: return Standard(QStyle::SP_DialogOpenButton);
    case A::SaveLogFile: return Standard(QStyle::SP_DialogSaveButton);
    case A::SaveAsLogFile:
      return Drawn([](QPainter& p) {
        // The standard save image is shrunk to 18×18 in the top-left corner. The dots are drawn
        // over it; their leading blanks move them right of the centre, onto the free space.
        p.drawPixmap(0, 0, Standard(QStyle::SP_DialogSaveButton).pixmap(18, 18));
        DrawLetters(p, QStringLiteral("   ..."), QColor(20, 20, 120));
      });
    case A::ExportCurrentView:
      return Drawn([](QPainter& p) {
        DrawGrid(p, QRectF(2, 2, 13, 13));
        p.setPen(QPen(QColor(20, 120, 20), 2.5));
        p.drawLine(QPointF(11, 17), QPointF(21, 17));
        p.drawLine(QPointF(17, 13), QPointF(21, 17));
        p.drawLine(QPointF(17, 21), QPointF(21, 17));
      });
    case A::Import:
      return Drawn([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(230, 230, 230));
        p.drawRoundedRect(QRectF(3, 12, 18, 9), 2, 2);
        p.setPen(QPen(QColor(20, 90, 180), 2.5));
        p.drawLine(QPointF(12, 2), QPointF(12, 14));
        p.drawLine(QPointF(8, 10), QPointF(12, 14));
        p.drawLine(QPointF(16, 10), QPointF(12, 14));
      });
    case A::GraphGridView:
      return Drawn([](QPainter& p) {
        p.save();
        // The chart's coordinates are meant for the full 24-pixel height. Squeezing them to 55%
        // moves its base line from y = 20 to y = 11, above the grid that starts at y = 13.
        // save/restore keeps the squeeze off the grid.
        p.scale(1.0, 0.55);
        DrawChart(p);
        p.restore();
        DrawGrid(p, QRectF(3, 13, 18, 9));
      });
    case A::GraphOnlyView: return Drawn(DrawChart);
    case A::GridOnlyView: return Drawn([](QPainter& p) { DrawGrid(p, QRectF(3, 3, 18, 18)); });
    case A::DmbDiff: return Drawn([](QPainter& p) { DrawBars(p, {8, 14, 6, 3}, QColor(40, 110, 200)); });
    case A::DmbCum: return Drawn([](QPainter& p) { DrawBars(p, {17, 12, 7, 3}, QColor(40, 150, 90)); });
    case A::DmbClass: return Drawn([](QPainter& p) { DrawLetters(p, QStringLiteral("Cl"), QColor(120, 40, 140)); });
    case A::DmbIso: return Drawn([](QPainter& p) { DrawLetters(p, QStringLiteral("ISO"), QColor(160, 60, 20)); });
    case A::ZoomIn: return Drawn(DrawMagnifier);
    case A::Scroll:
      return Drawn([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.setBrush(QColor(40, 40, 40));
        p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(7, 9), QPointF(7, 15)}));
        p.drawPolygon(QPolygonF({QPointF(21, 12), QPointF(17, 9), QPointF(17, 15)}));
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(9, 7), QPointF(15, 7)}));
        p.drawPolygon(QPolygonF({QPointF(12, 21), QPointF(9, 17), QPointF(15, 17)}));
      });
    case A::UndoZoom:
      return Drawn([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawRect(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(4, 4), QPointF(9, 9));
        p.drawLine(QPointF(20, 20), QPointF(15, 15));
        p.drawLine(QPointF(20, 4), QPointF(15, 9));
        p.drawLine(QPointF(4, 20), QPointF(9, 15));
      });
    case A::Scan:
      return Drawn([](QPainter& p) {
        DrawMagnifier(p);
        p.setPen(QPen(QColor(20, 120, 20), 1.5));
        // drawArc takes angles in sixteenths of a degree: a 120° arc starting at 30°, drawn inside
        // the lens.
        p.drawArc(QRectF(5, 5, 8, 8), 30 * 16, 120 * 16);
      });
    case A::StartMeasuring:
      return Drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 50));
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
      });
    case A::ContinueMeasuring:
      return Drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 50));
        p.drawRect(QRectF(3, 4, 4, 16));
        p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(22, 12), QPointF(9, 21)}));
      });
    case A::StopMeasuring:
      return Drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      });
    case A::Help: return Standard(QStyle::SP_DialogHelpButton);
    case A::About: return Standard(QStyle::SP_MessageBoxInformation);
    case A::ClosePage: return Standard(QStyle::SP_DialogCloseButton);
    case A::Exit: return Standard(QStyle::SP_DialogCancelButton);
    default: return {};
  }
}

QIcon ProgramIcon() {
  QIcon icon;
  // The same design at 16, 32 and 64 pixels. The 64-unit coordinates are scaled per size; for
  // example, 16 pixels gives a factor of 0.25, so the 60-unit rounded square becomes 15 pixels.
  for (int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // After this scale every coordinate below is in units of the 64-pixel design.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 78, 140));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(Qt::white, 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(12, 12, 34, 34));
    p.drawLine(QPointF(38, 38), QPointF(52, 52));
    p.setPen(QPen(QColor(255, 190, 60), 4));
    p.drawPolyline(QPolygonF({QPointF(17, 33), QPointF(24, 24), QPointF(30, 30), QPointF(38, 20)}));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace quorta::gui
