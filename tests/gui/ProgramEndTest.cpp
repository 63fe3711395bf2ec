// The desktop program asked to end while it records (SIGTERM, as a session's
// end or a service manager sends it): it stops the recording cleanly and
// exits, and the data file holds every measured line with a header that
// counts them. Runs the real program, offscreen, on a private copy of its
// folder against the simulator.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <filesystem>

#include "shell/TerminationSignals.h"
#include "tests/gui/ProgramFolder.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace quorta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DataLines;
using testing::HeaderRecordCount;
using testing::OnlyDataFile;

TEST(ProgramEnd, SigtermWhileRecordingStopsTheRecordingCleanlyAndExits) {
  testsupport::SimProcess sim(
      testsupport::BusesConfig({testsupport::BusJson(3, {testsupport::ParticleCounterSensor('a', 4711)})}));
  const testing::ProgramFolder folder(sim.ComportsIniPath());
  const std::string data = folder.File("Data");
  folder.AutoStartRecordingInto(data);

  const auto run = testsupport::RunAndSignalWhen(
      folder.Program(), {},
      [&data](const std::string&) {
        const std::string file = OnlyDataFile(data);
        return !file.empty() && DataLines(testsupport::ReadTextFile(file)) >= 2;
      },
      SIGTERM, 120s);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_NE(run.stderrText.find("Quorta: signal " + std::to_string(SIGTERM) + " received, closing"), std::string::npos)
      << "the end is traced: " << run.stderrText;
  EXPECT_EQ(run.stderrText.find("event loop ended with the main window open"), std::string::npos) << run.stderrText;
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
