/*
 * Builds and drives one page's chart and grid: a QCustomPlot with one graph per device channel
 * over a grid panel, both in a vertical splitter. The data handler drives it through
 * ClearValueAxes and AddValueAxis, then RebuildGrid (series, grid, chart), and later RefreshGrid
 * and RedrawGraph as records arrive. Chart points come from the shared keys_ (one x value per
 * record) and the handler's shown columns. They are made per series in parallel, either as the
 * records around the view or as an envelope of all records, and each change of the time range
 * remakes them where needed. The filter flags in filtered_ and the zoomed range decide which rows
 * the grid hides, and two single-shot timers delay layout rebuilds and column sizing after bursts
 * of changes.
 */
#include "shell/DataFrame.h"

#include <qcustomplot.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "datafiles/ComputedChannels.h"
#include "datafiles/FileHandling.h"
#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "devices/DeviceList.h"
#include "platform/ParallelFor.h"
#include "settings/ProgSettings.h"
#include "shell/ChartPicture.h"
#include "shell/ChartTools.h"
#include "shell/DataFrameRules.h"
#include "shell/DataGridModel.h"
#include "shell/DataGridPanel.h"
#include "shell/DeviceTreeFrame.h"
#include "shell/GifWriter.h"
#include "shell/SeriesPoints.h"

namespace quorta::inline gui {

namespace {

// Width given to grid column 0 after each layout build; the delayed auto-size then sizes the
// columns.
constexpr int kDefaultColumnWidth = 80;
constexpr int kTickLength = 6;
constexpr int kSubTickLength = 3;
// Below this many records every point is drawn; at or above it the graphs use the library's
// adaptive sampling (see FillChart).
constexpr int kDrawAllPointsBelow = 100000;

// The chart with a notice after its own rectangle zoom: listeners of the
// zoom must see the zoomed ranges, and a plain connection to the rectangle's
// signal runs before the chart's slot that applies them.
class TZoomReportingPlot : public QCustomPlot {
 public:
  using QCustomPlot::QCustomPlot;
  // Set by CreateChart to ReportViewChanged; when empty, the zoom gives no notice.
  std::function<void()> OnRectZoomed;

 protected:
  void processRectZoom(QRect rect, QMouseEvent* event) override {
    // The base runs first, so the axes already hold the zoomed ranges when the notice runs.
    QCustomPlot::processRectZoom(rect, event);
    if (OnRectZoomed) OnRectZoomed();
  }
};
// Delay of both single-shot timers: restarts within it merge into one layout rebuild or one column
// sizing.
constexpr int kRefreshDelayMs = 100;
// Top margin of the axis rect, used both when the chart is made and each time the margins are set
// by hand.
constexpr int kTopMargin = 35;
constexpr double kUnixEpochAsDateTime = 25569.0;  // 1970-01-01 in days since 1899-12-30
const QColor kToolColour(0xFF, 0xFF, 0xCC);         // $CCFFFF

// Time stamps are local clock values: shown as they are, so the axis works in
// seconds of that clock taken as UTC.
double DateTimeToKey(double dateTime) { return (dateTime - kUnixEpochAsDateTime) * 86400.0; }
// Inverse of DateTimeToKey: for example key 86400 gives 25570, one day after the epoch value.
double KeyToDateTime(double key) { return key / 86400.0 + kUnixEpochAsDateTime; }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Value axis ticks: in the exponent format (number format "e") the short
// form "2.0E+7" rather than the library's "2.0e+07", so stacked axes keep
// clear of each other; other formats as the library writes them.
class TValueAxisTicker : public QCPAxisTicker {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    // Only the 'e' format is replaced; ApplyLabelFormats picks 'e' or 'g' per axis before each
    // replot.
    if (formatChar == QLatin1Char('e')) return Q(ExponentLabelText(tick));
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
  }
};

// A value axis of the plot with the view's tick lengths, grid pen and ticker.
QCPAxis* NewValueAxis(QCPAxisRect& rect, QCPAxis::AxisType side, const std::string& title) {
  // The axis is added to the rect here, so whoever replaces it must remove the old one with
  // removeAxis, as LayoutAxes and ClearChart do.
  QCPAxis* axis = rect.addAxis(side);
  axis->setLabel(Q(title));
  axis->setTickLength(0, kTickLength);
  axis->setSubTickLength(0, kSubTickLength);
  axis->setTicker(QSharedPointer<QCPAxisTicker>(new TValueAxisTicker));
  // Tight paddings: the next axis of the side stands only 70 pixels further out.
  axis->setTickLabelPadding(2);
  axis->setLabelPadding(2);
  axis->grid()->setPen(QPen(QColor(192, 192, 192), 1, Qt::SolidLine));
  return axis;
}

}  // namespace

// The points one series draws (see SeriesPoints.h). A series of up to
// kEnvelopeAbove records draws all of them. A longer one draws an envelope of
// all records while more than that many are in view, and the records around
// the view once fewer are: the chart never holds a copy of a long series.
struct TDataFrame::SeriesData {
  // Null until MakeSeriesPoints fills it; recordsFirst is the record index of its first point.
  TSeriesPointsPtr records;  // records [recordsFirst, recordsFirst + size)
  std::size_t recordsFirst = 0;
  // Made on demand by MakeEnvelopes for series longer than kEnvelopeAbove records; dropped when
  // records are appended or when the keys are remade.
  TSeriesPointsPtr envelope;
};

namespace {

constexpr int kEnvelopeAbove = 200000;  // records in view before the envelope is drawn
// Number of slices passed to EnvelopePoints to cover all records.
constexpr int kEnvelopeSlices = 4096;
// Records around a view that are taken beside it, so that scrolling and
// zooming in keep the points already made; and the most records a series
// keeps (a recording extends them).
constexpr int kRecordsMarginDivisor = 4;
// The covers test in MakeSeriesPoints rejects a kept window larger than this unless the needed
// range is larger still: a window grown to 450000 records by appends, with 10000 needed, is made
// again.
constexpr std::size_t kRecordsMost = 2 * kEnvelopeAbove;

// Runs work(i) for i in [0, count) on every processor (the calling thread
// included); the calls must touch nothing shared but what is theirs.
void ForEachOnAllProcessors(int count, const std::function<void(int)>& work) {
  // A negative count is clamped to zero, giving no calls.
  ForEachInParallel(static_cast<std::size_t>(std::max(count, 0)), 0, [&work](std::size_t i) {
    work(static_cast<int>(i));
    return true;
  });
}

}  // namespace

// One value axis: its title, the initial range from AddAxis (restored by UndoZoom), the
// automatic-range flag, grid-line, visibility and side flags, and the current QCPAxis, which
// LayoutAxes replaces on each layout.
struct TDataFrame::AxisState {
  std::string title;
  double initialMin = 0;
  double initialMax = 0;
  bool automatic = false;
  bool gridLines = false;
  bool visible = true;
  bool onLeft = true;
  QCPAxis* axis = nullptr;
};

TDataFrame::TDataFrame(TProgSettings& settings, const TMeasDataHandler& handler, QWidget* parent)
    : QWidget(parent), settings_(settings), handler_(handler) {
  // Creation order matters: CreateMenus uses plot_ and grid_, and ApplyTexts and SetViewMode need
  // the menus and the grid panel.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);
  CreateChart();
  CreateGrid();
  CreateMenus();
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(kRefreshDelayMs);
  // Layout rebuilds are delayed, so a run of changes such as resizes and legend toggles ends in
  // one rebuild.
  connect(refreshTimer_, &QTimer::timeout, this, [this] { RebuildPlotLayout(); });
  widthTimer_ = new QTimer(this);
  widthTimer_->setSingleShot(true);
  widthTimer_->setInterval(kRefreshDelayMs);
  connect(widthTimer_, &QTimer::timeout, this, [this] { AutoSizeColumns(); });
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    // Moves made while ApplyViewMode sets the sizes are ignored, and so is any move outside
    // graph-and-grid mode; the stored value is the graph panel's height, the splitter height less
    // the handle and the grid panel.
    if (applyingViewMode_ || viewMode_ != dvmGraphAndGrid) return;
    settings_.SetGraphPanelHeight(splitter_->height() - splitter_->handleWidth() - gridPanel_->height());
  });
  ApplyTexts();
  SetViewMode(settings_.ViewMode());
}

TDataFrame::~TDataFrame() {
  // Timers are stopped first, so no pending rebuild or column sizing runs while the view is taken
  // down.
  refreshTimer_->stop();
  widthTimer_->stop();
  // The tools call back into this view: no event reaches them once it goes.
  plot_->removeEventFilter(tools_);
}

// --- creation ------------------------------------------------------------------

void TDataFrame::CreateChart() {
  graphPanel_ = new QWidget(splitter_);
  auto* layout = new QVBoxLayout(graphPanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* plot = new TZoomReportingPlot(graphPanel_);
  // A rectangle zoom ends in ReportViewChanged like the other user tools.
  plot->OnRectZoomed = [this] { ReportViewChanged(); };
  plot_ = plot;
  layout->addWidget(plot_);
  splitter_->addWidget(graphPanel_);

  plot_->setNotAntialiasedElements(QCP::aePlottables);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setFocusPolicy(Qt::StrongFocus);
  plot_->setMouseTracking(true);
  tools_ = new TChartTools(*plot_, *this);
  // The library's default left axis and both top and right axes are hidden; value axes come from
  // AddAxis, and yAxis remains only as the axis of channels without a valid quantity axis (see
  // BuildSeries).
  plot_->yAxis->setVisible(false);
  plot_->xAxis2->setVisible(false);
  plot_->yAxis2->setVisible(false);
  QCPAxis* x = plot_->xAxis;
  x->setTickLength(0, kTickLength);
  x->setSubTickLength(0, kSubTickLength);
  x->grid()->setVisible(false);
  x->grid()->setPen(QPen(QColor(192, 192, 192), 1, Qt::SolidLine));
  SetTimeAxisMode(true);
  // The automatic date-time format follows the visible range.
  connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { ApplyTimeAxisFormat(); });

  QCPAxisRect* rect = plot_->axisRect();
  // Only top and bottom margins are automatic; left and right are set by LayoutAxes from the
  // number of visible axes.
  rect->setAutoMargins(QCP::msTop | QCP::msBottom);
  rect->setMinimumMargins(QMargins(0, kTopMargin, 0, 4));

  plot_->legend->setVisible(true);
  plot_->legend->setBrush(kToolColour);
  plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot_->legend->setWrap(4);
  // The legend leaves the inset layout; RebuildPlotLayout puts it in a row of its own below the
  // chart.
  plot_->axisRect()->insetLayout()->take(plot_->legend);

  // Page number box at the bottom-right corner of the axis rect, shown only while paging (see
  // RefreshPageNumber).
  auto* pageText = new QCPItemText(plot_);
  pageText->setObjectName(QStringLiteral("pageNumber"));
  pageText->position->setType(QCPItemPosition::ptAxisRectRatio);
  pageText->position->setAxisRect(rect);
  pageText->position->setCoords(1, 1);
  pageText->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
  pageText->setBrush(kToolColour);
  pageText->setPadding(QMargins(4, 2, 4, 2));
  pageText->setVisible(false);

  // Cursor readout at the top-right corner; SetCursor and MoveCursorTo find it by its object name.
  auto* annotation = new QCPItemText(plot_);
  annotation->setObjectName(QStringLiteral("annotation"));
  annotation->position->setType(QCPItemPosition::ptAxisRectRatio);
  annotation->position->setAxisRect(rect);
  annotation->position->setCoords(1, 0);
  annotation->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
  annotation->setTextAlignment(Qt::AlignLeft);
  annotation->setBrush(kToolColour);
  annotation->setPadding(QMargins(4, 2, 4, 2));
  annotation->setVisible(false);

  auto* cursorLine = new QCPItemStraightLine(plot_);
  cursorLine->setObjectName(QStringLiteral("cursor"));
  cursorLine->setPen(QPen(Qt::blue, 1, Qt::DotLine));
  // Absolute pixel positions: MoveCursorTo places both ends at the mouse x, at the top and bottom
  // of the axis rect.
  cursorLine->point1->setType(QCPItemPosition::ptAbsolute);
  cursorLine->point2->setType(QCPItemPosition::ptAbsolute);
  cursorLine->setVisible(false);

  RebuildPlotLayout();

  // Label formats are chosen just before each replot, so any range change, drags by the library
  // included, gets a fitting format.
  connect(plot_, &QCustomPlot::beforeReplot, this, [this] { ApplyLabelFormats(); });
  // Each time-axis range change remakes the series points for the new view.
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { MakeSeriesPoints(); });
  connect(plot_, &QCustomPlot::axisClick, this, [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* event) {
    // Clicks while a mouse tool is active belong to the tool; only clicks on one of this view's
    // value axes reach OnAxisClicked, with that axis' index.
    if (event->button() != Qt::LeftButton || tools_->MouseToolActive()) return;
    const int index = AxisIndexOf(axis);
    if (index >= 0 && OnAxisClicked) OnAxisClicked(index);
  });
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
    // In the zoom-out state a double click zooms by ZoomBy(80) instead of reaching the
    // double-click callback.
    if (tools_->ZoomingOut()) {
      ZoomBy(80);
      return;
    }
    // The cursor tool moves with the mouse; a double click there is no undo.
    if (!cursorOn_ && OnChartDoubleClick) OnChartDoubleClick();
  });
  connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) {
    // A drag in scroll mode changes the range without any zoom notice, so the release reports it.
    if (tools_->ScrollMode()) ReportViewChanged();
  });
}

void TDataFrame::CreateGrid() {
  // grid_ and model_ belong to the panel; this view keeps plain pointers to them for its own
  // calls.
  gridPanel_ = new TDataGridPanel(settings_, handler_, splitter_);
  grid_ = gridPanel_->Grid();
  model_ = &gridPanel_->Model();
  splitter_->addWidget(gridPanel_);
}

void TDataFrame::CreateMenus() {
  chartMenu_ = new QMenu(this);
  gridMenu_ = new QMenu(this);
  for (QMenu* menu : {chartMenu_, gridMenu_}) {
    QMenu* view = menu->addMenu(QString());
    view->setObjectName(QStringLiteral("viewMenu"));
    auto* group = new QActionGroup(view);
    for (const auto& [mode, name] : {std::pair{dvmGraphAndGrid, "graphAndGrid"}, std::pair{dvmGraph, "graph"},
                                     std::pair{dvmGrid, "grid"}}) {
      QAction* action = view->addAction(QString());
      action->setObjectName(QString::fromLatin1(name));
      action->setCheckable(true);
      // Each view item carries its mode as data; SetViewMode checks the item whose data equals the
      // mode.
      action->setData(mode);
      group->addAction(action);
      connect(action, &QAction::triggered, this, [this, mode = mode] {
        // An owner that handles OnViewModeRequest decides; without one the mode applies to this
        // view alone.
        if (OnViewModeRequest) {
          OnViewModeRequest(mode);
        } else {
          SetViewMode(mode);
        }
      });
    }
  }
  QAction* comment = gridMenu_->addAction(QString());
  comment->setObjectName(QStringLiteral("comment"));
  connect(comment, &QAction::triggered, this, [this] {
    // The current grid row is mapped to its record; a row without a record gives a negative value
    // and nothing happens.
    const int record = model_->RecordOfRow(grid_->currentIndex().row());
    if (record >= 0 && OnCommentRequest) OnCommentRequest(record);
  });
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { chartMenu_->popup(plot_->mapToGlobal(at)); });
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, comment](const QPoint& at) {
            // Without a comment window behind it the item would do nothing.
            comment->setEnabled(static_cast<bool>(OnCommentRequest));
            gridMenu_->popup(grid_->viewport()->mapToGlobal(at));
          });
}

void TDataFrame::ApplyTexts() {
  for (QMenu* menu : {chartMenu_, gridMenu_}) {
    auto* view = menu->findChild<QMenu*>(QStringLiteral("viewMenu"));
    // Texts come from the settings by number; the same pass also relabels the grid panel.
    view->setTitle(Q(settings_.GetText(20)));
    view->menuAction()->setText(Q(settings_.GetText(20)));
    view->findChild<QAction*>(QStringLiteral("graph"))->setText(Q(settings_.GetText(21)));
    view->findChild<QAction*>(QStringLiteral("grid"))->setText(Q(settings_.GetText(22)));
    view->findChild<QAction*>(QStringLiteral("graphAndGrid"))->setText(Q(settings_.GetText(23)));
  }
  gridMenu_->findChild<QAction*>(QStringLiteral("comment"))->setText(Q(settings_.GetText(126)));
  gridPanel_->ApplyTexts();
  // Headers hold translated texts, so the grid layout is rebuilt once there are channels or
  // columns to lay out.
  if (!channels_.empty() || model_->columnCount() > 0) BuildGridLayout();
}

// --- axes ------------------------------------------------------------------------

void TDataFrame::ClearChart() {
  plot_->clearGraphs();
  seriesData_.clear();
  // Axes added with addAxis must be removed from the rect; clearing axes_ alone would leave them
  // drawn.
  for (auto& state : axes_) plot_->axisRect()->removeAxis(state->axis);
  axes_.clear();
  channels_.clear();
  chartPoints_ = 0;
  keys_.clear();
  selectedAxis_ = -1;
  cursorAxis_ = -1;
  // Margins go back to the fixed top margin and 4 pixels elsewhere until LayoutAxes sets them for
  // new axes.
  plot_->axisRect()->setMargins(QMargins(4, kTopMargin, 4, 4));
}

int TDataFrame::AddAxis(const std::string& title, double a, double b) {
  auto state = std::make_unique<AxisState>();
  state->title = title;
  // InitialAxisRange shapes the given bounds; the result is kept, so UndoZoom and new layouts can
  // go back to it.
  const TAxisRange range = InitialAxisRange(a, b);
  state->initialMin = range.Minimum;
  state->initialMax = range.Maximum;
  // Each axis starts on the left; LayoutAxes decides its real side. The returned index is the
  // quantity number that ChannelQuantity gives for its channels.
  state->axis = NewValueAxis(*plot_->axisRect(), QCPAxis::atLeft, title);
  state->axis->setRange(range.Minimum, range.Maximum);
  state->axis->grid()->setVisible(false);
  axes_.push_back(std::move(state));
  ApplyLabelFormats();
  return static_cast<int>(axes_.size()) - 1;
}

void TDataFrame::LayoutAxes() {
  std::vector<bool> used(axes_.size(), false);
  const std::vector<bool> shown = ChannelShown();
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    const int axis = handler_.ChannelQuantity(static_cast<int>(c));
    // An axis is used only if at least one shown channel maps to it; quantity indices without an
    // axis are skipped.
    if (axis >= 0 && axis < static_cast<int>(axes_.size()) && shown[c]) used[static_cast<std::size_t>(axis)] = true;
  }
  // Axes are rebuilt in order, so that on each side the visible ones stack
  // outwards in the order of their quantities.
  int visibleCount = 0;
  std::vector<QCPAxis*> oldAxes;
  QCPAxisRect* rect = plot_->axisRect();
  const QFont baseFont = [] {
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(font.pointSizeF() - 1, 6.0));
    return font;
  }();
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    AxisState& state = *axes_[i];
    state.visible = used[i];
    // Visible axes alternate sides, the first on the left: visible axes 0, 1, 2, 3 go left, right,
    // left, right. Hidden axes are put on the left and take no turn.
    state.onLeft = !state.visible || visibleCount % 2 == 0;
    if (state.visible) ++visibleCount;
    QCPAxis* old = state.axis;
    // A new QCPAxis is made, as the side of an axis is fixed when it is added; the old range
    // carries over, or the initial range for a state without an axis yet.
    QCPAxis* axis = NewValueAxis(*rect, state.onLeft ? QCPAxis::atLeft : QCPAxis::atRight, state.title);
    axis->setRange(old ? old->range() : QCPRange(state.initialMin, state.initialMax));
    axis->grid()->setVisible(state.gridLines && state.visible);
    QFont font = baseFont;
    font.setBold(static_cast<int>(i) == selectedAxis_);
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
    axis->setVisible(state.visible);
    for (int g = 0; g < plot_->graphCount(); ++g) {
      // Graphs move to the new axis before the old one is removed, so no graph is left on a
      // removed axis.
      if (plot_->graph(g)->valueAxis() == old) plot_->graph(g)->setValueAxis(axis);
    }
    state.axis = axis;
    if (old) oldAxes.push_back(old);
  }
  // Old axes are removed only after the loop, once every graph and state points at the new ones.
  for (QCPAxis* old : oldAxes) rect->removeAxis(old);
  // With fixed margins the chart does not stack the axes of one side itself:
  // the visible ones stand kAxisSpacing pixels apart, outwards in the order
  // of their quantities.
  int leftAxes = 0;
  int rightAxes = 0;
  for (auto& state : axes_) {
    // With three visible axes, for example, axes 0 and 2 get left offsets 0 and kAxisSpacing, and
    // axis 1 gets right offset 0.
    if (state->visible) state->axis->setOffset(kAxisSpacing * (state->onLeft ? leftAxes++ : rightAxes++));
  }
  // Fixed margins from the number of visible axes; the top stays kTopMargin and the bottom 4.
  const TPlotMargins margins = PlotMarginsForAxes(visibleCount);
  rect->setMargins(QMargins(margins.Left, kTopMargin, margins.Right, 4));
  QList<QCPAxis*> valueAxes;
  for (auto& state : axes_) valueAxes.append(state->axis);
  // Wheel zoom and drag act on the time axis and every value axis together.
  rect->setRangeZoomAxes({plot_->xAxis}, valueAxes);
  rect->setRangeDragAxes({plot_->xAxis}, valueAxes);
  plot_->legend->setFont(baseFont);
  ApplyLabelFormats();
}

void TDataFrame::ApplyLabelFormats() {
  for (auto& state : axes_) {
    const QCPRange range = state->axis->range();
    // From each axis' current range: exponent format with one digit, or 'g' with six.
    if (quorta::AxisLabelsUseExponent(range.lower, range.upper)) {
      state->axis->setNumberFormat(QStringLiteral("e"));
      state->axis->setNumberPrecision(1);
    } else {
      state->axis->setNumberFormat(QStringLiteral("g"));
      state->axis->setNumberPrecision(6);
    }
  }
}

bool TDataFrame::AxisLabelsUseExponent(int axis) const {
  if (axis < 0 || axis >= AxisCount()) return false;
  // Reads back the format ApplyLabelFormats last set, so it matches the drawn labels.
  return axes_[static_cast<std::size_t>(axis)]->axis->numberFormat().startsWith(QLatin1Char('e'));
}

bool TDataFrame::SetAxisRange(int axis, bool automatic, double a, double b) {
  if (axis < 0 || axis >= AxisCount()) return false;
  AxisState& state = *axes_[static_cast<std::size_t>(axis)];
  state.automatic = automatic;
  if (automatic) {
    // The union of the value ranges of all graphs on this axis, visible or hidden; graphs without
    // values are skipped.
    bool found = false;
    QCPRange fitted;
    for (int g = 0; g < plot_->graphCount(); ++g) {
      if (plot_->graph(g)->valueAxis() != state.axis) continue;
      bool has = false;
      const QCPRange range = SeriesValueRange(g, has);
      if (!has) continue;
      fitted = found ? QCPRange(std::min(fitted.lower, range.lower), std::max(fitted.upper, range.upper)) : range;
      found = true;
    }
    // A flat range, say every value 5, becomes 5 to 6 so the axis keeps a span; with no values at
    // all the range stays as it was.
    if (found) state.axis->setRange(fitted.lower, fitted.upper > fitted.lower ? fitted.upper : fitted.lower + 1);
  } else {
    // Bounds in either order are accepted: (10, 2) sets 2 to 10.
    state.axis->setRange(std::min(a, b), std::max(a, b));
  }
  ApplyLabelFormats();
  plot_->replot(QCustomPlot::rpQueuedReplot);
  return true;
}

bool TDataFrame::GetAxisRange(int axis, double& minimum, double& maximum, bool& automatic) const {
  if (axis < 0 || axis >= AxisCount()) return false;
  const AxisState& state = *axes_[static_cast<std::size_t>(axis)];
  minimum = state.axis->range().lower;
  maximum = state.axis->range().upper;
  automatic = state.automatic;
  return true;
}

void TDataFrame::SetGridLines(int axis, bool on) {
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    AxisState& state = *axes_[i];
    // At most one axis shows grid lines: the given one, if on and visible; every other axis loses
    // them, and -1 clears all.
    state.gridLines = static_cast<int>(i) == axis && on && state.visible;
    state.axis->grid()->setVisible(state.gridLines);
  }
  // Vertical lines of the time axis follow the same choice.
  plot_->xAxis->grid()->setVisible(axis >= 0 && axis < AxisCount() && on && AxisVisible(axis));
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool TDataFrame::GridLinesShown(int axis) const {
  return axis >= 0 && axis < AxisCount() && axes_[static_cast<std::size_t>(axis)]->axis->grid()->visible();
}

void TDataFrame::SelectAxis(int axis) {
  // Kept so that LayoutAxes, which makes new axes, keeps the selected one bold.
  selectedAxis_ = axis;
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    QFont font = axes_[i]->axis->tickLabelFont();
    font.setBold(static_cast<int>(i) == axis);
    axes_[i]->axis->setTickLabelFont(font);
    axes_[i]->axis->setLabelFont(font);
  }
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool TDataFrame::AxisVisible(int axis) const {
  return axis >= 0 && axis < AxisCount() && axes_[static_cast<std::size_t>(axis)]->visible;
}

bool TDataFrame::AxisOnLeft(int axis) const {
  // Reads the side of the current axis, as LayoutAxes set it.
  return axis >= 0 && axis < AxisCount() && axes_[static_cast<std::size_t>(axis)]->axis->axisType() == QCPAxis::atLeft;
}

int TDataFrame::FirstVisibleAxis() const {
  for (int i = 0; i < AxisCount(); ++i) {
    if (AxisVisible(i)) return i;
  }
  return -1;
}

std::uint64_t TDataFrame::VisibleAxesMask() const {
  std::uint64_t mask = 0;
  // Only the first 64 axes fit in the mask; later ones are left out.
  for (int i = 0; i < AxisCount() && i < 64; ++i) {
    if (AxisVisible(i)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

int TDataFrame::LeftMargin() const { return plot_->axisRect()->margins().left(); }
int TDataFrame::RightMargin() const { return plot_->axisRect()->margins().right(); }

int TDataFrame::AxisIndexOf(const QCPAxis* axis) const {
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    if (axes_[i]->axis == axis) return static_cast<int>(i);
  }
  return -1;
}

// --- series ------------------------------------------------------------------------

std::vector<bool> TDataFrame::ChannelShown() const {
  std::vector<bool> shown(channels_.size(), true);
  // Without a device tree every channel counts as shown.
  if (!tree_) return shown;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    shown[c] = tree_->IsChannelChecked(channels_[c].device, channels_[c].channel);
  }
  return shown;
}

void TDataFrame::BuildSeries() {
  // UndoZoom first, so the axes return to their initial ranges before the series are rebuilt.
  UndoZoom();
  plot_->clearGraphs();
  seriesData_.clear();
  channels_.clear();
  chartPoints_ = 0;
  keys_.clear();
  // Without a recording descriptor time stamps are taken as present; without time stamps the
  // date-time axis is off.
  hasTimeStamps_ = rec_ ? rec_->HasTimeStamps : true;
  if (!hasTimeStamps_) dateTimeAxis_ = false;
  const TDeviceList* devices = handler_.Devices();
  if (devices) {
    for (int d = 0; d < devices->Count(); ++d) {
      const TAbstractDevice& device = *devices->Get(d);
      // Channels are numbered in device order, then channel order; this flat index is the series,
      // graph and grid channel number throughout the view.
      for (int c = 0; c < device.GetChannelCount(); ++c) channels_.push_back({d, c});
    }
  }
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    const int axis = handler_.ChannelQuantity(static_cast<int>(c));
    QCPAxis* valueAxis =
        axis >= 0 && axis < AxisCount() ? axes_[static_cast<std::size_t>(axis)]->axis : plot_->yAxis;
    QCPGraph* graph = plot_->addGraph(plot_->xAxis, valueAxis);
    const TAbstractDevice& device = *devices->Get(channels_[c].device);
    graph->setName(Q(device.GetDisplayName() + " / " + ShownChannelName(*device.GetChannel(channels_[c].channel))));
    graph->setLineStyle(QCPGraph::lsLine);
    // One SeriesData per graph, in the same order; MakeSeriesPoints requires the two counts to
    // match.
    seriesData_.push_back(std::make_unique<SeriesData>());
  }
  // Colours, visibility, legend, axes and grid columns are then taken from the tree.
  SyncWithTree();
  SetTimeAxisMode(dateTimeAxis_);
  BuildGridLayout();
  TDataFrameSettings& shared = settings_.DataFrameSettings();
  // At most kMaxDataFrameAxes axes are written to the shared settings.
  shared.AxisCount = std::min(AxisCount(), kMaxDataFrameAxes);
  for (int i = 0; i < shared.AxisCount; ++i) {
    TYAxisRec& axis = shared.Axes[static_cast<std::size_t>(i)];
    axis.Title = axes_[static_cast<std::size_t>(i)]->title;
    axis.Visible = AxisVisible(i);
    axis.MeasMin = axes_[static_cast<std::size_t>(i)]->initialMin;
    axis.MeasMax = axes_[static_cast<std::size_t>(i)]->initialMax;
  }
  shared.TimeAxisShowsDateTime = dateTimeAxis_;
}

void TDataFrame::SyncWithTree() {
  const std::vector<bool> shown = ChannelShown();
  // Stops at the smaller of the channel and graph counts.
  for (std::size_t c = 0; c < channels_.size() && static_cast<int>(c) < plot_->graphCount(); ++c) {
    QCPGraph* graph = plot_->graph(static_cast<int>(c));
    // Without a tree each graph is grey.
    const TColor colour = tree_ ? tree_->ChannelColor(channels_[c].device, channels_[c].channel) : 0x808080u;
    graph->setPen(QPen(ToQColor(colour), 1));
    graph->setVisible(shown[c]);
    if (shown[c]) {
      graph->addToLegend();
    } else {
      graph->removeFromLegend();
    }
  }
  // Axes are laid out again, as shown channels decide which axes are visible.
  LayoutAxes();
  if (!channels_.empty()) {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      grid_->setColumnHidden(model_->ChannelColumn(static_cast<int>(c)), !shown[c]);
    }
    BuildGridLayout();
  }
  // Legend entries may have changed, so the delayed layout rebuild resizes the legend row.
  refreshTimer_->start();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::SetSeriesVisible(int series, bool on) {
  if (series < 0 || series >= plot_->graphCount()) return;
  plot_->graph(series)->setVisible(on);
  // The legend and grid headers stay as they are; only axes and the channel's column follow.
  LayoutAxes();
  grid_->setColumnHidden(model_->ChannelColumn(series), !on);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::SetSeriesColor(int series, TColor colour) {
  if (series < 0 || series >= plot_->graphCount()) return;
  plot_->graph(series)->setPen(QPen(ToQColor(colour), 1));
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::SetSeriesTitle(int series, const std::string& text) {
  if (series < 0 || series >= plot_->graphCount()) return;
  plot_->graph(series)->setName(Q(text));
  // A new name may change the legend's width, so the layout is rebuilt after the delay.
  refreshTimer_->start();
}

int TDataFrame::SeriesCount() const { return plot_->graphCount(); }

int TDataFrame::VisibleSeriesCount() const {
  int count = 0;
  for (int g = 0; g < plot_->graphCount(); ++g) count += plot_->graph(g)->visible() ? 1 : 0;
  return count;
}

TSeriesRecords TDataFrame::SeriesRecords() const {
  // The keys and the filter flags together, as read by the point builders; both stay owned by this
  // view.
  return {std::span<const double>(keys_.data(), keys_.size()), &filtered_};
}

TSeriesColumn TDataFrame::SeriesColumn(int series) const {
  const TChartValuesArray& columns = handler_.ShownValues();
  // An unknown series gives an empty column.
  if (series < 0 || static_cast<std::size_t>(series) >= columns.size()) return {};
  const auto& values = columns[static_cast<std::size_t>(series)].Values();
  return {values.data(), values.size()};
}

void TDataFrame::ForgetSeriesPoints() {
  // Resetting each entry drops its records and envelope, so the next MakeSeriesPoints makes all of
  // them again.
  for (auto& entry : seriesData_) *entry = SeriesData{};
}

void TDataFrame::MakeSeriesPoints() {
  // Nothing is made until BuildSeries has paired one entry with each graph.
  if (seriesData_.empty() || plot_->graphCount() != static_cast<int>(seriesData_.size())) return;
  const int records = chartPoints_;
  const QCPRange range = plot_->xAxis->range();
  // firstInView and endInView bound the records in view as a half-open range clamped to [0,
  // records].
  const int firstInView = std::clamp(RecordAtX(range.lower), 0, records);
  const int endInView = std::clamp(RecordAtX(range.upper) + 1, firstInView, records);
  // Envelopes are drawn when both the series and the view hold more than kEnvelopeAbove records:
  // 1000000 records with 300000 in view, for example.
  if (records > kEnvelopeAbove && endInView - firstInView > kEnvelopeAbove) {
    MakeEnvelopes();
    for (std::size_t g = 0; g < seriesData_.size(); ++g) ShowPoints(static_cast<int>(g), seriesData_[g]->envelope);
    return;
  }
  // The records in view and the one on each side, which the lines leave by.
  std::size_t first = 0;
  std::size_t end = static_cast<std::size_t>(records);
  // An entry is kept if its records span [first, end) and it is not oversized (see kRecordsMost).
  const auto covers = [&first, &end](const SeriesData& entry) {
    const auto size = entry.records ? static_cast<std::size_t>(entry.records->size()) : 0;
    return entry.records && entry.recordsFirst <= first && entry.recordsFirst + size >= end &&
           (size <= kRecordsMost || end - first > kRecordsMost);
  };
  // Series of up to kEnvelopeAbove records keep the whole range [0, records).
  if (records > kEnvelopeAbove) {
    // First the view plus one record on each side; if every series already covers that, no points
    // are made.
    first = static_cast<std::size_t>(std::max(firstInView - 1, 0));
    end = static_cast<std::size_t>(std::min(endInView + 1, records));
    if (!std::all_of(seriesData_.begin(), seriesData_.end(), [&covers](const auto& entry) { return covers(*entry); })) {
      // Otherwise the window widens by a quarter of the view plus one: a view of records 1000 to
      // 2000 gives margin 251 and range 749 to 2251, clamped to the records.
      const int margin = (endInView - firstInView) / kRecordsMarginDivisor + 1;
      first = static_cast<std::size_t>(std::max(firstInView - margin, 0));
      end = static_cast<std::size_t>(std::min(endInView + margin, records));
    }
  }
  const TSeriesRecords shared = SeriesRecords();
  // Each series writes only its own entry, which lets the series be made in parallel.
  ForEachOnAllProcessors(static_cast<int>(seriesData_.size()), [&](int series) {
    SeriesData& entry = *seriesData_[static_cast<std::size_t>(series)];
    if (covers(entry)) return;
    entry.records = RecordPoints(shared, SeriesColumn(series), first, end);
    entry.recordsFirst = first;
  });
  // Graphs receive their points after the parallel step.
  for (std::size_t g = 0; g < seriesData_.size(); ++g) ShowPoints(static_cast<int>(g), seriesData_[g]->records);
}

void TDataFrame::MakeEnvelopes() {
  // Short series have no envelope; SeriesValueRange then relies on their records.
  if (chartPoints_ <= kEnvelopeAbove) return;
  const TSeriesRecords shared = SeriesRecords();
  // Each series' envelope is its own: they are made side by side.
  ForEachOnAllProcessors(static_cast<int>(seriesData_.size()), [&](int series) {
    SeriesData& entry = *seriesData_[static_cast<std::size_t>(series)];
    // Existing envelopes are kept; FillChart and ForgetSeriesPoints drop them when the data
    // change.
    if (!entry.envelope) entry.envelope = EnvelopePoints(shared, SeriesColumn(series), kEnvelopeSlices);
  });
}

void TDataFrame::ShowPoints(int series, const TSeriesPointsPtr& points) {
  QCPGraph* graph = plot_->graph(series);
  // Null points leave the graph as it is, and the same points are not set twice.
  if (points && graph->data() != points) graph->setData(points);
}

QCPRange TDataFrame::SeriesValueRange(int series, bool& found) {
  // The envelope keeps every record's extremes; a short series keeps all
  // records.
  MakeEnvelopes();
  const SeriesData& entry = *seriesData_[static_cast<std::size_t>(series)];
  found = false;
  // The envelope covers all records; without one, only records starting at 0 and reaching
  // chartPoints_ give a full range, and a partial window reports none found.
  if (entry.envelope) return entry.envelope->valueRange(found);
  if (entry.records && entry.recordsFirst == 0 && entry.records->size() >= chartPoints_) {
    return entry.records->valueRange(found);
  }
  return {};
}

double TDataFrame::SeriesValue(int series, int record) const {
  if (series < 0 || series >= plot_->graphCount() || record < 0 || record >= chartPoints_) {
    // NaN for an unknown series or a record outside the chart.
    return std::numeric_limits<double>::quiet_NaN();
  }
  return DrawnValue(SeriesRecords(), SeriesColumn(series), static_cast<std::size_t>(record));
}

QCPAxis* TDataFrame::SeriesAxis(int series) const {
  if (series < 0 || series >= plot_->graphCount()) return nullptr;
  return plot_->graph(series)->valueAxis();
}

// --- filling -----------------------------------------------------------------------

int TDataFrame::RecordCount() const {
  const int rows = handler_.RowCount();
  // A recording descriptor limits the count to its RecordCount, clamped to [0, handler rows].
  return rec_ ? std::clamp(static_cast<int>(rec_->RecordCount), 0, rows) : rows;
}

double TDataFrame::XValue(int record) const {
  // Date-time axis: a key in seconds from the shown time; otherwise the handler's shown index.
  // RecordAtX maps keys back to records.
  return dateTimeAxis_ ? DateTimeToKey(handler_.ShownTime(record)) : handler_.ShownIndex(record);
}

void TDataFrame::BuildGridLayout() {
  TGridLayout layout;
  layout.HasTimeStamps = hasTimeStamps_;
  layout.ShowComments = settings_.ShowComments();
  layout.DateHeader = settings_.GetText(63);
  layout.TimeHeader = settings_.GetText(64);
  layout.CommentHeader = settings_.GetText(1077);
  const std::vector<bool> shown = ChannelShown();
  const TDeviceList* devices = handler_.Devices();
  int lastDevice = -1;
  bool shade = false;
  int shownGroups = 0;
  bool deviceNamed = false;
  // Per channel: a device header only above the device's first shown channel, a header of "name,
  // unit" or just the name, and the shading of the device's group.
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    const TAbstractDevice& device = *devices->Get(channels_[c].device);
    const TDeviceChannel& channel = *device.GetChannel(channels_[c].channel);
    if (channels_[c].device != lastDevice) {
      lastDevice = channels_[c].device;
      deviceNamed = false;
      bool anyShown = false;
      for (std::size_t k = c; k < channels_.size() && channels_[k].device == lastDevice; ++k) anyShown |= shown[k];
      // Groups with shown channels alternate, the first one shaded.
      shade = anyShown && shownGroups % 2 == 0;
      if (anyShown) ++shownGroups;
    }
    const bool named = shown[c] && !deviceNamed;
    if (named) deviceNamed = true;
    layout.DeviceHeaders.push_back(named ? device.GetDisplayName() : std::string());
    const std::string name = ShownChannelName(channel);
    const std::string unit = ShownChannelUnit(channel);
    layout.ChannelHeaders.push_back(unit.empty() ? name : name + ", " + unit);
    layout.ChannelShaded.push_back(shade);
  }
  model_->SetLayout(std::move(layout));
  // Date and time columns exist only with time stamps; their visibility comes from the stored
  // flags.
  if (hasTimeStamps_) {
    grid_->setColumnHidden(model_->DateColumn(), !showDateColumn_);
    grid_->setColumnHidden(model_->TimeColumn(), !showTimeColumn_);
  }
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    grid_->setColumnHidden(model_->ChannelColumn(static_cast<int>(c)), !shown[c]);
  }
  // The comment column, when the layout has one, is shown.
  if (model_->CommentColumn() >= 0) grid_->setColumnHidden(model_->CommentColumn(), false);
  grid_->setColumnWidth(0, kDefaultColumnWidth);
}

void TDataFrame::FillGrid(bool incremental) {
  const int records = RecordCount();
  // A full fill first empties the model, so every row is built again.
  if (!incremental) {
    progress_ = 0;
    model_->SetRecordCount(0);
  }
  // The horizontal scroll position is kept across the change of row count.
  const int scrollX = grid_->horizontalScrollBar()->value();
  model_->SetRecordCount(records);
  // Filter flags grow with new records, which start unfiltered; an empty filter stays empty.
  if (filtered_.size() < static_cast<std::size_t>(records) && !filtered_.empty()) {
    filtered_.resize(static_cast<std::size_t>(records), false);
  }
  // Incremental fills leave the hidden rows as they are.
  if (!incremental && (!filtered_.empty() || gridFollowsZoom_)) UpdateHiddenRows();
  grid_->horizontalScrollBar()->setValue(scrollX);
  // Progress is at least 50 after the grid; FillChart sets 100.
  progress_ = std::max(progress_, 50);
  widthTimer_->start();
}

void TDataFrame::FillChart(bool incremental) {
  const int records = RecordCount();
  // With no records the chart is left as it is and progress is complete.
  if (records <= 0) {
    progress_ = 100;
    return;
  }
  const int graphs = plot_->graphCount();
  // Incremental: only keys of new records are appended, if the count did not shrink; otherwise
  // every key is made again.
  if (incremental && chartPoints_ <= records) {
    const std::size_t before = keys_.size();
    for (int record = chartPoints_; record < records; ++record) keys_.push_back(XValue(record));
    chartPoints_ = records;
    // Points already made stay; those that reach the old last record grow
    // with the new ones. Envelopes are made again when drawn.
    const TSeriesRecords shared = SeriesRecords();
    for (int g = 0; g < graphs; ++g) {
      SeriesData& entry = *seriesData_[static_cast<std::size_t>(g)];
      entry.envelope.reset();
      // Only a records window that ends exactly at the old last record grows; envelopes are
      // dropped for every series and made again when next needed.
      if (entry.records && entry.recordsFirst + static_cast<std::size_t>(entry.records->size()) == before) {
        AppendRecordPoints(*entry.records, shared, SeriesColumn(g), before, keys_.size());
      }
    }
  } else {
    // The keys are worked out once for every series; the points are made
    // from the handler's columns for what the view shows.
    keys_.resize(static_cast<std::size_t>(records));
    for (int record = 0; record < records; ++record) keys_[static_cast<std::size_t>(record)] = XValue(record);
    chartPoints_ = records;
    ForgetSeriesPoints();
  }
  const bool drawAll = records < kDrawAllPointsBelow;
  for (int g = 0; g < graphs; ++g) plot_->graph(g)->setAdaptiveSampling(!drawAll);
  // A full fill clears the user range and shows the current page or all records.
  if (!incremental) {
    userTimeRange_ = false;
    UpdatePageView();
  } else if (!userTimeRange_ && !tools_->ZoomMode() && !tools_->ScrollMode() && !pagingOn_) {
    SetTimeRange(XValue(0), XValue(records - 1));
  } else if (pagingOn_) {
    // New records may make new pages; the page shown stays.
    RefreshPageNumber();
  }
  MakeSeriesPoints();
  progress_ = 100;
  plot_->replot(QCustomPlot::rpQueuedReplot);
  refreshTimer_->start();
}

void TDataFrame::SetTimeAxisMode(bool dateTime) {
  const bool changed = dateTime != dateTimeAxis_;
  // The date-time axis needs time stamps; asking for it without them gives the index axis.
  dateTimeAxis_ = dateTime && hasTimeStamps_;
  if (dateTimeAxis_) {
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(Q(TimeAxisFormatShown()));
    // UTC keeps the local clock values of the keys from being shifted again (see DateTimeToKey).
    ticker->setDateTimeSpec(Qt::UTC);
    plot_->xAxis->setTicker(ticker);
  } else {
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  }
  // A change of the requested axis kind makes every key again, so the points are remade and the
  // time range reset.
  if (changed && chartPoints_ > 0) {
    for (int record = 0; record < chartPoints_; ++record) keys_[static_cast<std::size_t>(record)] = XValue(record);
    ForgetSeriesPoints();
    userTimeRange_ = false;
    UpdatePageView();
    MakeSeriesPoints();
  }
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

std::string TDataFrame::TimeAxisFormatShown() const {
  const QCPRange range = plot_->xAxis->range();
  // The keys of the date-time axis are seconds.
  return TimeAxisFormat(timeFormat_, range.upper - range.lower);
}

void TDataFrame::ApplyTimeAxisFormat() {
  if (!dateTimeAxis_) return;
  auto ticker = plot_->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
  const QString format = Q(TimeAxisFormatShown());
  // The format follows the visible span, passed in seconds to TimeAxisFormat; it is set only when
  // it differs.
  if (ticker && ticker->dateTimeFormat() != format) ticker->setDateTimeFormat(format);
}

void TDataFrame::SetTimeFormat(const std::string& format) {
  timeFormat_ = format;
  SetTimeAxisMode(dateTimeAxis_);
}

// --- tools -------------------------------------------------------------------------

void TDataFrame::SetCursor(int axis, bool on) {
  auto* line = static_cast<QCPItemStraightLine*>(plot_->findChild<QCPAbstractItem*>(QStringLiteral("cursor")));
  auto* annotation = static_cast<QCPItemText*>(plot_->findChild<QCPAbstractItem*>(QStringLiteral("annotation")));
  bool hasSeries = false;
  // The cursor turns on only for a visible axis with at least one visible graph; otherwise it
  // turns off and its text is cleared.
  if (on && AxisVisible(axis)) {
    for (int g = 0; g < plot_->graphCount(); ++g) {
      if (plot_->graph(g)->visible() && plot_->graph(g)->valueAxis() == axes_[static_cast<std::size_t>(axis)]->axis) {
        hasSeries = true;
        break;
      }
    }
  }
  cursorOn_ = hasSeries;
  cursorAxis_ = hasSeries ? axis : -1;
  line->setVisible(cursorOn_);
  annotation->setVisible(cursorOn_);
  if (!cursorOn_) cursorText_.clear();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::MoveCursorTo(double pixelX, double pixelY) {
  if (!cursorOn_ || !AxisVisible(cursorAxis_)) return;
  auto* line = static_cast<QCPItemStraightLine*>(plot_->findChild<QCPAbstractItem*>(QStringLiteral("cursor")));
  auto* annotation = static_cast<QCPItemText*>(plot_->findChild<QCPAbstractItem*>(QStringLiteral("annotation")));
  const QRect area = plot_->axisRect()->rect();
  // The line spans the axis rect at the mouse x; the value is read on the cursor's axis at the
  // mouse y.
  line->point1->setCoords(pixelX, area.top());
  line->point2->setCoords(pixelX, area.bottom());
  const AxisState& state = *axes_[static_cast<std::size_t>(cursorAxis_)];
  const double value = state.axis->pixelToCoord(pixelY);
  const double x = plot_->xAxis->pixelToCoord(pixelX);
  std::string text = state.title + ": " + CursorValueText(value) + "\n";
  if (dateTimeAxis_) {
    const double dateTime = KeyToDateTime(x);
    text += settings_.GetText(24) + ": " + GridDateText(dateTime) + " " + GridTimeText(dateTime);
  } else {
    // Index axis: the position rounded down, so x = 12.7 shows 12.
    text += settings_.GetText(25) + ": " + std::to_string(static_cast<long long>(std::floor(x)));
  }
  cursorText_ = text;
  annotation->setText(Q(text));
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

std::string TDataFrame::CursorText() const { return cursorText_; }

void TDataFrame::SetTitle(bool on, const std::string& text) {
  titleOn_ = on;
  titleText_ = text;
  // A title change rebuilds the layout at once, without the delay.
  RebuildPlotLayout();
}

bool TDataFrame::TitleShown() const { return titleOn_ && !titleText_.empty(); }

void TDataFrame::SetLegend(bool on) {
  legendWanted_ = on;
  refreshTimer_->start();
}

void TDataFrame::RebuildPlotLayout() {
  QCPLayoutGrid* layout = plot_->plotLayout();
  QCPAxisRect* rect = plot_->axisRect();
  // Take everything out, then put back what is wanted: title, chart, legend.
  QCPTextElement* title = plot_->findChild<QCPTextElement*>(QStringLiteral("title"));
  for (int i = 0; i < layout->elementCount(); ++i) {
    // Elements are taken, not deleted, so axis rect, title and legend survive to be added back.
    if (QCPLayoutElement* element = layout->elementAt(i)) layout->take(element);
  }
  // simplify removes the now empty cells, so new rows start at 0.
  layout->simplify();
  layout->setRowSpacing(0);
  int row = 0;
  if (TitleShown()) {
    if (!title) {
      title = new QCPTextElement(plot_);
      title->setObjectName(QStringLiteral("title"));
    }
    title->setText(Q(titleText_));
    layout->addElement(row++, 0, title);
  }
  layout->addElement(row++, 0, rect);
  // The legend row appears only if wanted and at least one graph is in the legend.
  const bool legendShown = legendWanted_ && plot_->legend->itemCount() > 0;
  plot_->legend->setVisible(legendShown);
  if (legendShown) {
    layout->addElement(row, 0, plot_->legend);
    // A tiny stretch factor keeps the legend row at its own height; the axis rect gets the rest.
    layout->setRowStretchFactor(row, 0.001);
    // Centred, 8 pixels above the bottom edge and 8 below the chart, so the
    // chart gives the legend its height plus 16 at the bottom.
    plot_->legend->setMargins(QMargins());
    // Margins are cleared first, so the size hint measures only the legend's items.
    const int legendWidth = plot_->legend->minimumOuterSizeHint().width();
    // A plot 900 wide with a legend 300 wide gets 300 pixels on each side; never less than 8.
    const int side = std::max(8, (plot_->width() - legendWidth) / 2);
    plot_->legend->setMargins(QMargins(side, 8, side, 8));
  }
  if (title && !TitleShown()) title->setVisible(false);
  if (title && TitleShown()) title->setVisible(true);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::SetPaging(bool on, int pointsPerPage) {
  // Paging needs a positive page size; turning it on or off goes to page 1 and drops the user
  // range.
  pagingOn_ = on && pointsPerPage > 0;
  pointsPerPage_ = pagingOn_ ? pointsPerPage : 0;
  page_ = 1;
  userTimeRange_ = false;
  UpdatePageView();
}

int TDataFrame::PageCount() const { return quorta::PageCount(chartPoints_, pointsPerPage_); }

std::string TDataFrame::PageText() const {
  return quorta::PageText(settings_.GetText(108), page_, settings_.GetText(109), PageCount());
}

void TDataFrame::SetPage(int page) {
  // The page is clamped to 1 to PageCount; an unchanged page does nothing.
  const int clamped = std::clamp(page, 1, PageCount());
  if (clamped == page_) return;
  page_ = clamped;
  UpdatePageView();
  ReportViewChanged();
}

void TDataFrame::RefreshPageNumber() {
  auto* text = static_cast<QCPItemText*>(plot_->findChild<QCPAbstractItem*>(QStringLiteral("pageNumber")));
  text->setVisible(pagingOn_);
  if (pagingOn_) text->setText(Q(PageText()));
}

void TDataFrame::UpdatePageView() {
  RefreshPageNumber();
  if (pagingOn_) {
    if (chartPoints_ > 0) {
      // Page p starts at record (p-1)*size and is cut at the last record: with 250 records and 100
      // per page, page 3 shows records 200 to 249.
      const int first = (page_ - 1) * pointsPerPage_;
      const int last = std::min(first + pointsPerPage_, chartPoints_) - 1;
      SetTimeRange(XValue(first), XValue(last));
    }
  } else if (chartPoints_ > 0) {
    SetTimeRange(XValue(0), XValue(chartPoints_ - 1));
  }
  if (gridFollowsZoom_) UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

// --- view and mouse modes ---------------------------------------------------------

void TDataFrame::SetViewMode(int mode) {
  // Modes outside 0 to 2 are clamped.
  viewMode_ = std::clamp(mode, 0, 2);
  ApplyViewMode();
  for (QMenu* menu : {chartMenu_, gridMenu_}) {
    for (QAction* action : menu->findChild<QMenu*>(QStringLiteral("viewMenu"))->actions()) {
      action->setChecked(action->data().toInt() == viewMode_);
    }
  }
}

void TDataFrame::ApplyViewMode() {
  applyingViewMode_ = true;
  graphPanel_->setVisible(viewMode_ != dvmGrid);
  gridPanel_->setVisible(viewMode_ != dvmGraph);
  if (viewMode_ == dvmGraphAndGrid) {
    const int client = splitter_->height() - splitter_->handleWidth();
    const int gridHeight = GridPanelHeight(client, settings_.GraphPanelHeight());
    // GridPanelHeight takes the client height and the stored graph height; the chart gets the
    // rest, never less than 0.
    splitter_->setSizes({std::max(client - gridHeight, 0), gridHeight});
  }
  applyingViewMode_ = false;
}

int TDataFrame::GridPanelHeightNow() const {
  if (viewMode_ == dvmGraph) return 0;
  return splitter_->sizes().value(1);
}

void TDataFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each resize reapplies the split, so the stored graph height holds.
  ApplyViewMode();
  refreshTimer_->start();
}

void TDataFrame::SetScrollMode(bool on) { tools_->SetScrollMode(on); }
void TDataFrame::SetZoomMode(bool on) { tools_->SetZoomMode(on); }

void TDataFrame::ZoomBy(double percent) {
  // 100 percent means back to the initial view.
  if (percent == 100) {
    UndoZoom();
    return;
  }
  QCPAxis* first = nullptr;
  // The first visible graph's axis decides the value zoom; with no visible graph only the time
  // axis zooms.
  for (int g = 0; g < plot_->graphCount() && !first; ++g) {
    if (plot_->graph(g)->visible()) first = plot_->graph(g)->valueAxis();
  }
  // The zoom of the first series' axis and the time axis, as fractions of
  // their ranges; every value axis follows the same fractions.
  auto fractions = [percent](const QCPRange& range) {
    const TAxisRange zoomed = ZoomedRange(range.lower, range.upper, percent);
    const double size = range.upper - range.lower;
    // A range 0 to 10 zoomed to 2.5 to 7.5 gives fractions 0.25 and 0.75; an axis of 100 to 300
    // then becomes 150 to 250.
    return std::pair{(zoomed.Minimum - range.lower) / size, (zoomed.Maximum - range.lower) / size};
  };
  auto apply = [](QCPAxis* axis, std::pair<double, double> f) {
    const QCPRange range = axis->range();
    const double size = range.upper - range.lower;
    axis->setRange(range.lower + f.first * size, range.lower + f.second * size);
  };
  const auto timeFractions = fractions(plot_->xAxis->range());
  apply(plot_->xAxis, timeFractions);
  userTimeRange_ = true;
  if (first) {
    const auto valueFractions = fractions(first->range());
    for (auto& state : axes_) apply(state->axis, valueFractions);
  }
  ApplyLabelFormats();
  if (gridFollowsZoom_) UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::UndoZoom() {
  userTimeRange_ = false;
  // Value axes return to their initial ranges, the time axis to the current page or all records.
  for (auto& state : axes_) state->axis->setRange(state->initialMin, state->initialMax);
  if (pagingOn_) {
    UpdatePageView();
  } else if (chartPoints_ > 0) {
    SetTimeRange(XValue(0), XValue(chartPoints_ - 1));
  }
  ApplyLabelFormats();
  if (gridFollowsZoom_) UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
  // The owner is told, but the user range stays cleared.
  if (OnViewChanged) OnViewChanged();
}

void TDataFrame::FitAllAxes() {
  for (std::size_t i = 0; i < axes_.size(); ++i) SetAxisRange(static_cast<int>(i), true, 0, 0);
  // keys_ holds one key per chart point, so front and back are the first and last record's keys.
  if (chartPoints_ > 0) SetTimeRange(keys_.front(), keys_.back());
  ReportViewChanged();
  // Fitted to all data, the time axis follows new measurements again.
  userTimeRange_ = false;
}

void TDataFrame::SetTimeRange(double lo, double hi) {
  // A single point still gets a range the axis accepts: one second or one record.
  if (!(hi > lo)) hi = lo + 1;
  plot_->xAxis->setRange(lo, hi);
}

void TDataFrame::ZoomTimeAxis(double lo, double hi) {
  SetTimeRange(lo, hi);
  // Zooms asked for by code are reported like user tools, so the range then stays fixed against
  // new measurements.
  ReportViewChanged();
}

double TDataFrame::TimeAxisMinimum() const { return plot_->xAxis->range().lower; }
double TDataFrame::TimeAxisMaximum() const { return plot_->xAxis->range().upper; }

void TDataFrame::ReportViewChanged() {
  // Every tool of the user ends here: a zoom or scroll of the time axis is
  // kept by new measurements until Undo.
  userTimeRange_ = true;
  ApplyLabelFormats();
  if (gridFollowsZoom_) UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
  if (OnViewChanged) OnViewChanged();
}

bool TDataFrame::StepPage(int delta) {
  if (!pagingOn_) return false;
  // SetPage clamps, so a step past either end stays on the first or last page.
  SetPage(page_ + delta);
  return true;
}

// --- grid --------------------------------------------------------------------------

int TDataFrame::RecordAtX(double x) const {
  if (chartPoints_ <= 0) return 0;
  // Index axis: key x belongs to record round(x) - 1, so 5.4 gives record 4. Results may lie
  // outside the records; callers clamp them.
  if (!dateTimeAxis_) return static_cast<int>(std::lround(x)) - 1;
  // The keys are sorted: the first record at or after x.
  return static_cast<int>(std::lower_bound(keys_.begin(), keys_.end(), x) - keys_.begin());
}

void TDataFrame::UpdateHiddenRows() {
  const int records = RecordCount();
  std::vector<bool> hidden(static_cast<std::size_t>(records), false);
  // Filtered records start hidden; flags beyond the record count are ignored.
  for (std::size_t i = 0; i < filtered_.size() && i < hidden.size(); ++i) hidden[i] = filtered_[i];
  if (gridFollowsZoom_ && records > 0) {
    const QCPRange range = plot_->xAxis->range();
    const int first = std::max(RecordAtX(range.lower), 0);
    int last = RecordAtX(range.upper);
    // lower_bound gives the first record at or after the range's end; if its key lies beyond the
    // range it is left out, so a range ending at 10.5 with keys 10 and 11 ends at the record with
    // key 10.
    if (dateTimeAxis_ && last < records && XValue(last) > range.upper) --last;
    for (int record = 0; record < records; ++record) {
      // With the grid following the zoom, records outside first to last are hidden too.
      if (record < first || record > last) hidden[static_cast<std::size_t>(record)] = true;
    }
  }
  // The row order is set before the hidden flags are handed over.
  model_->SetNewestFirst(reversedRows_);
  model_->SetHiddenRecords(hidden);
}

void TDataFrame::MarkFilteredRows(const std::vector<int>& records, bool reversed) {
  const int count = RecordCount();
  // Replaces any earlier filter; record numbers outside the records are ignored.
  filtered_.assign(static_cast<std::size_t>(count), false);
  for (int record : records) {
    if (record >= 0 && record < count) filtered_[static_cast<std::size_t>(record)] = true;
  }
  reversedRows_ = reversed;
  // Filtered records change the drawn points through SeriesRecords, so all points are made again.
  ForgetSeriesPoints();
  MakeSeriesPoints();
  UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::ClearFilteredRows(bool reversed) {
  filtered_.clear();
  reversedRows_ = reversed;
  ForgetSeriesPoints();
  MakeSeriesPoints();
  UpdateHiddenRows();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataFrame::SetGridFollowsZoom(bool on) {
  gridFollowsZoom_ = on;
  // Turning it off shows again the rows that only the zoom had hidden.
  UpdateHiddenRows();
}

int TDataFrame::VisibleRowCount() const { return model_->rowCount(); }
int TDataFrame::ColumnCount() const { return model_->columnCount(); }
bool TDataFrame::ColumnHidden(int column) const { return grid_->isColumnHidden(column); }

void TDataFrame::SetShowDateColumn(bool on) {
  showDateColumn_ = on;
  if (hasTimeStamps_) grid_->setColumnHidden(model_->DateColumn(), !on);
  if (OnTimeColumnsChanged) OnTimeColumnsChanged();
}

void TDataFrame::SetShowTimeColumn(bool on) {
  showTimeColumn_ = on;
  if (hasTimeStamps_) grid_->setColumnHidden(model_->TimeColumn(), !on);
  if (OnTimeColumnsChanged) OnTimeColumnsChanged();
}

void TDataFrame::SetDeviceShading(bool on) { model_->SetDeviceShading(on); }
void TDataFrame::SetIntegerChannels(const std::string& flags) { model_->SetIntegerChannels(flags); }
void TDataFrame::SetSaturationColours(bool on) { model_->SetSaturationColours(on); }

void TDataFrame::SetComment(int record, const std::string&) {
  // The comment itself lives in the handler; the grid shows it from there.
  model_->RecordChanged(record);
}

std::string TDataFrame::GetCellText(int column, int gridRow) const { return model_->CellText(column, gridRow); }
void TDataFrame::SetCellColours(int records, int channels) { model_->SetCellColours(records, channels); }
void TDataFrame::SetCellColour(int record, int channel, TColor colour) {
  model_->SetCellColour(record, channel, colour);
}
TColor TDataFrame::GetCellColour(int record, int channel) const { return model_->CellColour(record, channel); }

void TDataFrame::AutoSizeColumns() { gridPanel_->AutoSizeColumns(); }
void TDataFrame::ToggleSearchBar() { gridPanel_->ToggleSearchBar(); }
bool TDataFrame::SearchBarShown() const { return gridPanel_->SearchBarShown(); }
bool TDataFrame::FindText(const std::string& text, bool forward, bool matchCase) {
  return gridPanel_->FindText(text, forward, matchCase);
}

// --- images ------------------------------------------------------------------------

void TDataFrame::RenderImages() {
  const int mode = viewMode_;
  // The chart is shown for the capture and grid-only mode restored afterwards; an empty plot size
  // gives an 800 by 500 picture.
  if (mode == dvmGrid) SetViewMode(dvmGraph);
  const QSize size = plot_->size().isEmpty() ? QSize(800, 500) : plot_->size();
  // Kept in bitmap_ for the Save calls, as 32-bit RGB.
  bitmap_ = plot_->toPixmap(size.width(), size.height()).toImage().convertToFormat(QImage::Format_RGB32);
  if (mode == dvmGrid) SetViewMode(dvmGrid);
}

bool TDataFrame::SaveBitmap(const std::string& fileName) const {
  if (bitmap_.isNull()) return true;
  return bitmap_.save(Q(fileName), "BMP");
}

bool TDataFrame::SaveJpeg(const std::string& fileName) const {
  if (bitmap_.isNull()) return true;
  return bitmap_.save(Q(fileName), "JPG", 100);
}

bool TDataFrame::SaveGif(const std::string& fileName) const {
  if (bitmap_.isNull()) return true;
  std::string error;
  return WriteGifFile(bitmap_, fileName, error);
}

bool TDataFrame::SavePicture(const std::string& fileName) {
  const int mode = viewMode_;
  if (mode == dvmGrid) SetViewMode(dvmGraph);
  std::string error;
  const bool saved = SaveChartPicture(*plot_, fileName, plot_->size(), error);
  if (mode == dvmGrid) SetViewMode(dvmGrid);
  return saved;
}

std::vector<int> TDataFrame::ShownRecords() const {
  std::vector<int> records;
  // Rows are read until RecordOfRow gives a negative value, so the list follows the grid order of
  // the shown rows.
  for (int row = 0;; ++row) {
    const int record = model_->RecordOfRow(row);
    if (record < 0) break;
    records.push_back(record);
  }
  return records;
}

// --- the data handler's view interface ---------------------------------------------

void TDataFrame::ClearValueAxes() { ClearChart(); }

void TDataFrame::AddValueAxis(const std::string& caption, double minimum, double maximum) {
  AddAxis(caption, minimum, maximum);
}

void TDataFrame::RebuildGrid() {
  // Full rebuild: series and grid layout, then every grid row, then the chart from scratch.
  BuildSeries();
  FillGrid(false);
  FillChart(false);
}

void TDataFrame::RefreshGrid() { FillGrid(true); }

void TDataFrame::SelectNextRow() {
  const int records = RecordCount();
  // Selects the last record, the newest one.
  if (records > 0) gridPanel_->SelectRecord(records - 1);
}

void TDataFrame::RedrawGraph() { FillChart(true); }

bool TDataFrame::NewestFirst() const { return model_->NewestFirst(); }

void TDataFrame::UpdateCommentCell(int gridRow) {
  const int record = model_->RecordOfRow(gridRow);
  // Rows without a record are ignored.
  if (record >= 0) model_->RecordChanged(record);
}

std::vector<int> TDataFrame::GridChannels() const {
  // The panel chooses from the flat channel count, in the order BuildSeries made.
  return gridPanel_->ShownChannels(static_cast<int>(channels_.size()));
}

}  // namespace quorta::gui
