#pragma once
// The web update window: asks the update source whether a newer version is
// offered, shows the licence text to accept, downloads the archive, checks
// its SHA-256, unpacks it beside the program folder and, when the user
// installs it, writes and starts the restart script and returns
// kResultRestart so that the main window closes. Any failure before that
// leaves the installed program as it is.
//
// Steps (pages): 0 start, 1 new version found, 2 licence, 3 download,
// 4 download finished, 5 no new version, 6 update source not usable.

#include "update/ControlFile.h"
#include "update/UpdateInstall.h"

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QWidget;
class QAction;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TUpdateTransfer;

struct TWebUpdateOptions {
  TUpdateSource Source;
  std::string ProgramFile;  // the program's file name in the program folder
  long ProgramPid = 0;      // the process the restart script waits for
  // The options for the running program: Quorta.ini's update source, its
  // executable's name and its process id.
  static TWebUpdateOptions ForRunningProgram(const TProgSettings& settings);
};

class TWebUpdateForm final : public QDialog {
 public:
  static constexpr int kResultRestart = 100;
  static constexpr int kResultNone = 200;

  // The settings (texts, paths, identity) are not owned and must outlive the window.
  TWebUpdateForm(TProgSettings& settings, TWebUpdateOptions options, QWidget* parent = nullptr);
  ~TWebUpdateForm() override;

  int Step() const { return step_; }
  int Result() const { return result_; }
  bool UpdateReady() const { return ready_; }
  const std::string& NewVersionText() const { return newVersion_; }
  const TUpdateInstallPlan& Plan() const { return plan_; }

  // The start button, as clicked.
  void StartClicked();
  void CancelClicked();
  // After kResultRestart, when the program does not end after all (the user
  // kept it open): stops the waiting restart script, removes it and takes
  // back the factory-reset request. The unpacked update stays for a later try.
  void AbandonInstall();
  // The process id of the started restart script; 0 when none runs.
  qint64 ScriptPid() const { return scriptPid_; }
  // Saves the licence lines to eula.txt in the update folder; its path, empty on failure.
  std::string SaveLicenceText() const;

  QLabel* MessageLabel() const { return messageLabel_; }
  QPushButton* StartButton() const { return startButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QWidget* VersionPanel() const { return versionPanel_; }
  QLabel* CurrentVersionLabel() const { return curVersValLabel_; }
  QLabel* NewVersionLabel() const { return newVersValLabel_; }
  QPlainTextEdit* LicenceMemo() const { return eulaMemo_; }
  QTextEdit* LicenceRichEdit() const { return eulaRichEdit_; }
  QRadioButton* AcceptButton() const { return acceptButton_; }
  QRadioButton* NoAcceptButton() const { return noAcceptButton_; }
  QProgressBar* FileProgressBar() const { return fileProgressBar_; }
  QProgressBar* TotalProgressBar() const { return totalProgressBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  void ShowStep(int step, const QString& detail = QString());
  void CheckForUpdate();
  void ControlFileArrived(const QByteArray& body);
  void ShowLicence();
  void Download();
  void DownloadEnded(bool ok, int messageId, const QString& detail);
  void Install();
  void Progress(qint64 received, qint64 total);
  void Finish(int result);
  QString Text(int id) const;

  TProgSettings& settings_;
  TWebUpdateOptions options_;
  TUpdateInstallPlan plan_;
  TUpdateTransfer* transfer_ = nullptr;
  TUpdateOffer offer_;
  std::string newVersion_;
  std::string archiveFile_;
  int step_ = 0;
  int result_ = kResultNone;
  bool ready_ = false;
  bool cancelled_ = false;
  bool closing_ = false;
  qint64 scriptPid_ = 0;

  QLabel* logoImage_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QWidget* versionPanel_ = nullptr;
  QLabel* curVersLabel_ = nullptr;
  QLabel* curVersValLabel_ = nullptr;
  QLabel* newVersLabel_ = nullptr;
  QLabel* newVersValLabel_ = nullptr;
  QPlainTextEdit* eulaMemo_ = nullptr;
  QTextEdit* eulaRichEdit_ = nullptr;
  QAction* notepadMenuItem_ = nullptr;
  QRadioButton* acceptButton_ = nullptr;
  QRadioButton* noAcceptButton_ = nullptr;
  QProgressBar* fileProgressBar_ = nullptr;
  QProgressBar* totalProgressBar_ = nullptr;
  QLabel* fileProgressLabel_ = nullptr;
  QLabel* totalProgressLabel_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace quorta::gui
