// Changing device settings against quorta-sim: the dialog's lists, texts and
// data-list writes over the serial bus and behind a QLXTCP gateway, and the
// configuration thread's jobs (bus address, throughput mode, RM6000 block and
// part counter). The pure parts (KTP list split, text cache) need no device.

#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/SensorInfo.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "devicetasks/DeviceThreads.h"
#include "devicetasks/DialogSection.h"
#include "devicetasks/DialogTextCache.h"
#include "linkcommon/Cp1252.h"
#include "platform/MainThreadDispatcher.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"
#include "tests/acquisition/AcquisitionFixture.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace quorta;
using namespace std::chrono_literals;

namespace {

// Serial bus number used for both sensors in ConfigSystem and in every serial link target.
constexpr int kCom = 7;
// Address on which the simulated QLXTCP gateway listens; Gateway() and AddBehindGateway connect
// here.
constexpr const char* kGatewayHost = "127.0.0.2";

// Section 0: a title, a number with one decimal, a drop-down list of two
// entries, a text field and a button that writes the page and opens section 1.
// Section 1 holds no input element (its data list must not be read).
std::string DialogSensor(char address) {
  // Section 0's data list is 244,1 (500 stored low byte first, shown as 50.0 with one decimal),
  // then 1 (the list's second entry, "Fast"), then the bytes 97,98 ("ab") padded with zeros for
  // the text field. Its element list has seven groups of four numbers, which matches the page's
  // Count() of 7.
  return std::string(R"({"address":")") + address + R"json(","identity":"WT2 DLG 2.30",
   "header":{"deviceType":20,"materialNumber":3390117,"serialNumber":4712,"serialAddition":"WT","supportedFeatures":2},
   "channels":[{"name":"SatLevel","unit":"%","lower":0,"upper":1000,"decimals":1,"dataSize":2,
                "generator":{"kind":"constant","value":37.5}}],
   "texts":{"1":"Settings","2":"Alarm limit","3":"Mode","4":"Slow","5":"Fast","6":"Save","7":"Name","8":"Info"},
   "elementLists":{"0":[1,0,0,1, 2,0,9,1, 3,0,14,2, 4,0,15,0, 5,0,15,0, 7,0,3,6, 6,0,16,1],
                   "1":[8,0,0,0, 6,0,1,0]},
   "optionLists":{"0":[0,0], "1":[0,0]},
   "dataLists":{"0":[244,1, 1, 97,98,0,0,0,0], "1":[9,9]}})json";
}

// The rm6000 block 0,1,20,10 is what ReadRM6000Settings returns before any write.
std::string Rm6000Sensor(char address) {
  return std::string(R"({"address":")") + address + R"json(","identity":"RM6000 1.30",
   "header":{"deviceType":60,"materialNumber":3500001,"serialNumber":77,"serialAddition":"RM"},
   "channels":[{"name":"Fe","unit":"","lower":0,"upper":100000,"decimals":0,"dataSize":4,
                "generator":{"kind":"constant","value":12}}],
   "rm6000":[0,1,20,10]})json";
}

// The same two sensors, a on the serial bus and b behind the gateway, so each test can run the
// serial path and the gateway path against identical devices.
std::string ConfigSystem(int gatewayPort) {
  return R"({"buses":[{"com":)" + std::to_string(kCom) + R"(,"echo":false,"baud":0,"sensors":[)" +
         DialogSensor('a') + "," + Rm6000Sensor('b') + R"(]}],
   "gateways":[{"protocol":"qlxtcp","listen":")" + kGatewayHost + ":" + std::to_string(gatewayPort) +
         R"(","device":{"identity":"GW-A-5 1.40","throughputPorts":4},
     "sensors":[)" + DialogSensor('a') + "," + Rm6000Sensor('b') + "]}]}";
}

class ConfigSimTest : public ::testing::Test, public quorta::testing::AcquisitionFixture {
 protected:
  // gatewayPort_ is declared before sim_, so the port is already chosen when the simulator's
  // configuration is built from it.
  ConfigSimTest() : gatewayPort_(tcptest::FreeLoopbackPort()), sim_(ConfigSystem(gatewayPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  // Both serial ports and KTP connections are closed, covering the serial and the gateway tests.
  ~ConfigSimTest() override {
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  // A serial target is addressed by port and bus address.
  TLinkTarget Serial(char address) {
    TLinkTarget target;
    target.Protocol = pnQLX;
    target.Port = kCom;
    target.BusAddress = address;
    return target;
  }
  // A gateway target is addressed by IP text and TCP port, with the sensor's address on the bus
  // behind the gateway in GatewayBusAddress.
  TLinkTarget Gateway(char address) {
    TLinkTarget target;
    target.Protocol = pnQLXTCP;
    target.Port = gatewayPort_;
    target.IpText = kGatewayHost;
    target.GatewayBusAddress = address;
    return target;
  }

  // Identifies the sensor and then closes all ports, so no port stays open from identification
  // when a job runs.
  void AddSerial(TDeviceList& devices, char address) {
    std::int32_t err = -1;
    const auto info = ParseQLXFullInfo(GetDeviceFullInfo_QLX(kCom, address, &err));
    ASSERT_EQ(err, 0);
    devices.Add(std::make_unique<TQLXDevice>(kCom, info.Record, info.SensorID, 9600, address));
    CloseAllPorts_QLX();
  }
  // Identifies the sensor through the gateway and then closes the connection, so none stays open
  // from identification.
  void AddBehindGateway(TDeviceList& devices, char address) {
    std::int32_t err = -1;
    const auto info = ParseQLXFullInfo(GetDeviceFullInfo_QLXTCP(kGatewayHost, gatewayPort_, address, &err));
    ASSERT_EQ(err, 0);
    auto device = std::make_unique<TQLXTCPDevice>(gatewayPort_, info.Record, kGatewayHost, info.SensorID);
    device->SetGatewayBusAddress(address);
    devices.Add(std::move(device));
    CloseAllConnections_KTP();
  }

  // Runs one job on device `index` and returns the device's state.
  int RunJob(TDeviceList& devices, int index, std::int32_t value, int operation, std::string text,
             std::string* taskText = nullptr) {
    // A fresh thread per job; each job is checked to finish within 120 s with full progress.
    TConfigThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetTask(index, value, operation, std::move(text));
    thread.Start();
    EXPECT_TRUE(thread.WaitFor(120s));
    EXPECT_EQ(thread.ReturnValue(), kThreadDone);
    EXPECT_EQ(thread.Progress(), 100);
    if (taskText) *taskText = thread.TaskText();
    // The thread records its outcome as the device's state code, which the callers compare with
    // the ts constants.
    return devices.Get(index)->GetStateCode();
  }

  int gatewayPort_;
  testsupport::SimProcess sim_;
  TLoopDispatcher dispatcher_;
};

// The page of a target as the user sees it.
TDlgSection LoadPage(const TLinkTarget& target, int section) {
  // Texts come from the device in CP1252 and are converted to UTF-8 for the page.
  TDlgSection page("", false);
  page.OnGetText = [&](int id) { return linkcommon::Cp1252ToUtf8(configcalls::DialogText(target, id, 0).Text); };
  const auto lists = configcalls::LoadDialogLists(target, "", section, 0);
  EXPECT_EQ(lists.Error, 0);
  page.Load(lists.Elements, lists.Options, false, lists.Ranges, lists.Data);
  return page;
}

}  // namespace

TEST_F(ConfigSimTest, DialogPageIsReadChangedWrittenAndReadBackOnEveryPath) {
  // The same read, edit, write and read-back sequence runs once over the serial bus and once
  // through the gateway.
  for (const auto& target : {Serial('a'), Gateway('a')}) {
    SCOPED_TRACE(target.Protocol);
    auto page = LoadPage(target, 0);
    ASSERT_EQ(page.Count(), 7);
    const auto values = page.Values();
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1].Label, "Alarm limit");
    // The stored value 500, shown with one decimal.
    EXPECT_EQ(values[1].Value, "50.0");
    EXPECT_EQ(values[2].Value, "Fast");
    EXPECT_EQ(values[3].Value, "ab");

    std::vector<std::string> sent;
    // The page is marked valid only when the write had no link error and the device answered 0.
    page.OnSend = [&](const std::string& data) {
      const auto answer = configcalls::WriteDialogData(target, 0, data);
      EXPECT_EQ(answer.Error, 0);
      page.SetValid(answer.Error == 0 && answer.Value == 0);
      sent.push_back(data);
    };
    std::vector<int> opened;
    page.OnOpenSection = [&](int section) { opened.push_back(section); };
    // Each accepted value is expected to return false.
    ASSERT_FALSE(page.SetValueText(1, "12.3"));
    ASSERT_FALSE(page.SetValueText(2, "Slow"));
    ASSERT_FALSE(page.SetValueText(5, "Tank"));
    page.CollectAndSend(6);
    ASSERT_EQ(sent.size(), 1u);
    // The button's write also opens section 1, and only section 1.
    EXPECT_EQ(opened, std::vector<int>{1});

    const auto refreshed = configcalls::RefreshDialogData(target, "", 0, 0);
    EXPECT_EQ(refreshed.Error, 0);
    // 12.3 with one decimal is stored as 123 low byte first, "Slow" as index 0, and "Tank" fills
    // the text field's bytes with zero padding.
    EXPECT_EQ(DlgListBytes(refreshed.Data), (std::vector<std::uint8_t>{123, 0, 0, 'T', 'a', 'n', 'k', 0, 0}));
    const auto again = LoadPage(target, 0).Values();
    EXPECT_EQ(again[1].Value, "12.3");
    EXPECT_EQ(again[2].Value, "Slow");
    EXPECT_EQ(again[3].Value, "Tank");

    // A page without an input element is shown without reading its data list.
    const auto info = configcalls::LoadDialogLists(target, "", 1, 0);
    EXPECT_EQ(info.Error, 0);
    // Section 1 has no input element, so its data list (9,9 in the configuration) is not read at
    // all.
    EXPECT_FALSE(info.DataRead);
    EXPECT_EQ(info.Data, "");
    EXPECT_EQ(DlgListBytes(info.Elements), (std::vector<std::uint8_t>{8, 0, 0, 0, 6, 0, 1, 0}));
  }
}

TEST_F(ConfigSimTest, BusAddressChangeFindsTheDeviceAtItsNewAddress) {
  TDeviceList devices;
  AddSerial(devices, 'a');
  AddBehindGateway(devices, 'a');
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    std::string text;
    // Moves the sensor from a to d; the task text, with a leading line prepended, parses as a
    // full-info answer with Check 0.
    EXPECT_EQ(RunJob(devices, i, 'd', coSetBusAddress, "", &text), tsSuccess);
    EXPECT_EQ(ParseQLXFullInfo("x\r" + text).Check, 0);
    const auto moved = i == 0 ? Serial('d') : Gateway('d');
    // The page loads at the new address, which shows the device really moved.
    EXPECT_EQ(LoadPage(moved, 0).Values()[0].Label, "Settings");
    std::int32_t err = 0;
    if (i == 0) GetDeviceFullInfo_QLX(kCom, 'a', &err);
    else GetDeviceFullInfo_QLXTCP(kGatewayHost, gatewayPort_, 'a', &err);
    EXPECT_NE(err, 0) << "nothing answers at the old address any more";
  }
  // The address the device already has: nothing is sent, the job reports success.
  devices.Get(0)->SetBusAddress('d');
  std::string text = "unchanged";
  EXPECT_EQ(RunJob(devices, 0, 'd', coSetBusAddress, "", &text), tsSuccess);
  EXPECT_EQ(text, "");
}

TEST_F(ConfigSimTest, ThroughputModeOnAndOffOnTheGateway) {
  TDeviceList devices;
  AddBehindGateway(devices, '+');
  std::string text;
  EXPECT_EQ(RunJob(devices, 0, 2, coThroughputOn, "", &text), tsSuccess);
  EXPECT_EQ(text, "");
  EXPECT_EQ(RunJob(devices, 0, 0, coThroughputOff, ""), tsSuccess);
  // A bus sensor without throughput mode does not answer: switching fails.
  AddSerial(devices, 'b');
  // Sensor b on the serial bus does not support throughput mode, so switching it on and switching
  // it off each fail with their own state.
  EXPECT_EQ(RunJob(devices, 1, 2, coThroughputOn, "a"), tsThroughputOnFailed);
  EXPECT_EQ(RunJob(devices, 1, 0, coThroughputOff, ""), tsThroughputOffFailed);
}

TEST_F(ConfigSimTest, Rm6000SettingsAndPartCounter) {
  TDeviceList devices;
  AddSerial(devices, 'b');
  AddBehindGateway(devices, 'b');
  AddSerial(devices, 'a');
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    // The target is built from the device object, so serial and gateway devices go through the
    // same read and write calls.
    const auto target = configcalls::ConfigTargetOf(*devices.Get(i));
    EXPECT_EQ(DlgListBytes(configcalls::ReadRM6000Settings(target).Text), (std::vector<std::uint8_t>{0, 1, 20, 10}));
    EXPECT_EQ(RunJob(devices, i, 0, coWriteRM6000, "1\r0\r150\r60\r"), tsSuccess);
    EXPECT_EQ(DlgListBytes(configcalls::ReadRM6000Settings(target).Text), (std::vector<std::uint8_t>{1, 0, 150, 60}));
    EXPECT_EQ(RunJob(devices, i, 0, coResetPartCounter, ""), tsSuccess);
  }
  // A sensor without the block: the write and the reset fail.
  EXPECT_EQ(RunJob(devices, 2, 0, coWriteRM6000, "1\r0\r150\r60\r"), tsBlockFailed);
  EXPECT_EQ(RunJob(devices, 2, 0, coResetPartCounter, ""), tsFailed);
}

TEST(ConfigCalls, KtpAnswerSplitsIntoThreeLists) {
  // Each list starts with a two-number count, low part first: 8,0 means eight element numbers, 0,0
  // no options, and 1,0 one data number, 9.
  const auto lists = configcalls::SplitKtpDialogLists("8\r0\r1\r0\r0\r0\r3\r1\r0\r0\r0\r0\r1\r0\r9\r");
  EXPECT_EQ(lists.Elements, "1\r0\r0\r0\r3\r1\r0\r0");
  EXPECT_EQ(lists.Options, "");
  EXPECT_EQ(lists.Data, "9");
  // The count says four numbers but only two follow; the element list keeps what is there, and the
  // data list stays empty.
  const auto cut = configcalls::SplitKtpDialogLists("4\r0\r1\r0");
  EXPECT_EQ(cut.Elements, "1\r0");
  EXPECT_EQ(cut.Data, "");
  // Element groups are four numbers, with the type third: type 3 or 18 counts as input, while 0,
  // 15 and 16 alone do not.
  EXPECT_TRUE(configcalls::HasInputElement("1\r0\r3\r4"));
  EXPECT_TRUE(configcalls::HasInputElement("1\r0\r0\r1\r1\r0\r18\r1"));
  EXPECT_FALSE(configcalls::HasInputElement("1\r0\r0\r1\r1\r0\r16\r1\r1\r0\r15\r0"));
}

TEST(DlgTextCache, HighBitTextsAreReadEveryTimeOthersOncePerLanguage) {
  TDlgTextCache cache;
  std::vector<std::pair<int, int>> reads;
  int language = 0;
  const auto reader = [&](int number) {
    reads.emplace_back(number, language);
    // The reader's answer carries the running read count, so a cached answer shows up as an
    // unchanged count.
    return "t" + std::to_string(number) + "/" + std::to_string(language) + "#" + std::to_string(reads.size());
  };
  // A text number with bit 0x8000 set is read from the device on every call.
  EXPECT_EQ(cache.Get(0x8005, 0, reader), "t32773/0#1");
  EXPECT_EQ(cache.Get(0x8005, 0, reader), "t32773/0#2");
  EXPECT_EQ(cache.Get(0x0005, 0, reader), "t5/0#3");
  EXPECT_EQ(cache.Get(0x0005, 0, reader), "t5/0#3");
  language = 1;
  EXPECT_EQ(cache.Get(0x0005, 1, reader), "t5/1#4");
  EXPECT_EQ(cache.Get(0x10005, 1, reader), "t5/1#4");  // a text number counts modulo 65536
  // Text number 0 gives an empty string without calling the reader.
  EXPECT_EQ(cache.Get(0, 1, reader), "");
  EXPECT_EQ(reads.size(), 4u);
  // An empty text is asked for again.
  int emptyReads = 0;
  const auto empty = [&](int) {
    ++emptyReads;
    return std::string();
  };
  // An empty answer is not cached, so the second call reads again.
  cache.Get(9, 0, empty);
  cache.Get(9, 0, empty);
  EXPECT_EQ(emptyReads, 2);
}
