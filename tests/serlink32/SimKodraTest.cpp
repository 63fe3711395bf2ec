// The KODRA exports against quorta-sim's KODRA counter on a pseudo-terminal
// bus: identification, link test, start and stop, modes and parameters,
// measuring values, the particle log, and outputs that change what the inputs
// and the controlled flow read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "serlink32/serlink32.h"
#include "tests/support/SimProcess.h"

using quorta::testsupport::SimProcess;

namespace {

// Both constants must match the simulator configuration in the fixture below, which puts the
// counter on bus "com": 14 at "address": 7.
constexpr int kCom = 14;
constexpr int kAddress = 7;

// Reads whitespace-separated numbers until the first token that is not a number, so "1000 225 38"
// gives {1000, 225, 38} and an empty or error text gives an empty vector.
std::vector<double> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> values;
  for (double value = 0; in >> value;) values.push_back(value);
  return values;
}

class SimKodraTest : public ::testing::Test {
 protected:
  // The environment variable is set before the port is opened, so the library finds COM14 in the
  // simulator's comports.ini. The port is then opened once at 115200 for every test, and a failed
  // open shows as a nonzero err.
  SimKodraTest()
      : sim_(R"({"buses": [{"com": 14, "baud": 0, "sensors": [],
                 "kodra": [{"address": 7, "identity": "KD-7 PC 2.01", "particles": [4000, 900, 150],
                            "temperature": 31.5, "ip": [10, 0, 0, 9, 255, 0, 0, 0, 10, 0, 0, 1]}]}]})") {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
    std::int32_t err = -1;
    OpenPortExt_QLX(kCom, 115200, &err);
    EXPECT_EQ(err, 0);
  }
  // Ports are closed before the variable is removed, so the next fixture starts with no port open
  // and reads its own comports.ini.
  ~SimKodraTest() override {
    CloseAllPorts_QLX();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }
  SimProcess sim_;
};

}  // namespace

TEST_F(SimKodraTest, IdentifiesMeasuresAndStops) {
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KODRA(kCom, kAddress, &err), "KD-7 PC 2.01");
  EXPECT_EQ(LoopBack_KODRA(kCom, kAddress, &err), 1);
  EXPECT_EQ(GetMeasState_KODRA(kCom, kAddress, 0, &err), 0);
  EXPECT_EQ(StartMeasuring_KODRA(kCom, kAddress, 0, &err), 1);
  EXPECT_EQ(GetMeasState_KODRA(kCom, kAddress, 0, &err), 1);
  // Three values are returned because the simulator is configured with three particle sizes,
  // [4000, 900, 150]. The test checks only that they fall in that order, not their exact values.
  const auto counts = Words(GetMeasuringValues_KODRA(kCom, kAddress, 0, 0, 0, &err));
  EXPECT_EQ(err, 0);
  ASSERT_EQ(counts.size(), 3u) << "one count per size channel after the five leading values";
  EXPECT_GT(counts[0], counts[1]);
  EXPECT_GT(counts[1], counts[2]);
  // Setting all three flags to 1 still gives one value per size channel.
  const auto all = Words(GetMeasuringValues_KODRA(kCom, kAddress, 1, 1, 1, &err));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(StopMeasuring_KODRA(kCom, kAddress, 0, &err), 1);
  EXPECT_EQ(GetMeasState_KODRA(kCom, kAddress, 0, &err), 0);
  // The elapsed time is read twice. The two readings must match only because measuring was stopped
  // before the first one.
  const std::int32_t elapsed = GetElapsedTime_ms_KODRA(kCom, kAddress, 0, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(GetElapsedTime_ms_KODRA(kCom, kAddress, 0, &err), elapsed) << "the clock stands after stop";
  EXPECT_STREQ(GetPartLog_KODRA(kCom, kAddress, 0, 1, 3, 0, &err), "1000 225 38");
  EXPECT_EQ(err, 0);
  // When no device answers at address 8, the call returns an error text in place of the identity
  // string.
  EXPECT_STREQ(SearchOneDevice_KODRA(kCom, 8, &err), "2: receive error") << "nobody at address 8";
}

TEST_F(SimKodraTest, ModesParametersAndSettingsAreKept) {
  std::int32_t err = -1;
  // Mode 5 is set for index 2 only, so index 1 must still read its default of 0.
  EXPECT_EQ(SetMeasMode_KODRA(kCom, kAddress, 2, 5, &err), 1);
  EXPECT_EQ(GetMeasMode_KODRA(kCom, kAddress, 2, &err), 5);
  EXPECT_EQ(GetMeasMode_KODRA(kCom, kAddress, 1, &err), 0);
  EXPECT_EQ(SetMeasParam_KODRA(kCom, kAddress, 4, 60, 1500, 2, &err), 1);
  std::int32_t p1 = 0, p2 = 0, p3 = 0;
  EXPECT_EQ(GetMeasParam_KODRA(kCom, kAddress, 4, &p1, &p2, &p3, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>{p1, p2, p3}), (std::vector<std::int32_t>{60, 1500, 2}));
  // After SetDefPara, the parameters written for index 4 must read back as zeros.
  EXPECT_EQ(SetDefPara_KODRA(kCom, kAddress, 1, &err), 1);
  EXPECT_EQ(GetMeasParam_KODRA(kCom, kAddress, 4, &p1, &p2, &p3, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>{p1, p2, p3}), (std::vector<std::int32_t>{0, 0, 0})) << "defaults restored";
  // The 12 ip bytes in the configuration come back as three dotted addresses, each followed by a
  // space.
  EXPECT_STREQ(GetIpPara_KODRA(kCom, kAddress, &err), "10.0.0.9 255.0.0.0 10.0.0.1 ");
  EXPECT_EQ(SetIpPara_KODRA(kCom, kAddress, "192.168.7.20 255.255.255.0 192.168.7.1", &err), 1);
  EXPECT_STREQ(GetIpPara_KODRA(kCom, kAddress, &err), "192.168.7.20 255.255.255.0 192.168.7.1 ");
  EXPECT_EQ(err, 0);
}

TEST_F(SimKodraTest, OutputsDriveInputsAndFlow) {
  std::int32_t err = -1;
  double v1 = -1, v2 = -1, flow = -1;
  std::int32_t c1 = -1, c2 = -1;
  // The input counter starts at 0. After SetDOUT on output 1, GetDIN must see the counter at 1 and
  // the two written values 2.5 and 7.0.
  EXPECT_EQ(GetDIN_KODRA(kCom, kAddress, 1, &v1, &v2, &c1, &c2, &err), 1);
  EXPECT_EQ(c1, 0);
  EXPECT_EQ(SetDOUT_KODRA(kCom, kAddress, 1, 1, 2.5, 7.0, &err), 1);
  EXPECT_EQ(GetDIN_KODRA(kCom, kAddress, 1, &v1, &v2, &c1, &c2, &err), 1);
  EXPECT_EQ(c1, 1);
  EXPECT_DOUBLE_EQ(v1, 2.5);
  EXPECT_DOUBLE_EQ(v2, 7.0);
  EXPECT_EQ(SetIOUT_KODRA(kCom, kAddress, 1, 4.0, &err), 1);
  EXPECT_EQ(err, 0) << "the counter answers the output number in byte 0";
  // Channel 1 reads 50.0 after the current output was set to 4.0, while channel 0 still reads 0.0.
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA(kCom, kAddress, 1, &flow, &err), 1);
  EXPECT_DOUBLE_EQ(flow, 50.0);
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA(kCom, kAddress, 0, &flow, &err), 1);
  EXPECT_DOUBLE_EQ(flow, 0.0);
}

TEST_F(SimKodraTest, ExampleProgramReadsTheCounts) {
  // The port the fixture opened is closed first, so the separate example process can open COM14 on
  // its own.
  CloseAllPorts_QLX();  // the example opens the port itself
  // The arguments are the COM number, the address and a third value of 2, and exactly three output
  // lines are expected.
  const auto run = quorta::testsupport::RunToExit(QUORTA_KODRA_EXAMPLE, {"14", "7", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("COM14, address 7: KD-7 PC 2.01"), std::string::npos) << run.stdoutText;
  EXPECT_EQ(std::count(run.stdoutText.begin(), run.stdoutText.end(), '\n'), 3) << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("counts: "), std::string::npos);
}
