// The desktop program: one copy per program folder, the settings with the
// window user interface, the project list and the main window on the Qt
// event loop. Files named on the command line open as pages; a second start
// with files hands them to the running copy instead.

#include "shell/FileHandOver.h"
#include "shell/MainForm.h"
#include "shell/MainIcons.h"
#include "settings/ProgSettings.h"
#include "platform/ProgramPaths.h"
#include "shell/ProjectList.h"
#include "shell/QtDispatcher.h"
#include "shell/QtUserInterface.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QString>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>

namespace {

int SecondCopy(int argc, char** argv, const quorta::TSingleInstance& instance) {
  QApplication application(argc, argv);
  const auto files = quorta::FileArguments(QApplication::arguments());
  if (!files.empty() && quorta::HandOverFiles(instance.HandOverName(), files)) return 0;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorta"),
                  QString::fromStdString(instance.AlreadyStartedText()), QMessageBox::Ok);
  box.exec();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorta;
  // Before anything else: a second copy on the same files would overwrite
  // the first one's settings and fight over its ports.
  TSingleInstance instance(TProgramPaths::ForRunningProgram().WritableIniFilesFolder());
  if (!instance.Acquire()) return SecondCopy(argc, argv, instance);

  // Measuring keeps its timing better at a higher priority; refused without
  // the right to raise it, which is fine.
  (void)setpriority(PRIO_PROCESS, 0, -5);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorta"));
  QApplication::setWindowIcon(ProgramIcon());

  TQtDispatcher dispatcher;
  SetMainThreadDispatcher(&dispatcher);
  TProgSettings& settings = GetProgSettings();
  TQtUserInterface userInterface(settings);
  settings.SetUserInterface(userInterface);
  TProjectList projects;
  SetProjectList(&projects);

  int result = 1;
  {
    TMainForm form;
    if (form.TextsLoaded()) {
      userInterface.SetParentWindow(&form);
      userInterface.OnStatusText = [&form](int durationMs, int panel, const std::string& text) {
        form.ShowStatusMessage(durationMs, panel, text);
      };
      // The desktop session is about to end: when it does (the session's
      // quit, or SIGTERM), close without questions, saving the pages.
      // Each is said on standard error, so that an end that nobody asked for
      // in the window can be traced.
      QObject::connect(&application, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager&) {
        qInfo("Quorta: the desktop session ends");
        form.SetShutdownPending();
      });
      TTerminationSignals termination({SIGTERM, SIGHUP});
      termination.OnSignal = [&form](int number) {
        qInfo("Quorta: signal %d received, closing", number);
        form.EndSession();
      };
      const auto openFiles = [&form](const std::vector<std::string>& files) {
        if (files.empty()) return;
        form.OpenFiles(files);
        form.raise();
        form.activateWindow();
      };
      TFileHandOverServer handOver;
      handOver.OnFiles = openFiles;
      if (!handOver.Listen(instance.HandOverName()))
        qWarning("Quorta: files of a second start cannot be handed over to this copy");
      form.show();
      QTimer::singleShot(0, &form, [openFiles] { openFiles(FileArguments(QApplication::arguments())); });
      result = QApplication::exec();
      if (form.isVisible()) qWarning("Quorta: the event loop ended with the main window open (code %d)", result);
      userInterface.OnStatusText = nullptr;
      userInterface.SetParentWindow(nullptr);
    }
  }
  SetProjectList(nullptr);
  // The settings outlive main: leave them a user interface that needs no window.
  static TConsoleUserInterface afterWindows;
  settings.SetUserInterface(afterWindows);
  SetMainThreadDispatcher(nullptr);
  return result;
}
