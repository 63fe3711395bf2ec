#pragma once
// A main window on a private program folder: its own settings (with a
// scripted user interface), scan settings, scan manager, project list and
// the Qt dispatcher, so that a test owns everything the window touches.

#include "tests/gui/GuiFixture.h"
#include "shell/MainForm.h"
#include "platform/MainThreadDispatcher.h"
#include "shell/ProjectList.h"
#include "shell/QtDispatcher.h"
#include "acquisition/ScanManager.h"
#include "acquisition/WallClock.h"
#include "acquisition/ScanSettings.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorta::testing {

using namespace std::chrono_literals;

struct MainFormOptions {
  std::string ini;                // Quorta.ini
  std::string scanIni;            // INIFiles/scan.ini
  std::vector<int> presentPorts;  // COM ports the scan settings see
  TWallClock* clock = nullptr;    // the pages' clock (system clock when null)
  bool withoutLanguages = false;  // the languages file is gone when the window is made
  bool withHelpPages = false;     // the shipped help pages are in INIFiles/help
};

class MainFormHarness {
 public:
  explicit MainFormHarness(const MainFormOptions& options = {})
      : program(options.ini.empty() ? std::string("[Program]\nshowScanDialog=0\n") : options.ini) {
    SetMainThreadDispatcher(&dispatcher);
    if (!options.scanIni.empty()) program.folder.Write("INIFiles/scan.ini", options.scanIni);
    const std::vector<int> ports = options.presentPorts;
    scanSettings = std::make_unique<TScanSettings>(*program.settings, [ports] { return ports; });
    manager = std::make_unique<TScanManager>(*program.settings, *scanSettings,
                                             TScanEnvironment{nullptr, &dispatcher, 0, 200ms});
    TPageEnvironment pages;
    pages.Settings = program.settings.get();
    pages.ScanManager = manager.get();
    pages.ScanSettings = scanSettings.get();
    pages.Dispatcher = &dispatcher;
    pages.Clock = options.clock;
    projects = std::make_unique<TProjectList>(pages);
    if (options.withoutLanguages) std::filesystem::remove(program.folder.File("INIFiles/languages.txt"));
    if (options.withHelpPages) {
      std::filesystem::copy(std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/help", program.folder.File("INIFiles/help"),
                            std::filesystem::copy_options::recursive);
    }
    TMainFormEnvironment environment;
    environment.Settings = program.settings.get();
    environment.ScanSettings = scanSettings.get();
    environment.ScanManager = manager.get();
    environment.Projects = projects.get();
    environment.Dispatcher = &dispatcher;
    environment.ShowSplash = false;
    form = std::make_unique<TMainForm>(environment);
  }

  ~MainFormHarness() {
    form.reset();
    projects.reset();
    manager.reset();
    SetMainThreadDispatcher(nullptr);
  }

  TProgSettings& Settings() { return *program.settings; }
  TScriptedUserInterface& Ui() { return program.ui; }
  std::string Text(int id) const { return program.settings->GetText(id); }

  // Runs the event loop until the condition holds or the time-out passes.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      dispatcher.WaitAndProcessMessages(20ms);
    }
    return true;
  }

  // The text ids of the message boxes shown so far.
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : program.ui.messages) ids.push_back(m.textId);
    return ids;
  }

  // A copy of a fixture data file in the program folder (open files are
  // locked, and tests run side by side).
  std::string CopyFixture(const std::string& fixture, const std::string& name) {
    return program.folder.Write(name, ReadWholeFile(FixturePath(fixture)));
  }

  GuiProgram program;
  TQtDispatcher dispatcher;
  std::unique_ptr<TScanSettings> scanSettings;
  std::unique_ptr<TScanManager> manager;
  std::unique_ptr<TProjectList> projects;
  std::unique_ptr<TMainForm> form;
};

}  // namespace quorta::testing
