/*
 * Runs a dialog through the update steps held in step_. Step 0 checks, 1 shows the offer's
 * versions, 2 the licence, 3 the download, 4 the download's end, 5 that there is no newer offer,
 * and 6 a failure. StartClicked acts by step. CheckForUpdate fetches the control file and
 * ControlFileArrived picks the newest offer. Download loads the archive into a .part file,
 * verifies its SHA-256, renames it and unpacks it. Install writes and starts a restart script,
 * then closes with kResultRestart. Once Finish sets closing_, the transfer callbacks return at
 * once; AbandonInstall undoes a restart result.
 */
#include "shell/WebUpdateForm.h"

#include "platform/IniFile.h"
#include "settings/ProgSettings.h"
#include "shell/MainIcons.h"
#include "shell/UpdateTransfer.h"
#include "update/RtfText.h"
#include "update/Sha256.h"
#include "update/UpdateVersion.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace quorta::inline gui {

namespace {

namespace fs = std::filesystem;

// Texts of this window beyond the step messages: why nothing was installed.
constexpr int kChecksumText = 2230;
constexpr int kIncompleteText = 2231;
constexpr int kStalledText = 2232;
constexpr int kUnpackText = 2233;
constexpr int kRestartText = 2234;
constexpr int kNoSourceText = 2235;
constexpr int kNoNewFolderText = 2236;

// A file name made only of safe characters from a text of the control file.
std::string SafeFileName(const std::string& text) {
  // Every character other than A-Z, a-z, 0-9, '-' and '_' becomes '_', so "2.1.0" gives "2_1_0",
  // and each byte of a multi-byte character gives its own '_'. An empty text gives "update".
  std::string name;
  for (const char c : text)
    name.push_back((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                       ? c
                       : '_');
  return name.empty() ? std::string("update") : name;
}

bool IsHttpUrl(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

// Install later gives the pid to the restart script.
TWebUpdateOptions TWebUpdateOptions::ForRunningProgram(const TProgSettings& settings) {
  TWebUpdateOptions options;
  options.Source = ReadUpdateSource(settings.IniFileName());
  options.ProgramFile = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
  options.ProgramPid = static_cast<long>(QCoreApplication::applicationPid());
  return options;
}

TWebUpdateForm::TWebUpdateForm(TProgSettings& settings, TWebUpdateOptions options, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      options_(std::move(options)),
      plan_(MakeInstallPlan(settings.Paths(), options_.ProgramFile, true)) {
  setObjectName(QStringLiteral("WebUpdateForm"));
  setWindowTitle(Text(53));
  setWindowFlag(Qt::Tool);
  // The source gives the timeout in seconds and the transfer takes milliseconds. For example, 30
  // becomes 30000, the time a transfer may go without data.
  transfer_ = new TUpdateTransfer(options_.Source.TransferTimeoutSeconds * 1000, this);
  BuildControls();
  std::error_code ignored;
  // A failure is ignored here; Download and SaveLicenceText create the folder again before they
  // write.
  fs::create_directories(plan_.UpdateFolder, ignored);
  ShowStep(0);
}

// Any callback that reaches the form from here on returns at its closing_ check.
TWebUpdateForm::~TWebUpdateForm() { closing_ = true; }

QString TWebUpdateForm::Text(int id) const { return QString::fromStdString(settings_.GetText(id)); }

void TWebUpdateForm::BuildControls() {
  auto* outer = new QHBoxLayout(this);
  auto* leftPanel = new QWidget(this);
  leftPanel->setObjectName(QStringLiteral("leftAdvPanel"));
  auto* leftLayout = new QVBoxLayout(leftPanel);
  logoImage_ = new QLabel(leftPanel);
  logoImage_->setObjectName(QStringLiteral("LogoImage"));
  logoImage_->setPixmap(ProgramIcon().pixmap(96, 96));
  leftLayout->addWidget(logoImage_);
  leftLayout->addStretch(1);
  outer->addWidget(leftPanel);

  auto* right = new QVBoxLayout;
  messageLabel_ = new QLabel(this);
  messageLabel_->setObjectName(QStringLiteral("MsgTextUniHTMLabel"));
  messageLabel_->setTextFormat(Qt::RichText);
  messageLabel_->setWordWrap(true);
  messageLabel_->setMinimumHeight(48);
  messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  right->addWidget(messageLabel_);

  versionPanel_ = new QWidget(this);
  versionPanel_->setObjectName(QStringLiteral("VersAdvPanel"));
  auto* versions = new QGridLayout(versionPanel_);
  const auto label = [this](const char* name) {
    auto* created = new QLabel(versionPanel_);
    created->setObjectName(QString::fromLatin1(name));
    return created;
  };
  curVersLabel_ = label("CurVersLabel");
  curVersValLabel_ = label("CurVersValLabel");
  newVersLabel_ = label("NewVersLabel");
  newVersValLabel_ = label("NewVersValLabel");
  versions->addWidget(curVersLabel_, 0, 0);
  versions->addWidget(curVersValLabel_, 0, 1);
  versions->addWidget(newVersLabel_, 1, 0);
  versions->addWidget(newVersValLabel_, 1, 1);
  versions->setColumnStretch(1, 1);
  right->addWidget(versionPanel_);

  eulaMemo_ = new QPlainTextEdit(this);
  eulaMemo_->setObjectName(QStringLiteral("EULAMemo"));
  eulaMemo_->setReadOnly(true);
  // The context menu lists only the actions added to the memo, which is notepadMenuItem_.
  eulaMemo_->setContextMenuPolicy(Qt::ActionsContextMenu);
  notepadMenuItem_ = new QAction(eulaMemo_);
  notepadMenuItem_->setObjectName(QStringLiteral("NotepadMenuItem"));
  connect(notepadMenuItem_, &QAction::triggered, this, [this] {
    // The memo's plain text is saved as eula.txt and opened with the desktop's default handler. An
    // empty path means the save failed, and nothing is opened.
    const std::string path = SaveLicenceText();
    if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
  eulaMemo_->addAction(notepadMenuItem_);
  right->addWidget(eulaMemo_, 1);
  eulaRichEdit_ = new QTextEdit(this);
  eulaRichEdit_->setObjectName(QStringLiteral("EULARichEdit"));
  eulaRichEdit_->setReadOnly(true);
  right->addWidget(eulaRichEdit_, 1);
  acceptButton_ = new QRadioButton(this);
  acceptButton_->setObjectName(QStringLiteral("RAcceptAdvOfficeRadioButton"));
  noAcceptButton_ = new QRadioButton(this);
  noAcceptButton_->setObjectName(QStringLiteral("RNoAcceptAdvOfficeRadioButton"));
  // Not accepting is the default, so Start stays disabled on the licence step until Accept is
  // chosen.
  noAcceptButton_->setChecked(true);
  connect(acceptButton_, &QRadioButton::toggled, this, [this](bool accepted) {
    if (step_ == 2) startButton_->setEnabled(accepted);
  });
  right->addWidget(acceptButton_);
  right->addWidget(noAcceptButton_);

  const auto bar = [this](const char* name) {
    auto* created = new QProgressBar(this);
    created->setObjectName(QString::fromLatin1(name));
    created->setRange(0, 100);
    created->setValue(0);
    created->setTextVisible(true);
    return created;
  };
  fileProgressLabel_ = new QLabel(this);
  fileProgressLabel_->setObjectName(QStringLiteral("FileProgressLabel"));
  fileProgressBar_ = bar("FileAdvProgressBar");
  totalProgressLabel_ = new QLabel(this);
  totalProgressLabel_->setObjectName(QStringLiteral("TotalProgressLabel"));
  totalProgressBar_ = bar("TotalAdvProgressBar");
  for (QWidget* widget : {static_cast<QWidget*>(fileProgressLabel_), static_cast<QWidget*>(fileProgressBar_),
                          static_cast<QWidget*>(totalProgressLabel_), static_cast<QWidget*>(totalProgressBar_)})
    right->addWidget(widget);
  right->addStretch(0);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  startButton_ = new QPushButton(this);
  startButton_->setObjectName(QStringLiteral("StartAdvGlowButton"));
  startButton_->setDefault(true);
  cancelButton_ = new QPushButton(this);
  cancelButton_->setObjectName(QStringLiteral("CancelAdvGlowButton"));
  connect(startButton_, &QPushButton::clicked, this, [this] { StartClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  buttons->addWidget(startButton_);
  buttons->addWidget(cancelButton_);
  right->addLayout(buttons);
  outer->addLayout(right, 1);

  curVersLabel_->setText(Text(2211));
  newVersLabel_->setText(Text(2208));
  curVersValLabel_->setText(QString::fromStdString(CurrentVersionText(settings_.ProgramVersion())));
  acceptButton_->setText(Text(2217));
  noAcceptButton_->setText(Text(2218));
  notepadMenuItem_->setText(Text(2226));
  totalProgressLabel_->setText(Text(2229));
  setMinimumSize(560, 360);
}

void TWebUpdateForm::ShowStep(int step, const QString& detail) {
  step_ = step;
  // One message id for each step index; the entry for step 4 is never read.
  static constexpr int kMessages[] = {2200, 2207, 2216, 2220, 0, 2209, 2228};
  // The end of the download (step 4) has set its own message.
  if (step != 4) {
    QString message = Text(kMessages[step]);
    if (!detail.isEmpty()) message += QStringLiteral("<br><br>") + detail;
    messageLabel_->setText(message);
  }

  versionPanel_->setVisible(step == 1);
  const bool licence = step == 2;
  // ShowLicence fills only one of the two editors, so only the one with text is shown.
  eulaMemo_->setVisible(licence && !eulaMemo_->toPlainText().isEmpty());
  eulaRichEdit_->setVisible(licence && !eulaRichEdit_->toPlainText().isEmpty());
  acceptButton_->setVisible(licence);
  noAcceptButton_->setVisible(licence);
  const bool progress = step == 3;
  for (QWidget* widget : {static_cast<QWidget*>(fileProgressLabel_), static_cast<QWidget*>(fileProgressBar_),
                          static_cast<QWidget*>(totalProgressLabel_), static_cast<QWidget*>(totalProgressBar_)})
    widget->setVisible(progress);

  static constexpr int kStartTexts[] = {2201, 2206, 2202, 0, 2204, 0, 0};
  // Start shows on steps 0 to 2 and on step 4 only when an update is ready; it is hidden on steps
  // 3, 5 and 6. A 0 in kStartTexts keeps the button's previous text.
  startButton_->setVisible(step <= 2 || (step == 4 && ready_));
  if (kStartTexts[step] != 0) startButton_->setText(Text(kStartTexts[step]));
  startButton_->setEnabled(step != 2 || acceptButton_->isChecked());
  cancelButton_->setText(Text(step >= 4 ? 2203 : 2205));
}

void TWebUpdateForm::StartClicked() {
  switch (step_) {
    case 0: CheckForUpdate(); break;
    case 1: ShowLicence(); break;
    case 2:
      // Leaving "do not accept" chosen closes the dialog without downloading.
      if (noAcceptButton_->isChecked()) {
        Finish(kResultNone);
        return;
      }
      Download();
      break;
    case 4:
      if (ready_) Install();
      break;
    case 5:
    case 6: Finish(kResultNone); break;
    default: break;
  }
}

void TWebUpdateForm::CancelClicked() {
  // While the download runs, Cancel only aborts it and keeps the dialog open. The transfer's
  // callback then shows step 4 with the cancelled message.
  if (step_ == 3 && transfer_->Running()) {
    // The user stops the download; the page tells that it was cancelled.
    cancelled_ = true;
    transfer_->Cancel();
    return;
  }
  Finish(kResultNone);
}

// Escape takes the same path as the Cancel button, so it stops a running download instead of
// closing at once.
void TWebUpdateForm::reject() { CancelClicked(); }

void TWebUpdateForm::closeEvent(QCloseEvent* event) {
  // A close from the window frame goes through Finish, which ends the dialog by calling done; this
  // event is ignored because of that.
  if (result() == 0 && !closing_) {
    // Closed by the window frame: a running transfer ends, nothing is installed.
    Finish(kResultNone);
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TWebUpdateForm::Finish(int result) {
  // Only the first call counts; its result_ stands.
  if (closing_) return;
  closing_ = true;
  // The transfer is cancelled before done, so its callback, which arrives later, sees closing_ and
  // returns.
  if (transfer_->Running()) {
    cancelled_ = true;
    transfer_->Cancel();
  }
  result_ = result;
  done(result);
}

void TWebUpdateForm::CheckForUpdate() {
  const QUrl url(QString::fromStdString(options_.Source.ControlFileUrl));
  if (!IsHttpUrl(url)) {
    ShowStep(6, Text(kNoSourceText).toHtmlEscaped());
    return;
  }
  // This keeps a second click from starting another fetch while the first runs.
  startButton_->setEnabled(false);
  transfer_->FetchText(url, [this](const TTransferOutcome& outcome, const QByteArray& body) {
    if (closing_) return;
    if (outcome.Result != TTransferResult::Ok) {
      // Stalled gets its own text and other failures show Qt's detail; both are escaped because
      // the label shows rich text.
      ShowStep(6, (outcome.Result == TTransferResult::Stalled ? Text(kStalledText) : outcome.Detail).toHtmlEscaped());
      return;
    }
    ControlFileArrived(body);
  });
}

void TWebUpdateForm::ControlFileArrived(const QByteArray& body) {
  const TControlFileResult parsed = ParseControlFile(std::string_view(body.constData(), body.size()));
  if (!parsed.Ok()) {
    ShowStep(6, QString::fromStdString(parsed.Error).toHtmlEscaped());
    return;
  }
  // No offer newer than the running version leads to step 5.
  const TUpdateOffer* offer = NewestOffer(parsed.File, settings_.ProgramVersion());
  if (!offer) {
    ShowStep(5);
    return;
  }
  // The offer is copied because parsed ends with this function.
  offer_ = *offer;
  newVersion_ = offer_.Version;
  newVersValLabel_->setText(QString::fromStdString(newVersion_));
  ShowStep(1);
}

void TWebUpdateForm::ShowLicence() {
  eulaMemo_->clear();
  eulaRichEdit_->clear();
  if (offer_.Licence.empty()) {
    // Nothing to accept: the update goes on with the download.
    Download();
    return;
  }
  // An RTF licence is converted to HTML for the rich editor; any other text goes to the plain
  // memo.
  if (IsRtfText(offer_.Licence))
    eulaRichEdit_->setHtml(QString::fromStdString(RtfToHtml(offer_.Licence)));
  else
    eulaMemo_->setPlainText(QString::fromStdString(offer_.Licence));
  // Each time the licence is shown, the choice starts again at "do not accept".
  noAcceptButton_->setChecked(true);
  ShowStep(2);
}

void TWebUpdateForm::Download() {
  const QUrl base(QString::fromStdString(options_.Source.ControlFileUrl));
  // A relative ArchiveUrl is resolved against the control file's address, so a bare file name
  // refers to the control file's folder.
  const QUrl url = base.resolved(QUrl(QString::fromStdString(offer_.ArchiveUrl)));
  ShowStep(3);
  fileProgressBar_->setValue(0);
  totalProgressBar_->setValue(0);
  // When the address has no file name, the label shows the offer's raw text.
  const QString name = url.fileName().isEmpty() ? QString::fromStdString(offer_.ArchiveUrl) : url.fileName();
  fileProgressLabel_->setText(Text(2221) + QLatin1Char(' ') + name);
  if (!IsHttpUrl(url)) {
    DownloadEnded(false, 2225, QStringLiteral("no http(s) address: %1").arg(url.toString()).toHtmlEscaped());
    return;
  }
  // The archive is named after the version through SafeFileName: version "2.1" gives 2_1.tar.gz in
  // the update folder, and the download goes to 2_1.tar.gz.part.
  archiveFile_ = plan_.UpdateFolder + "/" + SafeFileName(offer_.Version) + ".tar.gz";
  const std::string partFile = archiveFile_ + ".part";
  std::error_code ignored;
  fs::create_directories(plan_.UpdateFolder, ignored);
  transfer_->FetchFile(
      url, QString::fromStdString(partFile), [this](qint64 received, qint64 total) { Progress(received, total); },
      [this, partFile](const TTransferOutcome& outcome) {
        if (closing_) return;
        switch (outcome.Result) {
          case TTransferResult::Ok: break;
          case TTransferResult::Cancelled: DownloadEnded(false, 2227, QString()); return;
          case TTransferResult::Stalled: DownloadEnded(false, 2225, Text(kStalledText).toHtmlEscaped()); return;
          case TTransferResult::Incomplete:
            DownloadEnded(false, 2225, (Text(kIncompleteText) + QStringLiteral(" (") + outcome.Detail + ')').toHtmlEscaped());
            return;
          case TTransferResult::Failed: DownloadEnded(false, 2225, outcome.Detail.toHtmlEscaped()); return;
        }
        // Nothing downloaded is used before its checksum matches.
        std::error_code error;
        // A file that cannot be hashed counts as a mismatch, and in both cases the .part file is
        // deleted.
        const std::optional<std::string> digest = FileSha256Hex(partFile);
        if (!digest || !SameSha256(*digest, offer_.Sha256)) {
          fs::remove(partFile, error);
          DownloadEnded(false, 2225, Text(kChecksumText).toHtmlEscaped());
          return;
        }
        fs::rename(partFile, archiveFile_, error);
        // If the rename fails, the result is UnpackFailed and no unpacking is tried.
        const TUnpackResult unpacked = error ? TUnpackResult::UnpackFailed : UnpackUpdate(archiveFile_, plan_);
        if (unpacked != TUnpackResult::Ok) {
          // CannotPrepare has its own text; every other unpack failure shares kUnpackText.
          const int reason = unpacked == TUnpackResult::CannotPrepare ? kNoNewFolderText : kUnpackText;
          DownloadEnded(false, 2223, Text(reason).toHtmlEscaped());
          return;
        }
        ready_ = true;
        DownloadEnded(true, 2224, QString());
      });
}

void TWebUpdateForm::Progress(qint64 received, qint64 total) {
  // One file per update: the total is that file.
  const int maximum = total > 0 ? 1000 : 0;
  // The product is formed in qint64 before the narrowing, so large files do not overflow.
  const int position = total > 0 ? static_cast<int>(received * 1000 / total) : 0;
  for (QProgressBar* bar : {fileProgressBar_, totalProgressBar_}) {
    bar->setRange(0, maximum);
    bar->setValue(position);
  }
}

void TWebUpdateForm::DownloadEnded(bool ok, int messageId, const QString& detail) {
  // ready_ decides in ShowStep(4) whether Start is offered for the install.
  ready_ = ok;
  QString message = Text(messageId);
  if (!detail.isEmpty()) message += QStringLiteral("<br><br>") + detail;
  messageLabel_->setText(message);
  // ShowStep leaves the message alone on step 4, so the text set here stays.
  ShowStep(4);
}

void TWebUpdateForm::Install() {
  // The new version starts with factory settings: the request must be in
  // Quorta.ini before the script carries that file over.
  const bool written = WriteRestartScript(plan_, options_.ProgramPid);
  if (written) settings_.RequestFactoryReset();
  if (!written ||
      !QProcess::startDetached(QStringLiteral("/bin/sh"), {QString::fromStdString(plan_.ScriptFile)}, QDir::rootPath(),
                               &scriptPid_)) {
    std::error_code ignored;
    fs::remove(plan_.ScriptFile, ignored);
    // Any failure after the script was written also writes firstStart false to the settings file,
    // as AbandonInstall does.
    if (written) TIniFile(settings_.IniFileName()).WriteBool("Program", "firstStart", false);
    // With ready_ false, Start is hidden, so the install cannot be tried again from this page.
    ready_ = false;
    messageLabel_->setText(Text(kRestartText).toHtmlEscaped());
    ShowStep(4);
    return;
  }
  // The dialog closes with kResultRestart while the started script waits for this process.
  Finish(kResultRestart);
}

void TWebUpdateForm::AbandonInstall() {
  // Only a dialog that ended with kResultRestart has a script to stop.
  if (result_ != kResultRestart) return;
  // The script still waits for this program; it has changed nothing yet.
  if (scriptPid_ > 0) kill(static_cast<pid_t>(scriptPid_), SIGTERM);
  scriptPid_ = 0;
  std::error_code ignored;
  fs::remove(plan_.ScriptFile, ignored);
  TIniFile(settings_.IniFileName()).WriteBool("Program", "firstStart", false);
  // With the result reset, a second call does nothing.
  result_ = kResultNone;
}

std::string TWebUpdateForm::SaveLicenceText() const {
  const std::string path = plan_.UpdateFolder + "/eula.txt";
  std::error_code ignored;
  fs::create_directories(plan_.UpdateFolder, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << eulaMemo_->toPlainText().toStdString();
  // The file always ends with a newline.
  if (!eulaMemo_->toPlainText().endsWith('\n')) out << '\n';
  out.flush();
  // The stream's state after the flush tells whether the write succeeded; on failure the path is
  // empty.
  return out ? path : std::string();
}

}  // namespace quorta::gui
