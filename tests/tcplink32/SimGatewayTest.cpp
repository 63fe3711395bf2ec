// The network library against quorta-sim's gateways: a KTP gateway and a
// QLXTCP gateway on loopback ports, with sensors behind them, end to end:
// scanning, recording cycles, logs, lists, device blocks and gateway faults.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkcommon/LinkText.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "tests/support/SimProcess.h"
#include "tcplink32/tcplink32.h"

using quorta::testsupport::SimProcess;

using tcptest::FreeLoopbackPort;

namespace {

constexpr const char* kHost = "127.0.0.1";

// Splits a carriage-return separated answer into its fields.
std::vector<std::string> Lines(const std::string& text) { return linkcommon::SplitFields(text); }

// Sensor a: two channels with constant values, one log of 40 records, and element list 2 holding
// the single entry 0.
const char* kSensorA = R"js({"address": "a", "identity": "PX52 NET 1.24",
  "header": {"deviceType": 52, "serialNumber": 10233, "serialAddition": "PX", "multipacketSize": 8, "supportedFeatures": 9},
  "channels": [
    {"name": "4um(c)", "unit": "", "upper": 20480000, "dataSize": 4, "max": true,
     "generator": {"kind": "constant", "value": 4200}},
    {"name": "Temp", "unit": "C", "lower": -200, "upper": 1200, "decimals": 1, "dataSize": 2, "min": true,
     "generator": {"kind": "constant", "value": 21.5}}],
  "logs": [{"number": 3, "name": "Run 3", "records": 40, "interval": 600, "startTime": 1000}],
  "elementLists": {"2": [0]}})js";

// Sensor b: one channel whose constant 35.0 with one decimal is reported as 350.
const char* kSensorB = R"({"address": "b", "identity": "WT2 0200 2.05",
  "channels": [{"name": "Sat", "unit": "%", "upper": 1000, "decimals": 1, "dataSize": 2,
                "generator": {"kind": "constant", "value": 35.0}}]})";

// Builds the simulator configuration: a KTP gateway with chunk 300 and an RM6000 sensor 'r', and a
// QLXTCP gateway with sensors a and b, each listening on the given loopback port.
std::string Config(int ktpPort, int qlxPort) {
  return std::string(R"({"gateways": [
    {"protocol": "ktp", "listen": "127.0.0.1:)") + std::to_string(ktpPort) + R"(", "chunk": 300,
     "device": {"identity": "WT2 KTP 2.10",
       "header": {"deviceType": 21, "serialNumber": 5120, "serialAddition": "WK"},
       "channels": [{"name": "SatLevel", "unit": "%", "upper": 1000, "decimals": 1, "dataSize": 2, "min": true,
                     "generator": {"kind": "constant", "value": 42.0}}],
       "state": {"byte": 0, "code": 0, "text": "OK"}, "throughputPorts": 2,
       "logs": [{"number": 1, "name": "Tank A", "records": 500, "interval": 10, "startTime": 0}],
       "texts": {"7": "Alarm limit"}, "dataLists": {"1": [80, 1, 0]}},
     "sensors": [{"address": "r", "identity": "RM6000 1.02", "rm6000": [0, 1, 20, 10]}]},
    {"protocol": "qlxtcp", "listen": "127.0.0.1:)" + std::to_string(qlxPort) + R"(",
     "device": {"identity": "GW-A-5 1.40", "throughputPorts": 4,
                "ethernet": [192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1, 0, 1]},
     "sensors": [)" + kSensorA + "," + kSensorB + R"(]}]})";
}

// Each test starts its own simulator on two free loopback ports and closes every library
// connection when it ends.
class SimGatewayTest : public ::testing::Test {
 protected:
  // The ports are declared before sim_, so they are set before Config reads them. Moving sim_
  // above them would start the simulator with unset ports.
  SimGatewayTest() : ktpPort_(FreeLoopbackPort()), qlxPort_(FreeLoopbackPort()), sim_(Config(ktpPort_, qlxPort_)) {}
  ~SimGatewayTest() override { CloseAllConnections_KTP(); }

  int ktpPort_;
  int qlxPort_;
  SimProcess sim_;
};

}  // namespace

TEST_F(SimGatewayTest, QlxTcpScanOverEveryAddressThenRecord) {
  std::int32_t err = -1, state = -1, code = -1;
  OpenConnection_KTP(kHost, qlxPort_, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(DisableThroughputMode_QLXTCP(kHost, qlxPort_, '+', &err), 0);
  EXPECT_EQ(err, 0);
  // An empty address stays silent for the whole read time-out: a short one, left set
  // by the timed text exchange, keeps the sweep over a..z quick.
  Transmit_TimeOut_ASCII(kHost, qlxPort_, 250, "", &err);
  std::vector<char> answering;
  // Sweeps every letter address. Only addresses that answer with err 0 and a non-empty identity
  // are kept.
  for (char address = 'a'; address <= 'z'; ++address) {
    const std::string identity = SearchOneDevice_QLXTCP(kHost, qlxPort_, address, &err);
    if (err == 0 && !identity.empty()) answering.push_back(address);
  }
  std::vector<std::pair<char, std::string>> found;
  for (char address : answering) found.emplace_back(address, GetDeviceFullInfo_QLXTCP(kHost, qlxPort_, address, &err));
  // '+' addresses the gateway itself, which answers with its device identity.
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, qlxPort_, '+', &err), "GW-A-5 1.40");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, 'a');
  const auto info = Lines(found[0].second);
  // 31 fields: the identity, 14 header fields and 8 per channel. So info[19] and info[27] are the
  // names of the first and second channel, 8 fields apart.
  ASSERT_EQ(info.size(), 1u + 14u + 16u);
  EXPECT_EQ(info[0], "PX52 NET 1.24");
  EXPECT_EQ(info[19], "4um(c)");
  EXPECT_EQ(info[27], "Temp");
  EXPECT_EQ(found[1].first, 'b');

  // Recording: three cycles over the found sensors on the open connection.
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Constant 4200 and 21.5 with one decimal (215), each twice as the mask asks, followed by the
    // state text.
    EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLXTCP(kHost, qlxPort_, 'a', "2\r3\r2\r1\r4\r2\r", &state, &code, &err),
                 "4200\r4200\r215\r215\rOK\r");
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLXTCP(kHost, qlxPort_, 'b', "1\r1\r0\r0\r2\r", &state, &code, &err),
                 "350\rOK\r");
  }
  // An accepted port is returned. The port count is the configured throughputPorts, 4, and the
  // connection stays open.
  EXPECT_EQ(SetThroughputMode_QLXTCP(kHost, qlxPort_, '+', 1, &err), 1);
  EXPECT_EQ(GetPortCountInThroughputMode_QLXTCP(kHost, qlxPort_, '+', &err), 4);
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, qlxPort_), 1);
}

TEST_F(SimGatewayTest, QlxTcpLogsListsAndGatewaySettings) {
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, qlxPort_, &err);
  EXPECT_EQ(RequestDeviceLogDirectory_QLXTCP(kHost, qlxPort_, 'a', &err), 1);
  std::int32_t position = 0;
  std::string directory;
  // Reads directory blocks until err 44 marks the end, with at most 10 calls so a missing end
  // cannot hang the test.
  for (int i = 0; i < 10 && err != 44; ++i) directory += GetDeviceLogDirectoryBlock_QLXTCP(kHost, qlxPort_, 'a', &position, &err);
  EXPECT_EQ(err, 44);
  EXPECT_EQ(Lines(directory), (std::vector<std::string>{"3", "2", "Run 3", "40", "1000"}));

  position = 0;
  std::string header;
  for (int i = 0; i < 10 && err != 44; ++i)
    header += GetDeviceLogHeaderBlock_QLXTCP(kHost, qlxPort_, 'a', 3, &position, &err);
  // err still holds 44 from the directory reads, so it is cleared before a loop that stops on 44.
  err = 0;
  for (int i = 0; i < 10 && err != 44; ++i)
    header += GetDeviceLogHeaderBlock_QLXTCP(kHost, qlxPort_, 'a', 3, &position, &err);
  EXPECT_EQ(err, 44);
  const auto headerLines = Lines(header);
  // Eight header fields, then 8 per channel for two channels. headerLines[12] is the first
  // channel's name.
  ASSERT_EQ(headerLines.size(), 8u + 16u);
  EXPECT_EQ(headerLines[0], "2");
  EXPECT_EQ(headerLines[12], "4um(c)");

  position = 0;
  err = 0;
  std::string data;
  for (int i = 0; i < 100 && err != 44; ++i)
    data += GetDeviceLogDataBlock_QLXTCP(kHost, qlxPort_, 'a', 3, "2\r1\r0\r0\r4\r2\r", &position, &err);
  EXPECT_EQ(err, 44);
  const auto values = Lines(data);
  // 40 records with three fields each, as the mask asks.
  ASSERT_EQ(values.size(), 40u * 3u);
  EXPECT_EQ(values[3], "1060");  // record 1: time 1000 + 60 s
  EXPECT_EQ(values[4], "10");
  EXPECT_EQ(values[5], "11");

  // Log 4 is not on the sensor: the log number comes back with err 42. The existing log 3 is
  // erased with err 0.
  EXPECT_EQ(EraseDeviceLog_QLXTCP(kHost, qlxPort_, 'a', 4, &err), 4);
  EXPECT_EQ(err, 42);
  EXPECT_EQ(EraseDeviceLog_QLXTCP(kHost, qlxPort_, 'a', 3, &err), 3);
  EXPECT_EQ(err, 0);

  EXPECT_STREQ(GetElementList_QLXTCP(kHost, qlxPort_, 'a', 2, &err), "0\r");
  EXPECT_STREQ(GetGWA5Ethernet_QLXTCP(kHost, qlxPort_, &err), "192\r168\r1\r50\r255\r255\r255\r0\r192\r168\r1\r1\r0\r1\r");
  // Only four numbers are given: the other eight of the twelve written become 0.
  EXPECT_EQ(SetGWA5Ethernet_QLXTCP(kHost, qlxPort_, "10\r0\r0\r2", &err), 1);
  // The write carries twelve numbers; the block's last two bytes stay.
  EXPECT_STREQ(GetGWA5Ethernet_QLXTCP(kHost, qlxPort_, &err), "10\r0\r0\r2\r0\r0\r0\r0\r0\r0\r0\r0\r0\r1\r");
}

TEST_F(SimGatewayTest, KtpGatewayDeviceLogsListsAndRm6000) {
  std::int32_t err = -1, state = -1, code = -1;
  OpenConnection_KTP(kHost, ktpPort_, &err);
  const auto info = Lines(GetDeviceFullInfo_KTP(kHost, ktpPort_, &err));
  EXPECT_EQ(err, 0);
  // One channel: the identity, 14 header fields and 8 channel fields.
  ASSERT_EQ(info.size(), 1u + 14u + 8u);
  EXPECT_EQ(info[0], "WT2 KTP 2.10");
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_KTP(kHost, ktpPort_, "1\r1\r1\r0\r2\r", &state, &code, &err),
               "420\r420\rOK");
  EXPECT_EQ(err, 0);

  EXPECT_EQ(Lines(GetDeviceLogDirectory_KTP(kHost, ktpPort_, &err)),
            (std::vector<std::string>{"1", "2", "Tank A", "500", "0"}));
  const auto header = Lines(GetDeviceLogHeader_KTP(kHost, ktpPort_, 1, &err));
  // A single header call already reports the end, err 44.
  EXPECT_EQ(err, 44);
  ASSERT_EQ(header.size(), 16u);
  EXPECT_EQ(header[4], "500");
  // 500 records of 6 bytes come in chunks of 300 bytes, chosen by the gateway
  std::int32_t position = 0;
  std::string data;
  err = 0;
  for (int i = 0; i < 200 && err != 44; ++i)
    data += GetDeviceLogDataBlock_KTP(kHost, ktpPort_, 1, "1\r1\r0\r0\r2\r", &position, &err);
  // 500 records of 6 bytes make 3000 bytes, which is 10 chunks of 300, well inside the 200-call
  // bound.
  EXPECT_EQ(err, 44);
  const auto values = Lines(data);
  // 500 records with a time and a value each.
  ASSERT_EQ(values.size(), 1000u);
  EXPECT_EQ(values[998], "499");   // time of record 499
  EXPECT_EQ(values[999], "4990");  // its value

  EXPECT_STREQ(GetDeviceText_KTP(kHost, ktpPort_, 7, 1, &err), "Alarm limit");
  EXPECT_STREQ(GetDataList_KTP(kHost, ktpPort_, 1, &err), "80\r1\r0\r");
  // Setting the list returns 0 with err 0. The list then holds just the two numbers written.
  EXPECT_EQ(SetDataList_KTP(kHost, ktpPort_, 1, "90\r2", &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDataList_KTP(kHost, ktpPort_, 1, &err), "90\r2\r");

  EXPECT_STREQ(GetRM6000_Settings_KTP(kHost, ktpPort_, 'r', &err), "0\r1\r20\r10\r");
  EXPECT_EQ(SetRM6000_Settings_KTP(kHost, ktpPort_, 'r', "1\r0\r300\r60", &err), 1);
  EXPECT_STREQ(GetRM6000_Settings_KTP(kHost, ktpPort_, 'r', &err), "1\r0\r5\r60\r");
  EXPECT_EQ(ResetRM6000_PartCounter_KTP(kHost, ktpPort_, 'r', &err), 1);
  EXPECT_EQ(EraseDeviceLog_KTP(kHost, ktpPort_, 1, &err), 1);
  // The log was erased by the call before, so the second erase returns 0 with err 42.
  EXPECT_EQ(EraseDeviceLog_KTP(kHost, ktpPort_, 1, &err), 0);
  EXPECT_EQ(err, 42);
}

TEST_F(SimGatewayTest, GatewayFaultsReportNoConnection) {
  struct Case {
    const char* fault;
  } cases[] = {{"badcrc"}, {"wrongoffset"}, {"wrongservice"}, {"reset"}};
  // Each fault is set on both gateways through the simulator's "netfault <port> <fault>" command.
  // Every one makes a search fail with err 32.
  for (const auto& c : cases) {
    ASSERT_EQ(sim_.Send("netfault " + std::to_string(ktpPort_) + " " + c.fault), "OK");
    ASSERT_EQ(sim_.Send("netfault " + std::to_string(qlxPort_) + " " + c.fault), "OK");
    std::int32_t err = -1;
    EXPECT_STREQ(SearchOneDevice_KTP(kHost, ktpPort_, &err), "") << c.fault;
    EXPECT_EQ(err, 32) << c.fault;
    EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, qlxPort_, 'a', &err), "") << c.fault;
    EXPECT_EQ(err, 32) << c.fault;
  }
  // A silent gateway also gives err 32, here for a '+' bus address request.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(qlxPort_) + " silent"), "OK");
  std::int32_t err = -1;
  EXPECT_EQ(GetBusAddress_QLXTCP(kHost, qlxPort_, '+', &err), 0);
  EXPECT_EQ(err, 32);
  // "none" clears the fault, and the KTP gateway answers again.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(ktpPort_) + " none"), "OK");
  EXPECT_STREQ(SearchOneDevice_KTP(kHost, ktpPort_, &err), "WT2 KTP 2.10");
  EXPECT_EQ(err, 0);
  // Port 1 is no configured gateway, so the simulator replies with an error.
  EXPECT_EQ(sim_.Send("netfault 1 none").rfind("ERR", 0), 0u);
}
