// Scanning and measuring network devices through the network link library
// against quorta-sim's gateways on loopback: a KTP gateway (searched on port
// 5000) and a QLXTCP gateway with a sensor behind it.

#include <gtest/gtest.h>
#include <signal.h>

#include "acquisition/MeasThread.h"
#include "acquisition/ScanManager.h"
#include "devices/DeviceList.h"
#include "platform/MainThreadDispatcher.h"
#include "tcplink32/tcplink32.h"
#include "tests/acquisition/AcquisitionFixture.h"
#include "tests/support/SimProcess.h"

namespace quorta {
namespace {

using namespace std::chrono_literals;

// Loopback addresses of their own (the KTP port is always 5000), so that the
// gateways of tests running at the same time never collide.
std::string Gateways(const std::string& ktpAddress, const std::string& qlxTcpAddress) {
  std::string config = R"json({"gateways":[
  {"protocol":"ktp","listen":"KTP_ADDRESS:5000","chunk":700,
   "device":{"identity":"WT2 KTP 2.10",
     "header":{"deviceType":20,"materialNumber":3390117,"serialNumber":515,"serialAddition":"WK"},
     "channels":[
       {"name":"SatLevel","unit":"%","lower":0,"upper":1000,"decimals":1,"dataSize":2,
        "generator":{"kind":"constant","value":44.5}},
       {"name":"Temp","unit":"°C","lower":-400,"upper":1500,"decimals":1,"dataSize":2,
        "generator":{"kind":"constant","value":31.0}}]}},
  {"protocol":"qlxtcp","listen":"QLXTCP_ADDRESS:10002",
   "device":{"identity":"GW-A-5 1.40"},
   "sensors":[{"address":"c","identity":"PX52 ST 1.24",
     "header":{"deviceType":52,"materialNumber":3412004,"serialNumber":777,"serialAddition":"PX"},
     "channels":[{"name":"4µm(c)","unit":"","lower":0,"upper":20480000,"decimals":0,"dataSize":4,
                  "generator":{"kind":"constant","value":1234}}]}]}]})json";
  // The counts 11 and 14 are the lengths of the placeholder names. If find returns npos, replace
  // throws std::out_of_range.
  config.replace(config.find("KTP_ADDRESS"), 11, ktpAddress);
  config.replace(config.find("QLXTCP_ADDRESS"), 14, qlxTcpAddress);
  return config;
}

class SimNetworkAcquisition : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  void StartGateways(const std::string& ktpAddress, const std::string& qlxTcpAddress) {
    sim_ = std::make_unique<testsupport::SimProcess>(Gateways(ktpAddress, qlxTcpAddress));
  }
  // The links close here while sim_ is still alive, because members are destroyed only after the
  // destructor body.
  ~SimNetworkAcquisition() override { LibraryLinks().CloseAll(); }

  TDeviceList& Scan(const std::string& iniText) {
    dir.Write("INIFiles/scan.ini", iniText);
    // The serial port list is empty, so only the network entries in the ini text are scanned.
    scan_ = std::make_unique<TScanSettings>(Settings(), [] { return std::vector<int>{}; });
    EXPECT_TRUE(scan_->LoadFromFile(ScanIni()));
    manager_ = std::make_unique<TScanManager>(Settings(), *scan_, TScanEnvironment{nullptr, &dispatcher_, 0, 500ms});
    manager_->StartScan();
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (manager_->ScanState() != 100 && std::chrono::steady_clock::now() < deadline)
      dispatcher_.WaitAndProcessMessages(50ms);
    EXPECT_EQ(manager_->ScanState(), 100);
    dispatcher_.ProcessMessages();
    manager_->StopScan();
    // The returned reference belongs to manager_. The next call to Scan replaces manager_, and any
    // reference from an earlier call no longer points to the device list.
    return manager_->Devices();
  }

  std::unique_ptr<testsupport::SimProcess> sim_;
  TLoopDispatcher dispatcher_;
  std::unique_ptr<TScanSettings> scan_;
  std::unique_ptr<TScanManager> manager_;
};

TEST_F(SimNetworkAcquisition, GatewaysAreFoundAndMeasured) {
  StartGateways("127.0.0.41", "127.0.0.42");
  // Mode 1 asks the QLXTCP gateway itself ('+'); the sensors behind it are
  // searched address by address in mode 2 (covered by the network library's tests).
  TDeviceList& devices = Scan("[127.0.0.41]\nMode=1\nProtocol=2\n[127.0.0.42]\nMode=1\nProtocol=4\nPort=10002\n");
  ASSERT_EQ(devices.Count(), 2);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "WT2 KTP 2.10");
  EXPECT_EQ(devices.Get(0)->GetAddressText(), "127.0.0.41");
  EXPECT_EQ(devices.Get(0)->GetChannelCount(), 2);
  EXPECT_EQ(devices.Get(1)->GetSensorID(), "GW-A-5 1.40");
  EXPECT_EQ(devices.Get(1)->GetAddressText(), "127.0.0.42");

  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));
  TSimulatedClock clock(*TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0}));
  TMeasThread thread(devices, 10000, clock.Now(), TMeasEnvironment{&Settings(), nullptr, &dispatcher_, &clock});
  thread.OnMeasured = [&](int n, TDateTime) {
    if (n == 2) thread.Terminate();
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(60s));
  dispatcher_.ProcessMessages();
  EXPECT_EQ(thread.Count(), 2);
  EXPECT_DOUBLE_EQ(devices.Get(0)->GetChannelValue(0), 44.5);
  EXPECT_DOUBLE_EQ(devices.Get(0)->GetChannelValue(1), 31.0);
  EXPECT_EQ(devices.Get(0)->GetErrorCount(), 0);
  EXPECT_EQ(devices.Get(0)->GetStateText(), "OK");

  // Closing all links closes the network connections too (a new scan or a
  // continued recording starts on fresh ones).
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.41", 5000), 1);
  // Both connections count as open after measuring and as closed after CloseAll.
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.42", 10002), 1);
  LibraryLinks().CloseAll();
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.41", 5000), 0);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.42", 10002), 0);
}

TEST_F(SimNetworkAcquisition, AGatewayKilledAndRestartedGivesMinusOneLinesThenValuesAgain) {
  const std::string config = Gateways("127.0.0.47", "127.0.0.48");
  sim_ = std::make_unique<testsupport::SimProcess>(config);
  // Only bus address 'c' behind the gateway: an empty address costs a time-out.
  std::vector<TRequestInfoRec> all;
  // The generated mode-2 requests for the QLXTCP gateway are filtered down to bus address 'c', the
  // only sensor configured behind it.
  AppendEntryRequests({smMultipleDevices, dpQLXTCP, 10002, 0, IpToInt("127.0.0.48")}, "QLXTCP", all);
  std::vector<TRequestInfoRec> requests;
  for (const auto& request : all)
    if (request.BusAddress == 'c') requests.push_back(request);
  ASSERT_EQ(requests.size(), 1u);
  TDeviceList devices;
  {
    // The scan thread lives in its own block, so it is destroyed before the measuring thread
    // starts.
    TScanThread scan(requests, TScanEnvironment{nullptr, &dispatcher_, 0, 500ms});
    scan.OnDeviceFound = [&](std::unique_ptr<TAbstractDevice> device) { devices.Add(std::move(device)); };
    scan.Start();
    ASSERT_TRUE(scan.WaitFor(60s));
  }
  ASSERT_EQ(devices.Count(), 1);
  ASSERT_EQ(devices.Get(0)->GetSensorID(), "PX52 ST 1.24");
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));

  constexpr int kIntervalS = 2;
  constexpr int kLinesGone = 3;
  constexpr int kLinesAfterRestart = 5;
  TMeasThread thread(devices, kIntervalS * 1000, SystemClock().Now(),
                     TMeasEnvironment{&Settings(), nullptr, &dispatcher_, nullptr});
  TAbstractDevice& sensor = *devices.Get(0);
  struct Line {
    double count;
    bool gatewayGone;
  };
  std::vector<Line> lines;
  int killedAt = 0, restartedAt = 0;
  thread.OnMeasured = [&](int n, TDateTime) {
    lines.push_back({sensor.GetChannelValue(0), killedAt > 0 && restartedAt == 0});
    if (n == 2) {
      // Waiting for the process to exit makes sure the old gateway is gone before later lines are
      // taken.
      sim_->Signal(SIGKILL);
      EXPECT_TRUE(sim_->WaitExit(5s).has_value());
      killedAt = n;
    } else if (killedAt > 0 && restartedAt == 0 && n == killedAt + kLinesGone) {
      // The old process object is destroyed before the new simulator starts, because both use the
      // same addresses.
      sim_.reset();
      sim_ = std::make_unique<testsupport::SimProcess>(config);
      restartedAt = n;
    } else if (restartedAt > 0 && n == restartedAt + kLinesAfterRestart) {
      thread.Terminate();
    }
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(120s)) << "the measuring thread hangs";
  dispatcher_.ProcessMessages();

  ASSERT_EQ(lines.size(), static_cast<std::size_t>(restartedAt + kLinesAfterRestart));
  // A request on the dead connection connects anew: from the first line after
  // the restart on, the values are back.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].gatewayGone) {
      EXPECT_EQ(lines[i].count, -1) << "line " << i << ": the gateway is gone";
    } else {
      EXPECT_EQ(lines[i].count, 1234) << "line " << i;
    }
  }
  EXPECT_EQ(sensor.GetErrorCount(), 0);
}

TEST_F(SimNetworkAcquisition, AnAddressWithoutGatewayIsSkipped) {
  StartGateways("127.0.0.44", "127.0.0.45");
  // No gateway listens on the first entry's address, so only the KTP gateway at the second address
  // is found.
  TDeviceList& devices = Scan("[127.0.0.43]\nMode=1\nProtocol=2\n[127.0.0.44]\nMode=1\nProtocol=2\n");
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "WT2 KTP 2.10");
}

}  // namespace
}  // namespace quorta
