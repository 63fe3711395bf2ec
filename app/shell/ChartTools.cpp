/*
 * Adds mouse and keyboard tools to a plot by filtering its events. The object is a child of the
 * plot and so is deleted with it. eventFilter passes key presses and releases to HandleKey and
 * mouse moves and presses to HandleMouse, and a true answer swallows the event before the plot
 * sees it. Scroll and zoom modes exclude each other: turning one on turns the other off, and both
 * setters reapply the plot's drag interaction, selection rectangle mode and cursor.
 */
#include "shell/ChartTools.h"

#include <qcustomplot.h>

#include <QKeyEvent>
#include <QMouseEvent>

namespace quorta::inline gui {

TChartTools::TChartTools(QCustomPlot& plot, TChartToolsHost& host) : QObject(&plot), plot_(plot), host_(host) {
  plot_.installEventFilter(this);
}

void TChartTools::SetScrollMode(bool on) {
  scrollMode_ = on;
  // Turning scroll mode off leaves zoom mode as it was, and the selection rectangle still follows
  // zoomMode_.
  if (on) zoomMode_ = false;
  plot_.setInteraction(QCP::iRangeDrag, on);
  plot_.setSelectionRectMode(zoomMode_ ? QCP::srmZoom : QCP::srmNone);
  plot_.setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TChartTools::SetZoomMode(bool on) {
  zoomMode_ = on;
  if (on) scrollMode_ = false;
  plot_.setInteraction(QCP::iRangeDrag, scrollMode_);
  plot_.setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
  plot_.selectionRect()->setPen(QPen(Qt::black, 1, Qt::DashLine));
  plot_.setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
  // Focus on the plot lets +, - and Ctrl reach this filter straight away.
  if (on) plot_.setFocus();
}

bool TChartTools::HandleKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  if (event->type() == QEvent::KeyPress) {
    if (key->key() == Qt::Key_Control && zoomMode_) {
      zoomOutHeld_ = true;
      plot_.setCursor(Qt::SizeAllCursor);
      // Ctrl only changes the cursor; false lets the plot still see the key.
      return false;
    }
    if (zoomMode_ && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
      // Steps of 5 percent in (105) or out (95), passed on to ZoomBy.
      host_.ZoomBy(key->key() == Qt::Key_Plus ? 105 : 95);
      keyZoomDone_ = true;
      return true;
    }
    if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
      host_.FitAllAxes();
      return true;
    }
    if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
      // An unpaged chart answers false, so the key goes on to the plot.
      return host_.StepPage(key->key() == Qt::Key_PageDown ? 1 : -1);
    }
    return false;
  }
  // Key release.
  if (key->key() == Qt::Key_Control && zoomOutHeld_) {
    zoomOutHeld_ = false;
    plot_.setCursor(zoomMode_ ? Qt::CrossCursor : Qt::ArrowCursor);
  }
  // Auto-repeat releases are skipped, so holding + reports the view change once, when the key is
  // finally let go.
  if (keyZoomDone_ && !key->isAutoRepeat()) {
    keyZoomDone_ = false;
    host_.ReportViewChanged();
  }
  return false;
}

void TChartTools::UpdateAxisPointer(const QPoint& position) {
  // While scroll, zoom or the value cursor is on, the cursor belongs to that tool.
  if (MouseToolActive()) return;
  const QRect area = plot_.axisRect()->rect();
  // With an axis rectangle spanning x 60..740 and y 20..400, the point (30, 200) gets the hand and
  // (30, 395) does not, because the bottom 10 pixels are left out.
  const bool besidePlot = (position.x() < area.left() || position.x() > area.right()) &&
                          position.y() >= area.top() && position.y() <= area.bottom() - 10;
  plot_.setCursor(besidePlot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TChartTools::HandleMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (event->type() == QEvent::MouseMove) {
    UpdateAxisPointer(mouse->pos());
    if (host_.CursorActive()) host_.MoveCursorTo(mouse->position().x(), mouse->position().y());
    return false;
  }
  // A Ctrl+left press zooms out and reports at once; swallowing the press keeps the plot from
  // starting a selection rectangle.
  if (event->type() == QEvent::MouseButtonPress && ZoomingOut() && mouse->button() == Qt::LeftButton) {
    host_.ZoomBy(90);
    host_.ReportViewChanged();
    return true;
  }
  return false;
}

bool TChartTools::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &plot_) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (HandleKey(event)) return true;
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
        if (HandleMouse(event)) return true;
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorta::gui
