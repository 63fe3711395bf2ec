// Scanning and measuring through the serial link library against quorta-sim.
// A silent address costs seconds per request, so each test asks only the
// addresses it needs; independent cases are separate tests so they run in
// parallel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "acquisition/MeasThread.h"
#include "acquisition/ScanManager.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/acquisition/AcquisitionFixture.h"
#include "tests/support/CallCost.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"

namespace quorta {
namespace {

using namespace std::chrono_literals;

// A single bus on COM port 3 holds sensors 'a' and 'b' and a gateway 'g'. The gateway has no
// channels and reports 4 throughput ports. Every test in this file starts the simulator with this
// bus.
const std::string kBus = testsupport::BusesConfig({testsupport::BusJson(
    3, {testsupport::ParticleCounterSensor('a', 10233, true), testsupport::SaturationSensor('b', true),
        R"json({"address":"g","identity":"GW-D-9 2.31",
   "header":{"deviceType":9,"materialNumber":3250009,"serialNumber":801,"serialAddition":"GW","supportedFeatures1":1},
   "channels":[],"throughputPorts":4})json"})});

// Counts the reconnects (closes) of the real links.
class TCountingLinks final : public TLinks {
 public:
  bool IsOpen(const TLinkTarget& t) override { return real_.IsOpen(t); }
  std::int32_t Open(const TLinkTarget& t) override { return real_.Open(t); }
  // Close is the only call that is counted. The count has its own mutex because the measuring
  // thread closes links while the test callback reads Closes().
  std::int32_t Close(const TLinkTarget& t) override {
    std::lock_guard lock(mutex_);
    ++closes_;
    return real_.Close(t);
  }
  void CloseAll() override { real_.CloseAll(); }
  TLinkAnswer GetFullInfo(const TLinkTarget& t, std::int32_t o) override { return real_.GetFullInfo(t, o); }
  TLinkAnswer GetPortCount(const TLinkTarget& t) override { return real_.GetPortCount(t); }
  TLinkAnswer GetMeasuringValues(const TLinkTarget& t, std::int32_t o, const std::string& r) override {
    return real_.GetMeasuringValues(t, o, r);
  }
  std::int32_t SetMeasuringState(const TLinkTarget& t) override { return real_.SetMeasuringState(t); }
  int Closes() const {
    std::lock_guard lock(mutex_);
    return closes_;
  }

 private:
  // real_ is bound once, at construction, to the process-wide library links. Every override except
  // Close only forwards to it.
  TLinks& real_ = LibraryLinks();
  mutable std::mutex mutex_;
  int closes_ = 0;
};

class SimAcquisition : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  // The link library finds the simulator's COM ports through this environment variable. It is set
  // before any scan or measurement opens a port, and the last argument overwrites any earlier
  // value.
  SimAcquisition() : sim_(kBus) { ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1); }
  ~SimAcquisition() override {
    // The destructor body runs before the members are destroyed. Links are therefore closed while
    // the simulator is still running.
    LibraryLinks().CloseAll();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  // Scan settings from scan.ini text; the present ports are those of the
  // link's port map unless given.
  TScanSettings& ScanSettings(const std::string& iniText, std::optional<std::vector<int>> ports = std::nullopt) {
    dir.Write("INIFiles/scan.ini", iniText);
    // When ports are given, a lambda that returns them replaces the detection of present ports.
    // The lambda captures the optional by value, so it stays valid after this call returns.
    scan_ = ports ? std::make_unique<TScanSettings>(Settings(), [ports] { return *ports; })
                  : std::make_unique<TScanSettings>(Settings());
    EXPECT_TRUE(scan_->LoadFromFile(ScanIni()));
    return *scan_;
  }

  TScanManager& Manager(TLinks* links = nullptr) {
    // Every test here calls this without links, so the manager gets nullptr links. Scan messages
    // are collected in messages_ for the error-count test.
    manager_ = std::make_unique<TScanManager>(Settings(), *scan_, TScanEnvironment{links, &dispatcher_, 0, 500ms});
    manager_->OnScanMessage = [this](const std::string& text, int kind) { messages_.emplace_back(text, kind); };
    return *manager_;
  }

  void WaitForScanEnd() {
    const auto deadline = std::chrono::steady_clock::now() + 200s;
    // Pumping the dispatcher lets messages posted by the scan reach this thread while the loop
    // waits, with 200 s as the upper bound. The last ProcessMessages call handles anything posted
    // just before the state changed.
    while (manager_->ScanState() != 100 && std::chrono::steady_clock::now() < deadline) {
      dispatcher_.WaitAndProcessMessages(50ms);
    }
    ASSERT_EQ(manager_->ScanState(), 100);
    EXPECT_EQ(manager_->ScanProgress(), 100);
    dispatcher_.ProcessMessages();
  }

  std::vector<std::string> FoundAddresses() const {
    std::vector<std::string> found;
    // Each entry reads "address=sensor ID", for example "b=WT2 0200 2.05".
    for (int i = 0; i < manager_->Devices().Count(); ++i) {
      found.push_back(manager_->Devices().Get(i)->GetAddressText() + "=" + manager_->Devices().Get(i)->GetSensorID());
    }
    return found;
  }

  testsupport::SimProcess sim_;
  TLoopDispatcher dispatcher_;
  std::unique_ptr<TScanSettings> scan_;
  std::unique_ptr<TScanManager> manager_;
  std::vector<std::pair<std::string, int>> messages_;
};

TEST_F(SimAcquisition, OneDeviceModeFindsTheConfiguredSensor) {
  TScanSettings& scan = ScanSettings("[COM3]\nMode=1\nAddress=98\n");
  // Address=98 is stored as the bus address character 'b', and port 3 shows up as present.
  ASSERT_EQ(scan.GetSerialEntry("COM3"), (TScanPortRec{1, 0, 3, 9600, 'b'})) << "COM3 of the simulator is present";
  Manager().StartScan();
  WaitForScanEnd();
  EXPECT_EQ(FoundAddresses(), (std::vector<std::string>{"b=WT2 0200 2.05"}));
  ASSERT_EQ(manager_->Devices().Get(0)->GetChannelCount(), 2);
  EXPECT_EQ(manager_->Devices().Get(0)->GetColumnName(3), "SatLevel");
  manager_->StopScan();
}

TEST_F(SimAcquisition, StarStopsAtTheFirstSensor) {
  // Only port 3 is offered as present, so the scan runs just this one entry.
  ScanSettings("[COM3]\nMode=1\nAddress=42\n", std::vector<int>{3});
  Manager().StartScan();
  WaitForScanEnd();
  EXPECT_EQ(FoundAddresses(), (std::vector<std::string>{"a=PX52 ST 1.24"}));
  manager_->StopScan();
}

TEST_F(SimAcquisition, AllAddressesModeFindsExactlyTheSensorsAndDropsPlus) {
  // The requests of a mode-2 entry, cut down to the addresses of the bus, one
  // empty address and '+'.
  std::vector<TRequestInfoRec> all;
  // The filter keeps the order of the generated requests, so a, b, c, g and '+' are expected at
  // indexes 0 to 4. Requests()[2] and Requests()[4] below depend on that order.
  AppendEntryRequests({smMultipleDevices, dpQLX, 3, 9600, 43}, "QLX", all);
  std::vector<TRequestInfoRec> requests;
  for (const auto& r : all) {
    if (r.TargetText == "a" || r.TargetText == "b" || r.TargetText == "c" || r.TargetText == "g" ||
        r.TargetText == "+") {
      requests.push_back(r);
    }
  }
  ASSERT_EQ(requests.size(), 5u);
  // TScanThread is driven directly, without a manager, so found devices reach the test only
  // through OnDeviceFound.
  TScanThread thread(requests, TScanEnvironment{nullptr, &dispatcher_, 0, 500ms});
  TDeviceList devices;
  thread.OnDeviceFound = [&](std::unique_ptr<TAbstractDevice> device) { devices.Add(std::move(device)); };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(120s));
  EXPECT_EQ(thread.Progress(), 100);
  ASSERT_EQ(devices.Count(), 3);
  EXPECT_EQ(devices.Get(0)->GetAddressText(), "a");
  EXPECT_EQ(devices.Get(1)->GetAddressText(), "b");
  EXPECT_EQ(devices.Get(2)->GetAddressText(), "g");
  EXPECT_EQ(devices.Get(2)->GetPortCount(), 4) << "the gateway's throughput port count";
  EXPECT_NE(thread.Requests()[2].Error, 0) << "address c is empty";
  // The request list reports the unsent '+' request as error -1, while the empty address c has
  // some other nonzero error.
  EXPECT_EQ(thread.Requests()[4].Error, -1) << "'+' was not sent";
}

TEST_F(SimAcquisition, PortThatCannotBeOpenedIsReportedOnceAndSkipped) {
  // COM200 counts as present but the simulator has no such port, so opening it fails. The scan
  // must report this exactly once and still find 'a' on COM3.
  ScanSettings("[COM200]\nMode=2\n[COM3]\nMode=1\nAddress=97\n", std::vector<int>{3, 200});
  Manager().StartScan();
  WaitForScanEnd();
  EXPECT_EQ(FoundAddresses(), (std::vector<std::string>{"a=PX52 ST 1.24"}));
  int errors = 0;
  for (const auto& [text, kind] : messages_) {
    if (kind == smkError) {
      ++errors;
      EXPECT_EQ(text, "COM200 " + Text(3028));
    }
  }
  EXPECT_EQ(errors, 1);
  manager_->StopScan();
}

// The wait ends at the first found device. Stopping at that point must leave at least that device
// in the list and no scan running.
TEST_F(SimAcquisition, StoppingMidScanEndsCleanly) {
  ScanSettings("[COM3]\nMode=2\n", std::vector<int>{3});
  TScanManager& m = Manager();
  m.StartScan();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (m.Devices().Count() == 0 && std::chrono::steady_clock::now() < deadline) {
    dispatcher_.WaitAndProcessMessages(50ms);
  }
  ASSERT_EQ(m.Devices().Count(), 1);
  EXPECT_LT(m.ScanProgress(), 100);
  ASSERT_TRUE(m.StopScan());
  EXPECT_FALSE(m.IsScanning());
  EXPECT_GE(m.Devices().Count(), 1);
}

TEST_F(SimAcquisition, RecordingValuesSilenceReconnectAndRecovery) {
  ScanSettings("[COM3]\nMode=1\nAddress=97\n", std::vector<int>{3});
  Manager().StartScan();
  WaitForScanEnd();
  manager_->StopScan();
  ASSERT_EQ(manager_->Devices().Count(), 1);
  TDeviceList& devices = manager_->Devices();
  TCountingLinks links;
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), links));

  TSimulatedClock clock(*TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0}));
  TMeasThread thread(devices, 10000, clock.Now(), TMeasEnvironment{&Settings(), &links, &dispatcher_, &clock});
  TAbstractDevice& px = *devices.Get(0);
  struct Seen {
    double count, temp;
    int errors, closes;
  };
  std::vector<Seen> seen;
  thread.OnMeasured = [&](int n, TDateTime) {
    // Each snapshot is taken before the fault command is sent. seen[0] is therefore measurement 1,
    // from before the silence, and seen[1] to seen[3] are measurements 2 to 4, taken while 'a' is
    // silent.
    seen.push_back({px.GetChannelValue(0), px.GetChannelValue(1), px.GetErrorCount(), links.Closes()});
    if (n == 1) {
      EXPECT_EQ(sim_.Send("fault 3 a silent"), "OK");
    }
    if (n == 4) {
      EXPECT_EQ(sim_.Send("fault 3 a none"), "OK");
    }
    if (n == 5) thread.Terminate();
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(180s));
  dispatcher_.ProcessMessages();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].count, 42000);
  EXPECT_DOUBLE_EQ(seen[0].temp, 23.5);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(seen[i].count, -1) << i;
    EXPECT_EQ(seen[i].errors, i) << i;
  }
  EXPECT_EQ(seen[2].closes, 0);
  // With three silent answers, seen[1] to seen[3] count errors 1, 2 and 3. No close has happened
  // by the second failure, and the first close comes with the third.
  EXPECT_EQ(seen[3].closes, 1) << "reconnected on the third failure";
  EXPECT_EQ(seen[4].count, 42000) << "recovered";
  EXPECT_EQ(seen[4].closes, 2);
  EXPECT_EQ(seen[4].errors, 0);
  int silentStatus = 0;
  // A status text is expected for each of the three silent measurements, so the count must be
  // exactly 3.
  for (const auto& call : ui.statusTexts) silentStatus += call.text == "PX52 ST 1.24 " + Text(3029) ? 1 : 0;
  EXPECT_EQ(silentStatus, 3);
}

TEST_F(SimAcquisition, BusUnpluggedForTenSecondsGivesMinusOneLinesAndTheRecordingRecovers) {
  ScanSettings("[COM3]\nMode=1\nAddress=97\n", std::vector<int>{3});
  Manager().StartScan();
  WaitForScanEnd();
  manager_->StopScan();
  ASSERT_EQ(manager_->Devices().Count(), 1);
  TDeviceList& devices = manager_->Devices();
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));

  // Real time: the bus is gone for ten real seconds.
  constexpr int kIntervalS = 2;
  // The test uses real time with a 2 s interval. At least 2 lines come before the drop, at least 4
  // come during it and 3 come after the return, which is the minimum checked below.
  constexpr auto kUnplugged = 10s;
  constexpr int kLinesAfterReturn = 3;
  TMeasThread thread(devices, kIntervalS * 1000, SystemClock().Now(),
                     TMeasEnvironment{&Settings(), nullptr, &dispatcher_, nullptr});
  TAbstractDevice& px = *devices.Get(0);
  struct Line {
    double count, temp;
    TDateTime time;
    bool busGone;
  };
  std::vector<Line> lines;
  std::optional<std::chrono::steady_clock::time_point> unpluggedAt;
  std::chrono::nanoseconds cpuAtUnplug{}, cpuWhileUnplugged{};
  std::chrono::steady_clock::duration wallWhileUnplugged{};
  bool pluggedIn = false;
  int linesAfterReturn = 0;
  thread.OnMeasured = [&](int n, TDateTime time) {
    // A line's busGone flag comes from the state before this callback acts. The line that sends
    // "drop 3" is therefore a normal line, while the line that sends "back 3" still counts as
    // gone.
    lines.push_back({px.GetChannelValue(0), px.GetChannelValue(1), time, unpluggedAt.has_value() && !pluggedIn});
    const auto now = std::chrono::steady_clock::now();
    if (n == 2) {
      EXPECT_EQ(sim_.Send("drop 3"), "OK");
      unpluggedAt = now;
      cpuAtUnplug = testsupport::ProcessCpuTime();
    } else if (unpluggedAt && !pluggedIn && now - *unpluggedAt >= kUnplugged) {
      cpuWhileUnplugged = testsupport::ProcessCpuTime() - cpuAtUnplug;
      wallWhileUnplugged = now - *unpluggedAt;
      EXPECT_EQ(sim_.Send("back 3"), "OK");
      pluggedIn = true;
    } else if (pluggedIn && ++linesAfterReturn == kLinesAfterReturn) {
      thread.Terminate();
    }
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(120s)) << "the measuring thread hangs";
  dispatcher_.ProcessMessages();

  ASSERT_GE(lines.size(), 2u + 4u + kLinesAfterReturn);
  int goneLines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.busGone) {
      ++goneLines;
      EXPECT_EQ(line.count, -1) << "line " << i;
      EXPECT_EQ(line.temp, -1) << "line " << i;
    } else {
      EXPECT_EQ(line.count, 42000) << "line " << i;
      EXPECT_DOUBLE_EQ(line.temp, 23.5) << "line " << i;
    }
    if (i > 0) {
      // Each gap, rounded to whole seconds, must equal the interval. A failing request must not
      // delay the schedule or drop a line.
      const auto gapMs = MilliSecondsBetween(line.time, lines[i - 1].time);
      EXPECT_EQ(std::lround(static_cast<double>(gapMs) / 1000.0), kIntervalS)
          << "no measurement missing before line " << i;
    }
  }
  // For example, 10 s divided by 2 s, minus one, means at least 4 lines must show the bus as gone.
  EXPECT_GE(goneLines, 10 / kIntervalS - 1);
  // Waiting for the next measurement and failing on the vanished port cost
  // next to no processor time: this process (measuring and main thread) while the bus was gone.
  RecordProperty("processor_ms_while_unplugged",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(cpuWhileUnplugged).count()));
  // Processor time must stay under a fifth of the wall time measured between unplugging and
  // plugging back in.
  EXPECT_LT(cpuWhileUnplugged * 5, wallWhileUnplugged)
      << std::chrono::duration_cast<std::chrono::milliseconds>(cpuWhileUnplugged).count() << " ms of processor time in "
      << std::chrono::duration_cast<std::chrono::milliseconds>(wallWhileUnplugged).count() << " ms";
  EXPECT_EQ(px.GetErrorCount(), 0) << "answering again ended the run of failures";
}

TEST_F(SimAcquisition, HiddenChannelsAnswerLinesAreDroppedByTheMask) {
  // The profile hides SatLevel on WT2 sensors. The device then keeps one channel, and the value
  // read from the answer must be Temp (38.5).
  WriteProfile("wt.ini", "[hidden_channels]\nwt2xxx=SatLevel\n");
  ScanSettings("[COM3]\nMode=1\nAddress=98\n", std::vector<int>{3});
  Manager().StartScan();
  WaitForScanEnd();
  manager_->StopScan();
  ASSERT_EQ(manager_->Devices().Count(), 1);
  TDeviceList& devices = manager_->Devices();
  ASSERT_EQ(devices.Get(0)->GetChannelCount(), 1);
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));
  TSimulatedClock clock(*TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0}));
  TMeasThread thread(devices, 10000, clock.Now(), TMeasEnvironment{&Settings(), nullptr, &dispatcher_, &clock});
  // Terminating in the first callback makes exactly one measurement.
  thread.OnMeasured = [&](int, TDateTime) { thread.Terminate(); };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(60s));
  EXPECT_EQ(thread.Count(), 1);
  EXPECT_DOUBLE_EQ(devices.Get(0)->GetChannelValue(0), 38.5) << "Temp, not the hidden SatLevel lines";
  EXPECT_EQ(devices.Get(0)->GetStateText(), "OK");
}

}  // namespace
}  // namespace quorta
