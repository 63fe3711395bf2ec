// Pictures of the export dialog and of the chart print window with a data
// file loaded, drawn offscreen, for the documentation:
//   quorta_export_screens <data file> <export dialog.png> <print window.png>

#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/ChartFileRender.h"
#include "shell/ChartPrintForm.h"
#include "shell/DataFrame.h"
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

// Runs a local event loop for ms milliseconds so shown widgets can lay out and paint before they
// are grabbed.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Works in a fresh scratch folder holding INIFiles, Export, the languages file and a copy of the
// data file, so the real file is never touched. Returns 2 if the folder cannot be made and 1 if
// loading or saving fails.
int Draw(const std::string& dataFile, const std::string& dialogPng, const std::string& printPng) {
  namespace fs = std::filesystem;
  std::string scratch = (fs::temp_directory_path() / "quorta-screens-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  if (!mkdtemp(scratch.data())) return 2;
  fs::create_directories(fs::path(scratch) / "INIFiles");
  fs::create_directories(fs::path(scratch) / "Export");
  fs::copy_file(fs::path(QUORTA_SOURCE_DIR) / "dist/INIFiles/languages.txt", fs::path(scratch) / "INIFiles/languages.txt");
  const fs::path copy = fs::path(scratch) / fs::path(dataFile).filename();
  fs::copy_file(dataFile, copy);
  int result = 0;
  {
    TScriptedUserInterface ui;
    // The callback answers false to every call.
    TProgSettings settings(TProgramPaths(scratch), ui, [](std::string_view, std::string_view) { return false; });
    settings.LoadLanguages();
    settings.WriteFactoryDefaults();
    TOffscreenChartPage page(settings);
    std::string error;
    if (!page.Load(copy.string(), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    page.ShowChart(QSize(900, 520));
    TDataFrame& dataView = page.Data();
    const TFileDataRec& rec = page.Record();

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
  // Removal errors are ignored, so the result stays that of the pictures.
  fs::remove_all(scratch, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments are needed; anything else prints the usage and returns 2.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <data file> <export dialog.png> <print window.png>\n", argv[0]);
    return 2;
  }
  // Overwrite 0 keeps any platform already set in QT_QPA_PLATFORM. The variable must be set before
  // QApplication picks its platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return Draw(argv[1], argv[2], argv[3]);
}
