#pragma once
// The mouse and keyboard tools of a page's chart: scrolling by dragging,
// zooming with a rectangle (Ctrl held: a click or double click zooms out),
// + and - zoom steps, Ctrl+A to fit every axis, Page Up/Down through the
// pages, and the pointing hand beside the plot where a click selects an axis.
// What a tool does to the axes is the chart's own (TChartToolsHost).

#include <QObject>

class QCustomPlot;
class QEvent;
class QPoint;

namespace quorta::inline gui {

class TChartToolsHost {
 public:
  virtual ~TChartToolsHost() = default;
  // Zooms both axes about their centres (100: the initial ranges).
  virtual void ZoomBy(double percent) = 0;
  virtual void FitAllAxes() = 0;
  // Moves by `delta` pages when the chart is paged; false when it is not.
  virtual bool StepPage(int delta) = 0;
  virtual bool CursorActive() const = 0;
  virtual void MoveCursorTo(double pixelX, double pixelY) = 0;
  // The ranges changed: labels, the grid's rows and the listeners follow.
  virtual void ReportViewChanged() = 0;
};

class TChartTools : public QObject {
 public:
  // Watches the plot's key and mouse events; plot and host outlive the tools.
  TChartTools(QCustomPlot& plot, TChartToolsHost& host);

  void SetScrollMode(bool on);
  void SetZoomMode(bool on);
  bool ScrollMode() const { return scrollMode_; }
  bool ZoomMode() const { return zoomMode_; }
  // Ctrl is held in zoom mode: clicks zoom out.
  bool ZoomingOut() const { return zoomMode_ && zoomOutHeld_; }
  // A tool that uses the mouse is on (scroll, zoom or the value cursor).
  bool MouseToolActive() const { return scrollMode_ || zoomMode_ || host_.CursorActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HandleKey(QEvent* event);
  bool HandleMouse(QEvent* event);
  void UpdateAxisPointer(const QPoint& position);

  QCustomPlot& plot_;
  TChartToolsHost& host_;
  bool scrollMode_ = false;
  bool zoomMode_ = false;
  bool zoomOutHeld_ = false;
  // A + or - step zoomed: the view change is reported when the key is let go.
  bool keyZoomDone_ = false;
};

}  // namespace quorta::gui
