/*
 * Main window: it builds one QAction per table entry, the menus and tool bars, and a tabbed pager
 * whose pages the project list manages. After every triggered action, on each idle tick, and after
 * page and scan events, UpdateActions feeds the snapshot from ActionInputs through
 * ComputeMainActionStates and applies the result to the actions. Scan, recording and page events
 * arrive through the callbacks that RegisterCallbacks installs. Follow-up steps such as starting
 * or stopping a recording are queued and run at most one per two ticks of the delay timer. Closing
 * asks about each page and saves the window placement, and Shutdown, which runs once, stops the
 * timers, drops the callbacks and removes every page.
 */
#include "shell/MainForm.h"

#include <unistd.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "acquisition/LinkDispatch.h"
#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/ProgramPaths.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/AboutForm.h"
#include "shell/ChartPrintForm.h"
#include "shell/CommentForm.h"
#include "shell/DataFrame.h"
#include "shell/FilePropForm.h"
#include "shell/LastOpenedMenu.h"
#include "shell/LightDevSelectForm.h"
#include "shell/MainIcons.h"
#include "shell/ProjectList.h"
#include "shell/SettingsForm.h"
#include "shell/StartScanForm.h"
#include "shell/StatusPanels.h"
#include "shell/Style.h"
#include "shell/WaitCursor.h"
#include "shell/WebUpdateForm.h"
#include "shell/merge/MergeLogsForm.h"
#include "shell/merge/MergeProgressForm.h"

namespace quorta::inline gui {

namespace {

// The pager: tabs of a fixed width that can be reordered and closed.
class TPagerTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    QSize size = QTabBar::tabSizeHint(index);
    // Every tab gets kTabWidth, whatever its caption; the height stays as the base class computes
    // it.
    size.setWidth(TMainForm::kTabWidth);
    return size;
  }
};

class TPager final : public QTabWidget {
 public:
  explicit TPager(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TPagerTabBar(this));
    setObjectName(QStringLiteral("mainAdvOfficePager"));
    // Closable tabs send tabCloseRequested, which goes to TabCloseRequested; movable tabs are why
    // pages are found by id and not by tab index.
    setTabsClosable(true);
    setMovable(true);
    setElideMode(Qt::ElideMiddle);
    setUsesScrollButtons(true);
    setDocumentMode(true);
  }
};

std::string WithoutQuotes(std::string text) {
  // Every double quote is removed, so "\"a b.dat\"" becomes "a b.dat".
  std::erase(text, '"');
  return text;
}

// "yymmdd_hhnn" of the current local time.
std::string TimeStampName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  // The 16-byte buffer holds the 11 characters of "yymmdd_hhnn" plus the terminator.
  std::strftime(buffer, sizeof buffer, "%y%m%d_%H%M", &local);
  return buffer;
}

// The filters of the open dialog, chosen by OpenDlgFltIndx (1..5).
QStringList OpenFilters(const TProgSettings& settings) {
  const auto filter = [&settings](int textId, const char* patterns) {
    return QString::fromStdString(settings.GetText(textId)) + QStringLiteral(" (") + QLatin1String(patterns) +
           QLatin1Char(')');
  };
  // The order matters: OpenDlgFltIndx counts from 1 into this list, and SaveAsLogFile takes
  // entries 0 ("*.dat") and 3 ("*").
  return {filter(5094, "*.dat"), filter(5095, "*.csv"), filter(5096, "*.qlr *.qlrx"), filter(5097, "*"),
          filter(5098, "*.dat *.csv *.qlr *.qlrx")};
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(const TMainFormEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      settings_(environment.Settings ? *environment.Settings : GetProgSettings()),
      scanSettings_(environment.ScanSettings ? *environment.ScanSettings : GetScanSettings()),
      scanManager_(environment.ScanManager ? *environment.ScanManager : GetScanManager()),
      projects_(environment.Projects ? *environment.Projects : GetProjectList()),
      dispatcher_(environment.Dispatcher ? *environment.Dispatcher : MainThreadDispatcher()),
      links_(environment.Links ? *environment.Links : LibraryLinks()),
      showSplash_(environment.ShowSplash) {
  // Each reference in the initializer list binds to the environment's object when its pointer is
  // set, and to the program-wide object when it is null.
  setObjectName(QString::fromLatin1(kFormName));
  exportDialog_ = std::make_unique<TExportDialog>(settings_);

  // Program identity: the build's version with the date of the program file.
  TProgramVersion version = settings_.ProgramVersion();
  // The settings' version is copied, given the program file's date text, and stored back.
  version.FileDateText = ProgramFileDateText();
  settings_.SetProgramVersion(version);

  // The dispatcher is handed to the settings before anything that processes messages runs;
  // Shutdown sets it back to null.
  settings_.SetDispatcher(&dispatcher_);
  // A new user's file dialogs start in the default folders, which must exist
  // for that; a folder that cannot be made leaves the dialogs where they are.
  settings_.Paths().CreateDefaultFolders();
  // Without language texts, the history is not loaded, the constructor stops after the callbacks,
  // and FirstShow closes the window.
  textsLoaded_ = settings_.LoadLanguages();
  if (textsLoaded_) {
    settings_.LoadHistory();
    // Help pages are optional: without them the Help action stays disabled
    // and nothing is announced, since there is nothing the user could fix.
    helpAvailable_ = FileExists(settings_.HelpFileName());
  }
  scanTimer_ = new QTimer(this);
  scanTimer_->setObjectName(QStringLiteral("scanTimer"));
  // The timer is single-shot and started only by FirstShow when there is no automatic start; when
  // it fires it opens the scan window only if ShowScanDialog is set.
  scanTimer_->setSingleShot(true);
  scanTimer_->setInterval(kScanTimerMs);
  connect(scanTimer_, &QTimer::timeout, this, [this] {
    if (settings_.ShowScanDialog()) ScanAction();
  });
  delayActionTimer_ = new QTimer(this);
  delayActionTimer_->setObjectName(QStringLiteral("DelayActionTimer"));
  delayActionTimer_->setInterval(kDelayActionMs);
  connect(delayActionTimer_, &QTimer::timeout, this, [this] { DelayActionTick(); });
  // The delay timer runs from construction on and drains the action queue in DelayActionTick.
  delayActionTimer_->start();
  idleTimer_ = new QTimer(this);
  // The idle timer is started further down, and only after the texts have loaded.
  idleTimer_->setInterval(kIdleMs);
  connect(idleTimer_, &QTimer::timeout, this, [this] { IdleTick(); });

  // Actions must exist before the menus and tool bars that add them, and the pager must exist
  // before it is handed to the project list.
  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreatePager();
  statusPanels_ = new TStatusPanels(*statusBar());
  statusBar()->setObjectName(QStringLiteral("mainAdvOfficeStatusBar"));
  statusBar()->setSizeGripEnabled(false);

  // A data view uses Ctrl+F (search the grid) and Ctrl+A (fit the axes) itself.
  // Dropped in Shutdown: focus still moves while the base widget is torn down.
  focusConnection_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });

  auto* styleShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), this);
  styleShortcut->setContext(Qt::ApplicationShortcut);
  // Ctrl+D works from every window of the application and steps to the next style.
  connect(styleShortcut, &QShortcut::activated, this, [this] { NextStyle(); });
  // The web update action is hidden, and a hidden action is disabled as Qt
  // sees it: its key is the window's own and asks the rule directly.
  auto* updateShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+U")), this);
  updateShortcut->setContext(Qt::ApplicationShortcut);
  connect(updateShortcut, &QShortcut::activated, this, [this] {
    // The rule is computed afresh here, because the hidden action's own enabled state cannot be
    // relied on.
    if (StateOf(ComputeMainActionStates(ActionInputs()), TMainAction::WebUpdate).Enabled) WebUpdate();
  });

  // The project list gets the pager before the callbacks that act on its pages are set.
  projects_.SetPager(pager_);
  RegisterCallbacks();
  if (!textsLoaded_) return;

  ApplyTexts();
  idleTimer_->start();
  ApplyCurrentStyle();
  if (showSplash_) ShowSplash();
  // Scan settings are read after the splash window has closed.
  scanSettings_.LoadFromFile(settings_.ScanSettingsFileName());
  RebuildLastOpenedMenu();
  UpdateActions();
}

TMainForm::~TMainForm() { Shutdown(); }

void TMainForm::CreateActions() {
  for (const TMainActionInfo& info : MainActionTable()) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(info.Name));
    // An empty shortcut text leaves the action without a key.
    if (*info.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
    action->setIcon(MainActionIcon(info.Action));
    // actions_ is indexed by the enum value, and every table row fills its slot.
    actions_[static_cast<std::size_t>(info.Action)] = action;
  }
  using A = TMainAction;
  for (auto checkable : {A::ProjectToolBox, A::GraphGridView, A::GraphOnlyView, A::GridOnlyView, A::DmbDiff,
                         A::DmbCum, A::DmbClass, A::DmbIso, A::ZoomIn, A::Scroll})
    Action(checkable)->setCheckable(true);
  viewGroup_ = new QActionGroup(this);
  // A QActionGroup is exclusive by default, so checking one view unchecks the others; the same
  // holds for the format group below.
  for (auto view : {A::GraphGridView, A::GraphOnlyView, A::GridOnlyView}) viewGroup_->addAction(Action(view));
  dmbGroup_ = new QActionGroup(this);
  for (auto format : {A::DmbDiff, A::DmbCum, A::DmbClass, A::DmbIso}) dmbGroup_->addAction(Action(format));

  Connect(A::OpenLogFile, [this] { OpenLogFile(); });
  Connect(A::SaveLogFile, [this] { SaveLogFile(); });
  Connect(A::SaveAsLogFile, [this] { SaveAsLogFile(); });
  Connect(A::ClosePage, [this] { ClosePage(); });
  Connect(A::CloseAllPages, [this] { CloseAllPages(); });
  Connect(A::Exit, [this] { close(); });
  Connect(A::ProjectToolBox, [this] { ToggleToolBox(); });
  Connect(A::GraphGridView, [this] { SetViewMode(0); });
  Connect(A::GraphOnlyView, [this] { SetViewMode(1); });
  Connect(A::GridOnlyView, [this] { SetViewMode(2); });
  Connect(A::DmbDiff, [this] { SetDmbFormat(0); });
  Connect(A::DmbCum, [this] { SetDmbFormat(1); });
  Connect(A::DmbClass, [this] { SetDmbFormat(2); });
  Connect(A::DmbIso, [this] { SetDmbFormat(3); });
  // The handler reads ZoomIn's checked state after the toggle and passes false for scroll, so only
  // one mouse mode is ever requested.
  Connect(A::ZoomIn, [this] { SetMouseMode(Action(TMainAction::ZoomIn)->isChecked(), false); });
  Connect(A::Scroll, [this] { SetMouseMode(false, Action(TMainAction::Scroll)->isChecked()); });
  Connect(A::UndoZoom, [this] { UndoZoom(); });
  Connect(A::Scan, [this] { ScanAction(); });
  Connect(A::StartMeasuring, [this] { StartMeasuring(); });
  Connect(A::StopMeasuring, [this] { StopMeasuring(); });
  Connect(A::ContinueMeasuring, [this] { ContinueMeasuring(); });
  Connect(A::About, [this] { About(); });
  Connect(A::Help, [this] { Help(); });
  Connect(A::MergeLogs, [this] { MergeLogs(); });
  // With no active page, Import does nothing.
  Connect(A::Import, [this] {
    if (TProjectFrame* page = projects_.ActivePage()) page->ImportLogs();
  });
  Connect(A::ConfigDev, [this] { ConfigureDevices(); });
  Connect(A::ExportAllData, [this] { ExportData(false); });
  Connect(A::ExportCurrentView, [this] { ExportData(true); });
  Connect(A::PrintGraph, [this] { PrintGraph(); });
  Connect(A::WebUpdate, [this] { WebUpdate(); });
  Connect(A::PrgSettings, [this] { ProgramSettings(); });
  Connect(A::Comment, [this] { EditComment(); });
  Connect(A::LogFileProp, [this] { FileProperties(); });
}

void TMainForm::Connect(TMainAction action, std::function<void()> handler) {
  // Each handler is moved into the slot and followed by UpdateActions, so enabling always reflects
  // what the action just did.
  connect(Action(action), &QAction::triggered, this, [this, handler = std::move(handler)] {
    handler();
    UpdateActions();
  });
}

void TMainForm::CreateMenus() {
  using A = TMainAction;
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("prgAdvMainMenu"));
  // menus_ and menuTextIds_ are parallel lists; ApplyTexts sets each menu's title from the id at
  // the same index.
  const auto addMenu = [this](QMenu* menu, int textId) {
    menus_.push_back(menu);
    menuTextIds_.push_back(textId);
    return menu;
  };

  QMenu* file = addMenu(bar->addMenu(QString()), 3);
  file->addAction(Action(A::OpenLogFile));
  lastOpenedMenu_ = addMenu(file->addMenu(QString()), 17);
  lastOpenedMenu_->setObjectName(QStringLiteral("mLastOpenedMenuItem"));
  lastOpenedMenuAction_ = lastOpenedMenu_->menuAction();
  // The Last-opened slots start hidden. Each slot's data holds the history index that
  // RebuildLastOpenedMenu gives it, and OpenHistoryEntry ignores -1 and any other out-of-range
  // index.
  for (std::size_t i = 0; i < lastOpenedActions_.size(); ++i) {
    auto* item = lastOpenedMenu_->addAction(QString());
    item->setObjectName(QStringLiteral("mLOFile%1MenuItem").arg(i + 1));
    item->setVisible(false);
    connect(item, &QAction::triggered, this, [this, item] { OpenHistoryEntry(item->data().toInt()); });
    lastOpenedActions_[i] = item;
  }
  file->addAction(Action(A::SaveLogFile));
  file->addAction(Action(A::SaveAsLogFile));
  file->addAction(Action(A::ClosePage));
  file->addAction(Action(A::CloseAllPages));
  file->addSeparator();
  file->addAction(Action(A::MergeLogs));
  QMenu* exportMenu = addMenu(file->addMenu(QString()), 35);
  exportMenu->addAction(Action(A::ExportAllData));
  exportMenu->addAction(Action(A::ExportCurrentView));
  file->addAction(Action(A::Import));
  file->addAction(Action(A::PrintGraph));
  file->addAction(Action(A::LogFileProp));
  file->addSeparator();
  file->addAction(Action(A::Exit));

  QMenu* view = addMenu(bar->addMenu(QString()), 20);
  view->addAction(Action(A::ProjectToolBox));
  QMenu* dataView = addMenu(view->addMenu(QString()), 27);
  for (auto action : {A::GraphGridView, A::GraphOnlyView, A::GridOnlyView}) dataView->addAction(Action(action));
  QMenu* format = addMenu(view->addMenu(QString()), 1205);
  for (auto action : {A::DmbDiff, A::DmbCum, A::DmbClass, A::DmbIso}) format->addAction(Action(action));

  QMenu* graphic = addMenu(bar->addMenu(QString()), 118);
  for (auto action : {A::UndoZoom, A::Scroll, A::ZoomIn}) graphic->addAction(Action(action));

  QMenu* grid = addMenu(bar->addMenu(QString()), 125);
  grid->addAction(Action(A::Comment));

  QMenu* settings = addMenu(bar->addMenu(QString()), 30);
  settings->addAction(Action(A::PrgSettings));
  settings->addAction(Action(A::ConfigDev));

  QMenu* measurement = addMenu(bar->addMenu(QString()), 40);
  for (auto action : {A::Scan, A::StartMeasuring, A::ContinueMeasuring, A::StopMeasuring})
    measurement->addAction(Action(action));

  QMenu* help = addMenu(bar->addMenu(QString()), 50);
  help->addAction(Action(A::Help));
  help->addAction(Action(A::About));
  // The web update item sits in the Help menu, but the rule always hides it.
  help->addAction(Action(A::WebUpdate));

  // The tab pop-up offers the ClosePage and LogFileProp actions for whichever tab was
  // right-clicked.
  tabPopupMenu_ = new QMenu(this);
  tabPopupMenu_->setObjectName(QStringLiteral("TabPageAdvPopupMenu"));
  tabPopupMenu_->addAction(Action(A::ClosePage));
  tabPopupMenu_->addAction(Action(A::LogFileProp));
}

void TMainForm::CreateToolBars() {
  using A = TMainAction;
  const auto addBar = [this](const char* name, std::initializer_list<TMainAction> items) {
    QToolBar* bar = addToolBar(QString::fromLatin1(name));
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(21, 21));
    for (TMainAction item : items) bar->addAction(Action(item));
    return bar;
  };
  addBar("FileAdvToolBar", {A::OpenLogFile, A::SaveLogFile, A::SaveAsLogFile, A::ExportCurrentView, A::Import});
  addBar("ViewAdvToolBar", {A::GraphGridView, A::GraphOnlyView, A::GridOnlyView});
  addBar("DMB_AdvToolBar", {A::DmbDiff, A::DmbCum, A::DmbClass, A::DmbIso});
  addBar("GraphicAdvToolBar", {A::ZoomIn, A::Scroll, A::UndoZoom});
  addBar("MeasuringAdvToolBar", {A::Scan, A::StartMeasuring, A::ContinueMeasuring, A::StopMeasuring});
  QToolBar* help = addBar("HelpAdvToolBar", {A::Help, A::WebUpdate});
  // The help tool bar is created but hidden; ApplyCurrentStyle hides it again after every style
  // change.
  help->setVisible(false);
}

void TMainForm::CreatePager() {
  pager_ = new TPager(this);
  setCentralWidget(pager_);
  pageListMenu_ = new QMenu(this);
  pageListMenu_->setObjectName(QStringLiteral("PageListAdvPopupMenu"));
  // The page list is rebuilt each time it opens, so it follows the current tab order and captions.
  connect(pageListMenu_, &QMenu::aboutToShow, this, [this] { RebuildPageListMenu(); });
  pageListButton_ = new QToolButton(pager_);
  pageListButton_->setObjectName(QStringLiteral("PageListButton"));
  pageListButton_->setArrowType(Qt::DownArrow);
  pageListButton_->setPopupMode(QToolButton::InstantPopup);
  pageListButton_->setMenu(pageListMenu_);
  pageListButton_->setAutoRaise(true);
  // IdleTick shows the button only while more than one page exists.
  pageListButton_->setVisible(false);
  pager_->setCornerWidget(pageListButton_, Qt::TopRightCorner);

  connect(pager_, &QTabWidget::tabCloseRequested, this, [this](int index) { TabCloseRequested(index); });
  connect(pager_, &QTabWidget::currentChanged, this, [this](int) {
    // A page shows neither zoom nor scroll mode when it comes to the front.
    Action(TMainAction::ZoomIn)->setChecked(false);
    Action(TMainAction::Scroll)->setChecked(false);
    // The data view's modes are cleared only when the page has a data view.
    if (TProjectFrame* page = projects_.ActivePage(); page && page->DataView()) {
      page->DataView()->SetZoomMode(false);
      page->DataView()->SetScrollMode(false);
    }
    UpdateActions();
  });
  pager_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pager_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    const int index = pager_->tabBar()->tabAt(position);
    // A right-click outside every tab is ignored. Otherwise that tab becomes current and the
    // actions are updated before the pop-up appears, so its items refer to that page.
    if (index < 0) return;
    pager_->setCurrentIndex(index);
    UpdateActions();
    tabPopupMenu_->popup(pager_->tabBar()->mapToGlobal(position));
  });
}

void TMainForm::RegisterCallbacks() {
  // Status messages from the settings are shown in the status panels.
  settings_.OnStatus = [this](int durationMs, int panel, const std::string& text) {
    ShowStatusMessage(durationMs, panel, text);
  };
  projects_.OnPagesChanged = [this] { PagesChanged(); };
  projects_.OnRecordingRestart = [this] { RecordingRestart(); };
  projects_.OnChartDoubleClick = [this] { ChartDoubleClick(); };
  // A comment request goes through Trigger, so it does nothing while the Comment action is
  // disabled.
  projects_.OnCommentRequest = [this] { Trigger(TMainAction::Comment); };
  projects_.OnBringToFront = [this] {
    raise();
    activateWindow();
  };
  // The device list argument is not used; the selection form works on scanManager_ directly.
  projects_.OnSelectDevices = [this](TDeviceList&) { TLightDevSelectForm::SelectDevices(settings_, scanManager_, this); };
  scanManager_.OnScanStarted = [this] { ScanStarted(); };
  // The scan ends inside the measuring page's progress timer; what follows
  // may remove that page, so it runs after the timer has returned.
  scanManager_.OnScanStopped = [this] { QTimer::singleShot(0, this, [this] { ScanFinished(); }); };
}

void TMainForm::UnregisterCallbacks() {
  // Every callback that RegisterCallbacks set is cleared, so that no shared object calls into the
  // window after Shutdown.
  projects_.OnPagesChanged = nullptr;
  projects_.OnRecordingRestart = nullptr;
  projects_.OnChartDoubleClick = nullptr;
  projects_.OnCommentRequest = nullptr;
  projects_.OnBringToFront = nullptr;
  projects_.OnSelectDevices = nullptr;
  scanManager_.OnScanStarted = nullptr;
  scanManager_.OnScanStopped = nullptr;
  settings_.OnStatus = nullptr;
}

void TMainForm::ShowSplash() {
  TAboutForm splash(settings_, true, this);
  splash.exec();
}

// ---------------------------------------------------------------------------
// Texts and style

std::string TMainForm::Text(int id) const { return settings_.GetText(id); }

void TMainForm::ApplyTexts() {
  setWindowTitle(QString::fromStdString(settings_.ProductTitle()));
  for (const TMainActionInfo& info : MainActionTable()) {
    QAction* action = Action(info.Action);
    // Each action's caption also becomes its tool tip.
    const QString text = QString::fromStdString(Text(info.TextId));
    action->setText(text);
    action->setToolTip(text);
  }
  for (std::size_t i = 0; i < menus_.size(); ++i)
    menus_[i]->setTitle(QString::fromStdString(Text(menuTextIds_[i])));
  ApplyPagerHints();
  projects_.ApplyTexts();
}

void TMainForm::ApplyCurrentStyle() {
  ApplyStyle(settings_.StyleIndex());
  for (QToolBar* bar : ToolBars()) bar->setIconSize(QSize(21, 21));
  if (QToolBar* help = ToolBar("HelpAdvToolBar")) help->setVisible(false);
  // The scan window exists only after the first ScanAction, and then it follows the style too.
  if (scanForm_) ApplyStyle(*scanForm_, settings_.StyleIndex());
  projects_.ApplyStyle();
}

void TMainForm::NextStyle() {
  settings_.SetStyleIndex(NextStyleIndex(settings_.StyleIndex()));
  ApplyCurrentStyle();
  // The new style's name is shown in panel 0 for 3000 ms.
  settings_.ShowStatus(3000, 0, Text(5090) + " " + settings_.StyleName());
}

std::vector<QToolBar*> TMainForm::ToolBars() const {
  std::vector<QToolBar*> bars;
  for (const char* name : {"FileAdvToolBar", "ViewAdvToolBar", "DMB_AdvToolBar", "GraphicAdvToolBar",
                           "MeasuringAdvToolBar", "HelpAdvToolBar"})
    if (QToolBar* bar = ToolBar(name)) bars.push_back(bar);
  return bars;
}

QToolBar* TMainForm::ToolBar(const char* objectName) const {
  // Only direct children are searched, by object name; ToolBars skips any name that is not found.
  return findChild<QToolBar*>(QString::fromLatin1(objectName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------------------
// Status bar

void TMainForm::ShowStatusMessage(int durationMs, int panel, const std::string& text) {
  statusPanels_->ShowMessage(durationMs, panel, text);
}

// ---------------------------------------------------------------------------
// Action state

TMainActionInputs TMainForm::ActionInputs() const {
  // Page fields are filled only when there is an active page; otherwise they keep their defaults,
  // which the rule ignores.
  TMainActionInputs in;
  in.PageCount = projects_.PageCount();
  in.ViewMode = settings_.ViewMode();
  in.Scanning = scanManager_.IsScanning();
  in.RecordingAnywhere = projects_.IsRecording();
  in.MeasuringPageExists = projects_.HasMeasuringPage();
  in.AboutOpen = aboutForm_ != nullptr;
  in.HelpAvailable = helpAvailable_;
  in.Features = features_;
  if (TProjectFrame* page = projects_.ActivePage()) {
    in.HasActivePage = true;
    TActivePageState& p = in.Page;
    p.Occupied = page->IsOccupied();
    p.Busy = page->IsBusy();
    p.Recording = page->IsRecording();
    p.Modified = page->IsModified();
    p.FileExists = FileExists(page->FileName());
    p.CanExportView = page->CanExportView();
    p.CanImport = page->CanImport();
    p.CanPrint = page->CanPrint();
    p.CanConfigure = page->CanConfigure();
    p.CanStart = page->CanStart();
    p.CanContinue = page->CanContinue();
    p.HasComments = page->HasComments();
    p.ToolBoxVisible = page->ToolBoxVisible();
    const TDeviceList& devices = page->Devices();
    // The protocol is masked with kProtocolMask before it is compared with dpDMB; one matching
    // device is enough.
    for (int i = 0; i < devices.Count(); ++i)
      if ((devices.Get(i)->GetProtocol() & kProtocolMask) == dpDMB) p.HasDmbDevice = true;
  }
  return in;
}

void TMainForm::UpdateActions() {
  // After Shutdown nothing is updated, since the pages and callbacks are gone.
  if (shutDown_) return;
  const TMainActionStates states = ComputeMainActionStates(ActionInputs());
  for (const TMainActionInfo& info : MainActionTable()) {
    const TMainActionState& state = StateOf(states, info.Action);
    QAction* action = Action(info.Action);
    action->setEnabled(state.Enabled);
    action->setVisible(state.Visible);
  }
  Action(TMainAction::ProjectToolBox)->setChecked(StateOf(states, TMainAction::ProjectToolBox).Checked);
  const int viewMode = settings_.ViewMode();
  // View mode 1 checks GraphOnlyView, 2 checks GridOnlyView, and any other value checks
  // GraphGridView.
  Action(viewMode == 1 ? TMainAction::GraphOnlyView : viewMode == 2 ? TMainAction::GridOnlyView
                                                                     : TMainAction::GraphGridView)
      ->setChecked(true);
  static constexpr TMainAction kFormats[] = {TMainAction::DmbDiff, TMainAction::DmbCum, TMainAction::DmbClass,
                                              TMainAction::DmbIso};
  const int format = settings_.DMBMeasDataFormat();
  // A format outside 0 to 3 leaves the group's current check unchanged.
  if (format >= 0 && format < 4) Action(kFormats[format])->setChecked(true);
  // With a page the view and format items are choices (checked by the
  // current mode); without one they show their pictures.
  const bool hasPage = projects_.ActivePage() != nullptr;
  for (QAction* choice : viewGroup_->actions()) choice->setIconVisibleInMenu(!hasPage);
  for (QAction* choice : dmbGroup_->actions()) choice->setIconVisibleInMenu(!hasPage);
  // The tab close buttons follow the ClosePage rule.
  UpdateTabCloseButtons(StateOf(states, TMainAction::ClosePage).Enabled);
}

void TMainForm::UpdateTabCloseButtons(bool closeEnabled) {
  QTabBar* bar = pager_->tabBar();
  for (int i = 0; i < bar->count(); ++i) {
    QWidget* button = bar->tabButton(i, QTabBar::RightSide);
    // The close button is looked for on the right side first and then on the left; a tab with
    // neither is skipped.
    if (!button) button = bar->tabButton(i, QTabBar::LeftSide);
    if (!button) continue;
    // Only the current tab's button hides when closing is disabled; every other tab keeps its
    // button.
    button->setVisible(i == bar->currentIndex() ? closeEnabled : true);
    button->setToolTip(QString::fromStdString(Text(76)));
  }
}

void TMainForm::ApplyPagerHints() {
  // The tab bar's scroll arrows step to the next and previous page.
  for (QToolButton* arrow : pager_->tabBar()->findChildren<QToolButton*>()) {
    // The scroll arrows are found by the object names Qt gives them inside the tab bar.
    if (arrow->objectName() == QLatin1String("ScrollLeftButton")) arrow->setToolTip(QString::fromStdString(Text(79)));
    if (arrow->objectName() == QLatin1String("ScrollRightButton")) arrow->setToolTip(QString::fromStdString(Text(78)));
  }
  pageListButton_->setToolTip(QString::fromStdString(Text(77)));
}

void TMainForm::FocusChanged(QWidget* now) {
  bool inDataView = false;
  // The walk climbs from the focused widget up its parents, and any TDataFrame ancestor counts.
  for (QWidget* widget = now; widget && !inDataView; widget = widget->parentWidget())
    inDataView = dynamic_cast<TDataFrame*>(widget) != nullptr;
  // While a data view has the keyboard, its own keys win over the window's.
  for (TMainAction action : {TMainAction::Scan, TMainAction::About}) {
    const QKeySequence keys(QString::fromLatin1(MainActionInfo(action).Shortcut));
    // Scan (Ctrl+F) and About (Ctrl+A) lose their keys while focus is inside a data view, and get
    // them back from the table when focus leaves.
    Action(action)->setShortcut(inDataView ? QKeySequence() : keys);
  }
}

void TMainForm::Trigger(TMainAction action) {
  QAction* qaction = Action(action);
  // A disabled action is not run.
  if (qaction->isEnabled()) qaction->trigger();
}

void TMainForm::IdleTick() {
  // TabCloseRequested switches idle updates off while it removes a page; the page list button is
  // still updated.
  if (idleUpdatesOn_) UpdateActions();
  pageListButton_->setVisible(pager_->count() > 1);
}

void TMainForm::ProcessMessages() { dispatcher_.ProcessMessages(); }

// ---------------------------------------------------------------------------
// First show

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Messages of the first show (automatic start) wait until the window is up.
  if (!shownOnce_) QTimer::singleShot(0, this, [this] { FirstShow(); });
}

void TMainForm::FirstShow() {
  if (shownOnce_ || shutDown_) return;
  shownOnce_ = true;
  if (!textsLoaded_) {
    close();
    return;
  }
  // The window starts maximized. A stored state of 0 restores the saved normal rectangle, 1
  // minimizes, and any other value leaves it maximized.
  setWindowState(Qt::WindowMaximized);
  const TFormPlacement placement = settings_.RestoreFormPlacement(kFormName, minimumHeight(), minimumWidth());
  if (placement.State == 0) {
    setWindowState(Qt::WindowNoState);
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
  } else if (placement.State == 1) {
    setWindowState(Qt::WindowMinimized);
  }
  // The minimum height of 720 is set only when the screen is taller than 730 pixels.
  if (const QScreen* shown = screen(); shown && shown->geometry().height() > 730) setMinimumHeight(720);

  // Without automatic start, the scan timer runs. With it, no active settings gives box 2701 and a
  // problem text is shown as an error; in both cases no scan starts. Otherwise autoStartPending_
  // tells ScanFinished to start measuring.
  if (!settings_.AutoStart()) {
    scanTimer_->start();
  } else if (scanSettings_.ActiveCount() == 0) {
    settings_.MsgBox(2701, mkError, mbOK);
  } else if (const std::string problems = scanSettings_.ScanProblemsText(); !problems.empty()) {
    settings_.MsgBoxText(problems, mkError, mbOK);
  } else {
    autoStartPending_ = true;
    scanManager_.StartScan();
  }
  UpdateActions();
}

// ---------------------------------------------------------------------------
// Files

void TMainForm::OpenLogFile() {
  QFileDialog dialog(this, QString::fromStdString(Text(5007)), QString::fromStdString(settings_.DataFolder()));
  dialog.setObjectName(QStringLiteral("prgOpenDialog"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  const QStringList filters = OpenFilters(settings_);
  dialog.setNameFilters(filters);
  // The stored index counts from 1; an index outside 1 to 5, such as 0 or 6, selects the last
  // filter.
  dialog.selectNameFilter(filters.value(settings_.OpenDlgFltIndx() - 1, filters.last()));
  if (dialog.exec() != QDialog::Accepted) return;
  // An unknown filter gives indexOf -1, which is stored as 0, so the next dialog starts on the
  // last filter.
  settings_.SetOpenDlgFltIndx(static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  std::vector<std::string> files;
  for (const QString& file : dialog.selectedFiles()) files.push_back(file.toStdString());
  OpenFiles(files);
}

void TMainForm::MergeLogs() {
  // A failed merge (300) shows the merge window again.
  for (;;) {
    TMergeLogsForm select(settings_, [this](const std::string& path) { return projects_.IsFileOpen(path); }, this);
    // Any result other than Next ends the merge; a merged file is opened, and a failed merge (300)
    // goes round the loop again.
    if (select.Execute() != TMergeLogsForm::kResultNext) return;
    TMergeProgressForm progress(settings_, this);
    const int result = progress.Execute();
    if (result == TMergeProgressForm::kResultMerged) {
      OpenFiles({progress.MergedFileName()});
      return;
    }
    if (result != TMergeProgressForm::kResultFailed) return;
  }
}

void TMainForm::OpenFiles(const std::vector<std::string>& fileNames) {
  // The window is disabled while the files open, and PagesChanged runs once after all of them.
  setEnabled(false);
  for (const std::string& name : fileNames) {
    projects_.OpenFile(WithoutQuotes(name), true);
    ProcessMessages();
  }
  setEnabled(true);
  PagesChanged();
}

void TMainForm::OpenHistoryEntry(int historyIndex) {
  const auto& history = settings_.History();
  // Out-of-range indexes, including the -1 of a blank slot, are ignored.
  if (historyIndex < 0 || historyIndex >= static_cast<int>(history.size())) return;
  const std::string fileName = history[static_cast<std::size_t>(historyIndex)];
  projects_.OpenFile(fileName, true);
  PagesChanged();
}

bool TMainForm::SaveLogFile() {
  TProjectFrame* page = projects_.ActivePage();
  if (!page) return false;
  // A page with an invalid record or without its file on disk goes to Save As, whose result is
  // returned.
  if (!page->Record().IsValid() || !FileExists(page->FileName())) return SaveAsLogFile();
  bool saved = false;
  {
    // The wait cursor covers only the save, so it is gone before any failure box appears.
    TWaitCursor wait;
    saved = page->SaveInPlace();
  }
  if (saved)
    page->RefreshCaption();
  else
    ShowSaveFailed(page->FileName(), page->SaveError());
  return saved;
}

void TMainForm::ShowSaveFailed(const std::string& fileName, const std::string& reason) {
  // The reason gets its own line only when it is not empty.
  settings_.MsgBoxText(Text(5042) + "\n" + fileName + (reason.empty() ? "" : "\n" + reason), mkError, mbOK);
}

std::string TMainForm::ProposedSaveName() const {
  TProjectFrame* page = projects_.ActivePage();
  // An existing file's stem is reused with ".dat", so "run.csv" becomes "run.dat"; otherwise the
  // current time gives the name.
  if (page && FileExists(page->FileName())) return std::filesystem::path(page->FileName()).stem().string() + ".dat";
  return TimeStampName() + ".dat";
}

bool TMainForm::SaveAsLogFile() {
  if (!projects_.ActivePage()) return false;
  QFileDialog dialog(this, QString::fromStdString(Text(13)), QString::fromStdString(settings_.DataFolder()));
  dialog.setObjectName(QStringLiteral("prgSaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = OpenFilters(settings_);
  // Saving offers only the ".dat" filter and the all-files filter.
  dialog.setNameFilters({filters[0], filters[3]});
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  // The replace question comes from SaveActivePageAs, in the program's own words.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.selectFile(QString::fromStdString(ProposedSaveName()));
  // A cancelled dialog, or one with nothing selected, saves nothing and returns false.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return SaveActivePageAs(dialog.selectedFiles().first().toStdString());
}

bool TMainForm::SaveActivePageAs(const std::string& fileName) {
  TProjectFrame* page = projects_.ActivePage();
  if (!page || fileName.empty()) return false;
  const auto failed = [this, &fileName](const std::string& reason = {}) { ShowSaveFailed(fileName, reason); };
  // Saving onto the page's own file becomes a plain save, but a page holding converted data gets
  // the failure box instead.
  if (FileExists(page->FileName()) && SamePath(fileName, page->FileName())) {
    if (!page->HoldsConvertedData()) return SaveLogFile();
    failed();
    return false;
  }
  // Another page holds that file (an open file page or the running
  // recording): replacing it would pull the file from under that page.
  if (projects_.FindPageByFile(fileName) >= 0) {
    failed();
    return false;
  }
  // The file there is replaced only by the complete new one (written beside
  // it and renamed over it): a save that fails or dies midway leaves it.
  TExistingTarget existing = TExistingTarget::Keep;
  if (FileExists(fileName)) {
    const std::string question = Text(5045) + " \"" + fileName + "\" " + Text(5046);
    // The user is asked before an existing file is replaced; any answer other than Yes returns
    // without a message.
    if (settings_.MsgBoxText(question, mkConfirmation, mbYesNo) != mrYes) return false;
    existing = TExistingTarget::Replace;
  }
  if (!page->SaveToFile(fileName, existing)) {
    // The page's own error text is added to the failure box.
    failed(page->SaveError());
    return false;
  }
  page->RefreshCaption();
  return true;
}

void TMainForm::PrintGraph() {
  TProjectFrame* page = projects_.ActivePage();
  // Printing needs a data view.
  if (!page || !page->DataView()) return;
  TChartPrintForm form(settings_, *page->DataView(), page->FileName(), this);
  form.exec();
}

void TMainForm::ExportData(bool currentView) {
  TProjectFrame* page = projects_.ActivePage();
  if (!page) return;
  const auto fileName = exportDialog_->Ask(this, currentView, page->FileName());
  // Nothing is exported when Ask returns no name.
  if (fileName) ExportActivePageTo(*fileName, currentView);
}

bool TMainForm::ExportActivePageTo(const std::string& fileName, bool currentView) {
  TProjectFrame* page = projects_.ActivePage();
  if (!page || fileName.empty()) return false;
  // failed shows the box and returns false, so each check can return its result directly.
  const auto failed = [this, &fileName](int text) {
    settings_.MsgBoxText(Text(text) + "\n" + fileName, mkError, mbOK);
    return false;
  };
  // Exporting onto the page's own file is refused with text 5042.
  if (SamePath(fileName, page->FileName())) return failed(5042);
  const bool exists = FileExists(fileName);
  if (exists) {
    const std::string question = Text(5045) + " \"" + fileName + "\" " + Text(5046);
    if (settings_.MsgBoxText(question, mkConfirmation, mbYesNo) != mrYes) return false;
    // The export takes the file's place only once complete (a failed or
    // aborted one leaves it as it was); a folder that cannot take the new
    // file is told now.
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    // Write access is checked on the target's folder, and an empty parent means the current folder
    // "."; the check runs only when a file is being replaced.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return failed(5042);
  }
  // The export folder is remembered before the export runs, even if the export then fails.
  settings_.SetExportDirectory(std::filesystem::path(fileName).parent_path().string());
  const auto existing = exists ? TProjectFrame::TExistingExport::Replace : TProjectFrame::TExistingExport::Keep;
  if (!page->ExportToFile(fileName, currentView, existing)) return failed(5043);
  return true;
}

// ---------------------------------------------------------------------------
// Pages

int TMainForm::TabIndexOf(const TProjectFrame* page) const {
  // Tabs can be moved, so the page's tab is found by comparing page ids; -1 means it has no tab.
  // The page must not be null.
  for (int i = 0; i < pager_->count(); ++i)
    if (projects_.PageIdAtTab(i) == page->PageId()) return i;
  return -1;
}

void TMainForm::ActivateTabOf(TProjectFrame* page) {
  if (!page) return;
  const int index = TabIndexOf(page);
  if (index >= 0) pager_->setCurrentIndex(index);
}

bool TMainForm::ClosePageQuery(int tabIndex) {
  ProcessMessages();
  // Any busy page blocks closing any tab.
  if (projects_.AnyPageBusy()) return false;
  // A scan fills the measuring page: its tab stays until the scan has ended
  // (or the Abort button ended it).
  if (scanManager_.IsScanning()) return false;
  if (tabIndex < 0 || tabIndex >= pager_->count()) return false;
  // The tab becomes current, so ActivePage below is the page being asked about and the user can
  // see it.
  pager_->setCurrentIndex(tabIndex);
  TProjectFrame* page = projects_.ActivePage();
  // A tab that has no page behind it may close.
  if (!page) return true;
  if (page->IsRecording()) {
    if (settings_.MsgBox(5013, mkConfirmation, mbYesNo) != mrYes) return false;
    // Stopping closes the file complete, with the comments and measuring
    // points written into it: nothing is left to save.
    page->StopRecording();
    return true;
  }
  // The question is asked only for an existing, unconverted, modified file. Yes closes only if the
  // save succeeds, No closes, and Cancel or any other answer keeps the page.
  if (FileExists(page->FileName()) && !page->HoldsConvertedData() && page->IsModified()) {
    switch (settings_.MsgBox(5044, mkConfirmation, mbYesNoCancel)) {
      case mrYes:
        // A save that failed or was cancelled keeps the page and its edits.
        return SaveLogFile();
      case mrNo:
        return true;
      default:
        return false;
    }
  }
  return true;
}

void TMainForm::ClosePage() {
  if (!projects_.ActivePage()) return;
  // Only the current tab is asked about, and it is removed by its page id.
  if (ClosePageQuery(pager_->currentIndex())) projects_.RemovePage(projects_.ActivePageId());
}

void TMainForm::CloseAllPages() { CloseQueryAllTabs(); }

bool TMainForm::CloseQueryAllTabs() {
  // Tabs are taken from the last one down. After ClosePageQuery the tab asked about is the active
  // page, so RemovePage removes exactly that one. The first refusal stops the loop and leaves the
  // pages already removed gone.
  for (int i = pager_->count() - 1; i >= 0; --i) {
    if (!ClosePageQuery(i)) {
      settings_.ShowStatus(3000, 0, Text(5029));
      return false;
    }
    projects_.RemovePage(projects_.ActivePageId());
  }
  return true;
}

void TMainForm::TabCloseRequested(int tabIndex) {
  if (!ClosePageQuery(tabIndex)) return;
  // The busy check is repeated after the questions and any save.
  if (projects_.AnyPageBusy()) return;
  // ClosePageQuery made the requested tab current, so the active id is that tab's page.
  const int id = projects_.ActivePageId();
  // Idle updates stay off while messages are processed around the removal, so that IdleTick cannot
  // run UpdateActions while the page is being removed.
  idleUpdatesOn_ = false;
  ProcessMessages();
  projects_.RemovePage(id);
  ProcessMessages();
  idleUpdatesOn_ = true;
  UpdateActions();
}

void TMainForm::RebuildPageListMenu() {
  pageListMenu_->clear();
  for (int i = 0; i < pager_->count(); ++i) {
    QAction* item = pageListMenu_->addAction(pager_->tabText(i));
    item->setCheckable(true);
    item->setChecked(i == pager_->currentIndex());
    // Each item keeps the tab index it had when the menu opened.
    connect(item, &QAction::triggered, this, [this, i] { pager_->setCurrentIndex(i); });
  }
}

void TMainForm::ToggleToolBox() {
  if (TProjectFrame* page = projects_.ActivePage()) page->SetToolBoxVisible(!page->ToolBoxVisible());
}

void TMainForm::SetViewMode(int mode) { projects_.SetViewMode(mode); }

void TMainForm::SetDmbFormat(int format) {
  // Choosing the format that is already set does nothing.
  if (format != settings_.DMBMeasDataFormat()) projects_.SetDmbFormat(format);
}

void TMainForm::SetMouseMode(bool zoom, bool scroll) {
  // Both actions are checked as requested, even when there is no data view to receive the modes.
  Action(TMainAction::ZoomIn)->setChecked(zoom);
  Action(TMainAction::Scroll)->setChecked(scroll);
  TProjectFrame* page = projects_.ActivePage();
  if (!page || !page->DataView()) return;
  // Leave the other mode first: the chart takes one mouse mode at a time.
  if (zoom) page->DataView()->SetScrollMode(false);
  if (scroll) page->DataView()->SetZoomMode(false);
  page->DataView()->SetZoomMode(zoom);
  page->DataView()->SetScrollMode(scroll);
}

void TMainForm::UndoZoom() {
  // Undoing the zoom also leaves both mouse modes.
  SetMouseMode(false, false);
  if (TProjectFrame* page = projects_.ActivePage(); page && page->DataView()) page->DataView()->UndoZoom();
}

// ---------------------------------------------------------------------------
// Measuring

void TMainForm::ConfigureDevices() {
  TProjectFrame* page = projects_.ActivePage();
  // When configuration is cancelled or not confirmed, nothing changes.
  if (!page || !page->ConfigureDevices()) return;
  // The devices changed their addresses or the way they are reached: search them again.
  links_.CloseAll();
  // The old page is removed before the new scan; ScanStarted then creates or reuses a measuring
  // page.
  projects_.RemovePage(page->PageId());
  ScanAction();
}

void TMainForm::ScanAction() {
  projects_.ShowMeasuringPage();
  raise();
  activateWindow();
  // The scan window is created once and kept for later scans; Shutdown deletes it.
  if (!scanForm_) {
    scanForm_ = new TStartScanForm(settings_, scanSettings_, scanManager_, this);
    scanForm_->setObjectName(QString::fromLatin1(TStartScanForm::kFormName));
  }
  scanForm_->Execute();
  UpdateActions();
}

void TMainForm::StartMeasuring() {
  TProjectFrame* page = projects_.MeasuringPage();
  if (!page) return;
  // Progress goes to the status panels, and a due recording queues its own stop through
  // RecordingDue.
  page->OnProgress = [this](int progress) { statusPanels_->SetProgress(progress); };
  page->OnRecordingDue = [this] { RecordingDue(); };
  page->StartRecording();
  UpdateActions();
}

void TMainForm::StopMeasuring() {
  TProjectFrame* page = projects_.MeasuringPage();
  // A stop queued by the daily change or the full file may run after the user
  // stopped already: the measuring page is then the next one, not recording.
  if (!page || !page->IsRecording()) return;
  const int id = page->PageId();
  page->StopRecording();
  ProcessMessages();
  // After the stop and the processed messages, the project list restarts the recording file of the
  // same page id.
  projects_.RestartRecordingFile(id);
  UpdateActions();
}

void TMainForm::ContinueMeasuring() {
  TProjectFrame* page = projects_.ActivePage();
  if (!page) return;
  // The flag is set before the call so that ScanFinished sees it when the scan ends, and it is
  // cleared again if ContinueRecording fails.
  continuePending_ = true;
  if (!page->ContinueRecording()) continuePending_ = false;
}

void TMainForm::About() {
  TAboutForm about(settings_, false, this);
  // During exec, aboutForm_ points at the form on the stack; ActionInputs reports it as open and
  // RecordingRestart can reject it. It is cleared once exec returns.
  aboutForm_ = &about;
  UpdateActions();
  about.exec();
  aboutForm_ = nullptr;
}

void TMainForm::WebUpdate() {
  TWebUpdateForm form(settings_, TWebUpdateOptions::ForRunningProgram(settings_), this);
  // The restart script waits for this program to end before it installs;
  // when the user keeps the program open after all, nothing is installed.
  if (form.exec() == TWebUpdateForm::kResultRestart && !close()) form.AbandonInstall();
}

void TMainForm::ProgramSettings() {
  // The language number is kept so that a change can be detected after the settings window closes.
  const int language = settings_.LanNumber();
  TSettingsForm form(settings_, [this] { return projects_.IsRecording(); }, this);
  // Restored factory settings are in force even when the window is cancelled.
  if (form.Execute() != TSettingsForm::kResultOK && !form.FactoryReset()) return;
  {
    TWaitCursor wait;
    scanSettings_.LoadFromFile(settings_.ScanSettingsFileName());
    // After a language change the texts are applied again and the help file is looked for again,
    // with warning 5030 when it is missing.
    if (settings_.LanNumber() != language) {
      ApplyTexts();
      helpAvailable_ = FileExists(settings_.HelpFileName());
      if (!helpAvailable_) settings_.MsgBox(5030, mkWarning, mbOK);
    }
    projects_.RecomputeChannels();
  }
  // One pixel wider and back, so that everything lays out again.
  resize(width() + 1, height());
  resize(width() - 1, height());
}

void TMainForm::EditComment() {
  // Graph-only mode has no comments to edit.
  if (settings_.ViewMode() == 1) return;
  TProjectFrame* page = projects_.ActivePage();
  if (!page) return;
  // The record is taken now: rows a recording adds meanwhile must not move
  // the comment to another record.
  const int record = page->SelectedRecord();
  // Without a selected record nothing is edited.
  if (record < 0) return;
  TCommentForm form(settings_, page->RecordComment(record), this);
  if (form.Execute() == TCommentForm::kResultOK) page->SetRecordComment(record, form.Comment());
}

void TMainForm::FileProperties() {
  TProjectFrame* page = projects_.ActivePage();
  // File properties are not shown while the page is busy.
  if (!page || page->IsBusy()) return;
  TFilePropForm form(settings_, page->Record(), this);
  form.Execute();
}

void TMainForm::Help() {
  // The help file opens through the desktop's handler for local files.
  if (helpAvailable_) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(settings_.HelpFileName())));
}

void TMainForm::BringImportFormToFront() {
  projects_.BringImportWindowToFront();
  settings_.BringMsgBoxToFront();
}

// ---------------------------------------------------------------------------
// Action queue and callbacks

void TMainForm::QueueAction(int code) { queue_.Push(static_cast<std::uint8_t>(code)); }

void TMainForm::DelayActionTick() {
  // At most one queued action per two ticks, so that what one started has
  // been shown before the next runs.
  if (actionPending_) {
    actionPending_ = false;
    return;
  }
  // An empty queue leaves actionPending_ unset, so the next action runs on the very next tick.
  // With two actions queued, tick 1 runs the first, tick 2 skips, and tick 3 runs the second.
  if (queue_.Count() == 0) return;
  actionPending_ = true;
  switch (queue_.Pop()) {
    case qaStartMeasuring: StartMeasuring(); break;
    case qaStopMeasuring: StopMeasuring(); break;
    case qaBringImportToFront: BringImportFormToFront(); break;
    // Unknown codes are popped and dropped.
    default: break;
  }
}

void TMainForm::ScanStarted() {
  // A new measuring page is used when one can be made, and otherwise the existing one.
  TProjectFrame* page = projects_.NewMeasuringPage();
  if (!page) page = projects_.MeasuringPage();
  if (page) page->StartScanDisplay();
  UpdateActions();
}

void TMainForm::ScanFinished() {
  // After Shutdown the deferred call does nothing.
  if (shutDown_) return;
  if (TProjectFrame* page = projects_.MeasuringPage()) {
    const int id = page->PageId();
    if (autoStartPending_) {
      autoStartPending_ = false;
      // For an aborted automatic start, box 2702 is shown and the page is removed if
      // FinishScanDisplay returns 0.
      if (scanManager_.Aborted) {
        settings_.MsgBox(2702, mkError, mbOK);
        if (page->FinishScanDisplay() == 0) projects_.RemovePage(id);
      } else if (page->FinishScanDisplay() > 0) {
        ActivateTabOf(page);
        UpdateActions();
        // If the page can start, measuring is queued; if not, box 5060 is shown and the page
        // stays.
        if (page->CanStart())
          QueueAction(qaStartMeasuring);
        else
          // The settings are kept: a device that cannot be opened now is no
          // reason to throw away the user's scan configuration and history.
          settings_.MsgBox(5060, mkError, mbOK);
      } else {
        projects_.RemovePage(id);
        settings_.MsgBox(2700, mkError, mbOK);
      }
    } else if (continuePending_) {
      continuePending_ = false;
      if (page->FinishScanDisplay() > 0) {
        ActivateTabOf(page);
        UpdateActions();
        QueueAction(qaStartMeasuring);
      } else {
        projects_.RemovePage(id);
        settings_.MsgBox(5017, mkError, mbOK);
      }
    } else if (page->FinishScanDisplay() == 0) {
      projects_.RemovePage(id);
      settings_.MsgBox(5017, mkError, mbOK);
    }
  }
  // The current view mode is applied to the pages again after every scan.
  projects_.SetViewMode(settings_.ViewMode());
  UpdateActions();
}

void TMainForm::RecordingDue() {
  TProjectFrame* page = projects_.MeasuringPage();
  if (!page) return;
  // The measuring tab comes to the front before its stop is queued.
  ActivateTabOf(page);
  UpdateActions();
  QueueAction(qaStopMeasuring);
}

void TMainForm::RecordingRestart() {
  // The only child window that can be open here besides the scan start
  // window is the about window.
  if (aboutForm_) aboutForm_->reject();
  ActivateTabOf(projects_.MeasuringPage());
  UpdateActions();
  // The new recording starts from the queue, after the tab has been activated.
  QueueAction(qaStartMeasuring);
}

void TMainForm::PagesChanged() {
  if (shutDown_) return;
  // The history is saved, the active page is refreshed, and the history is loaded back before the
  // Last-opened menu is rebuilt from it; the import window comes to the front on a later tick.
  settings_.SaveHistory();
  ProcessMessages();
  if (TProjectFrame* page = projects_.ActivePage()) {
    page->RefreshCaption();
    page->update();
  }
  settings_.LoadHistory();
  ProcessMessages();
  RebuildLastOpenedMenu();
  QueueAction(qaBringImportToFront);
}

void TMainForm::ChartDoubleClick() { UndoZoom(); }

void TMainForm::RebuildLastOpenedMenu() {
  // Slots beyond the item count are blanked, hidden and given -1, which OpenHistoryEntry ignores.
  const std::vector<TLastOpenedItem> items = LastOpenedItems(
      settings_.History(), FileExists, [this](const std::string& path) { return projects_.IsFileOpen(path); });
  for (std::size_t i = 0; i < lastOpenedActions_.size(); ++i) {
    QAction* item = lastOpenedActions_[i];
    if (i < items.size()) {
      item->setText(QString::fromStdString(items[i].Text));
      item->setData(items[i].HistoryIndex);
      item->setVisible(true);
    } else {
      item->setText(QString());
      item->setData(-1);
      item->setVisible(false);
    }
  }
  // The submenu is disabled when no items remain.
  lastOpenedMenuAction_->setEnabled(!items.empty());
}

// ---------------------------------------------------------------------------
// Closing

void TMainForm::closeEvent(QCloseEvent* event) {
  // Without texts nothing was opened that could need a question.
  if (shutDown_ || !textsLoaded_) {
    // Without texts, or after Shutdown, the close is accepted without questions or placement
    // saving.
    event->accept();
    Shutdown();
    return;
  }
  bool allowed = true;
  {
    TWaitCursor wait;
    settings_.ShowStatus(3000, 0, Text(5091));
    // With a pending shutdown (EndSession), every question and the recording stop are skipped;
    // Shutdown then saves file pages in place.
    if (!shutdownPending_) {
      TProjectFrame* measuring = projects_.MeasuringPage();
      if (measuring && measuring->IsRecording()) {
        // A running recording needs a Yes before it is stopped, and No refuses the close; a
        // running scan is stopped without asking.
        if (settings_.MsgBox(5013, mkConfirmation, mbYesNo) != mrYes)
          allowed = false;
        else
          measuring->StopRecording();
      } else if (scanManager_.IsScanning()) {
        scanManager_.StopScan();
      }
      if (allowed) allowed = CloseQueryAllTabs();
    }
  }
  if (!allowed) {
    // A refused close clears the status message shown above.
    ShowStatusMessage(0, 0, "");
    event->ignore();
    return;
  }
  // The state is 1 for minimized, 2 for maximized and 0 otherwise. normalGeometry is used outside
  // state 0, so the stored rectangle is the unmaximized one.
  const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  const QRect normal = state == 0 ? geometry() : normalGeometry();
  settings_.SaveFormPlacement(kFormName, {state, normal.left(), normal.top(), normal.height(), normal.width()});
  event->accept();
  Shutdown();
}

void TMainForm::EndSession() {
  // The pending flag makes closeEvent skip every question.
  SetShutdownPending();
  close();
}

void TMainForm::Shutdown() {
  // Shutdown runs only once, whether from closeEvent or the destructor.
  if (shutDown_) return;
  shutDown_ = true;
  disconnect(focusConnection_);
  idleTimer_->stop();
  scanTimer_->stop();
  delayActionTimer_->stop();
  UnregisterCallbacks();
  // A running scan thread is killed, not stopped.
  if (scanManager_.IsScanning()) scanManager_.KillThread();
  delete scanForm_;
  scanForm_ = nullptr;
  if (TProjectFrame* measuring = projects_.MeasuringPage(); measuring && measuring->IsRecording())
    measuring->StopRecording();
  // Pages are removed from the last tab down. Only with a pending shutdown are pages with a valid
  // record and an existing file saved in place first, without asking.
  for (int i = pager_->count() - 1; i >= 0; --i) {
    const int id = projects_.PageIdAtTab(i);
    if (TProjectFrame* page = projects_.PageById(id); page && shutdownPending_ && page->Record().IsValid() &&
                                                     FileExists(page->FileName()))
      page->SaveInPlace();
    projects_.RemovePage(id);
  }
  links_.CloseAll();
  settings_.SaveHistory();
  // The dispatcher and the pager are detached, so the shared settings and project list keep no
  // pointers into this window.
  settings_.SetDispatcher(nullptr);
  projects_.SetPager(nullptr);
}

}  // namespace quorta::gui
