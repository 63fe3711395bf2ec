/*
 * Implements one page of the program: a file or a measuring session shown in a device tree, a
 * chart and grid view, a record-info tab and a Data tab. A wait panel replaces these views while a
 * load, save, export, long recompute or device scan runs. Loads, saves and exports run as file
 * jobs and long recomputes on a compute thread. progressTimer_ polls them every 500 ms and calls
 * the matching Finished method once a job is done; finishingThread_ and inProgressTick_ keep those
 * calls from running twice. A recording session hands each measurement to OnMeasured. Results
 * reach the owner through callbacks such as OnFileThreadDone and OnRecordingDue. alive_ lets work
 * queued from other threads see that the page is gone.
 */
#include "shell/ProjectFrame.h"

#include "datafiles/ComputeRowsThread.h"
#include "datafiles/ComputedChannels.h"
#include "datafiles/FileJob.h"

#include "devices/AbstractDevice.h"
#include "datafiles/DataFileStream.h"
#include "shell/ComputedChannelView.h"
#include "datafiles/ExportFileThread.h"
#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "shell/DeviceTreeFrame.h"
#include "shell/GraphGridFrame.h"
#include "shell/ImportLogForm.h"
#include "shell/config/ConfigForm.h"
#include "datafiles/FileThreads.h"
#include "acquisition/LinkDispatch.h"
#include "platform/MainThreadDispatcher.h"
#include "datafiles/MeasDataHandler.h"
#include "acquisition/MeasThread.h"
#include "settings/ProgSettings.h"
#include "platform/ProgramPaths.h"
#include "shell/RecordInfoView.h"
#include "acquisition/RecordingFile.h"
#include "acquisition/RecordingSession.h"
#include "acquisition/ScanManager.h"
#include "platform/UserInterface.h"
#include "shell/WaitCursor.h"
#include "acquisition/WallClock.h"
#include "acquisition/ScanSettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace quorta::inline gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How often progressTimer_ polls the running job, the recording or the scan, and moves the wait
// panel's progress bar.
constexpr int kProgressIntervalMs = 500;
// Delay between two steps of the turning tab picture; the timer is single-shot and re-armed by
// each tick.
constexpr int kPagePictureIntervalMs = 500;
// Both grid timers are single-shot. Starting one again while it runs restarts it, so a burst of
// tree changes within 100 ms gives a single refresh.
constexpr int kGridTimerMs = 100;
// Long enough to read a sentence about the file just opened.
constexpr int kLoadNoteStatusMs = 15000;
// Width of the collapsed tool box, enough for the arrow button that shows it again.
constexpr int kCollapsedToolBoxWidth = 22;
// Pages with more values than this compute their shown values on a thread.
constexpr long long kThreadedRecomputeValues = 250000;
// The turning picture of a busy page has this many steps.
constexpr int kBusyPictureSteps = 7;
// Edge length of the tab pictures drawn below.
constexpr int kIconSize = 16;
// The scan manager's state once its thread has done its work.
constexpr int kScanDone = 100;

// The code OnFileThreadDone reports for a load or save (a page whose
// conversion or load did not succeed is closed).
int FileThreadResult(TFileJobOutcome outcome) {
  // Failed, and any outcome not listed, leaves the switch and maps to the code that closes the
  // page.
  switch (outcome) {
    case TFileJobOutcome::Succeeded: return ftrDone;
    case TFileJobOutcome::Aborted: return ftrAbortedClosePage;
    case TFileJobOutcome::Failed: break;
  }
  return ftrFailedClosePage;
}

// A red dot shown on the tab of a page that is recording.
QIcon RecordingIcon() {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(120, 0, 0), 1));
  painter.setBrush(QColor(220, 30, 30));
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return QIcon(pixmap);
}

// A ring with one dark segment that moves on with each step.
QIcon BusyIcon(int step) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(2.5, 2.5, 11, 11);
  painter.setPen(QPen(QColor(190, 190, 190), 2.5));
  painter.drawEllipse(ring);
  painter.setPen(QPen(QColor(30, 90, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
  // With 7 steps the span is 51° (integer division). Step 0 draws a clockwise arc of 102° starting
  // at the top (90°); each further step starts 51° further clockwise, for example 39° at step 1.
  // drawArc takes sixteenths of a degree.
  const int span = 360 / kBusyPictureSteps;
  painter.drawArc(ring, (90 - step * span) * 16, -2 * span * 16);
  return QIcon(pixmap);
}

}  // namespace

// Each environment member left null is replaced by the program-wide object. ScanSettings is stored
// back into env_ because CanContinue reads it from there. The controls come first because
// CreateViews places its views into the tabs and panels they create. The texts come last, once
// every view exists.
TProjectFrame::TProjectFrame(int pageId, bool measuringPage, const TPageEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      pageId_(pageId),
      env_(environment),
      settings_(environment.Settings ? *environment.Settings : GetProgSettings()),
      scanManager_(environment.ScanManager ? *environment.ScanManager : GetScanManager()),
      links_(environment.Links ? *environment.Links : LibraryLinks()),
      dispatcher_(environment.Dispatcher ? *environment.Dispatcher : MainThreadDispatcher()),
      measuringPage_(measuringPage),
      alive_(std::make_shared<bool>(true)) {
  if (!env_.ScanSettings) env_.ScanSettings = &GetScanSettings();
  CreateControls();
  CreateViews();
  ApplyTexts();
}

// The timers stop first and destroying_ makes any ProgressTick already queued return at once, so
// no poll reaches a half-destroyed page.
TProjectFrame::~TProjectFrame() {
  destroying_ = true;
  for (QTimer* timer : {progressTimer_, pagePictureTimer_, autoSizeGridColsTimer_, refreshGraphGridTimer_}) {
    timer->stop();
  }
  TWaitCursor waitCursor;
  state_ = TPageState::Idle;
  // The scan manager's message callback is cleared only when this page set it, so a scan routed to
  // another page keeps its callback.
  if (scanRouted_) scanManager_.OnScanMessage = nullptr;
  if (recording_) {
    // The views go with the page: measurements the thread still hands over
    // are stored in the file, not shown.
    recording_->OnRecorded = nullptr;
    // The session goes before the links are closed, so its thread no longer uses them when they
    // close.
    recording_.reset();
    links_.CloseAll();
  }
  // Running threads are told to abort before their jobs are destroyed, so each job's destruction
  // does not wait for unfinished work.
  if (loadJob_) loadJob_->Thread().Abort();
  if (saveJob_) saveJob_->Thread().Abort();
  if (exportJob_) exportJob_->Thread().Abort();
  loadJob_.reset();
  saveJob_.reset();
  computeThread_.reset();
  exportJob_.reset();
  // Progress messages would otherwise reach a page that is going away; the callback is cleared
  // before the file is closed.
  handler_->OnProgressMessage = nullptr;
  handler_->CloseFile(rec_, false);
  TQuorta_Datafile::ReleaseFile(rec_);
  // The views are the handler's; freeing it takes them off the page.
  handler_.reset();
}

// --- controls ---------------------------------------------------------------

void TProjectFrame::CreateControls() {
  // The wait panel covers the whole page during long work; its Abort button leads to Abort below.
  waitPanel_ = new TWaitPanel(this);
  waitPanel_->OnAbort = [this] { Abort(); };
  waitPanel_->hide();

  measPanel_ = new QWidget(this);
  auto* measLayout = new QHBoxLayout(measPanel_);
  measLayout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, measPanel_);
  measLayout->addWidget(splitter_);
  // The left side of the splitter holds the tool box. Its panel also holds the arrow button that
  // replaces the tool box when it is collapsed.
  toolBoxPanel_ = new QWidget(splitter_);
  auto* toolLayout = new QVBoxLayout(toolBoxPanel_);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  showToolBoxButton_ = new QToolButton(toolBoxPanel_);
  showToolBoxButton_->setArrowType(Qt::RightArrow);
  showToolBoxButton_->setAutoRaise(true);
  showToolBoxButton_->hide();
  QObject::connect(showToolBoxButton_, &QToolButton::clicked, this, [this] { SetToolBoxVisible(true); });
  toolLayout->addWidget(showToolBoxButton_, 0, Qt::AlignTop | Qt::AlignHCenter);
  toolBox_ = new QTabWidget(toolBoxPanel_);
  toolBox_->setTabsClosable(true);
  // Closing a tab of the tool box hides the whole tool box.
  QObject::connect(toolBox_, &QTabWidget::tabCloseRequested, this, [this](int) { SetToolBoxVisible(false); });
  toolLayout->addWidget(toolBox_, 1);
  devicesTab_ = new QWidget;
  new QVBoxLayout(devicesTab_);
  devicesTab_->layout()->setContentsMargins(0, 0, 0, 0);
  infoTab_ = new QWidget;
  new QVBoxLayout(infoTab_);
  dataTab_ = new QWidget;
  new QVBoxLayout(dataTab_);
  dataTab_->layout()->setContentsMargins(0, 0, 0, 0);
  // The limits tab is made with the page and never shown.
  limitsTab_ = new QWidget;
  toolBox_->addTab(devicesTab_, QString());
  // The resulting tab order is devices, hidden limits, info, data. The hidden tab is why
  // ApplyTexts finds tabs by widget, not by fixed index.
  toolBox_->setTabVisible(toolBox_->addTab(limitsTab_, QString()), false);
  toolBox_->addTab(infoTab_, QString());
  toolBox_->addTab(dataTab_, QString());
  dataPanel_ = new QWidget(splitter_);
  new QVBoxLayout(dataPanel_);
  dataPanel_->layout()->setContentsMargins(0, 0, 0, 0);
  splitter_->addWidget(toolBoxPanel_);
  splitter_->addWidget(dataPanel_);
  splitter_->setStretchFactor(1, 1);
  // The tool box starts at its saved width; the data panel takes the rest and all later growth
  // (stretch factor 1).
  splitter_->setSizes({savedToolBoxWidth_, 800});

  // Every timer is a child of the page, so it is destroyed with the page.
  auto makeTimer = [this](int intervalMs, bool singleShot) {
    auto* timer = new QTimer(this);
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
  };
  progressTimer_ = makeTimer(kProgressIntervalMs, false);
  QObject::connect(progressTimer_, &QTimer::timeout, this, [this] { ProgressTick(); });
  pagePictureTimer_ = makeTimer(kPagePictureIntervalMs, true);
  QObject::connect(pagePictureTimer_, &QTimer::timeout, this, [this] { PagePictureTick(); });
  autoSizeGridColsTimer_ = makeTimer(kGridTimerMs, true);
  QObject::connect(autoSizeGridColsTimer_, &QTimer::timeout, this, [this] {
    if (dataFrame_) dataFrame_->AutoSizeColumns();
  });
  refreshGraphGridTimer_ = makeTimer(kGridTimerMs, true);
  QObject::connect(refreshGraphGridTimer_, &QTimer::timeout, this, [this] {
    if (!dataFrame_) return;
    dataFrame_->SyncWithTree();
    dataFrame_->RefreshGrid();
    dataFrame_->RedrawGraph();
    // Shown or hidden channels show or hide value axes.
    if (graphGrid_ && graphGrid_->Valid()) graphGrid_->FillVisibleAxes();
    RefreshToolBox();
  });
}

void TProjectFrame::CreateViews() {
  // The views are created here, put into the page's tabs, and then handed to the handler, which
  // owns them. The page keeps only raw pointers to them.
  handler_ = std::make_unique<TMeasDataHandler>(settings_);
  auto tree = std::make_unique<TDeviceTreeFrame>(settings_);
  auto dataView = std::make_unique<TDataFrame>(settings_, *handler_);
  auto info = std::make_unique<TRecordInfoFrame>(settings_);
  treeFrame_ = tree.get();
  dataFrame_ = dataView.get();
  infoView_ = info.get();
  devicesTab_->layout()->addWidget(treeFrame_);
  infoTab_->layout()->addWidget(infoView_);
  info->OnCommentChanged = [this](const std::string& text) {
    rec_.Comment = text;
    RefreshCaption();
  };
  dataPanel_->layout()->addWidget(dataFrame_);
  handler_->Views().Tree = std::move(tree);
  handler_->Views().Data = std::move(dataView);
  handler_->Views().RecordInfo = std::move(info);

  dataFrame_->SetDeviceTree(treeFrame_);
  dataFrame_->SetFileRecord(&rec_);
  // The Data tab's range editors are parented to the tab, not to the handler, and follow the data
  // frame's view and axis clicks.
  graphGrid_ = new TGraphGridFrame(settings_, *dataFrame_, dataTab_);
  dataTab_->layout()->addWidget(graphGrid_);
  graphGrid_->OnChange = [this](int) { RefreshToolBox(); };
  dataFrame_->OnViewChanged = [this] { graphGrid_->ViewChanged(); };
  dataFrame_->OnAxisClicked = [this](int axis) { graphGrid_->ShowAxis(axis); };
  computedView_ = std::make_unique<TDataFrameComputedView>(*dataFrame_);
  // Each measurement of a recording: its row is added to chart and grid
  // after this, the rows before keep what they show.
  handler_->OnRunComputedChannels = [this] {
    computedView_->SetRefill(false);
    RunComputedChannels(devices_, *handler_, ComputedRecords(), ComputedChannelOptions(settings_),
                        computedView_.get());
    computedView_->SetRefill(true);
  };
  // Every choice in the tree is kept in the devices file at once, so that a
  // rebinding (a new recording, a new file, the next start) shows it again.
  treeFrame_->OnChannelChecked = [this](int, int, bool) {
    refreshGraphGridTimer_->start();
    handler_->SaveDeviceViewSettings(devices_);
  };
  // A colour change needs the same redraw and the same immediate save as a check change.
  treeFrame_->OnChannelColor = [this](int, int, TColor) {
    refreshGraphGridTimer_->start();
    handler_->SaveDeviceViewSettings(devices_);
  };
  // Expanding or collapsing a branch changes nothing shown, so it is only saved.
  treeFrame_->OnExpandChanged = [this](int, bool) { handler_->SaveDeviceViewSettings(devices_); };
  // A new measuring-point name is passed to the owner together with this page's id;
  // ApplyDeviceName applies it.
  treeFrame_->OnMeasPointChanged = [this](int device, const std::string& text) {
    if (OnDeviceNameChanged) OnDeviceNameChanged(pageId_, device, text);
  };
  dataFrame_->OnChartDoubleClick = [this] {
    if (OnChartDoubleClick) OnChartDoubleClick();
  };
  // When the owner takes view-mode requests it decides what happens, so its own state can follow.
  // Without an owner handler the page switches the view itself.
  dataFrame_->OnViewModeRequest = [this](int mode) {
    if (OnViewModeRequest) {
      OnViewModeRequest(mode);
    } else {
      SetViewMode(mode);
    }
  };
}

// infoView_ holds the record-info frame made in CreateViews, so this cast returns that frame.
TRecordInfoFrame* TProjectFrame::RecordInfo() const { return static_cast<TRecordInfoFrame*>(infoView_); }

// The tab captions are looked up by widget, not by position, because the hidden limits tab sits
// among them.
void TProjectFrame::ApplyTexts() {
  waitPanel_->SetAbortText(settings_.GetText(11006));
  toolBox_->setTabText(toolBox_->indexOf(devicesTab_), QString::fromStdString(settings_.GetText(60)));
  toolBox_->setTabText(toolBox_->indexOf(infoTab_), QString::fromStdString(settings_.GetText(3120)));
  toolBox_->setTabText(toolBox_->indexOf(dataTab_), QString::fromStdString(settings_.GetText(27)));
  if (graphGrid_) graphGrid_->ApplyTexts();
  showToolBoxButton_->setToolTip(QString::fromStdString(settings_.GetText(3121)));
  if (treeFrame_) treeFrame_->ApplyTexts();
  if (dataFrame_) dataFrame_->ApplyTexts();
  if (auto* info = RecordInfo()) info->ApplyTexts();
  RefreshCaption();
}

void TProjectFrame::ApplyStyle() {
  if (treeFrame_) treeFrame_->ApplyStyle();
  update();
}

void TProjectFrame::SetViewMode(int mode) {
  if (dataFrame_) dataFrame_->SetViewMode(mode);
}

// The format argument is unused: all this does is recompute the channels and queue a redraw.
void TProjectFrame::SetDmbFormat(int) {
  // The list stored the format; the computed channels read it from there.
  RecomputeChannels();
  refreshGraphGridTimer_->start();
}

// --- computed channels ------------------------------------------------------------

int TProjectFrame::ComputedRecords() const {
  // A recording allocates more rows than it has measured.
  return IsRecording() ? std::clamp(rec_.RecordCount, 0, handler_->RowCount()) : handler_->RowCount();
}

// The tree's per-device settings are copied before BindDevices rebuilds the tree and reapplied by
// index to as many branches as both lists have. For example, 3 kept settings and a tree of 2
// branches restore only the first two.
void TProjectFrame::RebindKeepingTree() {
  std::vector<TDeviceViewSetting> kept;
  for (int d = 0; d < treeFrame_->BranchCount(); ++d) kept.push_back(treeFrame_->DeviceSetting(d));
  handler_->BindDevices(&devices_, rec_, IsRecording() || measuringPage_);
  for (int d = 0; d < static_cast<int>(kept.size()) && d < treeFrame_->BranchCount(); ++d) {
    treeFrame_->ApplyDeviceSetting(d, kept[static_cast<std::size_t>(d)]);
  }
  dataFrame_->SyncWithTree();
  ViewsBound();
}

// The Data tab keeps its own settings when it has valid ones; otherwise it starts from the program
// defaults. Whether there are time stamps and whether any channel exists decide what it offers.
void TProjectFrame::ViewsBound() {
  graphGrid_->LoadSettings(graphGrid_->Valid() ? graphGrid_->StoreSettings() : DefaultGraphGridSettings(settings_),
                           rec_.HasTimeStamps, devices_.TotalChannelCount() > 0);
  RefreshToolBox();
}

void TProjectFrame::RefreshToolBox() {
  if (!graphGrid_ || !dataFrame_) return;
  graphGrid_->UpdateEnabling(rec_.HasTimeStamps, dataFrame_->VisibleSeriesCount() > 0, ComputedRecords(),
                             IsRecording());
}

// While any file job, the compute thread or a finishing step is running, the stored values are in
// use, so the recompute is only marked due. RecomputeFinished runs it afterwards. LoadFinished and
// SaveFinished clear the mark and recompute by themselves.
void TProjectFrame::RecomputeChannels() {
  if (loadJob_ || saveJob_ || computeThread_ || exportJob_ || finishingThread_) {
    recomputeDue_ = true;
    return;
  }
  ApplyDefinitions(devices_, ComputedChannelOptions(settings_));
  if (handler_->Devices()) RebindKeepingTree();
  RecomputeRows();
}

// The amount of work decides between inline and threaded computing. For example, 10,000 records ×
// 30 channels = 300,000 values, which is at least 250,000 and goes to a thread; 5,000 × 30 =
// 150,000 is computed here. While recording, the rows are always computed here.
void TProjectFrame::RecomputeRows() {
  const TComputedChannelOptions options = ComputedChannelOptions(settings_);
  const int records = ComputedRecords();
  const long long values = static_cast<long long>(records) * devices_.TotalChannelCount();
  if (IsRecording() || values < kThreadedRecomputeValues) {
    // The flag is held around the computation; OnMeasured reads it to tell whether values are
    // being stored.
    settings_.Flags().RecomputingChannels = true;
    TComputedRows rows;
    ComputeShownRows(TComputedChannelLayout::Of(devices_), handler_->StoredValues(), records, options, rows);
    ApplyShownRows(*handler_, std::move(rows), computedView_.get());
    settings_.Flags().RecomputingChannels = false;
    return;
  }
  // The stored arrays stay as they are while the thread reads them: the page
  // counts as busy, and the Abort button has nothing to stop (the shown
  // values must come from the definitions just set).
  busyFlag_ = true;
  settings_.Flags().RecomputingChannels = true;
  ShowWaitPanel(settings_.GetText(5130));
  waitPanel_->AbortButton()->setEnabled(false);
  computeThread_ = std::make_unique<TComputeRowsThread>(TComputedChannelLayout::Of(devices_),
                                                        handler_->StoredValues(), records, options, &dispatcher_);
  computeThread_->Start();
  progressTimer_->start();
}

// The thread is moved out of the member first, so IsBusy and RecomputeChannels already see no
// compute thread. Its rows are used only when it completed within the one-second wait; otherwise
// the shown values stay as they were.
void TProjectFrame::RecomputeFinished() {
  progressTimer_->stop();
  std::unique_ptr<TComputeRowsThread> thread = std::move(computeThread_);
  thread->WaitFor(std::chrono::milliseconds(1000));
  if (thread->Completed()) ApplyShownRows(*handler_, std::move(thread->Result()), computedView_.get());
  thread.reset();
  settings_.Flags().RecomputingChannels = false;
  waitPanel_->AbortButton()->setEnabled(true);
  HideWaitPanel();
  busyFlag_ = false;
  autoSizeGridColsTimer_->start();
  // A recompute requested while the thread ran runs now, using the definitions in force at this
  // moment.
  if (recomputeDue_) {
    recomputeDue_ = false;
    RecomputeChannels();
  }
}

// --- caption and tab ----------------------------------------------------------

std::string TProjectFrame::Caption() const {
  // A page without a file shows text 3026. Otherwise the tab shows only the file-name part of the
  // path, prefixed with '*' when modified; for example, logs/run.dat gives "run.dat" or
  // "*run.dat".
  std::string name = rec_.FileName.empty() ? settings_.GetText(3026) : fs::path(rec_.FileName).filename().string();
  return IsModified() ? "*" + name : name;
}

// The tooltip shows the full path; the caption shows only the name.
std::string TProjectFrame::Hint() const {
  return rec_.FileName.empty() ? settings_.GetText(3026) : rec_.FileName;
}

void TProjectFrame::RefreshCaption() {
  // A page that is not, or is not yet, a tab of the pager has nothing to update.
  if (!pager_) return;
  const int index = pager_->indexOf(this);
  if (index < 0) return;
  pager_->setTabText(index, QString::fromStdString(Caption()));
  pager_->setTabToolTip(index, QString::fromStdString(Hint()));
}

QIcon TProjectFrame::TabIcon() const {
  if (IsRecording()) return RecordingIcon();
  // busyPictureStep_ is −1 outside the busy states, so the clamp shows step 0 if this is asked in
  // between.
  if (state_ == TPageState::Busy || state_ == TPageState::Scanning) return BusyIcon(std::max(0, busyPictureStep_));
  return {};
}

void TProjectFrame::UpdateTabImage() {
  if (!pager_) return;
  const int index = pager_->indexOf(this);
  if (index >= 0) pager_->setTabIcon(index, TabIcon());
}

// Busy and Scanning start the picture at step 0 and its timer; every other state stops it and
// marks the step −1.
void TProjectFrame::SetState(TPageState state) {
  state_ = state;
  if (state == TPageState::Busy || state == TPageState::Scanning) {
    busyPictureStep_ = 0;
    pagePictureTimer_->start();
  } else {
    busyPictureStep_ = -1;
    pagePictureTimer_->stop();
  }
  UpdateTabImage();
}

// The single-shot timer is re-armed only while the page is still busy or scanning, so the picture
// stops by itself once the state changes.
void TProjectFrame::PagePictureTick() {
  pagePictureTimer_->stop();
  if (state_ != TPageState::Busy && state_ != TPageState::Scanning) return;
  busyPictureStep_ = (busyPictureStep_ + 1) % kBusyPictureSteps;
  UpdateTabImage();
  pagePictureTimer_->start();
}

// --- wait panel ---------------------------------------------------------------

QLabel* TProjectFrame::WaitLabel() const { return waitPanel_->Label(); }
QTableWidget* TProjectFrame::WaitGrid() const { return waitPanel_->Lines(); }
QProgressBar* TProjectFrame::WaitProgressBar() const { return waitPanel_->ProgressBar(); }
QPushButton* TProjectFrame::AbortButton() const { return waitPanel_->AbortButton(); }

void TProjectFrame::AddWaitLine(const std::string& text, int iconKind) { waitPanel_->AddLine(text, iconKind); }

// Both arguments are text ids; the grid restarts with that header and that first line.
void TProjectFrame::ClearWaitGrid(int headerText, int firstText) {
  waitPanel_->ResetLines(settings_.GetText(headerText), settings_.GetText(firstText));
}

// This always sets Busy; callers that scan set Scanning after it.
void TProjectFrame::ShowWaitPanel(const std::string& text) {
  waitPanel_->Begin(text);
  waitPanel_->show();
  measPanel_->hide();
  LayoutPanels();
  SetState(TPageState::Busy);
}

// The progress bar is reset to 0 so the next wait does not start from the last job's value.
void TProjectFrame::HideWaitPanel() {
  waitPanel_->SetProgress(0);
  waitPanel_->hide();
  measPanel_->show();
  SetState(TPageState::Idle);
  LayoutPanels();
}

bool TProjectFrame::WaitPanelVisible() const { return !waitPanel_->isHidden(); }

// The two panels are placed by hand, not by a layout, so each resize has to place them again.
void TProjectFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanels();
}

// The wait panel and the normal view take the whole page; one of them shows.
void TProjectFrame::LayoutPanels() {
  const QRect area = rect();
  waitPanel_->setGeometry(area);
  measPanel_->setGeometry(area);
}

// --- tool box -------------------------------------------------------------------

void TProjectFrame::SetToolBoxVisible(bool visible) {
  // Returning early when nothing changes keeps a second collapse from storing the collapsed width
  // of 22 as the width to restore.
  if (visible == ToolBoxVisible()) return;
  QList<int> sizes = splitter_->sizes();
  if (!visible) {
    savedToolBoxWidth_ = toolBoxPanel_->width();
    toolBox_->hide();
    showToolBoxButton_->show();
    // The collapsed panel is held at a fixed width and the splitter handle is hidden, so the user
    // cannot drag it open.
    toolBoxPanel_->setFixedWidth(kCollapsedToolBoxWidth);
    splitter_->handle(1)->setEnabled(false);
    splitter_->handle(1)->hide();
  } else {
    // Clearing the fixed width lets the splitter size the panel again.
    toolBoxPanel_->setMinimumWidth(0);
    toolBoxPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    showToolBoxButton_->hide();
    toolBox_->show();
    splitter_->handle(1)->setEnabled(true);
    splitter_->handle(1)->show();
    // The saved width is restored out of the current total. For example, panels of 22 and 978 with
    // a saved width of 200 become 200 and 800. When the splitter does not report two sizes, the
    // page width is used as the total.
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width();
    splitter_->setSizes({savedToolBoxWidth_, std::max(0, total - savedToolBoxWidth_)});
  }
}

bool TProjectFrame::ToolBoxVisible() const { return !toolBox_->isHidden(); }

// --- files ----------------------------------------------------------------------

bool TProjectFrame::HoldsConvertedData() const { return rec_.IsDudFile || rec_.IsTembicFile || rec_.IsXmlFile; }

// The header and lines are read here, on the main thread; loading the data rows is StartLoad's
// job. On failure the record and devices are released again and an error box names the file. An
// opened file never counts as a measuring page.
bool TProjectFrame::OpenDataFile(const std::string& fileName) {
  devices_.DeleteAll();
  measuringPage_ = false;
  AddWaitLine(settings_.GetText(5080) + " " + fileName, wikInfo);
  rec_.Reset();
  rec_.FileName = fileName;
  if (handler_->ReadFile(rec_, devices_, lines_) != 0) {
    TQuorta_Datafile::ReleaseFile(rec_);
    devices_.DeleteAll();
    settings_.MsgBoxText(settings_.GetText(5008) + "\n" + fileName, mkError, mbOK);
    return false;
  }
  // The file's devices count as active: a continued recording asks them all.
  for (int d = 0; d < devices_.Count(); ++d) devices_.Get(d)->SetSelected(true);
  return true;
}

// When readDisplaySettings is false and devices are already bound, RebindKeepingTree keeps the
// user's current tree choices instead of the devices file's.
void TProjectFrame::InitViews(bool readDisplaySettings) {
  // The views show the channels as the computed channels define them.
  ApplyDefinitions(devices_, ComputedChannelOptions(settings_));
  // Binding the devices hands the tree their display settings from the
  // devices file; a page that must not take them keeps the tree's own.
  if (readDisplaySettings || !handler_->Devices()) {
    handler_->BindDevices(&devices_, rec_, IsRecording() || measuringPage_);
    dataFrame_->SyncWithTree();
    ViewsBound();
  } else {
    RebindKeepingTree();
  }
  SetViewMode(settings_.ViewMode());
  ApplyTexts();
  RefreshCaption();
  LayoutPanels();
  autoSizeGridColsTimer_->start();
}

// Data rows exist when FirstDataLine is above 0 and below the line count; for example,
// FirstDataLine 5 with 5 lines has none. A file without rows, unless it holds converted data, is
// bound at once and no thread is started.
void TProjectFrame::StartLoad() {
  const bool hasDataLines =
      rec_.FirstDataLine > 0 && static_cast<std::size_t>(rec_.FirstDataLine) < lines_.Count();
  if (!hasDataLines && !HoldsConvertedData()) {
    AddWaitLine(settings_.GetText(5084), wikDone);
    HideWaitPanel();
    handler_->BindDevices(&devices_, rec_, false);
    dataFrame_->SyncWithTree();
    ViewsBound();
    return;
  }
  busyFlag_ = true;
  AddWaitLine(settings_.GetText(5081), wikNone);
  ShowWaitPanel(settings_.GetText(5065));
  auto thread = std::make_unique<TLoadFileThread>(*handler_, 0, pageId_, devices_, &lines_, rec_, &dispatcher_);
  // The loader hands back the record it filled; the page takes it as its own.
  thread->OnRecordLoaded = [this](const TFileDataRec& loaded) { rec_ = loaded; };
  loadJob_ = std::make_unique<TFileJob<TLoadFileThread>>(std::move(thread), *handler_);
  progressTimer_->start();
}

void TProjectFrame::LoadFinished() {
  if (finishingThread_) return;
  // Waiting for the thread runs the event loop: neither the timer nor the
  // Abort button may finish the thread a second time meanwhile.
  finishingThread_ = true;
  progressTimer_->stop();
  // The flag is reset after OnFileThreadDone through this local reference, not through the page,
  // which may be removed once the callback returns.
  TProgSettings& settings = settings_;
  settings.Flags().FileLoadRunning = true;
  const TFileJobOutcome outcome = loadJob_->Finish();
  loadJob_.reset();
  progressTimer_->stop();
  const bool success = outcome == TFileJobOutcome::Succeeded;
  if (success) {
    // A file that holds other records than its header counts (a recording
    // that ended abruptly) opens with the records it holds; the user learns
    // of the difference, in the page and in the status bar.
    if (const std::string& note = handler_->LoadNote(); !note.empty()) {
      AddWaitLine(note, wikWarning);
      settings_.ShowStatus(kLoadNoteStatusMs, 0, fs::path(rec_.FileName).filename().string() + ": " + note);
    }
    AddWaitLine(settings_.GetText(5084), wikDone);
    HideWaitPanel();
    handler_->UpdateFileTimes(rec_);
    // The definitions are applied before binding, so the loaded channels are shown as the computed
    // channels define them.
    ApplyDefinitions(devices_, ComputedChannelOptions(settings_));
    handler_->BindDevices(&devices_, rec_, false);
    dataFrame_->SyncWithTree();
    ViewsBound();
    RefreshCaption();
    autoSizeGridColsTimer_->start();
  } else {
    AddWaitLine(settings_.GetText(5085), wikError);
    SetState(TPageState::Idle);
  }
  busyFlag_ = false;
  finishingThread_ = false;
  // RecomputeRows below uses the definitions just applied, which covers any recompute requested
  // during the load.
  recomputeDue_ = false;
  if (success) RecomputeRows();
  const int code = FileThreadResult(outcome);
  // The list may take the page away after this call (not at once: it queues
  // the removal), so the page is not touched afterwards.
  if (OnFileThreadDone) OnFileThreadDone(code, pageId_);
  settings.Flags().FileLoadRunning = false;
}

// Converted files, converted shown values and changed channel definitions need the save thread,
// which writes what is shown. Otherwise the file is written here. A failure keeps the system's
// reason in saveError_, with EIO when errno holds none.
bool TProjectFrame::SaveToFile(const std::string& fileName, TExistingTarget existing) {
  // Values or channels a computed channel changed are written as shown.
  if (HoldsConvertedData() || handler_->ShownValuesConverted() || ShownDefinitionsDiffer(devices_)) {
    return StartSaveThread(fileName, existing);
  }
  saveError_.clear();
  if (handler_->SaveFileAs(rec_, fileName, existing) != 0) {
    saveError_ = std::generic_category().message(errno != 0 ? errno : EIO);
    return false;
  }
  settings_.AddToHistory(fileName);
  if (auto* info = RecordInfo()) info->ShowRecord(rec_, devices_);
  RefreshCaption();
  return true;
}

bool TProjectFrame::StartSaveThread(const std::string& fileName, TExistingTarget existing) {
  if ((existing == TExistingTarget::Keep && FileExists(fileName)) || saveJob_) return true;
  busyFlag_ = true;
  std::weak_ptr<bool> alive = alive_;
  TMainThreadDispatcher& dispatcher = dispatcher_;
  // Progress lines may come from the save thread: they reach the grid on the
  // main thread, unless the page is gone by then.
  handler_->OnProgressMessage = [this, alive, &dispatcher](const std::string& text, int kind) {
    // The text is moved to the main thread before it touches the wait grid. A page destroyed in
    // the meantime has released alive_, so the queued line is dropped.
    dispatcher.Queue([this, alive, text, kind] {
      if (alive.lock()) AddWaitLine(text, kind);
    });
  };
  ShowWaitPanel(settings_.GetText(5067));
  ClearWaitGrid(3032, 3087);
  targetFileName_ = fileName;
  // The thread works on a copy aimed at the new name; rec_ stays the old file's record until
  // SaveFinished takes the thread's one.
  TFileDataRec target = rec_;
  target.ExportFileName = fileName;
  saveJob_ = std::make_unique<TFileJob<TSaveFileThread>>(
      std::make_unique<TSaveFileThread>(*handler_, 0, pageId_, devices_, target, settings_.ProductTitle(), &dispatcher_,
                                        existing),
      *handler_);
  progressTimer_->start();
  return true;
}

void TProjectFrame::SaveFinished() {
  if (finishingThread_) return;
  finishingThread_ = true;
  progressTimer_->stop();
  TProgSettings& settings = settings_;
  const TFileJobOutcome outcome = saveJob_->Finish();
  const bool success = outcome == TFileJobOutcome::Succeeded;
  TQuorta_Datafile::ReleaseFile(rec_);
  // The page takes the record the thread wrote. The converted-file flags are cleared because the
  // page now holds the written file, not the converted source.
  rec_ = saveJob_->Thread().Record();
  rec_.IsDudFile = rec_.IsTembicFile = rec_.IsXmlFile = false;
  saveJob_.reset();
  handler_->OnProgressMessage = nullptr;
  handler_->CloseFile(rec_, false);
  if (success) {
    // The page now shows the new file and holds it as its own.
    std::shared_ptr<TDataFileStream> stream = TDataFileStream::Open(rec_.FileName);
    rec_.Stream = std::move(stream);
    settings.AddToHistory(rec_.FileName);
  }
  // The Abort button is turned back on for later waits.
  waitPanel_->AbortButton()->setEnabled(true);
  progressTimer_->stop();
  if (success) {
    AddWaitLine(settings_.GetText(5087), wikDone);
    handler_->BindDevices(&devices_, rec_, false);
    dataFrame_->SyncWithTree();
    ViewsBound();
  } else {
    AddWaitLine(settings_.GetText(5088), wikError);
  }
  HideWaitPanel();
  RefreshCaption();
  busyFlag_ = false;
  finishingThread_ = false;
  // The page holds the written values and definitions now.
  recomputeDue_ = false;
  // The recompute now uses the written values and definitions.
  RecomputeChannels();
  if (OnFileThreadDone) OnFileThreadDone(FileThreadResult(outcome), pageId_);
}

// Refuses, returning false, while any file job runs or the page is busy, and when the target
// exists but must be kept. A current-view export takes only the shown records and the channels
// ExportChannels gives for that choice; a full export takes every row.
bool TProjectFrame::ExportToFile(const std::string& fileName, bool currentView, TExistingExport existing) {
  if (loadJob_ || saveJob_ || exportJob_ || busyFlag_) return false;
  if (existing == TExistingExport::Keep && FileExists(fileName)) return false;
  TExportJob job;
  job.Channels = handler_->ExportChannels(!currentView);
  if (currentView) job.Rows = dataFrame_->ShownRecords();
  job.Titles = TExportTitles::FromSettings(settings_);
  job.Options = ProgramExportOptions(settings_, fileName);
  job.StartText = settings_.GetText(5083);
  job.WritingText = settings_.GetText(5086);
  TFileDataRec target = rec_;
  target.ExportFileName = fileName;
  auto thread = std::make_unique<TExportFileThread>(*handler_, currentView ? 1 : 0, pageId_, devices_, target,
                                                    std::move(job), &dispatcher_);
  std::weak_ptr<bool> alive = alive_;
  TMainThreadDispatcher& dispatcher = dispatcher_;
  thread->OnMessage = [this, alive, &dispatcher](const std::string& text, int kind) {
    dispatcher.Queue([this, alive, text, kind] {
      if (alive.lock()) AddWaitLine(text, kind);
    });
  };
  // The chart picture is rendered by the data frame on request, by name; its result is passed back
  // to the thread.
  thread->OnRenderPicture = [this](const std::string& name) { return dataFrame_->SavePicture(name); };
  thread->OnFinishWork = [this] { dataFrame_->RefreshGrid(); };
  busyFlag_ = true;
  ShowWaitPanel(settings_.GetText(5083));
  ClearWaitGrid(3032, 5083);
  exportJob_ = std::make_unique<TFileJob<TExportFileThread>>(std::move(thread), *handler_);
  progressTimer_->start();
  return true;
}

// Unlike a load or save, the outcome is turned into export codes that leave the page open.
void TProjectFrame::ExportFinished() {
  if (finishingThread_) return;
  finishingThread_ = true;
  progressTimer_->stop();
  const TFileJobOutcome outcome = exportJob_->Finish();
  exportJob_.reset();
  // The export thread puts a complete export in place only when it was not
  // aborted: the target of an aborted one is the earlier file of that name.
  const bool success = outcome == TFileJobOutcome::Succeeded;
  AddWaitLine(settings_.GetText(success ? 5087 : 5088), success ? wikDone : wikError);
  waitPanel_->AbortButton()->setEnabled(true);
  HideWaitPanel();
  busyFlag_ = false;
  finishingThread_ = false;
  // An export never closes the page: its failure or abort is only reported.
  const int code = outcome == TFileJobOutcome::Succeeded ? ftrDone
                   : outcome == TFileJobOutcome::Aborted ? ftrExportAborted
                                                          : ftrExportFailed;
  if (OnFileThreadDone) OnFileThreadDone(code, pageId_);
}

// Only a valid record with an open stream that is not being recorded can be rewritten; in every
// other case it returns false with no error text. A failed rewrite keeps the stream's last error
// as the reason.
bool TProjectFrame::SaveInPlace() {
  saveError_.clear();
  if (!rec_.IsValid() || !rec_.Stream || IsRecording()) return false;
  const bool saved = handler_->RewriteFile(rec_) == 0;
  if (!saved && rec_.Stream && rec_.Stream->LastError() != 0)
    saveError_ = std::generic_category().message(rec_.Stream->LastError());
  RefreshCaption();
  return saved;
}

// abortFlag_ and finishingThread_ keep a second click from starting another abort while one is
// running or finishing. Only the first running file job (load, then save, then export) is aborted
// and finished at once. Otherwise a running scan is marked aborted and its stop is queued. A
// threaded recompute is never stopped here.
void TProjectFrame::Abort() {
  if (abortFlag_ || finishingThread_) return;
  TWaitCursor waitCursor;
  abortFlag_ = true;
  if (loadJob_) {
    loadJob_->Abort();
    abortFlag_ = false;
    LoadFinished();
    return;
  }
  if (saveJob_) {
    saveJob_->Abort();
    abortFlag_ = false;
    SaveFinished();
    return;
  }
  if (exportJob_) {
    exportJob_->Abort();
    abortFlag_ = false;
    ExportFinished();
    return;
  }
  if (scanManager_.IsScanning()) {
    scanManager_.Aborted = true;
    QueueScanStop();
  }
  abortFlag_ = false;
}

// --- progress -----------------------------------------------------------------------

void TProjectFrame::ProgressTick() {
  // The checks run in order: recording, load, save, recompute, export, scan; only the first that
  // applies is handled. When none applies the timer stops. The reentry flag is cleared before a
  // Finished call, whose own finishingThread_ guard keeps later ticks out while it waits for its
  // thread.
  if (inProgressTick_ || destroying_ || finishingThread_) return;
  inProgressTick_ = true;
  waitPanel_->ProgressBar()->repaint();
  if (recording_) {
    measProgress_ = recording_->WaitProgress();
    if (OnProgress) OnProgress(measProgress_);
    // A file change is signalled once per recording; StartRecording resets the mark.
    if (!recordingDueSignalled_ && recording_->NewFileDue(Now())) {
      recordingDueSignalled_ = true;
      settings_.Flags().NewFileDue = true;
      if (OnRecordingDue) OnRecordingDue();
    }
    inProgressTick_ = false;
    return;
  }
  if (loadJob_) {
    waitPanel_->SetProgress(loadJob_->Progress());
    const bool done = loadJob_->Done();
    inProgressTick_ = false;
    if (done) LoadFinished();
    return;
  }
  if (saveJob_) {
    waitPanel_->SetProgress(saveJob_->Progress());
    const bool done = saveJob_->Done();
    inProgressTick_ = false;
    if (done) SaveFinished();
    return;
  }
  if (computeThread_) {
    waitPanel_->SetProgress(computeThread_->Progress());
    const bool done = computeThread_->Finished();
    inProgressTick_ = false;
    if (done) RecomputeFinished();
    return;
  }
  if (exportJob_) {
    waitPanel_->SetProgress(exportJob_->Progress());
    const bool done = exportJob_->Done();
    inProgressTick_ = false;
    if (done) ExportFinished();
    return;
  }
  if (scanManager_.IsScanning()) {
    waitPanel_->SetProgress(scanManager_.ScanProgress());
    // Once the manager reports that its thread is done, the stop is queued instead of run inside
    // this tick.
    if (scanManager_.ScanState() == kScanDone) QueueScanStop();
    inProgressTick_ = false;
    return;
  }
  progressTimer_->stop();
  inProgressTick_ = false;
}

void TProjectFrame::QueueScanStop() {
  if (scanStopQueued_) return;
  scanStopQueued_ = true;
  progressTimer_->stop();
  // The stop runs after this call returns: its handlers (the main window's
  // end of the scan) may take this page away.
  TScanManager* manager = &scanManager_;
  // The posted call is tied to the application and holds only the manager, so it still runs, and
  // touches nothing of the page, if the page has been removed by then.
  QTimer::singleShot(0, qApp, [manager] {
    // Someone else may have stopped it meanwhile.
    if (manager->IsScanning()) manager->StopScan();
  });
}

// A test or replay clock from the environment replaces the system time when one is set.
TDateTime TProjectFrame::Now() const { return env_.Clock ? env_.Clock->Now() : quorta::Now(); }

// --- scanning -------------------------------------------------------------------------

void TProjectFrame::StartScanDisplay() {
  // Scan messages go to this page's wait grid, as long as the page is alive. scanRouted_ tells the
  // destructor and FinishScanDisplay that this page set the callback.
  std::weak_ptr<bool> alive = alive_;
  scanManager_.OnScanMessage = [this, alive](const std::string& text, int kind) {
    if (alive.lock()) AddWaitLine(text, kind);
  };
  scanRouted_ = true;
  scanStopQueued_ = false;
  ShowWaitPanel(settings_.GetText(5066));
  SetState(TPageState::Scanning);
  ClearWaitGrid(3032, 3085);
  progressTimer_->start();
}

// A blank row separates the scan's lines from the summary. When more devices were found than the
// program's device limit, the owner may choose among them; the count is taken after that choice.
int TProjectFrame::FinishScanDisplay() {
  if (scanRouted_) scanManager_.OnScanMessage = nullptr;
  scanRouted_ = false;
  scanStopQueued_ = false;
  waitPanel_->SetProgress(100);
  progressTimer_->stop();
  waitPanel_->Lines()->insertRow(waitPanel_->Lines()->rowCount());
  AddWaitLine(settings_.GetText(3086), wikNone);
  TDeviceList& found = scanManager_.Devices();
  if (found.Count() > settings_.ProgramVersion().DeviceLimit && OnSelectDevices) OnSelectDevices(found);
  const int count = found.Count();
  if (count == 0) {
    // The page shows what this scan found: no devices of an earlier scan.
    devices_.DeleteAll();
    handler_->BindDevices(&devices_, rec_, true);
    AddWaitLine(settings_.GetText(5017), wikWarning);
    SetState(TPageState::Idle);
    return 0;
  }
  AddWaitLine(std::to_string(count) + " " + settings_.GetText(75), wikDone);
  AdoptDevices(found);
  return count;
}

// Every device is moved out of the given list, which ends up empty. Adopting the page's own list
// is a no-op, since it would otherwise delete the devices it moves.
void TProjectFrame::AdoptDevices(TDeviceList& devices) {
  if (&devices == &devices_) return;
  devices_.DeleteAll();
  while (devices.Count() > 0) devices_.Add(devices.Extract(0));
  // Every device the page takes is active until its link fails at a start.
  for (int d = 0; d < devices_.Count(); ++d) devices_.Get(d)->SetSelected(true);
  measuringPage_ = true;
  InitViews(true);
  HideWaitPanel();
}

// --- recording -----------------------------------------------------------------------

bool TProjectFrame::StartRecording() {
  // The session is created before the checks and dropped again if they fail. A start counts as
  // ready when it created a file or continued one. The grid follows new rows only for a started
  // recording.
  if (IsRecording() || IsBusy()) return false;
  recording_ = std::make_unique<TRecordingSession>(
      devices_, *handler_, rec_, TMeasEnvironment{&settings_, &links_, &dispatcher_, env_.Clock});
  handler_->GridFollowsNewRows = true;
  bool ready = false;
  if (devices_.Count() == 0) {
    settings_.MsgBox(5036, mkError, mbOK);
  } else if (PrepareMeasuring(devices_, settings_, links_)) {
    const TRecordingFileResult started = recording_->Start(RecordingRequestFromSettings(settings_), Now());
    ready = started == TRecordingFileResult::Created || started == TRecordingFileResult::Continued;
  }
  if (!ready) {
    recording_.reset();
    handler_->GridFollowsNewRows = false;
    // A port that cannot be opened is no reason to throw the user's
    // settings away: the settings stay as they are.
    links_.CloseAll();
    settings_.MsgBox(5060, mkError, mbOK);
    return false;
  }
  // Measurements reach the page only once the start has succeeded.
  recording_->OnRecorded = [this](const TRecordedMeasurement& measurement) { OnMeasured(measurement); };
  measuringPage_ = true;
  recordingDueSignalled_ = false;
  dataFrame_->SyncWithTree();
  SetState(TPageState::Recording);
  if (auto* info = RecordInfo()) info->SetRecording(true, Now());
  RefreshToolBox();
  RefreshCaption();
  progressTimer_->start();
  // Panel 0 shows text 74 for three seconds, and panel 1 is cleared for the same time.
  settings_.ShowStatus(3000, 0, settings_.GetText(74));
  settings_.ShowStatus(3000, 1, std::string());
  return true;
}

void TProjectFrame::OnMeasured(const TRecordedMeasurement& measurement) {
  // During a recompute the flag belongs to the recompute, so only an ordinary hand-over marks
  // values as being stored.
  const bool storing = !settings_.Flags().RecomputingChannels;
  if (storing) settings_.Flags().StoringValues = true;
  measProgress_ = recording_->WaitProgress();
  if (!measurement.Written) settings_.ShowStatus(3000, 0, settings_.GetText(5043));
  if (!measurement.Written && !recordingDueSignalled_) {
    // The file takes no further line (a full disk, a vanished drive): going
    // on would show records the file never gets. The recording ends as at
    // its duration, with what it wrote intact; the stop waits until this
    // hand-over has returned.
    recordingDueSignalled_ = true;
    // Posted to the page, so the stop runs after this hand-over returns and is dropped if the page
    // is gone first. The file name is read before the stop, and the error box names it.
    QTimer::singleShot(0, this, [this] {
      if (!IsRecording()) return;
      const std::string fileName = rec_.FileName;
      if (OnRecordingDue) {
        OnRecordingDue();
      } else {
        StopRecording();
      }
      settings_.MsgBoxText(settings_.GetText(5043) + "\n" + fileName, mkError, mbOK);
    });
  }
  handler_->UpdateDeviceStates(true);
  if (treeFrame_) treeFrame_->ShowDeviceValues();
  // New records: the page text and the range editors of the Data tab.
  if (graphGrid_) graphGrid_->ViewChanged();
  RefreshToolBox();
  if (auto* info = RecordInfo()) {
    info->ShowRecord(rec_, devices_);
    info->SetRecording(true, Now());
  }
  if (storing) settings_.Flags().StoringValues = false;
  // The duration's end is reported only once, and not after a write failure has already ended the
  // recording.
  if (measurement.DurationElapsed && !recordingDueSignalled_) {
    recordingDueSignalled_ = true;
    if (OnRecordingDue) OnRecordingDue();
  }
}

// stoppingFlag_ keeps a stop started from within the stop from running twice. The session is
// stopped and destroyed before the links are closed, and the owner's progress is reset to 0.
void TProjectFrame::StopRecording() {
  if (!IsRecording() || stoppingFlag_) return;
  stoppingFlag_ = true;
  TWaitCursor waitCursor;
  progressTimer_->stop();
  SetState(TPageState::Idle);
  measuringPage_ = false;
  recording_->Stop();
  recording_.reset();
  if (OnProgress) OnProgress(0);
  handler_->UpdateDeviceStates(false);
  handler_->GridFollowsNewRows = false;
  links_.CloseAll();
  if (auto* info = RecordInfo()) {
    info->SetRecording(false, Now());
    info->ShowRecord(rec_, devices_);
  }
  UpdateTabImage();
  RefreshToolBox();
  settings_.ShowStatus(3000, 0, settings_.GetText(73));
  settings_.ShowStatus(3000, 1, std::string());
  stoppingFlag_ = false;
}

// The tree's choices are saved first, because the scan manager rebinds the devices when it
// continues.
bool TProjectFrame::ContinueRecording() {
  if (devices_.Count() == 0 || IsOccupied()) return false;
  handler_->SaveDeviceViewSettings(devices_);
  return scanManager_.ContinueScan(devices_);
}

// MeasPoints joins every device's name with a tab after each one; for example, devices "A" and "B"
// give "A\tB\t".
void TProjectFrame::ApplyDeviceName(int deviceIndex, const std::string& text) {
  if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return;
  devices_.Get(deviceIndex)->SetMeasPoint(text);
  std::string measPoints;
  for (int d = 0; d < devices_.Count(); ++d) measPoints += devices_.Get(d)->GetMeasPoint() + '\t';
  rec_.MeasPoints = measPoints;
  RefreshCaption();
  // The tree keeps its branches (the user is typing in one of them); the
  // chart and grid take the new name with their next refresh.
  refreshGraphGridTimer_->start();
  handler_->SaveDeviceViewSettings(devices_);
}

// --- comments -----------------------------------------------------------------------

std::string TProjectFrame::GetComment() const { return RecordComment(SelectedRecord()); }

void TProjectFrame::SetComment(const std::string& text) { SetRecordComment(SelectedRecord(), text); }

int TProjectFrame::SelectedRecord() const {
  return dataFrame_->GridModel().RecordOfRow(dataFrame_->Grid()->currentIndex().row());
}

std::string TProjectFrame::RecordComment(int record) const {
  if (record < 0) return {};
  return handler_->ShownComment(record);
}

// When the grid lists the newest row first, record numbers count from the other end. For example,
// with 10 rows, record 2 is grid row 7.
void TProjectFrame::SetRecordComment(int record, const std::string& text) {
  if (record < 0 || record >= handler_->RowCount()) return;
  const int gridRow = dataFrame_->NewestFirst() ? handler_->RowCount() - 1 - record : record;
  handler_->SetComment(gridRow, text, true);
  RefreshCaption();
}

// --- queries ----------------------------------------------------------------------------

bool TProjectFrame::IsBusy() const { return loadJob_ || saveJob_ || computeThread_ || exportJob_ || busyFlag_; }
bool TProjectFrame::IsRecording() const { return recording_ != nullptr; }
bool TProjectFrame::IsOccupied() const { return IsBusy() || IsRecording() || scanManager_.IsScanning(); }

bool TProjectFrame::IsModified() const {
  // While a file thread fills or writes the handler, its state is the
  // thread's: the page tells again once the thread has ended.
  if (IsBusy() || IsRecording() || !FileExists(rec_.FileName)) return false;
  return handler_->CommentsChanged() || rec_.Comment != rec_.SavedComment || rec_.MeasPoints != rec_.SavedMeasPoints;
}

namespace {
// True as soon as one device is selected; false for an empty list.
bool AnySelected(const TDeviceList& devices) {
  for (int d = 0; d < devices.Count(); ++d) {
    if (devices.Get(d)->GetSelected()) return true;
  }
  return false;
}
}  // namespace

bool TProjectFrame::CanStart() const { return measuringPage_ && !IsOccupied() && AnySelected(devices_); }

// Every device must still be listed in the scan settings. Network devices need a network entry
// with their bus address; others need a non-network entry with their port. Only the protocol bits
// under kProtocolMask are compared.
bool TProjectFrame::CanContinue() const {
  if (!AnySelected(devices_) || !env_.ScanSettings) return false;
  const auto& entries = env_.ScanSettings->Entries();
  for (int d = 0; d < devices_.Count(); ++d) {
    const TAbstractDevice& device = *devices_.Get(d);
    const int protocol = device.GetProtocol() & kProtocolMask;
    const bool present = std::any_of(entries.begin(), entries.end(), [&](const TScanPortRec& entry) {
      if (IsNetworkProtocol(protocol)) return IsNetworkProtocol(entry.Protocol) && entry.Address == device.GetBusAddress();
      return !IsNetworkProtocol(entry.Protocol) && entry.Port == device.GetPort();
    });
    if (!present) return false;
  }
  return true;
}

// A reopened file may be configured only when no other page measures; with no callback set, no
// other measuring page counts.
bool TProjectFrame::CanConfigure() const {
  if (devices_.Count() == 0 || IsOccupied()) return false;
  const bool measuringPageElsewhere = MeasuringPageExists && MeasuringPageExists();
  return measuringPage_ || (reopened_ && !measuringPageElsewhere);
}

bool TProjectFrame::CanImport() const {
  bool logs = false;
  for (int d = 0; d < devices_.Count(); ++d) logs = logs || devices_.Get(d)->LogsSupported();
  return logs && (measuringPage_ || reopened_) && !IsOccupied();
}

// importForm_ points at the modal form only while it runs, so BringImportWindowToFront does
// nothing before or after.
void TProjectFrame::ImportLogs() {
  TImportLogForm form(settings_, this);
  importForm_ = &form;
  form.OpenFile = [this](const std::string& fileName) {
    if (OnOpenFile) OnOpenFile(fileName);
  };
  form.SetDevices(devices_);
  form.exec();
  importForm_ = nullptr;
}

// True when the user asked for a new device search from the configuration window.
bool TProjectFrame::ConfigureDevices() {
  TConfigForm form(settings_, this);
  form.OnDeviceChanged = [this] { RefreshToolBox(); };
  form.SetDevices(devices_);
  form.exec();
  return form.Result() == kConfigResultSearchAgain;
}

void TProjectFrame::BringImportWindowToFront() {
  if (!importForm_) return;
  importForm_->raise();
  importForm_->activateWindow();
}

bool TProjectFrame::CanPrint() const { return !IsBusy() && !scanManager_.IsScanning(); }

// A view export needs at least three columns and one record.
bool TProjectFrame::CanExportView() const {
  return !IsBusy() && dataFrame_->ColumnCount() >= 3 && dataFrame_->RecordCount() >= 1;
}

bool TProjectFrame::HasComments() const { return settings_.ShowComments() && rec_.RecordCount > 0; }

}  // namespace quorta::gui
