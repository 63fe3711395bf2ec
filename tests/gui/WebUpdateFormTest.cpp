// The web update window against an update source on loopback: Python's
// http.server (tests/gui/update_server.py) serving a control file and
// archives, with paths that truncate or stall the download.

#include "shell/WebUpdateForm.h"

#include "tests/gui/MainFormFixture.h"

#include "settings/ProgSettings.h"
#include "tests/support/TempDir.h"
#include "tests/update/UpdateFolders.h"
#include "update/Sha256.h"
#include "update/UpdateInstall.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace quorta::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadTextFile;

// Handed to TProgSettings as its two-string predicate; it answers false for every pair.
bool NoFamily(std::string_view, std::string_view) { return false; }

// The backslashes are doubled twice over: C++ turns each four into two, and the JSON reader of the
// control file turns those two into one, so the form receives real RTF with a bold first word.
constexpr const char* kRtfLicence = "{\\\\rtf1\\\\ansi{\\\\fonttbl{\\\\f0 Arial;}}\\\\f0 {\\\\b Licence} of the new version\\\\par Use it well.}";

// Python's http.server on a free loopback port, serving a folder.
class UpdateServer {
 public:
  // Takes the first line the script prints as the port. If the process does not start or print
  // within 10 seconds each, port_ stays 0, as it does when toInt meets a line that is not a
  // number; the fixture's ASSERT_GT catches both.
  explicit UpdateServer(const std::string& root) {
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments({QStringLiteral(QUORTA_SOURCE_DIR "/tests/gui/update_server.py"), QString::fromStdString(root)});
    process_.start();
    if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
      port_ = process_.readLine().trimmed().toInt();
  }
  ~UpdateServer() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }

 private:
  QProcess process_;
  int port_ = 0;
};

// An installed program V02.05R03 in <temp>/Quorta, a release V02.06R01 packed
// on the server, and the settings of the installed program.
class WebUpdate : public ::testing::Test {
 protected:
  // Builds the installed program, a newer release and its archive in the server folder, then
  // starts the server. languages.txt is copied so LoadLanguages finds the texts that Text() reads,
  // and an empty archive path means packing failed.
  void SetUp() override {
    fs::create_directories(dir.File("Quorta/INIFiles"));
    fs::copy_file(QUORTA_SOURCE_DIR "/dist/INIFiles/languages.txt", dir.File("Quorta/INIFiles/languages.txt"));
    WriteFakeProgram(dir, "Quorta", "V02.05R03");
    WriteFakeProgram(dir, "release", "V02.06R01");
    fs::create_directories(dir.File("server"));
    archive = PackFolder(dir, "release", "server/quorta-V02.06R01.tar.gz");
    ASSERT_FALSE(archive.empty());
    server = std::make_unique<UpdateServer>(dir.File("server"));
    ASSERT_GT(server->Port(), 0);
  }

  // The settings of the installed program, its update source at `controlPath`.
  TProgSettings& Settings(const std::string& controlUrl) {
    // Each call rewrites the ini and replaces settings, which destroys the previous TProgSettings,
    // so a form built on the old one must be gone first. transferTimeout stays small so the
    // stalled download can end within the 20 second wait.
    dir.Write("Quorta/INIFiles/Quorta.ini",
              "[Program]\nshowScanDialog=0\n[Update]\ncontrolFileUrl=" + controlUrl + "\ntransferTimeout=2\n");
    settings = std::make_unique<TProgSettings>(TProgramPaths(dir.File("Quorta")), ui, NoFamily);
    settings->LoadLanguages();
    // The form shows this as V02.05R03 and compares it against the offered versions.
    settings->SetProgramVersion(MakeProgramVersion("2.5.0.3", ""));
    return *settings;
  }

  // A control file on the server offering V02.05R04 and the given newest entry.
  void WriteControlFile(const std::string& archivePath, const std::string& sha, const std::string& licence) {
    // The older entry names an archive the server does not have; the good update expects V02.06R01
    // to be offered, so this entry must be passed over.
    const std::string older = R"({"version": "V02.05R04", "archive": "old.tar.gz", "sha256": ")" +
                              std::string(64, '0') + R"(", "licence": "old"})";
    // The licence is pasted into the JSON as it stands, so callers must pass it already escaped,
    // as the doubled backslashes in these tests' licences are.
    dir.Write("server/control.json", R"({"quortaUpdate": 1, "versions": [)" + older +
                                          R"(, {"version": "V02.06R01", "archive": ")" + archivePath +
                                          R"(", "sha256": ")" + sha + R"(", "licence": ")" + licence + R"("}]})");
  }

  // The ini is written fresh for each form; the abandon test fills its options by hand instead, to
  // pass a process that keeps running.
  std::unique_ptr<TWebUpdateForm> Form(const std::string& controlUrl) {
    TWebUpdateOptions options;
    options.Source = ReadUpdateSource(Settings(controlUrl).IniFileName());
    options.ProgramFile = "Quorta";
    options.ProgramPid = EndedProcessId();
    auto form = std::make_unique<TWebUpdateForm>(*settings, options);
    form->show();
    return form;
  }

  // Lets events run until the form reaches the step or 20 seconds pass. Steps seen here: 0 start
  // page, 1 version found, 2 licence, 3 downloading, 4 download ended, 5 nothing newer, 6 source
  // unusable.
  static bool WaitForStep(TWebUpdateForm& form, int step) {
    return QTest::qWaitFor([&] { return form.Step() == step; }, 20000);
  }

  // From the start page through the licence (accepted) to the end of the download.
  void DownloadThrough(TWebUpdateForm& form) {
    // Only the control file fetch is waited for; the licence page and the start of the download
    // follow synchronously. It needs a non-empty licence, since without one the second Start goes
    // straight to step 3. A failed ASSERT here ends only this helper, not the caller.
    form.StartClicked();
    ASSERT_TRUE(WaitForStep(form, 1)) << form.MessageLabel()->text().toStdString();
    form.StartClicked();
    ASSERT_EQ(form.Step(), 2);
    form.AcceptButton()->setChecked(true);
    form.StartClicked();
    ASSERT_EQ(form.Step(), 3);
    ASSERT_TRUE(WaitForStep(form, 4));
  }

  std::string Text(int id) const { return settings->GetText(id); }
  std::string InstalledVersion() const { return ReadTextFile(dir.File("Quorta/INIFiles/version.txt")); }

  // Declared first, so destroyed last, after the server process has been killed.
  testsupport::TempDir dir;
  std::string archive;
  std::unique_ptr<UpdateServer> server;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
};

TEST_F(WebUpdate, GoodUpdateInstallsAndTheRestartScriptBringsUpTheNewVersion) {
  WriteControlFile("quorta-V02.06R01.tar.gz", *FileSha256Hex(archive), kRtfLicence);
  const auto form = Form(server->Url("control.json"));
  EXPECT_EQ(form->windowTitle().toStdString(), Text(53));
  EXPECT_EQ(form->MessageLabel()->text().toStdString(), Text(2200));
  EXPECT_EQ(form->StartButton()->text().toStdString(), Text(2201));
  EXPECT_EQ(form->CancelButton()->text().toStdString(), Text(2205));

  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 1));
  EXPECT_TRUE(form->VersionPanel()->isVisible());
  EXPECT_EQ(form->CurrentVersionLabel()->text().toStdString(), "V02.05R03");
  EXPECT_EQ(form->NewVersionLabel()->text().toStdString(), "V02.06R01");
  EXPECT_EQ(form->StartButton()->text().toStdString(), Text(2206));

  // The RTF licence is shown formatted; Start waits for the acceptance.
  form->StartClicked();
  ASSERT_EQ(form->Step(), 2);
  EXPECT_TRUE(form->LicenceRichEdit()->isVisible());
  EXPECT_FALSE(form->LicenceMemo()->isVisible());
  // The RTF markup is gone from the plain text, and the paragraph mark became a line break.
  EXPECT_EQ(form->LicenceRichEdit()->toPlainText().toStdString(), "Licence of the new version\nUse it well.");
  // The bold group survives as bold formatting in the editor's HTML, and Start stays disabled
  // until the licence is accepted.
  EXPECT_TRUE(form->LicenceRichEdit()->toHtml().contains(QStringLiteral("font-weight:700")));
  EXPECT_FALSE(form->StartButton()->isEnabled());
  form->AcceptButton()->setChecked(true);
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(form->StartButton()->text().toStdString(), Text(2202));
  // The licence page is the picture of the window in the documentation.
  if (const char* picture = std::getenv("QUORTA_WEB_UPDATE_PICTURE")) {
    // Runs only when the environment names a file; the fixed size keeps the picture's dimensions
    // the same on every run.
    form->resize(640, 420);
    EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(picture)));
  }

  // Step 3 is reached at once; the download itself runs while WaitForStep lets events through.
  form->StartClicked();
  EXPECT_EQ(form->Step(), 3);
  EXPECT_FALSE(form->StartButton()->isVisible());
  EXPECT_TRUE(form->FileProgressBar()->isVisible());
  ASSERT_TRUE(WaitForStep(*form, 4));
  EXPECT_TRUE(form->UpdateReady()) << form->MessageLabel()->text().toStdString();
  EXPECT_EQ(form->MessageLabel()->text().toStdString(), Text(2224));
  EXPECT_EQ(form->FileProgressBar()->value(), form->FileProgressBar()->maximum());
  EXPECT_EQ(form->StartButton()->text().toStdString(), Text(2204));
  EXPECT_EQ(form->CancelButton()->text().toStdString(), Text(2203));
  // Downloaded, verified and unpacked beside the program; the program itself is untouched.
  EXPECT_EQ(InstalledVersion(), "V02.05R03\n");
  EXPECT_EQ(ReadTextFile(dir.File("Quorta.new/INIFiles/version.txt")), "V02.06R01\n");

  // Start on the ready page returns the restart result and hides the form. Afterwards Quorta holds
  // the new version, Quorta.previous the old one, and the started program has written its version
  // into started.txt.
  form->StartClicked();
  EXPECT_EQ(form->Result(), TWebUpdateForm::kResultRestart);
  EXPECT_FALSE(form->isVisible());
  ASSERT_TRUE(WaitForFile(dir.File("Quorta/started.txt")));
  EXPECT_EQ(ReadTextFile(dir.File("Quorta/started.txt")), "V02.06R01\n");
  EXPECT_EQ(InstalledVersion(), "V02.06R01\n");
  EXPECT_EQ(ReadTextFile(dir.File("Quorta.previous/INIFiles/version.txt")), "V02.05R03\n");
  // The new version starts with factory settings.
  EXPECT_NE(ReadTextFile(dir.File("Quorta/INIFiles/Quorta.ini")).find("firstStart=1"), std::string::npos);
}

TEST_F(WebUpdate, InstallAbandonedWhileTheProgramStaysOpenChangesNothing) {
  WriteControlFile("quorta-V02.06R01.tar.gz", *FileSha256Hex(archive), "");
  const pid_t program = Spawn({"sleep", "120"});  // the program that does not end
  ASSERT_GT(program, 0);
  TWebUpdateOptions options;
  options.Source = ReadUpdateSource(Settings(server->Url("control.json")).IniFileName());
  options.ProgramFile = "Quorta";
  options.ProgramPid = program;
  TWebUpdateForm form(*settings, options);
  form.show();
  // With an empty licence the second Start goes straight to the download, so the next wait is for
  // step 4.
  form.StartClicked();
  ASSERT_TRUE(WaitForStep(form, 1));
  form.StartClicked();
  ASSERT_TRUE(WaitForStep(form, 4));
  ASSERT_TRUE(form.UpdateReady());
  form.StartClicked();
  ASSERT_EQ(form.Result(), TWebUpdateForm::kResultRestart);
  ASSERT_TRUE(fs::exists(dir.File("Quorta/restart.sh")));

  // The restart script was started while the program process is still alive; AbandonInstall must
  // end it, and kill with signal 0 fails once it is gone.
  const qint64 script = form.ScriptPid();
  ASSERT_GT(script, 0);
  form.AbandonInstall();
  EXPECT_TRUE(QTest::qWaitFor([&] { return kill(static_cast<pid_t>(script), 0) != 0; }, 20000));
  // The program process is killed only after the script checks, then reaped with waitpid.
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_EQ(form.Result(), TWebUpdateForm::kResultNone);
  EXPECT_FALSE(fs::exists(dir.File("Quorta/restart.sh")));
  // A finished install writes firstStart=1; after abandoning, the ini must still say firstStart=0,
  // and no Quorta.previous may exist.
  EXPECT_NE(ReadTextFile(dir.File("Quorta/INIFiles/Quorta.ini")).find("firstStart=0"), std::string::npos);
  EXPECT_EQ(InstalledVersion(), "V02.05R03\n");
  EXPECT_FALSE(fs::exists(dir.File("Quorta.previous")));
}

TEST_F(WebUpdate, FailedDownloadsLeaveTheInstalledProgramUntouched) {
  // Each case serves the release in a way the download must reject: a hash of other data, or a
  // server path under truncated/ or stall/ that cuts off or stalls the transfer. Detail is the
  // text number the message must contain.
  const std::string goodSha = *FileSha256Hex(archive);
  const struct {
    const char* Name;
    std::string ArchivePath;
    std::string Sha;
    int Detail;
  } cases[] = {
      {"wrong SHA-256", "quorta-V02.06R01.tar.gz", Sha256Hex("another archive"), 2230},
      {"truncated", "truncated/quorta-V02.06R01.tar.gz", goodSha, 2231},
      {"stalled", "stall/quorta-V02.06R01.tar.gz", goodSha, 2232},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case writes its own control file and builds a fresh form on fresh settings; the
    // previous form was destroyed at the end of the last iteration.
    WriteControlFile(c.ArchivePath, c.Sha, "Plain licence\\nsecond line");
    const auto form = Form(server->Url("control.json"));
    DownloadThrough(*form);
    EXPECT_FALSE(form->UpdateReady());
    const std::string message = form->MessageLabel()->text().toStdString();
    EXPECT_NE(message.find(Text(2225)), std::string::npos) << message;
    EXPECT_NE(message.find(Text(c.Detail)), std::string::npos) << message;
    EXPECT_FALSE(form->StartButton()->isVisible());
    EXPECT_EQ(form->CancelButton()->text().toStdString(), Text(2203));
    EXPECT_EQ(InstalledVersion(), "V02.05R03\n");
    // Nothing may be left behind: no unpacked folder, no restart script, and neither the archive
    // nor its .part file in INIFiles/Update.
    EXPECT_FALSE(fs::exists(dir.File("Quorta.new")));
    EXPECT_FALSE(fs::exists(dir.File("Quorta/restart.sh")));
    EXPECT_FALSE(fs::exists(dir.File("Quorta/INIFiles/Update/V02_06R01.tar.gz")));
    EXPECT_FALSE(fs::exists(dir.File("Quorta/INIFiles/Update/V02_06R01.tar.gz.part")));
    form->CancelClicked();
    EXPECT_EQ(form->Result(), TWebUpdateForm::kResultNone);
  }
}

TEST_F(WebUpdate, VerifiedArchiveWithoutTheProgramIsNotInstallable) {
  // An archive holding only version.txt passes the hash check, but it must still be refused
  // because the program file is missing.
  dir.Write("noprogram/INIFiles/version.txt", "V02.06R01\n");
  const std::string noProgram = PackFolder(dir, "noprogram", "server/noprogram.tar.gz");
  WriteControlFile("noprogram.tar.gz", *FileSha256Hex(noProgram), "");
  const auto form = Form(server->Url("control.json"));
  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 1));
  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 4));
  EXPECT_FALSE(form->UpdateReady());
  const std::string message = form->MessageLabel()->text().toStdString();
  EXPECT_EQ(message.find(Text(2223)), 0u) << message;
  EXPECT_NE(message.find(Text(2233)), std::string::npos) << message;
  EXPECT_FALSE(form->StartButton()->isVisible());
  EXPECT_FALSE(fs::exists(dir.File("Quorta.new")));
  EXPECT_EQ(InstalledVersion(), "V02.05R03\n");
}

TEST_F(WebUpdate, CancelDuringTheDownloadSaysSoAndInstallsNothing) {
  // The stall path keeps the download in step 3 long enough for Cancel to arrive while it runs.
  WriteControlFile("stall/quorta-V02.06R01.tar.gz", *FileSha256Hex(archive), "");
  const auto form = Form(server->Url("control.json"));
  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 1));
  // Without a licence text the download follows at once.
  form->StartClicked();
  ASSERT_EQ(form->Step(), 3);
  form->CancelClicked();
  // Cancel during the download ends on step 4 with the cancel message and leaves the form open.
  ASSERT_TRUE(WaitForStep(*form, 4));
  EXPECT_EQ(form->MessageLabel()->text().toStdString(), Text(2227));
  EXPECT_FALSE(form->UpdateReady());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(InstalledVersion(), "V02.05R03\n");
  EXPECT_FALSE(fs::exists(dir.File("Quorta.new")));
  EXPECT_FALSE(fs::exists(dir.File("Quorta/INIFiles/Update/V02_06R01.tar.gz.part")));
}

TEST_F(WebUpdate, PlainLicenceIsShownLineByLineAndSavedForTheTextEditor) {
  // The doubled backslash becomes a JSON escape, so the licence reaches the form as two lines.
  WriteControlFile("quorta-V02.06R01.tar.gz", *FileSha256Hex(archive), "Plain licence\\nsecond line");
  const auto form = Form(server->Url("control.json"));
  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 1));
  form->StartClicked();
  ASSERT_EQ(form->Step(), 2);
  EXPECT_TRUE(form->LicenceMemo()->isVisible());
  EXPECT_FALSE(form->LicenceRichEdit()->isVisible());
  EXPECT_EQ(form->LicenceMemo()->blockCount(), 2);
  // SaveLicenceText writes the shown text to eula.txt in INIFiles/Update, with a newline after the
  // last line, and returns that path.
  const std::string saved = form->SaveLicenceText();
  EXPECT_EQ(saved, dir.File("Quorta/INIFiles/Update/eula.txt"));
  EXPECT_EQ(ReadTextFile(saved), "Plain licence\nsecond line\n");
  // Not accepting ends the update without a download.
  form->StartClicked();
  EXPECT_EQ(form->Result(), TWebUpdateForm::kResultNone);
  EXPECT_FALSE(fs::exists(dir.File("Quorta.new")));
}

TEST_F(WebUpdate, SameVersionOffersNothing) {
  // The only entry carries the installed version and no licence, so nothing newer is offered and
  // the form ends on step 5.
  dir.Write("server/control.json", R"({"quortaUpdate": 1, "versions": [{"version": "V02.05R03",
      "archive": "quorta-V02.06R01.tar.gz", "sha256": ")" + *FileSha256Hex(archive) + R"("}]})");
  const auto form = Form(server->Url("control.json"));
  form->StartClicked();
  ASSERT_TRUE(WaitForStep(*form, 5));
  EXPECT_EQ(form->MessageLabel()->text().toStdString(), Text(2209));
  EXPECT_FALSE(form->StartButton()->isVisible());
  EXPECT_EQ(form->CancelButton()->text().toStdString(), Text(2203));
}

TEST_F(WebUpdate, UnusableUpdateSourceEndsOnTheErrorPage) {
  dir.Write("server/broken.json", "<html>not an update list</html>");
  // Text() below needs settings before the cases are built.
  Settings("");  // the texts, for the expected details
  // Listening and closing at once yields a loopback port that was just free, so a connection to it
  // is refused.
  QTcpServer closed;  // a port that nobody listens on once it is closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/control.json";
  closed.close();
  // Each source fails differently: a page that is not JSON, a file the server does not have, a
  // closed port, and no URL at all. Every message must start with text 2228 and contain the case's
  // Detail.
  const struct {
    std::string Url;
    std::string Detail;
  } cases[] = {
      {server->Url("broken.json"), "no valid JSON"},
      {server->Url("missing.json"), "File not found"},
      {closedUrl, "refused"},
      {"", Text(2235)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    const auto form = Form(c.Url);
    form->StartClicked();
    ASSERT_TRUE(WaitForStep(*form, 6));
    const std::string message = form->MessageLabel()->text().toStdString();
    EXPECT_EQ(message.find(Text(2228)), 0u) << message;
    EXPECT_NE(message.find(c.Detail), std::string::npos) << message;
    EXPECT_FALSE(form->StartButton()->isVisible());
  }
}

TEST(WebUpdateFromMainWindow, CtrlUOpensTheWindowAndCancelKeepsTheProgramRunning) {
  MainFormHarness h;
  TMainForm& form = *h.form;
  // The action must count as enabled although it is hidden, and Ctrl+U must still open the dialog.
  form.UpdateActions();
  EXPECT_TRUE(StateOf(ComputeMainActionStates(form.ActionInputs()), TMainAction::WebUpdate).Enabled);
  EXPECT_FALSE(form.Action(TMainAction::WebUpdate)->isVisible());
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  std::string seenTitle;
  int seenStep = -1;
  // The checks after keyClick need this zero timer to have run by then, which happens inside the
  // dialog's own event loop during the key press. It finds the dialog by object name, records
  // title and step, and cancels it; if no dialog is found, seenStep stays -1 and the checks fail.
  QTimer::singleShot(0, &form, [&] {
    auto* update = dynamic_cast<TWebUpdateForm*>(form.findChild<QDialog*>(QStringLiteral("WebUpdateForm")));
    if (!update) return;
    seenTitle = update->windowTitle().toStdString();
    seenStep = update->Step();
    update->CancelClicked();
  });
  QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(seenTitle, h.Text(53));
  EXPECT_EQ(seenStep, 0);
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace quorta::testing
