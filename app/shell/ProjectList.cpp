/*
 * Holds the main window's pages: each TProjectFrame is handed over by AddPage, kept as a QPointer
 * in pages_, shown as a tab of the pager and deleted by RemovePage or the destructor. AddPage
 * wires each page's callbacks back to list methods, and the list applies program-wide changes
 * (view mode, fieldbus format, texts, style, recomputed channels) to every page. Page ids come
 * from nextPageId_, which grows by one for each frame built. Pages are found by id, file name, tab
 * index or position in pages_. GetProjectList returns the list installed by SetProjectList, or
 * else a static list built on the first call.
 */
#include "shell/ProjectList.h"

#include "shell/DataFrame.h"
#include "platform/MainThreadDispatcher.h"
#include "settings/ProgSettings.h"
#include "platform/ProgramPaths.h"
#include "acquisition/ScanManager.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace quorta::inline gui {
namespace {

// The list GetProjectList returns; null until SetProjectList installs one or GetProjectList first
// builds its static list.
TProjectList* installedList = nullptr;

}  // namespace

TProjectList::TProjectList(const TPageEnvironment& environment) : env_(environment) {}

// alive_ is cleared first, so a page removal queued by FileThreadDone does nothing once the list
// is gone. Each tab is removed before its page is deleted; a page already destroyed leaves a null
// QPointer, and deleting null does nothing.
TProjectList::~TProjectList() {
  *alive_ = false;
  // From the last tab to the first.
  while (!pages_.empty()) {
    QPointer<TProjectFrame> page = pages_.back();
    pages_.pop_back();
    if (page && pager_) {
      const int index = pager_->indexOf(page);
      if (index >= 0) pager_->removeTab(index);
    }
    delete page.data();
  }
}

// Without a Settings object in the environment, the program's settings are used.
TProgSettings& TProjectList::Settings() const { return env_.Settings ? *env_.Settings : GetProgSettings(); }

// Runs queued main-thread work only when called on the main thread; from any other thread it does
// nothing.
void TProjectList::ProcessMessages() {
  TMainThreadDispatcher& dispatcher = env_.Dispatcher ? *env_.Dispatcher : MainThreadDispatcher();
  if (dispatcher.IsMainThread()) dispatcher.ProcessMessages();
}

// --- finding pages ------------------------------------------------------------

int TProjectList::FindPageByFile(const std::string& fileName) const {
  // An empty name matches no page, not even a page whose file name is empty.
  if (fileName.empty()) return -1;
  for (const auto& page : pages_) {
    if (page && SamePath(page->FileName(), fileName)) return page->PageId();
  }
  return -1;
}

// Null without a pager, or when the pager's current widget is not one of the list's pages.
TProjectFrame* TProjectList::ActivePage() const {
  if (!pager_) return nullptr;
  QWidget* current = pager_->currentWidget();
  for (const auto& page : pages_) {
    if (page && page.data() == current) return page;
  }
  return nullptr;
}

int TProjectList::ActivePageId() const {
  const TProjectFrame* page = ActivePage();
  return page ? page->PageId() : -1;
}

// Maps a pager tab to the id of its page, which may differ from the page's position in pages_.
int TProjectList::PageIdAtTab(int tabIndex) const {
  if (!pager_ || tabIndex < 0 || tabIndex >= pager_->count()) return -1;
  QWidget* widget = pager_->widget(tabIndex);
  for (const auto& page : pages_) {
    if (page && page.data() == widget) return page->PageId();
  }
  return -1;
}

TProjectFrame* TProjectList::PageById(int id) const {
  for (const auto& page : pages_) {
    if (page && page->PageId() == id) return page;
  }
  return nullptr;
}

TProjectFrame* TProjectList::PageAt(int index) const {
  // The index counts pages_ in the order they were added, not the tab order.
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

// The first measuring page found; NewMeasuringPage relies on this to keep at most one.
TProjectFrame* TProjectList::MeasuringPage() const {
  for (const auto& page : pages_) {
    if (page && page->IsMeasuringPage()) return page;
  }
  return nullptr;
}

int TProjectList::MeasuringPageId() const {
  const TProjectFrame* page = MeasuringPage();
  return page ? page->PageId() : -1;
}

bool TProjectList::IsRecording() const {
  const TProjectFrame* page = MeasuringPage();
  return page && page->IsRecording();
}

bool TProjectList::AnyPageBusy() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page && page->IsBusy(); });
}

// --- making and removing pages ---------------------------------------------------

void TProjectList::ShowMeasuringPage() {
  TProjectFrame* page = MeasuringPage();
  if (page && pager_) pager_->setCurrentWidget(page);
}

// The list takes ownership here: the page is deleted by RemovePage or the destructor. Callbacks
// are wired before the tab is added, so the page can report events from then on.
TProjectFrame* TProjectList::AddPage(std::unique_ptr<TProjectFrame> owned) {
  TProjectFrame* page = owned.release();
  pages_.emplace_back(page);
  WirePage(*page);
  if (pager_) {
    pager_->addTab(page, QString::fromStdString(page->Caption()));
    page->SetPager(pager_);
  }
  page->ApplyStyle();
  page->RefreshCaption();
  // Queued work may run here and remove the page. The new tab is selected only if it is still in
  // the pager; it is taken to be the last tab.
  ProcessMessages();
  if (pager_ && pager_->indexOf(page) >= 0) pager_->setCurrentIndex(pager_->count() - 1);
  return page;
}

void TProjectList::WirePage(TProjectFrame& page) {
  // The lambdas capture this, which holds because the list deletes every page it owns before it is
  // destroyed.
  page.OnFileThreadDone = [this](int code, int pageId) { FileThreadDone(code, pageId); };
  page.OnDeviceNameChanged = [this](int pageId, int device, const std::string& text) {
    DeviceNameChanged(pageId, device, text);
  };
  page.OnSelectDevices = [this](TDeviceList& devices) {
    if (OnSelectDevices) OnSelectDevices(devices);
  };
  page.OnOpenFile = [this](const std::string& fileName) { OpenFile(fileName, true); };
  page.OnChartDoubleClick = [this] {
    if (OnChartDoubleClick) OnChartDoubleClick();
  };
  page.OnViewModeRequest = [this](int mode) { SetViewMode(mode); };
  if (TDataFrame* view = page.DataView()) {
    // Without a handler the item stays disabled, as the data view decides.
    view->OnCommentRequest = [this](int) {
      if (OnCommentRequest) OnCommentRequest();
    };
  }
  page.MeasuringPageExists = [this] { return HasMeasuringPage(); };
}

TProjectFrame* TProjectList::NewMeasuringPage() {
  // A second measuring page is never made; the existing one is returned.
  if (TProjectFrame* existing = MeasuringPage()) return existing;
  return AddPage(std::make_unique<TProjectFrame>(nextPageId_++, true, env_));
}

TProjectFrame* TProjectList::OpenFile(const std::string& fileName, bool readDisplaySettings) {
  // A file already open only brings its page to the front.
  if (TProjectFrame* open = PageById(FindPageByFile(fileName))) {
    if (pager_) pager_->setCurrentWidget(open);
    return open;
  }
  TProgSettings& settings = Settings();
  if (!FileExists(fileName)) {
    settings.MsgBoxText(settings.GetText(5009) + "\n" + fileName, mkError, mbOK);
    return nullptr;
  }
  // The page id is used up even if the open fails: with ids 1 and 2 taken, a failed open uses 3
  // and the next page gets 4. On failure the frame, never added, is destroyed by its unique_ptr.
  auto owned = std::make_unique<TProjectFrame>(nextPageId_++, false, env_);
  if (!owned->OpenDataFile(fileName)) return nullptr;
  TProjectFrame* page = AddPage(std::move(owned));
  // The views are built and the load is started only after the page is in the pager; the file then
  // goes into the history.
  page->InitViews(readDisplaySettings);
  page->StartLoad();
  settings.AddToHistory(fileName);
  return page;
}

void TProjectList::RemovePage(int id) {
  const auto found = std::find_if(pages_.begin(), pages_.end(),
                                  [id](const auto& page) { return page && page->PageId() == id; });
  // An unknown id does nothing.
  if (found == pages_.end()) return;
  QPointer<TProjectFrame> page = *found;
  // The page leaves pages_ before it is deleted, so lookups made while it is being destroyed no
  // longer find it.
  pages_.erase(found);
  if (pager_) {
    const int index = pager_->indexOf(page);
    if (index >= 0) pager_->removeTab(index);
  }
  delete page.data();
  ProcessMessages();
  if (OnPagesChanged) OnPagesChanged();
  ProcessMessages();
}

// --- all pages ------------------------------------------------------------------

void TProjectList::SetViewMode(int mode) {
  // Every page switches first; the mode is then stored as the program's setting.
  for (const auto& page : pages_) {
    if (page) page->SetViewMode(mode);
  }
  Settings().SetViewMode(mode);
}

void TProjectList::SetDmbFormat(int format) {
  // The pages format fieldbus values from the stored setting.
  Settings().SetDMBMeasDataFormat(format);
  for (const auto& page : pages_) {
    if (page) page->SetDmbFormat(format);
  }
}

void TProjectList::RecomputeChannels() {
  for (const auto& page : pages_) {
    if (page) page->RecomputeChannels();
  }
}

void TProjectList::ApplyTexts() {
  for (const auto& page : pages_) {
    if (page) page->ApplyTexts();
  }
}

void TProjectList::ApplyStyle() {
  for (const auto& page : pages_) {
    if (page) page->ApplyStyle();
  }
}

// --- events of the pages -----------------------------------------------------------

void TProjectList::FileThreadDone(int code, int pageId) {
  TProgSettings& settings = Settings();
  bool removePage = false;
  // ftrDone applies the stored view mode to all pages again and brings the window to the front.
  // The aborted codes show warning 5010 and the failed codes show error 5043; the two ClosePage
  // variants also close the page. Unknown codes only announce the change.
  switch (code) {
    case ftrDone:
      SetViewMode(settings.ViewMode());
      if (OnBringToFront) OnBringToFront();
      break;
    case ftrExportAborted:
      settings.MsgBox(5010, mkWarning, mbOK);
      break;
    case ftrAbortedClosePage:
      settings.MsgBox(5010, mkWarning, mbOK);
      removePage = true;
      break;
    case ftrExportFailed:
      settings.MsgBox(5043, mkError, mbOK);
      break;
    case ftrFailedClosePage:
      settings.MsgBox(5043, mkError, mbOK);
      removePage = true;
      break;
    default:
      break;
  }
  if (removePage) {
    // The page is still inside its own handler: it goes once that returned.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, qApp, [this, alive, pageId] {
      const auto listAlive = alive.lock();
      if (listAlive && *listAlive) RemovePage(pageId);
    });
    return;
  }
  if (OnPagesChanged) OnPagesChanged();
}

void TProjectList::DeviceNameChanged(int pageId, int deviceIndex, const std::string& text) {
  if (TProjectFrame* page = PageById(pageId)) page->ApplyDeviceName(deviceIndex, text);
}

void TProjectList::RestartRecordingFile(int pageId) {
  // The stopped page's file is reopened as a file page, with a wait cursor shown throughout.
  TProjectFrame* stopped = PageById(pageId);
  if (!stopped) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TProgSettings& settings = Settings();
  TScanManager& scanManager = env_.ScanManager ? *env_.ScanManager : GetScanManager();
  const std::string fileName = stopped->FileName();
  const bool newFileDue = settings.Flags().NewFileDue;
  // The devices must move into the scan manager before RemovePage deletes the page that holds
  // them. Extract(0) takes them one at a time until the list is empty.
  if (newFileDue) {
    // The next file is recorded with the same devices: the scan manager
    // keeps them for the new measuring page.
    scanManager.ClearDevices();
    TDeviceList& devices = stopped->Devices();
    while (devices.Count() > 0) scanManager.Devices().Add(devices.Extract(0));
  }
  RemovePage(pageId);
  ProcessMessages();
  // This may return null; on the new-file path its result is not used, and the reopened page is
  // not marked as reopened.
  TProjectFrame* reopened = OpenFile(fileName, true);
  if (newFileDue) {
    settings.Flags().NewFileDue = false;
    // The flag is cleared and a new measuring page takes the kept devices from the scan manager.
    TProjectFrame* measuring = NewMeasuringPage();
    measuring->AdoptDevices(scanManager.Devices());
    QApplication::restoreOverrideCursor();
    if (OnRecordingRestart) OnRecordingRestart();
    return;
  }
  if (reopened) reopened->SetReopened(true);
  QApplication::restoreOverrideCursor();
}

// --- the program's list ---------------------------------------------------------------

TProjectList& GetProjectList() {
  // An installed list wins; after SetProjectList(nullptr) the next call falls back to the static
  // list.
  if (!installedList) {
    static TProjectList programList;
    installedList = &programList;
  }
  return *installedList;
}

bool HasProjectList() { return installedList != nullptr; }

void SetProjectList(TProjectList* list) { installedList = list; }

void TProjectList::BringImportWindowToFront() {
  // Only the first page in pages_ is asked.
  if (TProjectFrame* first = PageAt(0)) first->BringImportWindowToFront();
}

}  // namespace quorta::gui
