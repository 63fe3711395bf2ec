// The simulator's PXTCP device without a process: its answers to the text
// commands and the configuration that describes it.

#include <gtest/gtest.h>

#include "sim/PxTcpSensor.h"
#include "sim/SimConfig.h"

using namespace quorta::sim;

namespace {

// One pxtcp gateway with fault "cut". Its sensor has parameters 5, 33 and 54, two constant values
// (the second with 3 decimals) and three status words. The expected answers below are built from
// exactly these values.
const std::string kConfig = R"({"gateways": [{"protocol": "pxtcp", "listen": "127.0.0.1:49322", "fault": "cut",
  "sensor": {"model": "PX 51", "series": "ST", "version": "V4.05", "updateMs": 500,
             "parameters": {"5": "5112345", "33": 4, "54": "Pressure"},
             "values": [{"generator": {"kind": "constant", "value": 812}},
                        {"generator": {"kind": "constant", "value": 150.125}, "decimals": 3}],
             "status": [0, 2, 10]}}]})";

}  // namespace

TEST(SimPxTcpSensor, AnswersTheCommands) {
  const SimConfig config = ParseConfig(kConfig);
  ASSERT_EQ(config.gateways.size(), 1u);
  ASSERT_TRUE(config.gateways[0].pxtcp);
  EXPECT_EQ(config.gateways[0].fault, NetFault::cut);
  PxTcpSensor sensor(*config.gateways[0].pxtcp, 1, PxTcpSensor::Clock::now());
  const auto now = PxTcpSensor::Clock::now();
  // The exchanges run in order against one sensor, so a write with 8 shows up in a later read with
  // 9: parameter 33 is set to 7 and then read back as 7. Parameter 99 is not configured and
  // answers 0. A malformed or unknown command gets "?" followed by the command, with no line end.
  // An empty command gets "? ".
  const std::vector<std::pair<std::string, std::string>> exchanges{
      {"109", "109 \"PX 51\" \"ST\" \"V4.05\"\r\n"},
      {"9 5 33 54 99", "9 5 \"5112345\" 33 4 54 \"Pressure\" 99 0\r\n"},
      {"11", "11 812 150.125\r\n"},
      {"16", "0 2 10\r\n"},
      {"14", "0 2 1\r\n"},
      {"13", "0 2 10\r\n"},
      {"8 33 7", "8 33 7\r\n"},
      {"8 54 4 \"Flow\" 82 3", "8 54 4 \"Flow\" 82 3\r\n"},
      {"9 33 54 82", "9 33 7 54 \"Flow\" 82 3\r\n"},
      {"8 33", "? 8 33"},
      {"9 x", "? 9"},
      {"77", "? 77"},
      {"", "? "},
  };
  // Streaming the command into the failure message shows which exchange went wrong.
  for (const auto& [command, answer] : exchanges) EXPECT_EQ(sensor.Answer(command, now), answer) << command;
  // Command 7 sets the date and time. Command 10 reads them back, but only its first 19
  // characters, the date and the minute just set, are compared.
  EXPECT_EQ(sensor.Answer("7 24.12.2030 18:30", now), "7 24.12.2030 18:30\r\n");
  EXPECT_EQ(sensor.Answer("10", now).substr(0, 19), "10 24.12.2030 18:30");
}

TEST(SimPxTcpSensor, ConfigurationErrorsNameThePlace) {
  // Each case is one gateway object that is put into a gateways array. The expected text is looked
  // for as a substring of the error, which names the JSON path: an empty values list, a missing
  // model, a status with one word instead of three, and a non-numeric parameter key.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"protocol": "pxtcp", "listen": "127.0.0.1:1", "sensor": {"model": "PX51", "version": "V1.0", "values": []}})",
       "gateways[0].sensor.values: expected 1 to 10 values"},
      {R"({"protocol": "pxtcp", "listen": "127.0.0.1:1", "sensor": {"version": "V1.0", "values": [{"generator": {"kind": "constant", "value": 1}}]}})",
       "gateways[0].sensor.model: missing"},
      {R"({"protocol": "pxtcp", "listen": "127.0.0.1:1", "sensor": {"model": "PX51", "version": "V1.0", "status": [1],
           "values": [{"generator": {"kind": "constant", "value": 1}}]}})",
       "gateways[0].sensor.status: expected the error word, the state word and the measuring word"},
      {R"({"protocol": "pxtcp", "listen": "127.0.0.1:1", "sensor": {"model": "PX51", "version": "V1.0", "parameters": {"x": 1},
           "values": [{"generator": {"kind": "constant", "value": 1}}]}})",
       "gateways[0].sensor.parameters.x"},
  };
  for (const auto& [gateway, message] : cases) {
    try {
      ParseConfig(R"({"gateways": [)" + gateway + "]}");
      // Reaching this line means the parser accepted a configuration that should have been
      // rejected.
      ADD_FAILURE() << "accepted: " << gateway;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  // Fault names convert both ways: text to enum and enum to text.
  EXPECT_EQ(ParseNetFault("garbage"), NetFault::garbage);
  EXPECT_STREQ(NetFaultName(NetFault::cut), "cut");
}
