// Renders a data page (device tree beside chart and grid) with a data file
// loaded into a PNG, for looking at the views without a screen:
//   quorta_render_page <data file> <out.png> [width height]

#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"
#include "devices/DeviceList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool NoFamily(std::string_view, std::string_view) { return false; }

int Render(const std::string& dataFile, const std::string& pngFile, int width, int height) {
  using namespace quorta;
  // A scratch program folder with the shipped texts, so no settings of a real
  // installation are touched.
  std::string scratch = (std::filesystem::temp_directory_path() / "quorta-render-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "cannot create a scratch folder\n");
    return 2;
  }
  std::filesystem::create_directories(std::filesystem::path(scratch) / "INIFiles");
  const std::filesystem::path shipped = std::filesystem::path(QUORTA_SOURCE_DIR) / "dist" / "INIFiles";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(shipped, error)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), std::filesystem::path(scratch) / "INIFiles" / entry.path().filename(),
                                 error);
    }
  }
  int result = 0;
  {
    TScriptedUserInterface ui;
    TProgSettings settings(TProgramPaths(scratch), ui, NoFamily);
    settings.LoadLanguages();
    // The factory colours of the channels, as a first start writes them.
    settings.WriteFactoryDefaults();
    TMeasDataHandler handler(settings);
    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    auto tree = std::make_unique<TDeviceTreeFrame>(settings);
    auto data = std::make_unique<TDataFrame>(settings, handler);
    TDeviceTreeFrame* treeView = tree.get();
    TDataFrame* dataView = data.get();
    treeView->setFixedWidth(220);
    layout->addWidget(treeView);
    layout->addWidget(dataView, 1);
    handler.Views().Tree = std::move(tree);
    handler.Views().Data = std::move(data);
    TFileDataRec rec;
    TDeviceList devices;
    TFileLines lines;
    dataView->SetDeviceTree(treeView);
    dataView->SetFileRecord(&rec);
    page.resize(width, height);
    page.show();
    // Read a copy: a data file is held open exclusively while it is read,
    // and the original may be in use elsewhere.
    const auto copy = std::filesystem::path(scratch) / std::filesystem::path(dataFile).filename();
    std::filesystem::copy_file(dataFile, copy, error);
    rec.FileName = error ? dataFile : copy.string();
    if (handler.ReadFile(rec, devices, lines) != 0 || handler.LoadData(rec, devices, lines) != 0) {
      std::fprintf(stderr, "cannot load %s\n", dataFile.c_str());
      result = 1;
    } else {
      handler.BindDevices(&devices, rec, false);
      TQuorta_Datafile::ReleaseFile(rec);
      for (int d = 0; d < treeView->BranchCount(); ++d) treeView->ApplyDeviceSetting(d, treeView->DeviceSetting(d));
      if (treeView->BranchCount() > 0) {
        TDeviceViewSetting first = treeView->DeviceSetting(0);
        first.Expanded = true;
        treeView->ApplyDeviceSetting(0, first);
      }
      dataView->SyncWithTree();
      // Let the legend and column widths settle (their timers run at 100 ms).
      QTimer wait;
      wait.setSingleShot(true);
      QEventLoop loop;
      QObject::connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
      wait.start(300);
      loop.exec();
      if (!page.grab().save(QString::fromStdString(pngFile), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", pngFile.c_str());
        result = 1;
      }
    }
    // The views belong to the handler; take them off the page first.
    treeView->setParent(nullptr);
    dataView->setParent(nullptr);
  }
  std::filesystem::remove_all(scratch, error);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s <data file> <out.png> [width height]\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const int width = argc == 5 ? std::atoi(argv[3]) : 1400;
  const int height = argc == 5 ? std::atoi(argv[4]) : 800;
  if (width < 200 || height < 200 || width > 8000 || height > 8000) {
    std::fprintf(stderr, "width and height must be 200..8000\n");
    return 2;
  }
  return Render(argv[1], argv[2], width, height);
}
