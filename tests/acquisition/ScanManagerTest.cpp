// The scan manager: starting, restarting, continuing and stopping scans, the
// texts it reports, and the hidden-channel filter applied to found devices.

#include "tests/acquisition/AcquisitionFixture.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/ScanManager.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "tests/devices/FullInfoText.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

using namespace std::chrono_literals;

// This builds full info for a two-channel sensor, with the given identity as its first line.
std::string WtFullInfo(const std::string& identity) {
  auto lines = testing::QlxLines({testing::QlxChannelLines{.name = "SatLevel", .unit = "%"},
                                  testing::QlxChannelLines{.name = "Temp", .unit = "C"}});
  lines.insert(lines.begin(), identity);
  return testing::JoinLines(lines);
}

// The defaulted equality lets the collected messages be compared as a whole vector.
struct Message {
  std::string text;
  int kind;
  bool operator==(const Message&) const = default;
};

class ScanManagerTest : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  // This writes scan.ini, makes the port lister return the given ports, loads the settings and
  // builds a new manager wired to the fixture's counters; each call replaces both.
  TScanManager& Manager(const std::string& scanIni, std::vector<int> ports) {
    dir.Write("INIFiles/scan.ini", scanIni);
    scan = std::make_unique<TScanSettings>(Settings(), [ports] { return ports; });
    EXPECT_TRUE(scan->LoadFromFile(ScanIni()));
    manager = std::make_unique<TScanManager>(Settings(), *scan, TScanEnvironment{&links, &dispatcher, 0, 0ms});
    manager->OnScanMessage = [this](const std::string& text, int kind) { messages.push_back({text, kind}); };
    manager->OnScanStarted = [this] { ++started; };
    manager->OnScanStopped = [this] { ++stopped; };
    return *manager;
  }

  // A ScanState of 100 marks a finished scan. The dispatcher is pumped while waiting so the scan's
  // posts to the main thread are delivered.
  void WaitUntilDone() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (manager->ScanState() != 100 && std::chrono::steady_clock::now() < deadline) {
      dispatcher.WaitAndProcessMessages(20ms);
    }
    ASSERT_EQ(manager->ScanState(), 100);
    EXPECT_EQ(manager->ScanProgress(), 100);
    // Posts queued just before the state changed are delivered here too.
    dispatcher.ProcessMessages();
  }

  bool HasStatus(int panel, const std::string& text) const {
    for (const auto& call : ui.statusTexts) {
      if (call.panel == panel && call.text == text) return true;
    }
    return false;
  }

  TLoopDispatcher dispatcher;
  testing::TScriptedLinks links;
  std::unique_ptr<TScanSettings> scan;
  std::unique_ptr<TScanManager> manager;
  std::vector<Message> messages;
  int started = 0;
  int stopped = 0;
};

TEST_F(ScanManagerTest, ScanReportsItsTargetsAndFoundDevices) {
  links.SetFullInfo("QLX COM3 b", WtFullInfo("WT2 0200 2.05"));
  links.RefuseOpen("COM4");
  TScanManager& m = Manager("[COM3]\nMode=1\nAddress=98\n[COM4]\nMode=1\nAddress=97\n", {3, 4});
  // Before any scan the state is 200 and progress is 0.
  EXPECT_EQ(m.ScanState(), 200);
  EXPECT_EQ(m.ScanProgress(), 0);
  ASSERT_TRUE(m.StartScan());
  EXPECT_TRUE(m.IsScanning());
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(HasStatus(0, Text(72)));
  WaitUntilDone();

  ASSERT_EQ(m.Devices().Count(), 1);
  const std::string found = "WT2 0200 2.05 " + Text(5001);
  // Each port first gets a kind-0 message naming it. The found device follows with kind 1, and the
  // refused COM4 with kind 3.
  EXPECT_EQ(messages, (std::vector<Message>{{Text(3027) + " COM3 (" + Text(3033) + ")...", 0},
                                            {found, 1},
                                            {Text(3027) + " COM4 (" + Text(3033) + ")...", 0},
                                            {"COM4 " + Text(3028), 3}}));
  EXPECT_TRUE(HasStatus(1, found));
  EXPECT_TRUE(HasStatus(0, "1 " + Text(75)));

  ASSERT_TRUE(m.StopScan());
  EXPECT_FALSE(m.IsScanning());
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(HasStatus(0, Text(71)));
  EXPECT_TRUE(HasStatus(1, ""));
  EXPECT_EQ(m.Devices().Count(), 1) << "stopping keeps what was found";
}

TEST_F(ScanManagerTest, HiddenChannelsAreFilteredFromFoundDevices) {
  // The profile hides SatLevel under wt2xxx, and the scan applies this to each device it finds.
  WriteProfile("wt.ini", "[hidden_channels]\nwt2xxx=SatLevel\n");
  links.SetFullInfo("QLX COM3 b", WtFullInfo("WT2 0200 2.05"));
  TScanManager& m = Manager("[COM3]\nMode=1\nAddress=98\n", {3});
  m.StartScan();
  WaitUntilDone();
  ASSERT_EQ(m.Devices().Count(), 1);
  const TAbstractDevice& device = *m.Devices().Get(0);
  ASSERT_EQ(device.GetChannelCount(), 1);
  // After the filter the only channel left is Temp, which sits at column 3.
  EXPECT_EQ(device.GetColumnName(3), "Temp");
  EXPECT_EQ(device.GetInfoText(), "10");
}

TEST_F(ScanManagerTest, RestartingKillsTheRunningScanAndEmptiesTheList) {
  links.SetFullInfo("QLX COM3 a", WtFullInfo("WT2 first"));
  TScanManager& m = Manager("[COM3]\nMode=2\n", {3});
  m.StartScan();
  WaitUntilDone();
  ASSERT_EQ(m.Devices().Count(), 1);

  // Starting again while a scan is held restarts it: the list is emptied at once and a new thread
  // runs.
  m.StartScan();  // without stopping first
  EXPECT_NE(m.Thread(), nullptr);
  EXPECT_EQ(m.Devices().Count(), 0) << "emptied at the start";
  WaitUntilDone();
  EXPECT_EQ(m.Devices().Count(), 1);
  EXPECT_EQ(started, 2);
  m.StopScan();
}

TEST_F(ScanManagerTest, ContinueScanOnItsOwnListFindsTheDevicesAgain) {
  links.SetFullInfo("QLX COM3 b", WtFullInfo("WT2 0200 2.05"));
  TScanManager& m = Manager("[COM3]\nMode=1\nAddress=98\n", {3});
  m.StartScan();
  WaitUntilDone();
  m.StopScan();
  ASSERT_EQ(m.Devices().Count(), 1);

  links.SetFullInfo("QLX COM3 b", WtFullInfo("WT2 0200 2.06"));
  // Continuing on the manager's own list queries the devices again, and the entry takes on the new
  // identity.
  ASSERT_TRUE(m.ContinueScan(m.Devices()));
  WaitUntilDone();
  ASSERT_EQ(m.Devices().Count(), 1);
  EXPECT_EQ(m.Devices().Get(0)->GetSensorID(), "WT2 0200 2.06");
  m.StopScan();
}

TEST_F(ScanManagerTest, SecondStopDuringAStopDoesNothing) {
  TScanManager& m = Manager("", {});
  m.StartScan();
  bool inner = true;
  // Inside the stop callback, a second StopScan returns false and does not fire the callback
  // again.
  m.OnScanStopped = [&] {
    ++stopped;
    inner = m.StopScan();
  };
  EXPECT_TRUE(m.StopScan());
  EXPECT_FALSE(inner);
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(m.StopScan()) << "once the first stop is over, stopping works again";
}

TEST_F(ScanManagerTest, DeviceListOperationsForTheSelectionWindow) {
  links.SetFullInfo("QLX COM3 a", WtFullInfo("one"));
  links.SetFullInfo("QLX COM3 b", WtFullInfo("two"));
  TScanManager& m = Manager("[COM3]\nMode=2\n", {3});
  m.StartScan();
  WaitUntilDone();
  m.StopScan();
  ASSERT_EQ(m.Devices().Count(), 2);
  // Deleting index 0 moves "two" to the front.
  m.DeleteDevice(0);
  ASSERT_EQ(m.Devices().Count(), 1);
  EXPECT_EQ(m.Devices().Get(0)->GetSensorID(), "two");
  m.ClearDevices();
  EXPECT_EQ(m.Devices().Count(), 0);
}

}  // namespace
}  // namespace quorta
