#pragma once
// One page of the main window's pager: the measuring page (scan progress,
// then the devices found and their recording) or a file page (a data file
// opened from disk). The page owns its device list, its data handler with
// the views (device tree, record information, chart and grid) and its file
// record, and runs and supervises its worker threads: the measuring thread
// and the load and save threads. While a scan or a file thread works, the
// wait panel (message grid, progress bar, Abort button) replaces the normal
// view; four timers drive progress, the busy tab image, column sizing and
// the redraw of graph and grid.
//
// Main thread only: worker threads reach the page through calls queued on
// the main-thread dispatcher.

#include "platform/DateTime.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "devices/DeviceList.h"
#include "shell/WaitPanel.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace quorta::inline core {
class TComputeRowsThread;
class TLinks;
class TExportFileThread;
class TLoadFileThread;
template <class FileThread>
class TFileJob;
class TMeasDataHandler;
class TRecordingSession;
class TSaveFileThread;
class TScanManager;
class TScanSettings;
class TWallClock;
struct TRecordedMeasurement;
}  // namespace quorta::core
namespace quorta::inline platform {
class TMainThreadDispatcher;
}  // namespace quorta::platform
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {
class TImportLogForm;
}  // namespace quorta::gui

namespace quorta::inline gui {

class TDataFrame;
class TDataFrameComputedView;
class TDeviceTreeFrame;
class TGraphGridFrame;
class TRecordInfoFrame;

// What pages reach outside themselves; null members take the program's
// objects (settings, scan manager, link libraries, dispatcher, system clock).
struct TPageEnvironment {
  TProgSettings* Settings = nullptr;
  TScanManager* ScanManager = nullptr;
  // Tells whether a file page's devices can still be reached (continue).
  const TScanSettings* ScanSettings = nullptr;
  TLinks* Links = nullptr;
  TMainThreadDispatcher* Dispatcher = nullptr;
  TWallClock* Clock = nullptr;
};

enum class TPageState { Idle, Scanning, Recording, Busy };

// Codes of OnFileThreadDone.
enum TFileThreadResult : int {
  ftrDone = 0,
  ftrExportAborted = 1,
  ftrAbortedClosePage = 2,
  ftrExportFailed = 3,
  ftrFailedClosePage = 4,
};

// Icon kinds of the message grid: 0 none, 1 done, 2 information, 3 warning, 4 error.

class TProjectFrame : public QWidget {
 public:
  // A measuring page (its file name and caption are text 3026) or, with
  // measuringPage false, an empty file page that OpenDataFile fills. `tab`
  // is the pager's page the frame fills (may be set later by SetTab).
  TProjectFrame(int pageId, bool measuringPage, const TPageEnvironment& environment, QWidget* parent = nullptr);
  ~TProjectFrame() override;
  TProjectFrame(const TProjectFrame&) = delete;
  TProjectFrame& operator=(const TProjectFrame&) = delete;

  int PageId() const { return pageId_; }
  // The pager that shows the page; its tab caption, hint and image follow the page.
  void SetPager(QTabWidget* pager) { pager_ = pager; }

  // --- files ----------------------------------------------------------------
  // Reads the header, devices and lines of the file; false (after message
  // 5008 with the name) when it cannot be read.
  bool OpenDataFile(const std::string& fileName);
  // Loads the data lines on a load thread, or finishes at once when there are none.
  void StartLoad();
  // Writes the page into a new data file (through the save thread for data
  // read from another format); true when written or started. A file already
  // there is left alone (true, nothing written) unless told to replace it;
  // it is replaced only by the complete new file.
  bool SaveToFile(const std::string& fileName, TExistingTarget existing = TExistingTarget::Keep);
  // Stores comments and measuring-point texts into the page's own file.
  bool SaveInPlace();
  // Why the last SaveToFile or SaveInPlace failed, in the system's words
  // ("Permission denied", "No space left on device"); empty after a success.
  const std::string& SaveError() const { return saveError_; }
  // Exports all data as stored, or with currentView the grid's columns and
  // rows, or a picture of the chart, on an export thread (the kind by the
  // extension). A file of the target's name is replaced, once the export is
  // complete, only when `existing` allows it. False when it cannot start:
  // another file thread runs, or the target exists and may not be replaced.
  enum class TExistingExport { Keep, Replace };
  bool ExportToFile(const std::string& fileName, bool currentView, TExistingExport existing = TExistingExport::Keep);

  // --- views ----------------------------------------------------------------
  // Builds the views for the device list and record (reading the devices'
  // display settings first when asked), applies the view mode, texts,
  // caption and layout.
  void InitViews(bool readDisplaySettings);
  void ApplyTexts();
  void ApplyStyle();
  void SetViewMode(int mode);
  void SetDmbFormat(int format);
  // The computed channels again with the current display options: channel
  // definitions and display names, the views, then the shown values (a
  // large file page computes them on a thread behind the wait panel). A
  // busy page does it once its work is done.
  void RecomputeChannels();
  bool IsRecomputing() const { return computeThread_ != nullptr; }
  void RefreshCaption();
  std::string Caption() const;
  std::string Hint() const;

  // --- scanning -------------------------------------------------------------
  void StartScanDisplay();
  // The number of devices the page takes from the scan manager (0: none).
  int FinishScanDisplay();

  // --- recording ------------------------------------------------------------
  bool StartRecording();
  void StopRecording();
  // Writes the devices' display settings and starts the scan manager's
  // continue scan with the page's devices.
  bool ContinueRecording();
  // The devices of a recording that goes on in a new file: the page takes
  // them (measuring page), shows them and hides the wait panel.
  void AdoptDevices(TDeviceList& devices);

  // --- comments, tool box, wait panel --------------------------------------
  std::string GetComment() const;
  void SetComment(const std::string& text);
  // The record of the grid's selected row (counted from the oldest); -1
  // when no data row is selected. Its comment, and setting it.
  int SelectedRecord() const;
  std::string RecordComment(int record) const;
  void SetRecordComment(int record, const std::string& text);
  void SetToolBoxVisible(bool visible);
  bool ToolBoxVisible() const;
  void AddWaitLine(const std::string& text, int iconKind);
  void ShowWaitPanel(const std::string& text);
  void HideWaitPanel();
  bool WaitPanelVisible() const;
  // The Abort button: file threads are aborted and finished at once, a scan is stopped.
  void Abort();

  // --- queries ----------------------------------------------------------------
  bool IsMeasuringPage() const { return measuringPage_; }
  bool IsReopened() const { return reopened_; }
  void SetReopened(bool reopened) { reopened_ = reopened; }
  bool IsBusy() const;
  bool IsRecording() const;
  bool IsOccupied() const;
  bool IsModified() const;
  bool CanStart() const;
  bool CanContinue() const;
  bool CanConfigure() const;
  bool CanImport() const;
  bool CanPrint() const;
  bool CanExportView() const;
  bool HasComments() const;
  TPageState State() const { return state_; }
  // Whether the file holds data read from another format, not yet saved.
  bool HoldsConvertedData() const;

  const std::string& FileName() const { return rec_.FileName; }
  const TFileDataRec& Record() const { return rec_; }
  TFileDataRec& Record() { return rec_; }
  TDeviceList& Devices() { return devices_; }
  const TDeviceList& Devices() const { return devices_; }
  TMeasDataHandler& Handler() { return *handler_; }
  TDataFrame* DataView() const { return dataFrame_; }
  TDeviceTreeFrame* DeviceTree() const { return treeFrame_; }
  TRecordInfoFrame* RecordInfo() const;
  TGraphGridFrame* GraphGrid() const { return graphGrid_; }
  int MeasuringProgress() const { return measProgress_; }

  // Parts for the main window and the tests.
  QLabel* WaitLabel() const;
  QTableWidget* WaitGrid() const;
  QProgressBar* WaitProgressBar() const;
  QPushButton* AbortButton() const;
  TWaitPanel* WaitPanel() const { return waitPanel_; }
  QWidget* NormalView() const { return measPanel_; }
  QTabWidget* ToolBox() const { return toolBox_; }
  QToolButton* ShowToolBoxButton() const { return showToolBoxButton_; }
  QTimer* ProgressTimer() const { return progressTimer_; }
  QTimer* PagePictureTimer() const { return pagePictureTimer_; }
  // 0..6 while busy (the turning picture), -1 otherwise.
  int BusyPictureStep() const { return busyPictureStep_; }

  // --- callbacks ------------------------------------------------------------
  // Set by the main window before a recording starts: the measuring progress.
  std::function<void(int progress)> OnProgress;
  // Set by the main window: stop the recording (duration over, new file due).
  std::function<void()> OnRecordingDue;
  // Set by the list for file pages: (TFileThreadResult, page id).
  std::function<void(int code, int pageId)> OnFileThreadDone;
  // Set by the list: (page id, device index, measuring-point text).
  std::function<void(int pageId, int deviceIndex, const std::string& text)> OnDeviceNameChanged;
  // Set by the list: lets the user reduce a scan's devices to the device
  // limit; returns when the user is done.
  std::function<void(TDeviceList& devices)> OnSelectDevices;
  // Set by the list: the chart was double-clicked outside its cursor mode.
  std::function<void()> OnChartDoubleClick;
  // Set by the list: a view-mode item of the chart or grid menu (all pages).
  std::function<void(int mode)> OnViewModeRequest;
  // Set by the list: whether a measuring page exists (configuring a
  // reopened recording is refused while one does).
  std::function<bool()> MeasuringPageExists;

  // Opens the log import window over the page's devices and returns when it
  // has closed; a downloaded log may open as a page (OnOpenFile).
  void ImportLogs();
  // Opens the device configuration window over the page's devices and
  // returns when it has closed: true when the devices must be searched again.
  bool ConfigureDevices();
  // Brings the page's open import window to the front, if there is one.
  void BringImportWindowToFront();
  // Set by the list: opens a data file as a page.
  std::function<void(const std::string& fileName)> OnOpenFile;

  // The list applies a device's new measuring-point text.
  void ApplyDeviceName(int deviceIndex, const std::string& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void CreateViews();
  void LayoutPanels();
  void SetState(TPageState state);
  void UpdateTabImage();
  void ProgressTick();
  void PagePictureTick();
  void LoadFinished();
  void SaveFinished();
  void ExportFinished();
  bool StartSaveThread(const std::string& fileName, TExistingTarget existing);
  // Binds the devices again; the tree keeps its branches' settings.
  void RebindKeepingTree();
  // The shown values of the page's records with the current options.
  void RecomputeRows();
  void RecomputeFinished();
  // After the views were bound: the Data tab takes its settings again.
  void ViewsBound();
  // The enabling of the Data tab's controls from the page's state.
  void RefreshToolBox();
  int ComputedRecords() const;
  // Stops the finished or aborted scan once the current call has returned.
  void QueueScanStop();
  void OnMeasured(const TRecordedMeasurement& measurement);
  void ClearWaitGrid(int headerText, int firstText);
  TDateTime Now() const;
  QIcon TabIcon() const;

  std::string saveError_;
  int pageId_;
  TPageEnvironment env_;
  TProgSettings& settings_;
  TScanManager& scanManager_;
  TLinks& links_;
  TMainThreadDispatcher& dispatcher_;
  QTabWidget* pager_ = nullptr;

  bool measuringPage_;
  bool reopened_ = false;
  TPageState state_ = TPageState::Idle;
  TDeviceList devices_;
  QPointer<TImportLogForm> importForm_;
  TFileDataRec rec_;
  TFileLines lines_;
  std::unique_ptr<TMeasDataHandler> handler_;
  std::unique_ptr<TRecordingSession> recording_;
  std::unique_ptr<TFileJob<TLoadFileThread>> loadJob_;
  std::unique_ptr<TFileJob<TSaveFileThread>> saveJob_;
  std::unique_ptr<TComputeRowsThread> computeThread_;
  std::unique_ptr<TDataFrameComputedView> computedView_;
  // A recompute was asked for while the page was busy.
  bool recomputeDue_ = false;
  std::unique_ptr<TFileJob<TExportFileThread>> exportJob_;
  std::string targetFileName_;
  bool abortFlag_ = false;
  bool busyFlag_ = false;
  bool stoppingFlag_ = false;
  bool scanRouted_ = false;
  bool scanStopQueued_ = false;
  bool inProgressTick_ = false;
  bool finishingThread_ = false;
  // The main window is asked once per recording to stop it.
  bool recordingDueSignalled_ = false;
  bool destroying_ = false;
  // Lets work queued for the page see whether the page still exists.
  std::shared_ptr<bool> alive_;
  int measProgress_ = 0;
  int waitProgress_ = 0;
  int busyPictureStep_ = -1;
  int savedToolBoxWidth_ = 220;

  // Controls (owned by Qt's parent chain).
  TWaitPanel* waitPanel_ = nullptr;
  QWidget* measPanel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* toolBoxPanel_ = nullptr;
  QTabWidget* toolBox_ = nullptr;
  QWidget* devicesTab_ = nullptr;
  QWidget* limitsTab_ = nullptr;
  QWidget* infoTab_ = nullptr;
  QWidget* dataTab_ = nullptr;
  QToolButton* showToolBoxButton_ = nullptr;
  QWidget* dataPanel_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  QTimer* pagePictureTimer_ = nullptr;
  QTimer* autoSizeGridColsTimer_ = nullptr;
  QTimer* refreshGraphGridTimer_ = nullptr;
  // Views: owned by the handler, placed in the page.
  TDeviceTreeFrame* treeFrame_ = nullptr;
  TDataFrame* dataFrame_ = nullptr;
  QWidget* infoView_ = nullptr;
  TGraphGridFrame* graphGrid_ = nullptr;
};

}  // namespace quorta::gui
