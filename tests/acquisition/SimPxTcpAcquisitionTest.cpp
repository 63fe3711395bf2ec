// Scanning and measuring a PXTCP particle sensor through the program's scan
// and measuring threads and the network link library, against quorta-sim's
// PXTCP device on loopback (the scan asks PXTCP devices on port 49322).

#include "tests/acquisition/AcquisitionFixture.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/MeasThread.h"
#include "acquisition/ScanManager.h"
#include "tests/support/SimProcess.h"
#include "devices/Channel.h"
#include "devices/DeviceList.h"
#include "tcplink32/tcplink32.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

using namespace std::chrono_literals;

// Each test on an address of its own: tests run at the same time, and PXTCP devices are always on port 49322.
std::string Sensor(const std::string& address) {
  std::string config = R"json({"gateways":[
  {"protocol":"pxtcp","listen":"ADDRESS:49322",
   "sensor":{"model":"PX 51","series":"ST","version":"V4.05",
     "parameters":{"5":"5112345","6":"OEM","7":"2024-03-01","52":0,"53":250,"54":"Pressure","59":""},
     "values":[{"generator":{"kind":"constant","value":8000}},{"generator":{"kind":"constant","value":1200}},
               {"generator":{"kind":"constant","value":150}},{"generator":{"kind":"constant","value":20}},
               {"generator":{"kind":"constant","value":155.5},"decimals":2},
               {"generator":{"kind":"constant","value":12.25},"decimals":2}],
     "status":[0,1,1]}}]})json";
  // 7 is the length of the "ADDRESS" placeholder.
  config.replace(config.find("ADDRESS"), 7, address);
  return config;
}

class SimPxTcpAcquisition : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  void StartSensor(const std::string& address) { sim_ = std::make_unique<testsupport::SimProcess>(Sensor(address)); }
  ~SimPxTcpAcquisition() override { LibraryLinks().CloseAll(); }

  // This has the same flow as the network test's Scan. The returned reference is only valid until
  // the next call to Scan.
  TDeviceList& Scan(const std::string& iniText) {
    dir.Write("INIFiles/scan.ini", iniText);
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
    return manager_->Devices();
  }

  std::unique_ptr<testsupport::SimProcess> sim_;
  TLoopDispatcher dispatcher_;
  std::unique_ptr<TScanSettings> scan_;
  std::unique_ptr<TScanManager> manager_;
};

TEST_F(SimPxTcpAcquisition, SensorIsFoundWithItsChannelsAndMeasured) {
  const std::string address = "127.0.46.1";
  StartSensor(address);
  TDeviceList& devices = Scan("[" + address + "]\nMode=1\nProtocol=3\n");
  ASSERT_EQ(devices.Count(), 1);
  const TAbstractDevice* device = devices.Get(0);
  EXPECT_EQ(device->GetSensorID(), "PX51 V4.05");
  EXPECT_EQ(device->GetProtocol() & kProtocolMask, pnPXTCP);
  EXPECT_EQ(device->GetAddressText(), address);
  EXPECT_EQ(device->GetPort(), 49322);
  EXPECT_EQ(device->GetSerialText(), "5112345");
  ASSERT_EQ(device->GetChannelCount(), 6) << "four ranges, the flow and one named additional channel";
  EXPECT_EQ(device->GetChannel(0)->Name(), "2-5µm");
  EXPECT_EQ(device->GetChannel(4)->Name(), "Flow");
  EXPECT_EQ(device->GetChannel(4)->Unit(), "ml/min");
  EXPECT_EQ(device->GetChannel(5)->Name(), "Pressure");
  // The mask text is compared in full, with its carriage-return separators.
  EXPECT_EQ(device->GetMaskText(), "PX51 V4.05\r6\r0\r0\r0\r0\r2\r2\r");

  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));
  // After PrepareMeasuring, the PXTCP connection stays open for the recording.
  EXPECT_EQ(IsConnectionOpened_KTP(address.c_str(), 49322), 1) << "the recording keeps its connection";
  TSimulatedClock clock(*TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0}));
  TMeasThread thread(devices, 10000, clock.Now(), TMeasEnvironment{&Settings(), nullptr, &dispatcher_, &clock});
  thread.OnMeasured = [&](int n, TDateTime) {
    if (n == 2) thread.Terminate();
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(60s));
  dispatcher_.ProcessMessages();
  EXPECT_EQ(thread.Count(), 2);
  const std::vector<double> expected{8000, 1200, 150, 20, 155.5, 12.25};
  // Each channel must hold its generator's constant, including the two with two decimals.
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(device->GetChannelValue(i), expected[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(device->GetErrorCount(), 0);
  EXPECT_EQ(device->GetStateText(), "1: new measuring is done");
  EXPECT_EQ(device->GetStateCode(), 0);
}

TEST_F(SimPxTcpAcquisition, ASilentSensorIsNotFoundAndALostOneLosesItsValues) {
  StartSensor("127.0.46.2");
  ASSERT_EQ(sim_->Send("netfault 49322 silent"), "OK");
  // The first Scan result is only counted, before the second Scan replaces the manager and its
  // device list.
  EXPECT_EQ(Scan("[127.0.46.2]\nMode=1\nProtocol=3\n").Count(), 0);
  ASSERT_EQ(sim_->Send("netfault 49322 none"), "OK");
  TDeviceList& devices = Scan("[127.0.46.2]\nMode=1\nProtocol=3\n");
  ASSERT_EQ(devices.Count(), 1);
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), LibraryLinks()));
  // The garbage fault is set after the device is prepared. The single measurement then reads a
  // garbled answer, gives -1 values and an error count of 1, and sets state code -1.
  ASSERT_EQ(sim_->Send("netfault 49322 garbage"), "OK");
  TSimulatedClock clock(*TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0}));
  TMeasThread thread(devices, 10000, clock.Now(), TMeasEnvironment{&Settings(), nullptr, &dispatcher_, &clock});
  thread.OnMeasured = [&](int n, TDateTime) {
    if (n == 1) thread.Terminate();
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(60s));
  dispatcher_.ProcessMessages();
  EXPECT_EQ(devices.Get(0)->GetChannelValue(0), -1) << "no values from a garbled answer";
  EXPECT_EQ(devices.Get(0)->GetErrorCount(), 1);
  EXPECT_EQ(devices.Get(0)->GetStateCode(), -1);
}

}  // namespace
}  // namespace quorta
