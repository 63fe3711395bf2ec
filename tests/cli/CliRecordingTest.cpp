// The command-line program end to end: the simulator and quorta-cli run as
// processes; the data file a recording writes is checked against the own
// data-file layout, then read back by info and convert.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::ReadFileLines;
using quorta::testsupport::RunAndSignalAfterOutput;
using quorta::testsupport::RunAndSignalWhen;
using quorta::testsupport::RunToExit;
using quorta::testsupport::SimProcess;
using quorta::testsupport::TempDir;

namespace {

const std::string kBus = quorta::testsupport::BusesConfig(
    {quorta::testsupport::BusJson(3, {quorta::testsupport::ParticleCounterSensor('a')})});

class CliRecording : public ::testing::Test {
 protected:
  CliRecording() : sim_(kBus) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
    std::ofstream(ScanIni()) << "[COM3]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=97\n";
  }
  ~CliRecording() override { ::unsetenv("QUORTA_COMPORTS_INI"); }

  std::string ScanIni() const { return dir_.File("scan.ini"); }
  quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) {
    return RunToExit(QUORTA_CLI_PATH, args, std::chrono::seconds(120));
  }

  TempDir dir_;
  SimProcess sim_;
};

}  // namespace

TEST_F(CliRecording, ScanRecordInfoAndConvert) {
  const auto scan = Cli({"scan", "--scan-ini", ScanIni()});
  ASSERT_EQ(scan.exitCode, 0) << scan.stderrText;
  EXPECT_NE(scan.stdoutText.find("PX52 ST 1.24  serial PX10233  at COM3:a"), std::string::npos) << scan.stdoutText;
  EXPECT_NE(scan.stdoutText.find("Temp         °C      -20 .. 120  (1 decimals)"), std::string::npos);

  const std::string data = dir_.File("rec.dat");
  const auto record = Cli({"record", "--interval", "10", "--count", "2", "--scan-ini", ScanIni(), "--out", data});
  ASSERT_EQ(record.exitCode, 0) << record.stderrText;
  // A line naming the columns, then one line per measurement: date and time,
  // then every channel with its decimals.
  std::istringstream printed(record.stdoutText);
  std::string line;
  ASSERT_TRUE(std::getline(printed, line));
  EXPECT_EQ(line, "Time\tPX52 ST 1.24 4µm(c)\tPX52 ST 1.24 Temp [°C]");
  int lines = 0;
  while (std::getline(printed, line)) {
    ++lines;
    EXPECT_NE(line.find("\t42000\t23.5"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 2);

  const auto file = ReadFileLines(data);
  ASSERT_GE(file.size(), 4u);
  EXPECT_NE(file[0].find(" Data File"), std::string::npos);
  EXPECT_EQ(file[3], "RecordCount\t2");
  EXPECT_EQ(file[4], "Interval\t10.00");
  const auto dataMark = std::find(file.begin(), file.end(), "*Data*");
  ASSERT_NE(dataMark, file.end());
  ASSERT_EQ(file.end() - dataMark, 4) << "the mark, the column line and two data lines";
  EXPECT_EQ(dataMark[1], "Date\tTime\tState\t4\xB5m(c)\tTemp");
  EXPECT_NE(dataMark[2].find("\t0.00\t42000.00\t23.50"), std::string::npos) << dataMark[2];

  const auto info = Cli({"info", data, "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find(R"("records":2)"), std::string::npos) << info.stdoutText;
  EXPECT_NE(info.stdoutText.find(R"("sensorId":"PX52 ST 1.24")"), std::string::npos);

  const auto tsv = Cli({"convert", data});
  ASSERT_EQ(tsv.exitCode, 0) << tsv.stderrText;
  EXPECT_NE(tsv.stdoutText.find("\t42000.00\t23.50\t\t\n"), std::string::npos) << tsv.stdoutText;
  const auto csv = Cli({"convert", data, "--to", "csv"});
  EXPECT_EQ(csv.stdoutText.substr(0, csv.stdoutText.find("\r\n")),
            "date,time,PX52 ST 1.24 4µm(c),PX52 ST 1.24 Temp [°C],comment");
}

TEST_F(CliRecording, CtrlCOrSigtermEndsTheRecordingWithTheFileComplete) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string data = dir_.File("stopped-" + std::to_string(signal) + ".dat");
    const auto record =
        RunAndSignalAfterOutput(QUORTA_CLI_PATH,
                                {"record", "--interval", "10", "--duration", "3600", "--scan-ini", ScanIni(), "--out", data},
                                "\t42000", signal, std::chrono::seconds(120));
    EXPECT_EQ(record.exitCode, 0) << "signal " << signal << ": " << record.stderrText;
    const auto file = ReadFileLines(data);
    const auto dataMark = std::find(file.begin(), file.end(), "*Data*");
    ASSERT_NE(dataMark, file.end()) << "signal " << signal;
    const auto recorded = file.end() - dataMark - 2;
    EXPECT_GE(recorded, 1);
    EXPECT_EQ(file[3], "RecordCount\t" + std::to_string(recorded)) << "the header counts every line written";
    const auto info = Cli({"info", data, "--json"});
    EXPECT_EQ(info.exitCode, 0) << info.stderrText;
  }
}

// Power loss: the recording killed outright at random moments around the
// start of the file and its first lines (fixed seeds). Every line reported
// as measured is in the file, at most the last line is incomplete, and info
// opens the file with the lines it holds.
TEST_F(CliRecording, KilledAtRandomMomentsTheFileKeepsEveryReportedLine) {
  static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t\d\d:\d\d:\d\d(\t[^\t]*)+$)");
  int withLines = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random));
    const std::string data = dir_.File("killed" + std::to_string(seed) + ".dat");
    const auto killedRun = [&] {
      std::optional<std::chrono::steady_clock::time_point> columnsShown;
      return RunAndSignalWhen(
          QUORTA_CLI_PATH, {"record", "--interval", "10", "--scan-ini", ScanIni(), "--out", data},
          [&](const std::string& out) {
            if (!columnsShown && out.find("Time\t") != std::string::npos) {
              columnsShown = std::chrono::steady_clock::now();
            }
            return columnsShown && std::chrono::steady_clock::now() - *columnsShown >= delay;
          },
          SIGKILL, std::chrono::seconds(60));
    };
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(delay.count()) + " ms after the start");
    // A sensor killed in the middle of its first exchange may stay busy for
    // a moment, as after any power loss: the scan finds it a little later.
    auto run = killedRun();
    for (int retry = 0; retry < 5 && run.exitCode == 1 && run.stderrText.find("no device found") != std::string::npos;
         ++retry) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      run = killedRun();
    }
    ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.stderrText;
    const int reported = static_cast<int>(std::count(run.stdoutText.begin(), run.stdoutText.end(), '\n')) - 1;
    if (!std::filesystem::exists(data) || std::filesystem::file_size(data) == 0) {
      EXPECT_EQ(reported, 0) << "lines reported without a file";
      continue;
    }
    const std::string text = quorta::testsupport::ReadTextFile(data);
    const std::vector<std::string> lines = ReadFileLines(data);
    // A line cut by the kill has no line end; only the last one may be.
    const bool lastCut = !text.ends_with("\r\n");
    int complete = 0;
    for (std::size_t i = 0; i + (lastCut ? 1 : 0) < lines.size(); ++i) {
      if (std::regex_match(lines[i], kDataLine)) ++complete;
    }
    EXPECT_GE(complete, reported) << text;
    withLines += complete > 0 ? 1 : 0;

    const auto info = RunToExit(QUORTA_CLI_PATH, {"info", data}, std::chrono::seconds(60));
    ASSERT_EQ(info.exitCode, 0) << info.stderrText << "\n" << text;
    const auto counts = [&info](int records) {
      return info.stdoutText.find("records   " + std::to_string(records) + "\n") != std::string::npos;
    };
    EXPECT_TRUE(counts(complete) || (lastCut && counts(complete + 1))) << info.stdoutText;
    if (complete > 0) {
      EXPECT_NE(info.stderrText.find(" / 0"), std::string::npos)
          << "the header still announces no records: " << info.stderrText;
    }
  }
  EXPECT_GT(withLines, 0) << "some kills came after the first line";
}

TEST_F(CliRecording, ADiskThatFillsUpEndsTheRecordingWithAMessageAndKeepsTheLines) {
  quorta::testsupport::SmallDisk disk(dir_.File("small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  const std::string data = disk.File("rec.dat");
  // A full disk before the start: no recording, no file.
  disk.Fill();
  const auto refused = Cli({"record", "--interval", "10", "--count", "1", "--scan-ini", ScanIni(), "--out", data});
  EXPECT_EQ(refused.exitCode, 1) << refused.stderrText;
  EXPECT_NE(refused.stderrText.find("the recording could not start"), std::string::npos) << refused.stderrText;
  EXPECT_FALSE(std::filesystem::exists(data));
  disk.Release();

  // The disk fills up once the first line is in: the lines still fit the
  // file's last page, the final header does not.
  const auto run = RunAndSignalWhen(
      QUORTA_CLI_PATH, {"record", "--interval", "10", "--count", "2", "--scan-ini", ScanIni(), "--out", data},
      [&](const std::string& out) {
        if (std::count(out.begin(), out.end(), '\n') < 2) return false;
        disk.Fill();
        return true;
      },
      0, std::chrono::seconds(120));
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  EXPECT_NE(run.stderrText.find("writing " + data + " failed; the records before stay in it"), std::string::npos)
      << run.stderrText;
  disk.Release();
  const std::string text = quorta::testsupport::ReadTextFile(data);
  EXPECT_TRUE(text.ends_with("\r\n"));
  static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t\d\d:\d\d:\d\d(\t[^\t]*)+$)");
  const auto lines = ReadFileLines(data);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return std::regex_match(line, kDataLine); }), 2)
      << text;
  const auto info = Cli({"info", data});
  ASSERT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find("records   2\n"), std::string::npos) << info.stdoutText;
  EXPECT_NE(info.stderrText.find("2 / 0"), std::string::npos) << "the header still announces no records";
}

TEST_F(CliRecording, ErrorsHaveClearMessagesAndExitCodes) {
  TempDir empty;
  std::ofstream(empty.File("scan.ini")) << "[COM3]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=122\n";
  std::ofstream(empty.File("missing-port.ini")) << "[COM77]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=97\n";
  std::ofstream(empty.File("garbage.dat")) << "\x01\x02 not a data file\n";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"scan", "--scan-ini", empty.File("scan.ini")}, 1, "no device found"},
      {{"scan", "--scan-ini", empty.File("missing-port.ini")}, 1, "port missing: COM77"},
      {{"scan", "--scan-ini", empty.File("missing-port.ini")}, 1, "no device found"},
      {{"scan", "--scan-ini", empty.File("none.ini")}, 1, "no scan settings"},
      {{"record", "--interval", "9", "--count", "1", "--scan-ini", ScanIni()}, 2, "interval is invalid"},
      // The measuring thread measures on whole seconds.
      {{"record", "--interval", "10.5", "--count", "1", "--scan-ini", ScanIni()}, 2, "interval is invalid"},
      {{"record", "--count", "1"}, 2, "--interval is required"},
      {{"info", empty.File("garbage.dat")}, 1, "garbage.dat"},
      {{"info", empty.File("none.dat")}, 1, "no such file"},
      {{"convert", empty.File("none.dat"), "--to", "ods"}, 2, "ods"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message << ": " << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
}

// The command records as the program does, with the program's recording
// settings: here without the State column, and going on in a new file at the
// daily change time. A private copy of the program folder holds those settings.
TEST_F(CliRecording, FollowsTheRecordingSettingsAndTheDailyFileChange) {
  namespace fs = std::filesystem;
  const fs::path built(QUORTA_CLI_PATH);
  TempDir folder;
  const fs::path inifiles = fs::path(folder.Path()) / "INIFiles";
  fs::copy(built.parent_path() / "INIFiles", inifiles, fs::copy_options::recursive);
  const fs::path program = fs::path(folder.Path()) / built.filename();
  fs::copy_file(built, program);

  // The change comes at the next full minute; the recording runs on for 15 s after it.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The scan before the recording takes a few seconds: a change too close
  // would pass before the first measurement.
  const int minutesAhead = 60 - local.tm_sec < 25 ? 2 : 1;
  const int secondsToChange = 60 * minutesAhead - local.tm_sec;
  std::tm change = local;
  change.tm_sec = 0;
  change.tm_min += minutesAhead;
  std::mktime(&change);
  char changeText[8];
  std::strftime(changeText, sizeof changeText, "%H:%M", &change);
  std::ofstream(inifiles / "Quorta.ini") << "[Measurement]\nsaveStates=0\nnewFileActive=1\nnewFileTime=" << changeText
                                         << "\n";

  const std::string data = dir_.File("daily.dat");
  const std::string duration = std::to_string(std::max(secondsToChange + 15, 20));
  const auto record = RunToExit(program.string(),
                                {"record", "--interval", "10", "--duration", duration, "--scan-ini", ScanIni(), "--out", data},
                                std::chrono::seconds(150));
  ASSERT_EQ(record.exitCode, 0) << record.stderrText;
  const std::string next = dir_.File("daily-2.dat");
  ASSERT_TRUE(fs::exists(next)) << record.stderrText;
  EXPECT_NE(record.stderrText.find("recording into " + next), std::string::npos) << record.stderrText;
  for (const std::string& name : {data, next}) {
    const auto file = ReadFileLines(name);
    const auto dataMark = std::find(file.begin(), file.end(), "*Data*");
    ASSERT_NE(dataMark, file.end()) << name;
    ASSERT_GE(file.end() - dataMark, 3) << name << ": the mark, the column line and a data line at least";
    EXPECT_EQ(dataMark[1], "Date\tTime\t4\xB5m(c)\tTemp") << name << ": no State column";
  }
}
