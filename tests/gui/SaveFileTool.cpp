// Saves a data file the way the program's File menu does, without a screen
// and without clicking, so that a test can kill the process in the middle of
// a save: a page of the program's project list opens the file, then
//   inplace    Save (the page's own file is brought up to date),
//   as         Save as onto the target after the user agreed to replace it,
// and the page's own calls do the work. Data read from another format (a CSV
// file, for example) is saved by the page's save thread.
//   quorta_save_file <inplace|as> <data file> [<target>]
// Prints "SAVING" before the save starts and "SAVED" once it is complete;
// exit code 0 when saved, 1 when it failed, 2 for bad arguments.

#include <QApplication>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/ProjectList.h"
#include "shell/QtDispatcher.h"

namespace {

using namespace quorta;
namespace fs = std::filesystem;

bool NoFamily(std::string_view, std::string_view) { return false; }

// A scratch program folder with the shipped texts, so that no settings of a
// real installation are touched; removed at the end.
class ScratchProgramFolder {
 public:
  ScratchProgramFolder() {
    std::string path = (fs::temp_directory_path() / "quorta-save-XXXXXX").string();
    if (!mkdtemp(path.data())) return;
    path_ = path;
    std::error_code error;
    fs::create_directories(fs::path(path_) / "INIFiles", error);
    fs::copy_file(fs::path(QUORTA_SOURCE_DIR) / "dist" / "INIFiles" / "languages.txt",
                  fs::path(path_) / "INIFiles" / "languages.txt", error);
    if (error) path_.clear();
  }
  ~ScratchProgramFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  ScratchProgramFolder(const ScratchProgramFolder&) = delete;
  ScratchProgramFolder& operator=(const ScratchProgramFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs the event loop until the page's file thread is done (or the page is
// gone, as after a failed save); false after the time-out.
bool WaitWhileBusy(TQtDispatcher& dispatcher, const TProjectList& list, int pageId) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (const TProjectFrame* page = list.PageById(pageId); page && page->IsBusy(); page = list.PageById(pageId)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    dispatcher.WaitAndProcessMessages(std::chrono::milliseconds(20));
  }
  return true;
}

int Save(bool inPlace, const std::string& dataFile, const std::string& target) {
  ScratchProgramFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "cannot create a scratch program folder\n");
    return 1;
  }
  TScriptedUserInterface ui;
  TProgSettings settings(TProgramPaths(folder.Path()), ui, NoFamily);
  settings.LoadLanguages();
  TQtDispatcher dispatcher;
  TMainThreadDispatcher* previous = &MainThreadDispatcher();
  SetMainThreadDispatcher(&dispatcher);
  settings.SetDispatcher(&dispatcher);
  int result = 1;
  {
    TScanSettings scanSettings(settings, [] { return std::vector<int>{}; });
    TScanManager scanManager(settings, scanSettings,
                             TScanEnvironment{nullptr, &dispatcher, 0, std::chrono::milliseconds(100)});
    QTabWidget pager;
    TPageEnvironment environment;
    environment.Settings = &settings;
    environment.ScanManager = &scanManager;
    environment.ScanSettings = &scanSettings;
    environment.Dispatcher = &dispatcher;
    TProjectList list(environment);
    list.SetPager(&pager);
    TProjectFrame* opened = list.OpenFile(dataFile, true);
    const int pageId = opened ? opened->PageId() : -1;
    TProjectFrame* page = WaitWhileBusy(dispatcher, list, pageId) ? list.PageById(pageId) : nullptr;
    if (!page) {
      std::fprintf(stderr, "cannot open %s\n", dataFile.c_str());
    } else {
      std::printf("SAVING\n");
      std::fflush(stdout);
      // As the File menu calls them: Save, or Save as after "replace?" was
      // answered with yes.
      const bool started =
          inPlace ? page->SaveInPlace()
                  : page->SaveToFile(target, fs::exists(target) ? TExistingTarget::Replace : TExistingTarget::Keep);
      const bool saved = started && WaitWhileBusy(dispatcher, list, pageId) && list.PageById(pageId) &&
                         list.FindPageByFile(target) == pageId;
      if (saved) {
        std::printf("SAVED\n");
        result = 0;
      } else {
        std::fprintf(stderr, "saving failed\n");
      }
    }
    dispatcher.ProcessMessages();
  }
  dispatcher.ProcessMessages();
  SetMainThreadDispatcher(previous);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "inplace" && argc == 3) || (mode == "as" && argc == 4))) {
    std::fprintf(stderr, "usage: %s <inplace|as> <data file> [<target>]\n", argc > 0 ? argv[0] : "quorta_save_file");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return Save(mode == "inplace", argv[2], mode == "as" ? argv[3] : argv[2]);
}
