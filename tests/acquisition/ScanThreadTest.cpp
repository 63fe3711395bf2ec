// Scan threads on a scripted bus: which requests are built, which are sent,
// and which answers become devices.

#include "tests/acquisition/AcquisitionFixture.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/ScanThread.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "tests/devices/FullInfoText.h"

#include <gtest/gtest.h>

#include <mutex>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::TScriptedLinks;

// Tests the scan requests and scan threads over TScriptedLinks. AppendEntryRequests and
// RequestsForDevices turn scan entries or known devices into TRequestInfoRec lists, and
// TScanThread or TContinueThread walk those requests over the links, reporting devices, progress
// and errors through callbacks. The scripted links record each call as text, such as open, info
// and close, and answer identification requests with full-info texts set per target; the helpers
// here build those texts from the shared device line builders. Each thread test loads scan.ini,
// runs the thread to its end, and then checks the recorded calls, the devices found and the texts
// the callbacks gathered.
std::string QlxFullInfo(const std::string& identity, int supportedFeatures1 = 0) {
  auto lines = testing::QlxLines({testing::QlxChannelLines{}, testing::QlxChannelLines{.name = "Flow", .unit = "l"}});
  // The given number replaces index 10 of the generated QLX lines, counted before the identity
  // line is put in front.
  lines[10] = std::to_string(supportedFeatures1);
  lines.insert(lines.begin(), identity);
  return testing::JoinLines(lines);
}

std::string DmbFullInfo(const std::string& identity) {
  auto lines = testing::DmbLines({testing::DmbChannelLines{}});
  lines.insert(lines.begin(), identity);
  return testing::JoinLines(lines);
}

std::vector<std::string> TargetTexts(const std::vector<TRequestInfoRec>& requests) {
  std::vector<std::string> texts;
  for (const auto& r : requests) texts.push_back(r.TargetText);
  return texts;
}

// These are the 27 QLX addresses in the order a scan asks them: a to z, then '+' last.
const std::vector<std::string> kAllQlxAddresses = [] {
  std::vector<std::string> all;
  for (char c = 'a'; c <= 'z'; ++c) all.emplace_back(1, c);
  all.emplace_back("+");
  return all;
}();

// Each case gives the request count and the first request's target, port and bus address. '*' (42)
// and mode 2 both expand to every address: 27 for QLX, and 31 for DMB starting at 1. A QLXTCP
// gateway in mode 2 gets 27 requests to one IP, with the bus address varying. Protocol 2 in mode
// 2, and mode 0, give none.
TEST(ScanRequests, EntriesBecomeRequestsByModeAndProtocol) {
  const std::uint32_t ip = IpToInt("10.0.0.5");
  const struct {
    const char* what;
    TScanPortRec entry;
    std::size_t count;
    std::string firstTarget;
    std::int32_t firstPort;
    std::int32_t firstBus;
  } cases[] = {
      {"QLX one address", {1, 0, 3, 19200, 'c'}, 1, "c", 3, 43},
      {"QLX '*'", {1, 0, 3, 19200, 42}, 27, "a", 3, 43},
      {"QLX all", {2, 0, 3, 19200, 'c'}, 27, "a", 3, 43},
      {"DMB one", {1, 1, 4, 19200, 7}, 1, "7", 4, 43},
      {"DMB '*'", {1, 1, 4, 19200, 42}, 31, "1", 4, 43},
      {"DMB all", {2, 1, 4, 19200, 7}, 31, "1", 4, 43},
      {"KTP", {1, 2, 5000, 0, ip}, 1, "10.0.0.5", 5000, 43},
      {"PXTCP port fixed", {1, 3, 6000, 0, ip}, 1, "10.0.0.5", 49322, 43},
      {"QLXTCP one", {1, 4, 6001, 0, ip}, 1, "10.0.0.5", 6001, 43},
      {"QLXTCP gateway bus", {2, 4, 6001, 0, ip}, 27, "10.0.0.5", 6001, 'a'},
      {"KTP mode 2 has no bus", {2, 2, 5000, 0, ip}, 0, "", 0, 0},
      {"not searched", {0, 0, 3, 9600, 'a'}, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<TRequestInfoRec> requests;
    AppendEntryRequests(c.entry, "P", requests);
    ASSERT_EQ(requests.size(), c.count) << c.what;
    if (c.count == 0) continue;
    const auto& first = requests.front();
    EXPECT_EQ(first.TargetText, c.firstTarget) << c.what;
    EXPECT_EQ(first.Port, c.firstPort) << c.what;
    EXPECT_EQ(first.BusAddress, c.firstBus) << c.what;
    EXPECT_EQ(first.Mode, c.entry.Mode) << c.what;
    EXPECT_EQ(first.Error, -1) << c.what;
    EXPECT_EQ(first.ProtocolName, "P") << c.what;
    // DMB requests always use 9600 baud, whatever the entry holds, while other protocols keep the
    // entry's rate.
    EXPECT_EQ(first.Baudrate, c.entry.Protocol == dpDMB ? 9600 : c.entry.Baudrate) << c.what;
  }
  std::vector<TRequestInfoRec> qlx;
  AppendEntryRequests({2, 0, 3, 9600, 'a'}, "QLX", qlx);
  EXPECT_EQ(TargetTexts(qlx), kAllQlxAddresses);
  // The last QLX request is '+', stored as address 43.
  EXPECT_EQ(qlx.back().Address, 43u);
  std::vector<TRequestInfoRec> gateway;
  AppendEntryRequests({2, 4, 6001, 0, ip}, "QLXTCP", gateway);
  // The gateway's last request carries bus address 43 ('+'), while Address keeps the IP.
  EXPECT_EQ(gateway.back().BusAddress, 43);
  EXPECT_EQ(gateway.back().Address, ip);
}

// Each known device gives one multiple-device request to its own address, and the callback, given
// the protocol number, supplies the protocol name. The DMB request uses 9600 although the device
// was made with 38400. The gateway request goes to 49322 rather than 6001 and keeps bus address
// 'k'.
TEST(ScanRequests, DevicesBecomeRequestsToFindThemAgain) {
  TDeviceList devices;
  const auto qlx = ParseQLXFullInfo(QlxFullInfo("PX52"));
  devices.Add(std::make_unique<TQLXDevice>(3, qlx.Record, "PX52", 19200, 'd'));
  const auto dmb = ParseDMBFullInfo(DmbFullInfo("LU4"));
  devices.Add(std::make_unique<TDMBDevice>(4, dmb.Record, "LU4", 38400, 12));
  auto gatewayDevice = std::make_unique<TQLXTCPDevice>(6001, qlx.Record, "10.0.0.5", "PX52");
  gatewayDevice->SetGatewayBusAddress('k');
  devices.Add(std::move(gatewayDevice));

  const auto requests = RequestsForDevices(devices, [](int p) { return "P" + std::to_string(p); });
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(TargetTexts(requests), (std::vector<std::string>{"d", "12", "10.0.0.5"}));
  EXPECT_EQ(requests[0].Baudrate, 19200);
  EXPECT_EQ(requests[1].Baudrate, 9600);
  EXPECT_EQ(requests[2].Port, 49322);
  EXPECT_EQ(requests[2].BusAddress, 'k');
  EXPECT_EQ(requests[2].ProtocolName, "P4");
  for (const auto& r : requests) EXPECT_EQ(r.Mode, smMultipleDevices);
}

// Runs a scan thread over scripted links to its end, collecting what it reports.
class ScanThreadRun : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  // The lambda captures the port list by value, so the settings keep their own copy.
  std::unique_ptr<TScanSettings> SettingsFrom(const std::string& iniText, std::vector<int> ports) {
    dir.Write("INIFiles/scan.ini", iniText);
    auto scan = std::make_unique<TScanSettings>(Settings(), [ports] { return ports; });
    EXPECT_TRUE(scan->LoadFromFile(ScanIni()));
    return scan;
  }

  // Callbacks must be set before Start. Progress and error texts are appended under the mutex. The
  // thread must finish within 60 s, with both progress and return value at 100.
  void Run(TAbstractScanThread& thread) {
    thread.OnDeviceFound = [this](std::unique_ptr<TAbstractDevice> device) { devices.Add(std::move(device)); };
    thread.OnTargetProgress = [this](const std::string& text) {
      std::lock_guard lock(mutex);
      progressTexts.push_back(text);
    };
    thread.OnTargetError = [this](const std::string& text, bool isNetwork) {
      std::lock_guard lock(mutex);
      errorTexts.push_back(text + (isNetwork ? " (network)" : " (serial)"));
    };
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(60s));
    EXPECT_EQ(thread.Progress(), 100);
    EXPECT_EQ(thread.ReturnValue(), 100);
  }

  // The environment hands the thread the scripted links and the loop dispatcher, with a
  // RequestRest of zero.
  TScanEnvironment Environment() { return TScanEnvironment{&links, &dispatcher, 0, 0ms}; }

  TLoopDispatcher dispatcher;
  TScriptedLinks links;
  TDeviceList devices;
  std::mutex mutex;
  std::vector<std::string> progressTexts;
  std::vector<std::string> errorTexts;
};

// The scripted keys are protocol, port and address. All 26 letters are asked, and because c and q
// answered, the final '+' request is dropped. The port gets one progress text, and the first
// recorded call closes all links.
TEST_F(ScanThreadRun, AllAddressesFindEveryDeviceAndDropThePlusRequest) {
  links.SetFullInfo("QLX COM3 c", QlxFullInfo("PX52 ST 1.24"));
  links.SetFullInfo("QLX COM3 q", QlxFullInfo("WT2 0200 2.05"));
  links.SetFullInfo("QLX COM3 +", QlxFullInfo("never asked"));
  const auto scan = SettingsFrom("[COM3]\nMode=2\nBaudrate=19200\n", {3});
  TScanThread thread(*scan, Environment());
  Run(thread);

  auto infos = links.CallsStartingWith("info ");
  ASSERT_EQ(infos.size(), 26u) << "a..z are asked, '+' is not once a device answered";
  EXPECT_EQ(infos.front(), "info QLX COM3 a");
  EXPECT_EQ(infos.back(), "info QLX COM3 z");
  ASSERT_EQ(devices.Count(), 2);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "PX52 ST 1.24");
  EXPECT_EQ(devices.Get(0)->GetAddressText(), "c");
  EXPECT_EQ(devices.Get(0)->GetBaudrate(), 19200);
  EXPECT_EQ(devices.Get(1)->GetAddressText(), "q");
  EXPECT_EQ(thread.FoundCount(), 2);
  EXPECT_EQ(progressTexts, (std::vector<std::string>{"COM3 (" + Text(3033) + ")..."}));
  EXPECT_TRUE(errorTexts.empty());
  EXPECT_EQ(links.Calls().front(), "close all");
}

// When no letter answers, '+' is still asked as the 27th request, and its answer becomes a device
// at '+'.
TEST_F(ScanThreadRun, PlusIsAskedLastWhenNoAddressAnswered) {
  links.SetFullInfo("QLX COM3 +", QlxFullInfo("PX52 anywhere"));
  const auto scan = SettingsFrom("[COM3]\nMode=2\n", {3});
  TScanThread thread(*scan, Environment());
  Run(thread);
  auto infos = links.CallsStartingWith("info ");
  ASSERT_EQ(infos.size(), 27u);
  EXPECT_EQ(infos.back(), "info QLX COM3 +");
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Get(0)->GetAddressText(), "+");
}

// Address 98 is 'b', so COM4 is asked once. On COM3 the '*' search stops at 'c', the first answer,
// and never asks 'd'.
TEST_F(ScanThreadRun, OneDeviceWithStarStopsAtTheFirstAnswer) {
  links.SetFullInfo("QLX COM3 c", QlxFullInfo("first"));
  links.SetFullInfo("QLX COM3 d", QlxFullInfo("second"));
  links.SetFullInfo("QLX COM4 b", QlxFullInfo("other port"));
  const auto scan = SettingsFrom("[COM3]\nMode=1\nAddress=42\n[COM4]\nMode=1\nAddress=98\n", {3, 4});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("info "),
            (std::vector<std::string>{"info QLX COM3 a", "info QLX COM3 b", "info QLX COM3 c", "info QLX COM4 b"}));
  ASSERT_EQ(devices.Count(), 2);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "first");
  EXPECT_EQ(devices.Get(1)->GetSensorID(), "other port");
}

// COM3 is opened once and reported once, and all 27 of its requests are marked Skip. COM4's single
// request still finds its device.
TEST_F(ScanThreadRun, PortThatCannotBeOpenedIsReportedOnceAndSkipped) {
  links.RefuseOpen("COM3");
  links.SetFullInfo("QLX COM4 a", QlxFullInfo("behind"));
  const auto scan = SettingsFrom("[COM3]\nMode=2\n[COM4]\nMode=1\nAddress=97\n", {3, 4});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("open COM3").size(), 1u);
  EXPECT_EQ(links.CallsStartingWith("info ").size(), 1u);
  EXPECT_EQ(errorTexts, (std::vector<std::string>{"COM3 (serial)"}));
  ASSERT_EQ(devices.Count(), 1);
  int skipped = 0;
  for (const auto& r : thread.Requests()) skipped += r.Skip ? 1 : 0;
  EXPECT_EQ(skipped, 27);
}

// An answer cut short is rejected without a device, and the '*' search goes on to 'b'.
TEST_F(ScanThreadRun, InvalidIdentificationGivesNoDevice) {
  links.SetFullInfo("QLX COM3 a", "PX52\r2\r7\r");  // cut off after two header lines
  links.SetFullInfo("QLX COM3 b", QlxFullInfo("good"));
  const auto scan = SettingsFrom("[COM3]\nMode=1\nAddress=42\n", {3});
  TScanThread thread(*scan, Environment());
  Run(thread);
  ASSERT_EQ(devices.Count(), 1) << "the rejected answer did not end the search of the port";
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "good");
}

// The '*' search asks DMB address 1, which has no answer, then 2, which answers. The port is
// closed once, after the failed request.
TEST_F(ScanThreadRun, FieldbusPortIsResetAfterAFailedRequest) {
  links.SetFullInfo("DMB COM5 2", DmbFullInfo("LU4 1.0"));
  const auto scan = SettingsFrom("[COM5]\nMode=1\nProtocol=1\nAddress=42\n", {5});
  TScanThread thread(*scan, Environment());
  Run(thread);
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Get(0)->GetAddressText(), "2");
  EXPECT_EQ(links.CallsStartingWith("info ").size(), 2u);
  EXPECT_EQ(links.CallsStartingWith("close COM5").size(), 1u) << "only address 1 failed";
}

// Network keys carry IP:port, plus the bus address for a gateway. Bus 'b' answers, so '+' is
// dropped, leaving 26 calls, and the scripted port count of 4 ends up on the device. The PXTCP
// entry written with port 6000 is asked on 49322.
TEST_F(ScanThreadRun, GatewayBusSearchAndThroughputPortCount) {
  links.SetFullInfo("QLXTCP 10.0.0.5:6001 b", QlxFullInfo("GW-D-9", 1));
  links.SetPortCount("QLXTCP 10.0.0.5:6001 b", 4);
  links.SetFullInfo("PXTCP 10.0.0.6:49322", DmbFullInfo("PX5 net"));
  const auto scan =
      SettingsFrom("[10.0.0.5]\nMode=2\nProtocol=4\nPort=6001\n[10.0.0.6]\nMode=1\nProtocol=3\nPort=6000\n", {});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("info QLXTCP").size(), 26u) << "'+' dropped after the gateway answered";
  ASSERT_EQ(devices.Count(), 2);
  auto* gatewayDevice = dynamic_cast<TQLXTCPDevice*>(devices.Get(0));
  ASSERT_NE(gatewayDevice, nullptr);
  EXPECT_EQ(gatewayDevice->GetGatewayBusAddress(), static_cast<std::uint32_t>('b'));
  EXPECT_EQ(gatewayDevice->GetPortCount(), 4);
  EXPECT_EQ(gatewayDevice->GetAddressText(), "10.0.0.5");
  EXPECT_EQ(devices.Get(1)->GetPort(), 49322) << "PXTCP is searched on its own port";
}

// A refused address is opened again for each of the 27 gateway requests, but the error callback
// fires only once.
TEST_F(ScanThreadRun, UnreachableNetworkAddressIsTriedAgainButReportedOnce) {
  links.RefuseOpen("10.0.0.5:6001");
  const auto scan = SettingsFrom("[10.0.0.5]\nMode=2\nProtocol=4\nPort=6001\n", {});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("open 10.0.0.5").size(), 27u);
  EXPECT_EQ(errorTexts, (std::vector<std::string>{"10.0.0.5 (network)"}));
  EXPECT_EQ(devices.Count(), 0);
}

// The second answer throws. The thread records the failure text, sends no further request and
// keeps the device found before, and Run still sees progress 100.
TEST_F(ScanThreadRun, AnExceptionInARequestEndsTheScanWithProgress100) {
  links.SetFullInfo("QLX COM3 a", QlxFullInfo("found first"));
  links.SetFullInfo("QLX COM3 b", testing::kThrowingAnswer);
  const auto scan = SettingsFrom("[COM3]\nMode=2\n", {3});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(thread.Failure(), "link broke");
  EXPECT_EQ(links.CallsStartingWith("info ").size(), 2u) << "no request after the failing one";
  EXPECT_EQ(devices.Count(), 1);
}

// Mode 0 gives no requests, yet Run still requires a progress and a return value of 100.
TEST_F(ScanThreadRun, EmptyScanEndsAtOnceWithProgress100) {
  const auto scan = SettingsFrom("[COM3]\nMode=0\n", {3});
  TScanThread thread(*scan, Environment());
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("info ").size(), 0u);
}

// TContinueThread closes the links in its constructor, before Start, and then asks each known
// device's address again. Only 'd' answers, so 'e' yields no device.
TEST_F(ScanThreadRun, ContinueThreadFindsKnownDevicesAgain) {
  links.SetFullInfo("QLX COM3 d", QlxFullInfo("again"));
  TDeviceList known;
  known.Add(std::make_unique<TQLXDevice>(3, ParseQLXFullInfo(QlxFullInfo("old")).Record, "old", 9600, 'd'));
  known.Add(std::make_unique<TQLXDevice>(3, ParseQLXFullInfo(QlxFullInfo("gone")).Record, "gone", 9600, 'e'));
  TContinueThread thread(known, [](int) { return std::string("QLX"); }, Environment());
  EXPECT_EQ(links.Calls(), (std::vector<std::string>{"close all"})) << "links are closed when the thread is built";
  Run(thread);
  EXPECT_EQ(links.CallsStartingWith("info "), (std::vector<std::string>{"info QLX COM3 d", "info QLX COM3 e"}));
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "again");
}

// This test sets its own device callback, which calls Terminate at the first find. With a
// RequestRest of 200 ms, at most two info calls are made, and both progress and return value still
// end at 100.
TEST_F(ScanThreadRun, StoppingMidScanEndsCleanly) {
  links.SetFullInfo("QLX COM3 a", QlxFullInfo("first"));
  const auto scan = SettingsFrom("[COM3]\nMode=2\n", {3});
  TScanEnvironment environment = Environment();
  environment.RequestRest = 200ms;
  TScanThread thread(*scan, environment);
  thread.OnDeviceFound = [&](std::unique_ptr<TAbstractDevice> device) {
    devices.Add(std::move(device));
    thread.Terminate();
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(30s));
  EXPECT_EQ(thread.ReturnValue(), 100);
  EXPECT_EQ(thread.Progress(), 100);
  EXPECT_EQ(devices.Count(), 1);
  EXPECT_LE(links.CallsStartingWith("info ").size(), 2u);
}

}  // namespace
}  // namespace quorta
