// Pictures of the export dialog and of the chart print window with a data
// file loaded, drawn offscreen, for the documentation:
//   quorta_export_screens <data file> <export dialog.png> <print window.png>

#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/ChartPrintForm.h"
#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "shell/ExportDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace quorta;

void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int Draw(const std::string& dataFile, const std::string& dialogPng, const std::string& printPng) {
  namespace fs = std::filesystem;
  std::string scratch = (fs::temp_directory_path() / "quorta-screens-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 2;
  fs::create_directories(fs::path(scratch) / "INIFiles");
  fs::create_directories(fs::path(scratch) / "Export");
  fs::copy_file(fs::path(QUORTA_SOURCE_DIR) / "dist/INIFiles/languages.txt", fs::path(scratch) / "INIFiles/languages.txt");
  const fs::path copy = fs::path(scratch) / fs::path(dataFile).filename();
  fs::copy_file(dataFile, copy);
  int result = 0;
  {
    TScriptedUserInterface ui;
    TProgSettings settings(TProgramPaths(scratch), ui, [](std::string_view, std::string_view) { return false; });
    settings.LoadLanguages();
    settings.WriteFactoryDefaults();
    TMeasDataHandler handler(settings);
    auto tree = std::make_unique<TDeviceTreeFrame>(settings);
    auto data = std::make_unique<TDataFrame>(settings, handler);
    TDeviceTreeFrame& treeView = *tree;
    TDataFrame& dataView = *data;
    handler.Views().Tree = std::move(tree);
    handler.Views().Data = std::move(data);
    TFileDataRec rec;
    TDeviceList devices;
    TFileLines lines;
    dataView.SetDeviceTree(&treeView);
    dataView.SetFileRecord(&rec);
    rec.FileName = copy.string();
    if (handler.ReadFile(rec, devices, lines) != 0 || handler.LoadData(rec, devices, lines) != 0) {
      std::fprintf(stderr, "cannot load %s\n", dataFile.c_str());
      return 1;
    }
    TQuorta_Datafile::ReleaseFile(rec);
    handler.BindDevices(&devices, rec, false);
    for (int d = 0; d < treeView.BranchCount(); ++d) treeView.ApplyDeviceSetting(d, treeView.DeviceSetting(d));
    dataView.SyncWithTree();
    dataView.SetViewMode(dvmGraph);
    dataView.resize(900, 520);
    dataView.show();
    Settle(300);

    TExportDialog exportDialog(settings);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    exportDialog.Prepare(dialog, true, rec.FileName);
    dialog.resize(820, 480);
    dialog.show();
    Settle(300);
    if (!dialog.grab().save(QString::fromStdString(dialogPng), "PNG")) result = 1;
    dialog.hide();

    TChartPrintForm print(settings, dataView, rec.FileName);
    print.resize(900, 640);
    print.show();
    Settle(500);
    if (!print.grab().save(QString::fromStdString(printPng), "PNG")) result = 1;
    print.hide();
    dataView.hide();
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <data file> <export dialog.png> <print window.png>\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return Draw(argv[1], argv[2], argv[3]);
}
