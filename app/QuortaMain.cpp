// The desktop program: one copy per program folder, the settings with the
// window user interface, the project list and the main window on the Qt
// event loop.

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

#include <csignal>

#include <sys/resource.h>

namespace {

int RefuseSecondCopy(int argc, char** argv, const quorta::TSingleInstance& instance) {
  QApplication application(argc, argv);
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
  if (!instance.Acquire()) return RefuseSecondCopy(argc, argv, instance);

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
      QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                       [&form](QSessionManager&) { form.SetShutdownPending(); });
      TTerminationSignals termination({SIGTERM, SIGHUP});
      termination.OnSignal = [&form](int) { form.EndSession(); };
      form.show();
      result = QApplication::exec();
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
