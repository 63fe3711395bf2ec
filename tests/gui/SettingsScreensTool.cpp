// Pictures of the program settings window (measurement page), the comment
// window and the file properties window, drawn offscreen for the
// documentation:
//   quorta_settings_screens <data file> <settings.png> <comment.png> <file properties.png>

#include "datafiles/FileHandling.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/CommentForm.h"
#include "shell/FilePropForm.h"
#include "shell/SettingsForm.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace quorta;

// Runs a local event loop until the single-shot timer quits it after ms milliseconds, so queued
// show, layout and paint events are handled before a window is grabbed.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Shows the window, lets it settle for 300 ms, renders it with grab() and writes a PNG. The window
// is hidden again so the next picture shows only its own window. Returns false when the image
// cannot be written.
bool Save(QWidget& window, const std::string& png) {
  window.show();
  Settle(300);
  const bool saved = window.grab().save(QString::fromStdString(png), "PNG");
  window.hide();
  return saved;
}

int Draw(const std::string& dataFile, const std::string& settingsPng, const std::string& commentPng,
         const std::string& filePropPng) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the trailing XXXXXX in place, so the path must be a writable string whose
  // buffer is passed through data(). If it fails, the tool returns 2, the same code as a usage
  // error.
  std::string scratch = (fs::temp_directory_path() / "quorta-screens-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 2;
  fs::create_directories(fs::path(scratch) / "INIFiles");
  fs::create_directories(fs::path(scratch) / "Data");
  // LoadLanguages looks for this file under the scratch program folder, so it is copied there from
  // the source tree first.
  fs::copy_file(fs::path(QUORTA_SOURCE_DIR) / "dist/INIFiles/languages.txt", fs::path(scratch) / "INIFiles/languages.txt");
  // The forms work on a copy inside the scratch Data folder, so the given data file is only read.
  const fs::path copy = fs::path(scratch) / "Data" / fs::path(dataFile).filename();
  fs::copy_file(dataFile, copy);
  int result = 0;
  {
    // This block scope destroys the forms and settings before remove_all deletes the folder they
    // use.
    TScriptedUserInterface ui;
    TProgSettings settings(TProgramPaths(scratch), ui, [](std::string_view, std::string_view) { return false; });
    settings.LoadLanguages();
    // Factory defaults are written and then loaded, so every picture shows default values except
    // the ones set next: 8 * 3600 = 28800 seconds is an eight-hour duration, and a new file starts
    // at 06:00.
    settings.WriteFactoryDefaults();
    settings.LoadSettings();
    settings.SetDurationFlag(true);
    settings.SetDuration(8 * 3600);
    settings.SetNewFileActive(true);
    settings.SetNewFileTime("06:00");

    TSettingsForm form(settings, [] { return false; });
    form.Open();
    form.ChoosePage(TSettingsForm::pgMeasurement);
    form.resize(720, 560);
    // A failed save sets the result to 1, but the remaining pictures are still drawn.
    if (!Save(form, settingsPng)) result = 1;

    TCommentForm comment(settings, "Filter element changed");
    comment.Open();
    if (!Save(comment, commentPng)) result = 1;

    TFileDataRec rec;
    rec.FileName = copy.string();
    rec.FileKind = settings.ProductTitle() + " Data File";
    TFilePropForm fileProp(settings, rec);
    fileProp.Open();
    fileProp.resize(560, 200);
    if (!Save(fileProp, filePropPng)) result = 1;
  }
  // The error_code overload reports a failed cleanup in ignored instead of throwing, so the
  // cleanup cannot change the result.
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <data file> <settings.png> <comment.png> <file properties.png>\n", argv[0]);
    return 2;
  }
  // An overwrite flag of 0 keeps a QT_QPA_PLATFORM value that is already set. The variable must be
  // set before QApplication is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return Draw(argv[1], argv[2], argv[3], argv[4]);
}
