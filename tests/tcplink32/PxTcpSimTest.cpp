// The PXTCP exports against quorta-sim's PXTCP devices: PX51 sensors at
// several firmware versions, a PX52, an LU41 and an LU62 on loopback ports,
// with the gateway faults switched on through the control lines.

#include <gtest/gtest.h>

#include <map>

#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "tcplink32/tcplink32.h"

using quorta::testsupport::SimProcess;
using tcptest::FreeLoopbackPort;

namespace {

constexpr const char* kHost = "127.0.0.1";

// Describes one simulated sensor; its name keys the port map.
struct Device {
  std::string name;  // the key of the test
  std::string model, version;
  std::string parameters;  // JSON members
  std::vector<std::string> values;  // JSON value objects
};

// std::to_string prints a double with six decimals, so 150.125 appears as 150.125000 in the JSON.
std::string Constant(double value, int decimals = 0) {
  return R"({"decimals": )" + std::to_string(decimals) + R"(, "generator": {"kind": "constant", "value": )" +
         std::to_string(value) + "}}";
}

// Four range counts and a flow with three decimals, the same words as in the conversion tests, so
// the expected values carry over.
const std::vector<std::string> kFiveValues{Constant(20000), Constant(250), Constant(88), Constant(16),
                                           Constant(150.125, 3)};

// Parameters 52 to 54 and 57 to 59 hold the min, max and name of two named additional channels. 5,
// 6 and 7 appear as the serial number and the two text lines of the full info.
const std::string kPx5Parameters =
    R"("5": "5112345", "6": "OEM", "7": "2024-03-01", "33": 3, "52": -5, "53": 250, "54": "Pressure",
       "57": 0, "58": 100, "59": "Level")";

const std::vector<Device> kDevices{
    {"px51_399", "PX 51", "V3.99", kPx5Parameters, kFiveValues},
    {"px51_405", "PX 51", "V4.05", kPx5Parameters, [] {
       auto v = kFiveValues;
       v.push_back(Constant(12.5, 1));
       v.push_back(Constant(40));
       return v;
     }()},
    {"px51_410", "PX51", "V4.10", kPx5Parameters + R"(, "66": 2)", kFiveValues},
    {"px51_402", "PX51", "V4.02", kPx5Parameters, kFiveValues},
    {"px51_1250", "PX51", "V12.50", kPx5Parameters, kFiveValues},
    {"px52", "PX52", "V1.20", R"("5": "5200001", "6": "", "7": "")",
     {Constant(390), Constant(0), Constant(0), Constant(0), Constant(90, 2)}},
    {"lu41", "LU 41", "V2.10",
     R"("5": "4100077", "6": "Cal", "7": "2023-11-30", "8": 60, "32": 1, "99": 3, "31": 30, "41": 1)", kFiveValues},
    {"lu62", "LU62", "V1.05", R"("5": "6200002", "6": "", "7": "")",
     {Constant(7640), Constant(3996), Constant(712), Constant(126), Constant(24), Constant(2), Constant(300.5, 1)}},
};

// There is one gateway per device, each on its own port. The status [0, 1, 1] makes every status
// exchange give number 1 with code 0.
std::string Config(const std::map<std::string, int>& ports) {
  std::string gateways;
  for (const auto& device : kDevices) {
    if (!gateways.empty()) gateways += ",";
    std::string values;
    for (const auto& value : device.values) values += (values.empty() ? "" : ",") + value;
    // The model may contain a blank, as in "PX 51", while the identity the requests return has
    // none, as in "PX51 V4.05".
    gateways += R"({"protocol": "pxtcp", "listen": "127.0.0.1:)" + std::to_string(ports.at(device.name)) +
                R"(", "sensor": {"model": ")" + device.model + R"(", "series": "S 1", "version": ")" +
                device.version + R"(", "parameters": {)" + device.parameters + R"(}, "values": [)" + values +
                R"(], "status": [0, 1, 1]}})";
  }
  return R"({"gateways": [)" + gateways + "]}";
}

// Ports are chosen before the simulator starts, because the config names them.
std::map<std::string, int> Ports() {
  std::map<std::string, int> ports;
  for (const auto& device : kDevices) ports[device.name] = FreeLoopbackPort();
  return ports;
}

class PxTcpSimTest : public ::testing::Test {
 protected:
  // ports_ is declared before sim_, so it is filled before Config reads it; reversing the members
  // would make Config read a map not yet built.
  PxTcpSimTest() : ports_(Ports()), sim_(Config(ports_)) {}
  // The body runs before the members are destroyed, so the connections close while sim_ is still
  // running.
  ~PxTcpSimTest() override { CloseAllConnections_KTP(); }

  int Port(const std::string& name) const { return ports_.at(name); }

  std::map<std::string, int> ports_;
  SimProcess sim_;
};

// The lines of a text, each ended by a carriage return.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR does not become a line.
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return lines;
}

// The channel names of a full-info text: after the identity, seven record lines and four counts.
std::vector<std::string> ChannelNames(const std::string& fullInfo) {
  const auto lines = Lines(fullInfo);
  std::vector<std::string> names;
  // Twelve lines come before the first channel, and each channel record has six lines. An
  // incomplete record at the end is skipped.
  for (std::size_t i = 12; i + 6 <= lines.size(); i += 6) names.push_back(lines[i]);
  return names;
}

}  // namespace

TEST_F(PxTcpSimTest, FullInfoOfAPx51WithTwoNamedChannels) {
  std::int32_t err = -1;
  const std::string text = GetDeviceFullInfo_PXTCP(kHost, Port("px51_405"), 0, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(text,
            "PX51 V4.05\rPX 51\rS 1\rV4.05\r5112345\r2024-03-01\rOEM\r\r0\r7\r2\r0\r"
            "2-5\xB5m\r\r0\r0\r20480000\r \r5-15\xB5m\r\r0\r0\r4096000\r \r15-25\xB5m\r\r0\r0\r729000\r \r"
            ">25\xB5m\r\r0\r0\r129600\r \rFlow\rml/min\r2\r0\r20000\r \r"
            "Pressure\r\r2\r-5\r250\r \rLevel\r\r2\r0\r100\r \r");
}

TEST_F(PxTcpSimTest, ChannelsFollowModelAndFirmware) {
  struct Case {
    std::string device;
    std::vector<std::string> names;
    std::string logs;
  };
  // V4.02 puts Pressure and Level before the flow. V12.50 reads as 2.5 and gets no additional
  // channels. Only the LU devices have the logs flag 1.
  const std::vector<Case> cases{
      {"px51_399", {"2-5\xB5m", "5-15\xB5m", "15-25\xB5m", ">25\xB5m", "Flow"}, "0"},
      {"px51_410",
       {"2-5\xB5m", "5-15\xB5m", "15-25\xB5m", ">25\xB5m", "Flow", "Saturation", "Temperature", "RelVisco", "RelDk",
        "State VLB"},
       "0"},
      {"px51_402", {"2-5\xB5m", "5-15\xB5m", "15-25\xB5m", ">25\xB5m", "Pressure", "Level", "Flow"}, "0"},
      {"px51_1250", {"2-5\xB5m", "5-15\xB5m", "15-25\xB5m", ">25\xB5m", "Flow"}, "0"},
      {"px52", {"4-6\xB5m", "6-14\xB5m", "14-21\xB5m", ">21\xB5m", "Flow"}, "0"},
      {"lu41", {"2-5\xB5m", "5-15\xB5m", "15-25\xB5m", ">25\xB5m", "Flow"}, "1"},
      {"lu62", {"4-6\xB5m", "6-14\xB5m", "14-21\xB5m", "21-38\xB5m", "38-70\xB5m", ">70\xB5m", "Flow"}, "1"},
  };
  for (const auto& c : cases) {
    std::int32_t err = -1;
    const std::string text = GetDeviceFullInfo_PXTCP(kHost, Port(c.device), 0, &err);
    EXPECT_EQ(err, 0) << c.device;
    EXPECT_EQ(ChannelNames(text), c.names) << c.device;
    EXPECT_EQ(Lines(text).at(8), c.logs) << c.device;
    EXPECT_EQ(GetDeviceChannelCount_PXTCP(kHost, Port(c.device), 0, &err), static_cast<std::int32_t>(c.names.size()));
    EXPECT_EQ(err, 0);
  }
  std::int32_t err = -1;
  // Channel 6 of the V4.02 device is the relocated flow, whose maximum is 80000 rather than the
  // 20000 of the flow at index 4.
  EXPECT_STREQ(GetDeviceChannelInfo_PXTCP(kHost, Port("px51_402"), 6, 0, &err), "Flow\rml/min\r2\r0\r80000\r \r");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceChannelInfo_PXTCP(kHost, Port("px51_410"), 6, 0, &err), "Temperature\r\xB0" "C\r0\r-25\r100\r \r");
  // Index 5 is past the five channels of V3.99, which gives code 38.
  EXPECT_STREQ(GetDeviceChannelInfo_PXTCP(kHost, Port("px51_399"), 5, 0, &err), "");
  EXPECT_EQ(err, 38);
  // Option 7 gives code 12, whose text is "invalid mode".
  EXPECT_STREQ(GetDeviceChannelInfo_PXTCP(kHost, Port("px51_399"), 0, 7, &err), "");
  EXPECT_EQ(err, 12);
}

TEST_F(PxTcpSimTest, ValuesAndStateOfEachOption) {
  struct Case {
    std::string device;
    int option;
    std::string values;
  };
  // px51_405 at option 3 sums the ranges as in the conversion test and scales 12.5 and 40 by 100.
  // px52 reads its count of 390 as SAE class 00, and the flow 300.5 of lu62 becomes 30050.
  const std::vector<Case> cases{
      {"px51_399", 0, "20000\r250\r88\r16\r15012\r"},
      {"px51_399", 1, "400\r0\r100\r100\r15012\r"},
      {"px51_405", 3, "20354\r354\r104\r16\r15012\r1250\r4000\r"},
      {"px52", 1, "-100\r0\r0\r0\r9000\r"},
      {"lu62", 1, "400\r400\r400\r400\r400\r300\r30050\r"},
  };
  for (const auto& c : cases) {
    std::int32_t err = -1;
    std::int32_t code = -1;
    std::uint32_t number = 99;
    EXPECT_EQ(std::string(GetDeviceMeasuringValuesAndState_PXTCP(kHost, Port(c.device), c.option, "", &code, &number,
                                                                 &err)),
              c.values + "1: new measuring is done\r")
        << c.device << " option " << c.option;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(number, 1u);
  }
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceMeasuringValues_PXTCP(kHost, Port("px51_399"), 0, &err), "20000\r250\r88\r16\r15012\r");
  EXPECT_EQ(err, 0);
  // The state request returns the status number, 1.
  EXPECT_EQ(GetDeviceState_PXTCP(kHost, Port("px51_399"), &err), 1);
}

TEST_F(PxTcpSimTest, MaskRequestTextSkipsTheIdentification) {
  std::int32_t err = -1;
  std::int32_t code = -1;
  std::uint32_t number = 0;
  // This mask separates its lines with byte 0xB6. Its count 7 and decimals 0,0,0,0,2,1,0 are used
  // instead of the identification, so 12.5 with one decimal gives 125 and 40 with none gives 40.
  const std::string values = GetDeviceMeasuringValuesAndState_PXTCP(
      kHost, Port("px51_405"), 0, "PX51 V4.05\xB6" "7\xB6" "0\xB6" "0\xB6" "0\xB6" "0\xB6" "2\xB6" "1\xB6" "0",
      &code, &number, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(values, "20000\r250\r88\r16\r15012\r125\r40\r1: new measuring is done\r");
}

TEST_F(PxTcpSimTest, BusAddressMeasuringStateSerialAndIdentity) {
  const int port = Port("lu41");
  std::int32_t err = -1;
  EXPECT_EQ(GetBusAddress_PXTCP(kHost, port, &err), 0) << "parameter 33 was never set";
  EXPECT_EQ(SetBusAddress_PXTCP(kHost, port, 7, &err), 7);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(GetBusAddress_PXTCP(kHost, port, &err), 7);
  // Address 32 is refused with code 41, and the request returns 1.
  EXPECT_EQ(SetBusAddress_PXTCP(kHost, port, 32, &err), 1);
  EXPECT_EQ(err, 41);
  EXPECT_EQ(GetBusAddress_PXTCP(kHost, port, &err), 7) << "a refused address is not sent";
  EXPECT_STREQ(SetMeasuringState_PXTCP(kHost, port, 2, &err), "1");
  EXPECT_STREQ(SetMeasuringState_PXTCP(kHost, port, 1, &err), "10") << "13 sent: the measuring word was not a multiple of 10";
  EXPECT_STREQ(SetMeasuringState_PXTCP(kHost, port, 1, &err), "10") << "nothing sent";
  EXPECT_STREQ(SetMeasuringState_PXTCP(kHost, port, 0, &err), "1") << "14 sent";
  // Measuring state 3 is refused with code 45 and an empty text.
  EXPECT_STREQ(SetMeasuringState_PXTCP(kHost, port, 3, &err), "");
  EXPECT_EQ(err, 45);
  EXPECT_STREQ(GetDeviceSerialNumber_PXTCP(kHost, port, &err), "4100077");
  EXPECT_STREQ(SearchOneDevice_PXTCP(kHost, port, &err), "LU41 V2.10");
  EXPECT_EQ(err, 0);
}

// A request without an open connection opens and closes its own; when one is already open, the
// request uses it and leaves it open.
TEST_F(PxTcpSimTest, RequestsCloseTheConnectionTheyOpenedAndKeepAnOpenOne) {
  const int port = Port("px52");
  std::int32_t err = -1;
  SearchOneDevice_PXTCP(kHost, port, &err);
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, port), 0);
  OpenConnection_KTP(kHost, port, &err);
  ASSERT_EQ(err, 0);
  EXPECT_STREQ(SearchOneDevice_PXTCP(kHost, port, &err), "PX52 V1.20");
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, port), 1);
}

TEST_F(PxTcpSimTest, GatewayFaultsGiveCodesAndTheDeviceRecovers) {
  const int port = Port("px51_399");
  struct Case {
    std::string fault;
    int fullInfo;    // the code of the identification
    int busAddress;  // the code of reading the bus address
  };
  // The identification fails with 35 under every fault. Reading the bus address gives 32 when the
  // gateway is silent or resets, and 35 when it answers with garbage or cuts off.
  const std::vector<Case> cases{{"silent", 35, 32}, {"garbage", 35, 35}, {"cut", 35, 35}, {"reset", 35, 32}};
  for (const auto& c : cases) {
    // The control line switches a fault on for the gateway of one port.
    ASSERT_EQ(sim_.Send("netfault " + std::to_string(port) + " " + c.fault), "OK");
    std::int32_t err = -1;
    EXPECT_STREQ(GetDeviceFullInfo_PXTCP(kHost, port, 0, &err), "") << c.fault;
    EXPECT_EQ(err, c.fullInfo) << c.fault;
    std::int32_t code = -1;
    std::uint32_t number = 77;
    EXPECT_STREQ(GetDeviceMeasuringValuesAndState_PXTCP(kHost, port, 0, "", &code, &number, &err), "") << c.fault;
    EXPECT_EQ(err, 32) << c.fault << ": no identification, no description";
    EXPECT_EQ(number, 77u) << "the state stays as it was";
    // A failed bus-address read returns 1.
    EXPECT_EQ(GetBusAddress_PXTCP(kHost, port, &err), 1) << c.fault;
    EXPECT_EQ(err, c.busAddress) << c.fault;
    EXPECT_EQ(IsConnectionOpened_KTP(kHost, port), 0) << c.fault;
  }
  // Switching the fault off makes the device answer again.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(port) + " none"), "OK");
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_PXTCP(kHost, port, &err), "PX51 V3.99");
  EXPECT_EQ(err, 0);
}

TEST_F(PxTcpSimTest, SettingsPagesAreReadAndWrittenThroughTheDeviceParameters) {
  const int port = Port("lu41");
  std::int32_t err = -1;
  // Page 2 gives parameter 99, then 8 as two bytes, then 32, as with the parameter store in the
  // dialog tests.
  EXPECT_STREQ(GetDataList_PXTCP(kHost, port, 2, &err), "3\r60\r0\r1");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDataList_PXTCP(kHost, port, 32, &err), "1\r30\r0") << "M4 standard on, test cycle 30 min";

  // M4 limits: lower 10, 8, 6 and upper 20, 15, 12 (16-bit values) fall as the standard asks.
  EXPECT_EQ(SetDataList_PXTCP(kHost, port, 43, "10\r0\r8\r0\r6\r0\r20\r0\r15\r0\r12\r0", &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDataList_PXTCP(kHost, port, 43, &err), "10\r0\r8\r0\r6\r0\r20\r0\r15\r0\r12\r0");
  // Limits that do not fall are refused with 152, the number of the dialog text for falling
  // limits.
  EXPECT_EQ(SetDataList_PXTCP(kHost, port, 43, "10\r0\r12\r0\r6\r0\r20\r0\r15\r0\r12\r0", &err), 152);
  EXPECT_STREQ(GetDataList_PXTCP(kHost, port, 43, &err), "10\r0\r8\r0\r6\r0\r20\r0\r15\r0\r12\r0")
      << "refused limits are not written";

  // An empty designation of measuring point 1 is written as two blanks.
  std::string empty = "0";
  for (int i = 1; i < 21; ++i) empty += "\r0";
  EXPECT_EQ(SetDataList_PXTCP(kHost, port, 10, empty.c_str(), &err), 0);
  const std::string designation = GetDataList_PXTCP(kHost, port, 10, &err);
  // 32 is the character code of a blank, and the two blanks are followed by a zero.
  EXPECT_EQ(designation.substr(0, 8), "32\r32\r0\r");

  EXPECT_STREQ(GetDeviceText_PXTCP(151, 0), "Could not set parameter! Please retry command.");
  EXPECT_STREQ(GetDeviceText_PXTCP(151, 1), "Parameter konnte nicht gesetzt werden! Bitte Befehl wiederholen.");
  EXPECT_STREQ(GetDeviceText_PXTCP(151, 2), "");
  // The list functions take the identity text; 1440 = 5·256 + 160 gives the bytes 160,5.
  EXPECT_STREQ(GetRangeList_PXTCP("LU41 V2.10", 2), "0\r0\r160\r5\r60\r0");
  EXPECT_STREQ(GetOptionList_PXTCP("LU41 V2.10", 0), "0\r15\r0\r0");
  EXPECT_NE(std::string(GetElementList_PXTCP("LU41 V2.10", 2)), "");

  ASSERT_EQ(sim_.Send("netfault " + std::to_string(port) + " silent"), "OK");
  // With the gateway silent, reading a page gives nothing, with code 34.
  EXPECT_STREQ(GetDataList_PXTCP(kHost, port, 2, &err), "");
  EXPECT_EQ(err, 34) << "the identification brought nothing";
  // A write that cannot get the identification returns 151, the number of the "Could not set
  // parameter" text.
  EXPECT_EQ(SetDataList_PXTCP(kHost, port, 43, "10\r0\r8\r0\r6\r0\r20\r0\r15\r0\r12\r0", &err), 151);
  EXPECT_EQ(err, 34);
}

TEST(PxTcpNoPeer, ARequestWithoutPeerReports32) {
  std::int32_t err = -1;
  // A free port has no listener, so the request reports 32.
  EXPECT_STREQ(GetDeviceFullInfo_PXTCP(kHost, FreeLoopbackPort(), 0, &err), "");
  EXPECT_EQ(err, 32);
  // Error code 107 maps to the text numbered 16.
  EXPECT_STREQ(GetErrorStateText_PXTCP(107), "16: device not found");
}
