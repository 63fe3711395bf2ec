#pragma once
// The data view of a page: a line chart of all channels over time (one value
// axis per measuring quantity) above a grid of the same records. The data
// stay in the data handler; the grid reads them on demand, and the chart
// keeps the keys of the records and per series only the points it draws
// (see SeriesPoints.h), made from the handler's columns when the view needs
// them and extended during a recording.
//
// The chart library is kept out of this header: it is heavy to compile.

#include <QImage>
#include <QSharedPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/MeasDataHandler.h"
#include "settings/ColorText.h"
#include "shell/ChartTools.h"
#include "shell/SeriesPoints.h"

class QCustomPlot;
class QCPAxis;
class QCPRange;
class QMenu;
class QSplitter;
class QTableView;
class QTimer;

namespace quorta::inline core {
struct TFileDataRec;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDataGridModel;
class TDataGridPanel;
class TDeviceTreeFrame;

enum TDataViewMode : int { dvmGraphAndGrid = 0, dvmGraph = 1, dvmGrid = 2 };

class TDataFrame : public QWidget, public TDataView, private TChartToolsHost {
 public:
  // Settings and handler must outlive the view.
  TDataFrame(TProgSettings& settings, const TMeasDataHandler& handler, QWidget* parent = nullptr);
  ~TDataFrame() override;

  // Where series colours and visibility come from (may be null: all shown).
  void SetDeviceTree(const TDeviceTreeFrame* tree) { tree_ = tree; }
  // The record of the page: record count and whether rows carry time stamps.
  void SetFileRecord(const TFileDataRec* rec) { rec_ = rec; }

  // --- building ---------------------------------------------------------------
  void ClearChart();
  // Returns the index of the new axis.
  int AddAxis(const std::string& title, double a, double b);
  // Series and grid columns for the handler's devices.
  void BuildSeries();
  // Re-reads colours and check states from the device tree.
  void SyncWithTree();
  void FillGrid(bool incremental);
  void FillChart(bool incremental);
  void SetTimeAxisMode(bool dateTime);
  bool TimeAxisShowsDateTime() const { return dateTimeAxis_; }

  // --- axes -----------------------------------------------------------------
  bool SetAxisRange(int axis, bool automatic, double a, double b);
  bool GetAxisRange(int axis, double& minimum, double& maximum, bool& automatic) const;
  void SetGridLines(int axis, bool on);
  bool GridLinesShown(int axis) const;
  void SelectAxis(int axis);
  int SelectedAxis() const { return selectedAxis_; }
  bool AxisLabelsUseExponent(int axis) const;
  int AxisCount() const { return static_cast<int>(axes_.size()); }
  bool AxisVisible(int axis) const;
  bool AxisOnLeft(int axis) const;
  int FirstVisibleAxis() const;
  std::uint64_t VisibleAxesMask() const;
  int LeftMargin() const;
  int RightMargin() const;

  // --- tools ----------------------------------------------------------------
  void SetCursor(int axis, bool on);
  bool CursorActive() const override { return cursorOn_; }
  std::string CursorText() const;
  // Moves the cursor as the mouse would, in plot pixels.
  void MoveCursorTo(double pixelX, double pixelY) override;
  void SetTitle(bool on, const std::string& text);
  bool TitleShown() const;
  void SetLegend(bool on);
  void SetPaging(bool on, int pointsPerPage);
  void SetPage(int page);  // 1-based
  int Page() const { return page_; }
  int PageCount() const;
  std::string PageText() const;
  // An empty format is automatic: the date with the time when the visible
  // range spans more than a day, else the time.
  void SetTimeFormat(const std::string& format);
  const std::string& TimeFormat() const { return timeFormat_; }
  // The format the time axis labels use now.
  std::string TimeAxisFormatShown() const;

  // --- view and mouse modes --------------------------------------------------
  void SetViewMode(int mode);
  int ViewMode() const { return viewMode_; }
  int GridPanelHeightNow() const;
  void SetScrollMode(bool on);
  void SetZoomMode(bool on);
  void ZoomBy(double percent) override;
  void UndoZoom();
  // Every value axis fitted to its data (Ctrl+A).
  void FitAllAxes() override;
  // Shows the time axis from lo to hi (keys: record numbers, or seconds
  // since 1970 on a date-time axis) and reports the view change.
  void ZoomTimeAxis(double lo, double hi);
  // The time axis range.
  double TimeAxisMinimum() const;
  double TimeAxisMaximum() const;

  // --- series -----------------------------------------------------------------
  void SetSeriesVisible(int series, bool on);
  void SetSeriesColor(int series, TColor colour);
  void SetSeriesTitle(int series, const std::string& text);
  int SeriesCount() const;
  int VisibleSeriesCount() const;
  // The Y value the chart holds for a series at a record (NaN: a gap).
  double SeriesValue(int series, int record) const;

  // --- grid -------------------------------------------------------------------
  // Records by 0-based index; reversed lists the newest first.
  void MarkFilteredRows(const std::vector<int>& records, bool reversed);
  void ClearFilteredRows(bool reversed);
  void SetGridFollowsZoom(bool on);
  int VisibleRowCount() const;
  int ColumnCount() const;
  bool ColumnHidden(int column) const;
  void SetShowDateColumn(bool on);
  void SetShowTimeColumn(bool on);
  void SetDeviceShading(bool on);
  void SetIntegerChannels(const std::string& flags);
  void SetSaturationColours(bool on);
  void SetComment(int record, const std::string& text);
  std::string GetCellText(int column, int gridRow) const;
  void SetCellColours(int records, int channels);
  void SetCellColour(int record, int channel, TColor colour);
  TColor GetCellColour(int record, int channel) const;
  void AutoSizeColumns();
  void ToggleSearchBar();
  bool SearchBarShown() const;
  // Selects the next cell (after the current one) whose text contains `text`.
  bool FindText(const std::string& text, bool forward, bool matchCase);

  // --- images -----------------------------------------------------------------
  void RenderImages();
  bool SaveBitmap(const std::string& fileName) const;
  bool SaveJpeg(const std::string& fileName) const;
  bool SaveGif(const std::string& fileName) const;
  // The chart as a picture in the format of the file's extension (PNG, BMP,
  // JPEG, GIF, SVG, PDF) at the chart's size, drawn as the graph view shows it.
  bool SavePicture(const std::string& fileName);
  // The records the grid lists, in its order (filtered rows left out).
  std::vector<int> ShownRecords() const;
  const QImage& RenderedImage() const { return bitmap_; }

  void ApplyTexts();
  int RecordCount() const;
  int Progress() const { return progress_; }

  // Parts for the page and the tests.
  QCustomPlot* Chart() const { return plot_; }
  QTableView* Grid() const { return grid_; }
  TDataGridModel& GridModel() const { return *model_; }
  QMenu* ChartMenu() const { return chartMenu_; }
  QMenu* GridMenu() const { return gridMenu_; }

  // Callbacks, each called only when set.
  std::function<void(int mode)> OnViewModeRequest;  // a pop-up menu item (all pages)
  std::function<void()> OnViewChanged;
  std::function<void(int axis)> OnAxisClicked;
  std::function<void()> OnTimeColumnsChanged;
  std::function<void()> OnChartDoubleClick;
  std::function<void(int record)> OnCommentRequest;

  // TDataView
  void ClearValueAxes() override;
  void AddValueAxis(const std::string& caption, double minimum, double maximum) override;
  void RebuildGrid() override;
  void RefreshGrid() override;
  void SelectNextRow() override;
  void RedrawGraph() override;
  int FillProgress() const override { return progress_; }
  bool NewestFirst() const override;
  void UpdateCommentCell(int gridRow) override;
  std::vector<int> GridChannels() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct AxisState;
  struct SeriesData;
  struct ChannelRef {
    int device = 0;
    int channel = 0;
  };

  void CreateChart();
  void CreateGrid();
  void CreateMenus();
  void LayoutAxes();
  void ApplyLabelFormats();
  void RebuildPlotLayout();
  void ApplyViewMode();
  void UpdatePageView();
  // The page-number text on the chart, as the current page and count read.
  void RefreshPageNumber();
  void ApplyTimeAxisFormat();
  void SetTimeRange(double lo, double hi);
  TSeriesRecords SeriesRecords() const;
  TSeriesColumn SeriesColumn(int series) const;
  // Makes the points each series draws for the view now, keeping those that
  // still serve, and hands them to the chart.
  void MakeSeriesPoints();
  // Forgets every series' points: the records, keys or gaps changed.
  void ForgetSeriesPoints();
  void MakeEnvelopes();
  void ShowPoints(int series, const TSeriesPointsPtr& points);
  // The values of all of a series' records, gaps left out.
  QCPRange SeriesValueRange(int series, bool& found);
  void UpdateHiddenRows();
  void ReportViewChanged() override;
  bool StepPage(int delta) override;
  double XValue(int record) const;
  int RecordAtX(double x) const;
  QCPAxis* SeriesAxis(int series) const;
  int AxisIndexOf(const QCPAxis* axis) const;
  std::vector<bool> ChannelShown() const;
  void BuildGridLayout();

  TProgSettings& settings_;
  const TMeasDataHandler& handler_;
  const TDeviceTreeFrame* tree_ = nullptr;
  const TFileDataRec* rec_ = nullptr;

  QSplitter* splitter_ = nullptr;
  QWidget* graphPanel_ = nullptr;
  TDataGridPanel* gridPanel_ = nullptr;  // owns the grid and its model
  TChartTools* tools_ = nullptr;          // the plot's mouse and key tools
  QCustomPlot* plot_ = nullptr;
  QTableView* grid_ = nullptr;
  TDataGridModel* model_ = nullptr;
  QMenu* chartMenu_ = nullptr;
  QMenu* gridMenu_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  QTimer* widthTimer_ = nullptr;

  std::vector<std::unique_ptr<AxisState>> axes_;
  std::vector<std::unique_ptr<SeriesData>> seriesData_;  // per series, as the chart's graphs
  std::vector<ChannelRef> channels_;
  bool hasTimeStamps_ = true;
  bool dateTimeAxis_ = true;
  bool showDateColumn_ = true;
  bool showTimeColumn_ = true;
  bool gridFollowsZoom_ = false;
  bool reversedRows_ = false;
  bool cursorOn_ = false;
  int cursorAxis_ = -1;
  std::string cursorText_;
  bool pagingOn_ = false;
  // The user zoomed or scrolled the time axis: new measurements keep its range.
  bool userTimeRange_ = false;
  int pointsPerPage_ = 0;
  int page_ = 1;
  bool legendWanted_ = true;
  bool titleOn_ = false;
  std::string titleText_;
  int selectedAxis_ = -1;
  int viewMode_ = dvmGraphAndGrid;
  int progress_ = 0;
  int chartPoints_ = 0;       // records the chart shows
  std::vector<double> keys_;  // their time-axis keys, sorted
  std::vector<bool> filtered_;
  std::string timeFormat_;  // automatic
  QImage bitmap_;
  bool applyingViewMode_ = false;
};

}  // namespace quorta::gui
