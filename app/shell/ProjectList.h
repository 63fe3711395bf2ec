#pragma once
// The registry of the pages of the main window: at most one measuring page
// and one page per open data file, each in one tab of the pager that the
// main window hands over. Page ids come from a counter and are never reused.
//
// The program installs one list (SetProjectList) and reaches it through
// GetProjectList; tests construct their own. Main thread only.

#include "shell/ProjectFrame.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTabWidget;

namespace quorta::inline gui {

class TProjectList {
 public:
  explicit TProjectList(const TPageEnvironment& environment = {});
  // Removes the pages from the last tab to the first.
  ~TProjectList();
  TProjectList(const TProjectList&) = delete;
  TProjectList& operator=(const TProjectList&) = delete;

  // Set once by the main window, before any page is made.
  void SetPager(QTabWidget* pager) { pager_ = pager; }
  QTabWidget* Pager() const { return pager_; }
  const TPageEnvironment& Environment() const { return env_; }

  // --- finding pages ----------------------------------------------------------
  // The id of the page whose file name equals the name ignoring case, else -1.
  int FindPageByFile(const std::string& fileName) const;
  bool IsFileOpen(const std::string& fileName) const { return FindPageByFile(fileName) >= 0; }
  // The page of the pager's active tab, else null; its id or -1.
  TProjectFrame* ActivePage() const;
  int ActivePageId() const;
  // -1 for an index outside the pager's tabs.
  int PageIdAtTab(int tabIndex) const;
  TProjectFrame* PageById(int id) const;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TProjectFrame* PageAt(int index) const;
  // The first page with the measuring-page flag, else null.
  TProjectFrame* MeasuringPage() const;
  int MeasuringPageId() const;
  bool HasMeasuringPage() const { return MeasuringPage() != nullptr; }
  bool IsRecording() const;
  bool AnyPageBusy() const;

  // --- making and removing pages ---------------------------------------------
  void ShowMeasuringPage();
  // Does nothing when a measuring page exists; else makes one in a new last
  // tab and activates it. The measuring page.
  TProjectFrame* NewMeasuringPage();
  // Activates the file's page when it is open; else opens it in a new page
  // and starts loading it (message 5009 for a missing file, 5008 for one
  // that cannot be read). The file's page, or null.
  TProjectFrame* OpenFile(const std::string& fileName, bool readDisplaySettings);
  // Ids that name no page are ignored.
  void RemovePage(int id);
  // Brings the first page's open import window, if any, to the front.
  void BringImportWindowToFront();

  // --- all pages ------------------------------------------------------------
  // 0 graph and grid, 1 graph only, 2 grid only; stored as ViewMode.
  void SetViewMode(int mode);
  // Stored as DMBMeasDataFormat.
  void SetDmbFormat(int format);
  // Every page's computed channels again, after a display option changed.
  void RecomputeChannels();
  void ApplyTexts();
  void ApplyStyle();

  // Called by the main window right after StopRecording of the page: the
  // page is replaced by a file page on its file; when a new file is due, a
  // new measuring page takes the devices over and OnRecordingRestart follows.
  void RestartRecordingFile(int pageId);

  // --- callbacks ------------------------------------------------------------
  // After a page was removed and after a file thread finished.
  std::function<void()> OnPagesChanged;
  // After a recording went on into a new measuring page (start recording again).
  std::function<void()> OnRecordingRestart;
  // The chart was double-clicked outside its cursor mode (undo zoom).
  std::function<void()> OnChartDoubleClick;
  // The comment item of a page's grid pop-up menu.
  std::function<void()> OnCommentRequest;
  // A scan found more devices than the device limit: the user reduces the
  // list (modal); without it the list stays as found.
  std::function<void(TDeviceList& devices)> OnSelectDevices;
  // The main window comes to the front after a file loaded.
  std::function<void()> OnBringToFront;

 private:
  TProjectFrame* AddPage(std::unique_ptr<TProjectFrame> page);
  void WirePage(TProjectFrame& page);
  void FileThreadDone(int code, int pageId);
  void DeviceNameChanged(int pageId, int deviceIndex, const std::string& text);
  void ProcessMessages();
  TProgSettings& Settings() const;

  TPageEnvironment env_;
  QTabWidget* pager_ = nullptr;
  // Pages in creation order. The list frees them; a page that its tab's
  // widget freed first (the pager went before the list) reads null.
  std::vector<QPointer<TProjectFrame>> pages_;
  int nextPageId_ = 0;
  // Lets removals queued by the list see whether the list still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The program's list: the one SetProjectList installed, else one made on
// first use with the program's objects. SetProjectList(nullptr) uninstalls.
TProjectList& GetProjectList();
bool HasProjectList();
void SetProjectList(TProjectList* list);

}  // namespace quorta::gui
