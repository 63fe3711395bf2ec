// quorta-cli logs end to end: the simulator and the program as processes. One
// logging sensor on a serial bus, as a KTP gateway's device and behind a
// QLXTCP gateway; its logs listed, downloaded over every path into data files
// that info and convert read, and erased.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/tcplink32/LoopbackPeer.h"

using quorta::testsupport::ReadFileLines;
using quorta::testsupport::ReadTextFile;
using quorta::testsupport::RunToExit;
using quorta::testsupport::SimProcess;
using quorta::testsupport::TempDir;

namespace {

// The serial bus number; it shows up as COM6 in the program's messages.
constexpr int kCom = 6;

// The names in a folder, hidden ones (the small disk's filler) left out.
std::vector<std::string> VisibleNames(const std::string& folder) {
  // The names are sorted so the comparison does not depend on the order the directory listing
  // returns.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the lines after the "*Data*" marker, skipping the one line directly after it. A file
// without the marker, or one that ends on it, gives no rows.
std::vector<std::string> DataRows(const std::string& path) {
  const auto lines = ReadFileLines(path);
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  if (mark == lines.end() || mark + 1 == lines.end()) return {};
  return std::vector<std::string>(mark + 2, lines.end());
}

// Each test gets its own temporary folder and its own simulator from LoggingSystemConfig. The
// members are declared in the order the constructor needs: the two ports before sim_, which is
// built from them, and dir_ before the constructor body writes scan.ini into it.
class CliLogs : public ::testing::Test {
 protected:
  CliLogs()
      : ktpPort_(tcptest::FreeLoopbackPort()),
        tcpPort_(tcptest::FreeLoopbackPort()),
        sim_(quorta::testsupport::LoggingSystemConfig(kCom, ktpPort_, tcpPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
    // scan.ini names the one COM port to search; logs list and the --device runs read it through
    // --scan-ini.
    std::ofstream(ScanIni()) << "[COM" << kCom << "]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=97\n";
  }
  ~CliLogs() override { ::unsetenv("QUORTA_COMPORTS_INI"); }

  std::string ScanIni() const { return dir_.File("scan.ini"); }
  // Log downloads get three minutes per run.
  quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) {
    return RunToExit(QUORTA_CLI_PATH, args, std::chrono::seconds(180));
  }
  std::vector<std::string> Serial() { return {"--port", std::to_string(kCom), "--address", "a"}; }
  // Takes the first list by value and returns it with the second appended, used for command
  // options followed by device options.
  std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  int ktpPort_;
  int tcpPort_;
  TempDir dir_;
  SimProcess sim_;
};

}  // namespace

TEST_F(CliLogs, ListThenDownloadOverEveryPathGivesTheSameRows) {
  const auto list = Cli({"logs", "list", "--scan-ini", ScanIni()});
  ASSERT_EQ(list.exitCode, 0) << list.stderrText;
  // The list line gives the sensor, its serial, where it answers and its number of logs; each log
  // line follows with its record count and start.
  EXPECT_NE(list.stdoutText.find("WT2 LOG 2.20  serial WL5150  at COM6:a: 2 logs"), std::string::npos) << list.stdoutText;
  EXPECT_NE(list.stdoutText.find("Tank A"), std::string::npos);
  EXPECT_NE(list.stdoutText.find("30 records  01.01.2000 00:00:00"), std::string::npos) << list.stdoutText;
  const auto json = Cli({"logs", "list", "--scan-ini", ScanIni(), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.stderrText;
  EXPECT_NE(json.stdoutText.find(R"({"name":"Run B","number":2,"records":12,"start":"01.01.2000 00:00:00"})"),
            std::string::npos)
      << json.stdoutText;

  // The three paths reach the same sensor: directly on the bus, as the KTP gateway's device, and
  // at address a behind the QLXTCP gateway.
  const std::vector<std::vector<std::string>> paths = {
      Serial(),
      {"--host", quorta::testsupport::kLoggingKtpHost, "--port", std::to_string(ktpPort_), "--protocol", "ktp"},
      {"--host", quorta::testsupport::kLoggingQlxTcpHost, "--port", std::to_string(tcpPort_), "--protocol", "qlxtcp",
       "--address", "a"}};
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string file = dir_.File("tank" + std::to_string(i) + ".dat");
    // Progress goes to stderr and ends at 100%, while stdout holds only the written file's path.
    const auto run = Cli(With({"logs", "download", "--log", "1", "--out", file}, paths[i]));
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find("log 1 Tank A: 100%"), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stdoutText, file + "\n");
    rows.push_back(DataRows(file));
  }
  // Log 1 has 30 rows, and the rows from the other two paths must equal the serial ones line for
  // line.
  ASSERT_EQ(rows[0].size(), 30u);
  EXPECT_EQ(rows[0][29], "01.01.2000\t00:29:00\t1.00\t2.90\t2.95\t2.85\t29.10\t29.60\t28.60");
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_EQ(rows[2], rows[0]);

  // info and convert then read the downloaded file, which shows both accept it as a data file.
  const auto info = Cli({"info", dir_.File("tank0.dat"), "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find(R"("sensorId":"WT2 LOG 2.20")"), std::string::npos) << info.stdoutText;
  const auto tsv = Cli({"convert", dir_.File("tank0.dat")});
  ASSERT_EQ(tsv.exitCode, 0) << tsv.stderrText;
  EXPECT_NE(tsv.stdoutText.find("\t2.90\t2.95\t2.85\t29.10\t29.60\t28.60"), std::string::npos) << tsv.stdoutText;

  // By serial, into a folder: the file is named after the log and its start.
  const auto bySerial = Cli({"logs", "download", "--log", "2", "--device", "WL5150", "--scan-ini", ScanIni(),
                             "--data-dir", dir_.Path()});
  // The file name comes from the log name and its start: "Run B" started at 01.01.2000 00:00:00
  // becomes Run_B_01012000_000000.dat.
  ASSERT_EQ(bySerial.exitCode, 0) << bySerial.stderrText;
  EXPECT_EQ(DataRows(dir_.File("Run_B_01012000_000000.dat")).size(), 12u);
}

TEST_F(CliLogs, FailuresHaveTheirMessagesAndExitCodes) {
  const std::string file = dir_.File("x.dat");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Exit codes: 4 for a device that is not found, 3 for a log that is not there, and 2 for usage
  // errors, including an erase without --yes.
  const Case cases[] = {
      {{"logs", "download", "--log", "1", "--port", std::to_string(kCom), "--address", "q", "--out", file}, 4,
       "unknown device: no sensor answers at COM6:q"},
      {{"logs", "download", "--log", "1", "--device", "XX1", "--scan-ini", ScanIni(), "--out", file}, 4,
       "unknown device: no device with the serial XX1"},
      {With({"logs", "download", "--log", "9", "--out", file}, Serial()), 3, "no log 9 on WT2 LOG 2.20"},
      {With({"logs", "download", "--log", "1"}, {"--port", "6"}), 2, "--port needs --address"},
      {{"logs", "download", "--log", "1", "--out", file}, 2, "name one device"},
      {With({"logs", "erase", "--log", "1"}, Serial()), 2, "repeat with --yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[3] + " " + c.message);
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    // No case may leave x.dat behind.
    EXPECT_FALSE(std::filesystem::exists(file));
  }

  // A device that goes silent in mid-download: failure, no file.
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a silentmidlog"), "OK");
  // The simulator's control channel answers OK once the fault is set; from then on the sensor at a
  // falls silent during a log download.
  const auto silent = Cli(With({"logs", "download", "--log", "1", "--out", file}, Serial()));
  EXPECT_EQ(silent.exitCode, 1);
  EXPECT_NE(silent.stderrText.find("download failed"), std::string::npos) << silent.stderrText;
  // A failed download leaves no partial file.
  EXPECT_FALSE(std::filesystem::exists(file));
  // Sets the sensor's fault back to none.
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a none"), "OK");
}

// Log 2 is erased before log 1. After both are gone, list exits with 3 but still prints the sensor
// with "no logs" on stdout, and a download exits with 3 as well.
TEST_F(CliLogs, EraseUntilNoLogsAreLeft) {
  for (const char* log : {"2", "1"}) {
    const auto erase = Cli(With({"logs", "erase", "--log", log, "--yes"}, Serial()));
    ASSERT_EQ(erase.exitCode, 0) << erase.stderrText;
    EXPECT_NE(erase.stdoutText.find(std::string("erased log ") + log), std::string::npos) << erase.stdoutText;
  }
  const auto list = Cli({"logs", "list", "--scan-ini", ScanIni()});
  EXPECT_EQ(list.exitCode, 3);
  EXPECT_NE(list.stdoutText.find("at COM6:a: no logs"), std::string::npos) << list.stdoutText;
  EXPECT_NE(list.stderrText.find("no logs: none of the devices found keeps a log"), std::string::npos);
  const auto download = Cli(With({"logs", "download", "--log", "1", "--out", dir_.File("y.dat")}, Serial()));
  EXPECT_EQ(download.exitCode, 3);
  EXPECT_NE(download.stderrText.find("no logs: WT2 LOG 2.20 keeps no logs"), std::string::npos) << download.stderrText;
}

// The test is skipped where no small disk can be mounted.
TEST_F(CliLogs, AFullDiskEndsTheDownloadWithTheReasonAndDamagesNothing) {
  quorta::testsupport::SmallDisk disk(dir_.File("small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  // An earlier download of the short log, that a forced download would replace.
  const std::string tank = disk.File("tank.dat");
  // This 12-row file is written before the disk is filled, and every failing case must leave it
  // untouched.
  const auto earlier = Cli(With({"logs", "download", "--log", "2", "--out", tank}, Serial()));
  ASSERT_EQ(earlier.exitCode, 0) << earlier.stderrText;
  const std::string earlierText = ReadTextFile(tank);
  ASSERT_EQ(DataRows(tank).size(), 12u);

  // Fill leaves no room on the disk. Its filler files are hidden, which is why VisibleNames leaves
  // out names that start with a dot.
  disk.Fill();
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // The three cases write in three ways: to a new file, as a forced replacement of tank.dat, and
  // under a name chosen in the folder.
  const Case cases[] = {
      {"a new file", With({"logs", "download", "--log", "1", "--out", disk.File("new.dat")}, Serial())},
      {"replacing a file", With({"logs", "download", "--log", "1", "--force", "--out", tank}, Serial())},
      {"into the folder", With({"logs", "download", "--log", "1", "--data-dir", disk.Folder()}, Serial())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("could not be written (No space left on device); no file written"), std::string::npos)
        << run.stderrText;
    // After each failure the folder holds only tank.dat with its earlier text. No partial or
    // temporary file remains, and the forced download did not remove the old file first.
    EXPECT_EQ(VisibleNames(disk.Folder()), std::vector<std::string>{"tank.dat"});
    EXPECT_EQ(ReadTextFile(tank), earlierText);
  }

  // The port was released: with room again the same download goes through.
  disk.Release();
  // With room given back, the forced download replaces tank.dat with the 30 rows of log 1, and
  // again no other visible file remains.
  const auto again = Cli(With({"logs", "download", "--log", "1", "--force", "--out", tank}, Serial()));
  ASSERT_EQ(again.exitCode, 0) << again.stderrText;
  EXPECT_EQ(DataRows(tank).size(), 30u);
  EXPECT_EQ(VisibleNames(disk.Folder()), std::vector<std::string>{"tank.dat"});
}
