#pragma once
// What the page tests share: a program folder with the shipped texts, the
// settings on it, a scan manager, the Qt dispatcher installed for the
// worker threads, a pager and the project list on them.

#include "tests/gui/GuiFixture.h"
#include "platform/MainThreadDispatcher.h"
#include "shell/ProjectList.h"
#include "shell/QtDispatcher.h"
#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"

#include "settings/LanguageTable.h"

#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorta::testing {

class ProjectFixture {
 public:
  explicit ProjectFixture(const std::string& ini = std::string(), TWallClock* clock = nullptr) : program(ini) {
    previousDispatcher = &MainThreadDispatcher();
    SetMainThreadDispatcher(&dispatcher);
    program.settings->SetDispatcher(&dispatcher);
    scanSettings = std::make_unique<TScanSettings>(*program.settings, [this] { return presentPorts; });
    scanManager = std::make_unique<TScanManager>(*program.settings, *scanSettings,
                                                 TScanEnvironment{nullptr, &dispatcher, 0, std::chrono::milliseconds(100)});
    pager.resize(1000, 700);
    pager.show();
    TPageEnvironment environment;
    environment.Settings = program.settings.get();
    environment.ScanManager = scanManager.get();
    environment.ScanSettings = scanSettings.get();
    environment.Dispatcher = &dispatcher;
    environment.Clock = clock;
    list = std::make_unique<TProjectList>(environment);
    list->SetPager(&pager);
    list->OnPagesChanged = [this] { ++pagesChanged; };
  }

  ~ProjectFixture() {
    list.reset();
    if (scanManager->IsScanning()) scanManager->KillThread();
    scanManager.reset();
    dispatcher.ProcessMessages();
    SetMainThreadDispatcher(previousDispatcher);
  }

  TProgSettings& Settings() { return *program.settings; }
  TScriptedUserInterface& Ui() { return program.ui; }

  // A private copy of a fixture file in the program folder (open data files
  // are locked, and test programs run side by side).
  std::string CopyFixture(const std::string& name, const std::string& as = std::string()) {
    const std::string target = program.folder.File(as.empty() ? name : as);
    std::filesystem::copy_file(FixturePath(name), target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  // Runs the event loop until the condition holds or the time is up; the
  // condition's last value.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return condition();
      dispatcher.WaitAndProcessMessages(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& message : program.ui.messages) ids.push_back(message.textId);
    return ids;
  }

  // The texts of the page's message grid, row by row.
  static std::vector<std::string> WaitLines(const TProjectFrame& page) {
    std::vector<std::string> lines;
    const QTableWidget& grid = *page.WaitGrid();
    for (int row = 0; row < grid.rowCount(); ++row) {
      const QTableWidgetItem* item = grid.item(row, 1);
      lines.push_back(item ? item->text().toStdString() : std::string());
    }
    return lines;
  }

  static std::string Text(int id) {
    static const TLanguageTable table = [] {
      TLanguageTable t;
      t.Load(std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/languages.txt", 0);
      return t;
    }();
    return table.Text(0, id);
  }

  GuiProgram program;
  TMainThreadDispatcher* previousDispatcher = nullptr;
  TQtDispatcher dispatcher;
  std::vector<int> presentPorts;
  std::unique_ptr<TScanSettings> scanSettings;
  std::unique_ptr<TScanManager> scanManager;
  QTabWidget pager;
  std::unique_ptr<TProjectList> list;
  int pagesChanged = 0;
};

}  // namespace quorta::testing
