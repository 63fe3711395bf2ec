// The desktop program asked to end while it records (SIGTERM, as a session's
// end or a service manager sends it): it stops the recording cleanly and
// exits, and the data file holds every measured line with a header that
// counts them. Runs the real program, offscreen, on a private copy of its
// folder against the simulator.

#include "shell/TerminationSignals.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::TempDir;

int DataLines(const std::string& text) {
  static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t)");
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += std::regex_search(line, kDataLine) ? 1 : 0;
  return lines;
}

// The RecordCount of a data file's header; -1 when it has none.
int HeaderRecordCount(const std::string& text) {
  static const std::regex kCount(R"((^|\n)RecordCount\t(\d+))");
  std::smatch match;
  return std::regex_search(text, match, kCount) ? std::stoi(match[2]) : -1;
}

// The single data file of a folder; empty when there is none (or several).
std::string OnlyDataFile(const std::string& folder) {
  std::string found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".dat") continue;
    if (!found.empty()) return {};
    found = entry.path().string();
  }
  return found;
}

TEST(ProgramEnd, SigtermWhileRecordingStopsTheRecordingCleanlyAndExits) {
  testsupport::SimProcess sim(
      testsupport::BusesConfig({testsupport::BusJson(3, {testsupport::ParticleCounterSensor('a', 4711)})}));
  // A private program folder: the program beside its INIFiles, as installed.
  TempDir folder;
  const fs::path built(QUORTA_PROGRAM_PATH);
  fs::copy_file(built, folder.File("Quorta"));
  fs::copy(built.parent_path() / "INIFiles", folder.File("INIFiles"), fs::copy_options::recursive);
  for (const char* own : {"Quorta.ini", "scan.ini", "history.txt", "devices.txt", "Quorta.lock"}) {
    fs::remove(folder.File(std::string("INIFiles/") + own));
  }
  fs::copy_file(sim.ComportsIniPath(), folder.File("INIFiles/comports.ini"), fs::copy_options::overwrite_existing);
  folder.Write("INIFiles/scan.ini", "[COM3]\nMode=1\nAddress=97\n");
  const std::string data = folder.File("Data");
  fs::create_directories(data);
  folder.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=0\nautoStart=1\nshowScanDialog=0\n"
                                      "[Measurement]\ninterval=10\ndataDirectory=" + data + "\n");

  const auto run = testsupport::RunAndSignalWhen(
      folder.File("Quorta"), {},
      [&data](const std::string&) {
        const std::string file = OnlyDataFile(data);
        return !file.empty() && DataLines(testsupport::ReadTextFile(file)) >= 2;
      },
      SIGTERM, 120s);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string file = OnlyDataFile(data);
  ASSERT_FALSE(file.empty()) << "one recording file";
  const std::string text = testsupport::ReadTextFile(file);
  const int lines = DataLines(text);
  EXPECT_GE(lines, 2);
  EXPECT_EQ(HeaderRecordCount(text), lines) << "the header counts every line: the file was closed";
  EXPECT_FALSE(fs::exists(folder.File("INIFiles/Quorta.lock"))) << "the program ended normally";
}

TEST(TerminationSignals, ASignalReachesTheEventLoopAndTheOldHandlerComesBack) {
  static volatile std::sig_atomic_t previousCalls = 0;
  struct sigaction previous {};
  previous.sa_handler = [](int) { previousCalls = previousCalls + 1; };
  sigemptyset(&previous.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGHUP, &previous, &saved), 0);
  {
    TTerminationSignals watcher({SIGHUP});
    ASSERT_TRUE(watcher.Installed());
    TTerminationSignals second({SIGHUP});
    EXPECT_FALSE(second.Installed()) << "one watcher at a time";
    std::vector<int> received;
    watcher.OnSignal = [&received](int number) { received.push_back(number); };
    ::raise(SIGHUP);
    ::raise(SIGHUP);
    for (int i = 0; i < 100 && received.size() < 2; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGHUP}));
    EXPECT_EQ(previousCalls, 0);
  }
  ::raise(SIGHUP);
  EXPECT_EQ(previousCalls, 1) << "the handler from before the watcher";
  ::sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
}  // namespace quorta
