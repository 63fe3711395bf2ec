// The program on the desktop: files named on the command line open as pages,
// a second start with files hands them to the running copy (the real program
// twice, offscreen, on a private copy of its folder), the hand-over itself
// with bad peers, and the shared MIME definition that lets the desktop offer
// the program for its files, recognised by content where the name says
// nothing.

#include "shell/FileHandOver.h"
#include "shell/SingleInstance.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QMimeDatabase>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <regex>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::TempDir;

std::string SourceFile(const std::string& relative) { return std::string(QUORTA_SOURCE_DIR) + "/" + relative; }

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A private program folder: the program beside its INIFiles, as installed,
// starting without a scan window.
struct ProgramFolder {
  ProgramFolder() {
    const fs::path built(QUORTA_PROGRAM_PATH);
    fs::copy_file(built, folder.File("Quorta"));
    fs::copy(built.parent_path() / "INIFiles", folder.File("INIFiles"), fs::copy_options::recursive);
    for (const char* own : {"Quorta.ini", "scan.ini", "history.txt", "devices.txt", "Quorta.lock"})
      fs::remove(folder.File(std::string("INIFiles/") + own));
    fs::create_directories(folder.File("Data"));
    folder.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=0\nautoStart=0\nshowScanDialog=0\n");
  }
  std::string Program() const { return folder.File("Quorta"); }
  std::vector<std::string> History() const { return testsupport::ReadFileLines(folder.File("INIFiles/history.txt")); }
  // A data file of the tests under a new name in the folder's Data.
  std::string DataFile(const std::string& fixture, const std::string& name) {
    const std::string path = folder.File("Data/" + name);
    fs::copy_file(SourceFile("tests/data/" + fixture), path);
    return path;
  }
  TempDir folder;
};

TEST(DesktopStart, FilesOpenAsPagesAndASecondStartHandsItsFilesOver) {
  ProgramFolder program;
  const std::string first = program.DataFile("own_tab.dat", "first.dat");
  const std::string recording = program.DataFile("rec_a.qlrx", "log of tank 2.qlrx");
  const std::string foreign = program.DataFile("tembic_en.dat", "tembic.dat");
  // The second start names one file relative to its working folder.
  const std::string foreignRelative = fs::relative(foreign, fs::current_path()).string();

  std::optional<testsupport::ProcessRun> second;
  const auto run = testsupport::RunAndSignalWhen(
      program.Program(), {first},
      [&](const std::string&) {
        const auto history = program.History();
        if (!second && Contains(history, first)) second = testsupport::RunToExit(program.Program(), {recording, foreignRelative}, 60s);
        return second && Contains(history, recording) && Contains(history, foreign);
      },
      SIGTERM, 120s);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  ASSERT_TRUE(second.has_value()) << "the first copy never opened its file: " << run.stderrText;
  EXPECT_EQ(second->exitCode, 0) << "the second copy ends once the files are handed over\n" << second->stderrText;
  const auto history = program.History();
  EXPECT_TRUE(Contains(history, first));
  EXPECT_TRUE(Contains(history, recording)) << "a name with blanks";
  EXPECT_TRUE(Contains(history, foreign)) << "a relative name, made absolute by the second copy";
  EXPECT_FALSE(fs::exists(program.folder.File("INIFiles/Quorta.lock"))) << "the first copy ended normally";
}

// A server name of this test process alone.
std::string OwnServerName() { return "quorta-test-" + std::to_string(::getpid()); }

// Runs a blocking client on another thread while this one serves.
template <typename Fn>
auto WhileServing(Fn client) {
  auto result = std::async(std::launch::async, client);
  EXPECT_TRUE(QTest::qWaitFor([&] { return result.wait_for(0s) == std::future_status::ready; }, 30000));
  return result.get();
}

TEST(FileHandOver, TheRunningCopyGetsEveryNameOfAMessage) {
  TFileHandOverServer server;
  ASSERT_TRUE(server.Listen(OwnServerName()));
  std::vector<std::vector<std::string>> received;
  server.OnFiles = [&received](const std::vector<std::string>& files) { received.push_back(files); };

  const std::vector<std::string> files = {"/data/a.dat", "/data/with blanks.qlrx", "/data/Größe µm.dat"};
  EXPECT_TRUE(WhileServing([&] { return HandOverFiles(OwnServerName(), files); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
  EXPECT_EQ(received[0], files);

  // A name with a line end cannot be told apart from two names: it is left out.
  EXPECT_TRUE(WhileServing([&] { return HandOverFiles(OwnServerName(), {"/x/one\n/x/two", "/x/three"}); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
  EXPECT_EQ(received[1], std::vector<std::string>{"/x/three"});
}

TEST(FileHandOver, NoRunningCopyOrABadPeerChangesNothing) {
  EXPECT_FALSE(HandOverFiles("quorta-test-nobody-" + std::to_string(::getpid()), {"/a.dat"}, 2s));

  TFileHandOverServer server;
  ASSERT_TRUE(server.Listen(OwnServerName()));
  int calls = 0;
  server.OnFiles = [&calls](const std::vector<std::string>&) { ++calls; };
  // More than a list of names could be, without its end: the connection is dropped.
  const bool dropped = WhileServing([] {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(OwnServerName()));
    if (!socket.waitForConnected(5000)) return false;
    const QByteArray junk(64 * 1024, 'x');
    for (qint64 sent = 0; sent <= TFileHandOverServer::kMaxMessageBytes + junk.size(); sent += junk.size()) {
      if (socket.write(junk) < 0 || !socket.waitForBytesWritten(5000)) return true;
    }
    return socket.waitForDisconnected(5000);
  });
  EXPECT_TRUE(dropped);
  EXPECT_EQ(calls, 0);
  // The server still serves the next copy.
  EXPECT_TRUE(WhileServing([] { return HandOverFiles(OwnServerName(), {"/a.dat"}); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
}

TEST(FileHandOver, CommandLineNamesBecomeAbsoluteAndOptionsAreSkipped) {
  const std::string here = QDir::currentPath().toStdString();
  EXPECT_EQ(FileArguments({"Quorta", "a.dat", "--verbose", "/abs/b.qlr", "", "sub/c.csv"}),
            (std::vector<std::string>{here + "/a.dat", "/abs/b.qlr", here + "/sub/c.csv"}));
  EXPECT_TRUE(FileArguments({"Quorta"}).empty());
}

TEST(FileHandOver, OneNamePerLockFileAndUser) {
  TempDir a;
  TempDir b;
  const TSingleInstance first(a.Path());
  const TSingleInstance again(a.Path());
  const TSingleInstance other(b.Path());
  EXPECT_EQ(first.HandOverName(), again.HandOverName());
  EXPECT_NE(first.HandOverName(), other.HandOverName());
  EXPECT_TRUE(first.HandOverName().starts_with("quorta-" + std::to_string(::getuid()) + "-"));
}

// The desktop entry and the MIME definition: the entry takes files and names
// exactly the types the definition makes.
TEST(DesktopFiles, EntryTakesFilesOfTheDefinedTypes) {
  const std::string entry = testsupport::ReadTextFile(SourceFile("dist/quorta.desktop"));
  EXPECT_NE(entry.find("\nExec=Quorta %F\n"), std::string::npos);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(entry, match, std::regex("\nMimeType=([^\n]*)\n")));
  const std::string definition = testsupport::ReadTextFile(SourceFile("dist/quorta-mime.xml"));
  std::vector<std::string> defined;
  const std::regex type("<mime-type type=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(definition.begin(), definition.end(), type); it != std::sregex_iterator(); ++it)
    defined.push_back((*it)[1].str() + ";");
  std::string listed;
  for (const auto& t : defined) listed += t;
  EXPECT_EQ(match[1].str(), listed);

  const auto lint = testsupport::RunToExit("/usr/bin/xmllint", {"--noout", SourceFile("dist/quorta-mime.xml")});
  EXPECT_EQ(lint.exitCode, 0) << lint.stderrText;
}

// The definition installed for a user as the desktop does it: data files are
// told by their first lines whatever their name, recordings by name or title.
TEST(DesktopFiles, MimeDefinitionRecognisesTheFilesByContent) {
  TempDir home;
  fs::create_directories(home.File("mime/packages"));
  fs::copy_file(SourceFile("dist/quorta-mime.xml"), home.File("mime/packages/quorta.xml"));
  const auto update = testsupport::RunToExit("/usr/bin/update-mime-database", {home.File("mime")});
  ASSERT_EQ(update.exitCode, 0) << update.stderrText;
  ASSERT_TRUE(fs::exists(home.File("mime/mime.cache")));
  ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);

  const auto copy = [&home](const std::string& fixture, const std::string& name) {
    fs::copy_file(SourceFile("tests/data/" + fixture), home.File(name));
    return home.File(name);
  };
  home.Write("notes.dat", "Some other program's numbers\n1 2 3\n");
  const struct {
    std::string file;
    const char* type;
  } cases[] = {
      {copy("own_tab.dat", "own.dat"), "application/x-quorta-data"},
      {copy("own_semicolon.dat", "old.dat"), "application/x-quorta-data"},
      {copy("tembic_de.dat", "sibling.dat"), "application/x-quorta-data"},
      {copy("own_particles.dat", "no extension"), "application/x-quorta-data"},
      {copy("rec_a.qlrx", "rec.qlrx"), "application/x-quorta-recording"},
      {copy("rec_nostamp_1.qlr", "rec.qlr"), "application/x-quorta-recording"},
      {copy("rec_subtimes.qlr", "renamed.dat"), "application/x-quorta-recording"},
      {copy("logger.csv", "dk77"), "application/x-quorta-logger-csv"},
      {home.File("notes.dat"), "text/plain"},
  };
  const QMimeDatabase database;
  for (const auto& c : cases) {
    EXPECT_EQ(database.mimeTypeForFile(QString::fromStdString(c.file)).name().toStdString(), c.type) << c.file;
  }
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quorta
