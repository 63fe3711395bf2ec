#pragma once
// The program's main window: the pager whose tabs are the pages, the menus,
// tool bars and actions through which every command runs, the status bar
// with its two timed message panels and the progress panel, and the
// program's start-up and shut-down. The actions are enabled from the state
// of the active page after every idle cycle; automatic starts and stops of
// recordings are deferred through an action queue so that they never run
// inside a worker's callback.
//
// Main thread only.

#include "devices/ActionQueue.h"
#include "shell/ExportDialog.h"
#include "shell/MainActions.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace quorta::inline core {
class TLinks;
class TScanManager;
class TScanSettings;
}  // namespace quorta::core
namespace quorta::inline platform {
class TMainThreadDispatcher;
}  // namespace quorta::platform
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TAboutForm;
class TProjectFrame;
class TProjectList;
class TStartScanForm;
class TStatusPanels;

// What the window works with; null members take the program's objects.
struct TMainFormEnvironment {
  TProgSettings* Settings = nullptr;
  TScanSettings* ScanSettings = nullptr;
  TScanManager* ScanManager = nullptr;
  TProjectList* Projects = nullptr;
  TMainThreadDispatcher* Dispatcher = nullptr;
  TLinks* Links = nullptr;
  // The about window as a splash screen for two seconds during creation.
  bool ShowSplash = true;
};

// Action queue codes.
enum TQueuedAction : int { qaStartMeasuring = 1, qaStopMeasuring = 2, qaBringImportToFront = 3 };

class TMainForm final : public QMainWindow {
 public:
  static constexpr int kScanTimerMs = 500;
  static constexpr int kDelayActionMs = 200;
  static constexpr int kIdleMs = 100;
  static constexpr int kTabWidth = 130;
  static constexpr const char* kFormName = "MainForm";

  // Creation: identity, texts (LoadLanguages), history, help, status
  // callback, action queue, the project list's callbacks and pager, texts,
  // scan manager callbacks, style, splash, scan.ini. Check TextsLoaded()
  // before showing: without texts the program cannot run.
  explicit TMainForm(const TMainFormEnvironment& environment = {}, QWidget* parent = nullptr);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  bool TextsLoaded() const { return textsLoaded_; }
  bool HelpAvailable() const { return helpAvailable_; }

  // --- actions --------------------------------------------------------------
  QAction* Action(TMainAction action) const { return actions_[static_cast<std::size_t>(action)]; }
  // Runs an action as its menu item does, when it is enabled.
  void Trigger(TMainAction action);
  // The inputs of the enabling rule for the current state, and applying it.
  TMainActionInputs ActionInputs() const;
  void UpdateActions();
  // Actions whose windows arrive with later work (off until they are there).
  const TActionFeatures& Features() const { return features_; }

  // Opens the files in turn as the open dialog does after OK.
  void OpenFiles(const std::vector<std::string>& fileNames);
  // The merge windows in turn; the merged file opens as a page.
  void MergeLogs();
  // Saves the active page under the name as the save dialog does after OK.
  // True when the page was saved under that name.
  bool SaveActivePageAs(const std::string& fileName);
  // The name the save dialog proposes for the active page.
  std::string ProposedSaveName() const;
  // Exports the active page to the file as the export dialog does after OK:
  // refuses the page's own file (5042), asks before replacing (5045/5046),
  // stores the folder and starts the page's export (5043 when it cannot).
  bool ExportActivePageTo(const std::string& fileName, bool currentView);
  TExportDialog& ExportDialog() { return *exportDialog_; }

  // --- status bar ----------------------------------------------------------
  // A timed message in panel 0 or 1 (registered as the settings' OnStatus).
  void ShowStatusMessage(int durationMs, int panel, const std::string& text);
  TStatusPanels& StatusPanels() const { return *statusPanels_; }

  // --- style ---------------------------------------------------------------
  // Ctrl+D: the next style, stored, applied and announced in the status bar.
  void NextStyle();
  void ApplyCurrentStyle();
  void ApplyTexts();

  // --- pages ------------------------------------------------------------------
  QTabWidget* Pager() const { return pager_; }
  QToolButton* PageListButton() const { return pageListButton_; }
  // The close query for a tab: true when its page may be removed.
  bool ClosePageQuery(int tabIndex);
  // The close button of a tab, as if clicked.
  void TabCloseRequested(int tabIndex);

  // --- the action queue -----------------------------------------------------
  void QueueAction(int code);
  int QueuedActionCount() const { return queue_.Count(); }
  void DelayActionTick();

  // --- callbacks ------------------------------------------------------------
  void ScanStarted();
  void ScanFinished();
  void RecordingDue();
  void RecordingRestart();
  void PagesChanged();
  void ChartDoubleClick();

  // --- menus ------------------------------------------------------------------
  void RebuildLastOpenedMenu();
  QMenu* LastOpenedMenu() const { return lastOpenedMenu_; }
  // The ten items of the Last-opened menu (hidden when unused).
  const std::array<QAction*, 10>& LastOpenedActions() const { return lastOpenedActions_; }
  QMenu* TabPopupMenu() const { return tabPopupMenu_; }
  std::vector<QToolBar*> ToolBars() const;
  QToolBar* ToolBar(const char* objectName) const;

  // --- start-up state ----------------------------------------------------------
  bool AutoStartPending() const { return autoStartPending_; }
  bool ContinuePending() const { return continuePending_; }
  QTimer* ScanTimer() const { return scanTimer_; }
  QTimer* DelayActionTimer() const { return delayActionTimer_; }
  TStartScanForm* ScanForm() const { return scanForm_; }
  // The system announced a shut-down or log-off: close without questions,
  // saving the pages in place.
  void SetShutdownPending() { shutdownPending_ = true; }
  // The session ends now (or the program was asked to end): close as with a
  // pending shut-down, stopping a recording cleanly and saving the pages.
  void EndSession();

  // The first-show work (maximise, placement, automatic start or scanTimer);
  // runs once, at the first show.
  void FirstShow();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreatePager();
  void Connect(TMainAction action, std::function<void()> handler);
  void RegisterCallbacks();
  void UnregisterCallbacks();
  void ShowSplash();

  // Action handlers.
  void OpenLogFile();
  void OpenHistoryEntry(int historyIndex);
  // True when the page was saved; false when it failed or was cancelled.
  bool SaveLogFile();
  bool SaveAsLogFile();
  // Message 5042 with the file and, when known, the system's reason.
  void ShowSaveFailed(const std::string& fileName, const std::string& reason);
  void ExportData(bool currentView);
  void PrintGraph();
  void ClosePage();
  void CloseAllPages();
  void ToggleToolBox();
  void SetViewMode(int mode);
  void SetDmbFormat(int format);
  void SetMouseMode(bool zoom, bool scroll);
  void UndoZoom();
  void ScanAction();
  // The configuration window of the active page; a new search when it asks for one.
  void ConfigureDevices();
  void StartMeasuring();
  void StopMeasuring();
  void ContinueMeasuring();
  void About();
  void WebUpdate();
  void ProgramSettings();
  void EditComment();
  void FileProperties();
  void Help();
  void BringImportFormToFront();

  bool CloseQueryAllTabs();
  void Shutdown();
  void UpdateTabCloseButtons(bool closeEnabled);
  void ApplyPagerHints();
  void RebuildPageListMenu();
  void IdleTick();
  void FocusChanged(QWidget* now);
  void ProcessMessages();
  void ActivateTabOf(TProjectFrame* page);
  int TabIndexOf(const TProjectFrame* page) const;
  std::string Text(int id) const;

  TProgSettings& settings_;
  TScanSettings& scanSettings_;
  TScanManager& scanManager_;
  TProjectList& projects_;
  TMainThreadDispatcher& dispatcher_;
  TLinks& links_;
  bool showSplash_;

  TActionFeatures features_{.Merge = true, .FileProperties = true, .Export = true, .Import = true, .Print = true,
                            .Comment = true, .ProgramSettings = true, .DeviceConfiguration = true,
                            .WebUpdate = true};
  std::unique_ptr<TExportDialog> exportDialog_;
  std::array<QAction*, kMainActionCount> actions_{};
  QActionGroup* viewGroup_ = nullptr;
  QActionGroup* dmbGroup_ = nullptr;
  QMenu* lastOpenedMenu_ = nullptr;
  QAction* lastOpenedMenuAction_ = nullptr;
  std::array<QAction*, 10> lastOpenedActions_{};
  std::vector<QMenu*> menus_;  // in the order of their text ids below
  std::vector<int> menuTextIds_;
  QMenu* tabPopupMenu_ = nullptr;
  QMenu* pageListMenu_ = nullptr;
  QTabWidget* pager_ = nullptr;
  QToolButton* pageListButton_ = nullptr;
  TStatusPanels* statusPanels_ = nullptr;
  QTimer* scanTimer_ = nullptr;
  QTimer* delayActionTimer_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  TStartScanForm* scanForm_ = nullptr;
  TAboutForm* aboutForm_ = nullptr;

  TActQueue queue_;
  bool textsLoaded_ = false;
  bool helpAvailable_ = false;
  bool actionPending_ = false;
  bool idleUpdatesOn_ = true;
  bool shownOnce_ = false;
  bool autoStartPending_ = false;
  bool continuePending_ = false;
  bool shutdownPending_ = false;
  bool shutDown_ = false;
  QMetaObject::Connection focusConnection_;
  bool closing_ = false;
};

}  // namespace quorta::gui
