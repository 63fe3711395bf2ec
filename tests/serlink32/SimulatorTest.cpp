// The exports against quorta-sim: a real process playing a QLX bus on a
// pseudo-terminal, reached through comports.ini like any COM port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "linkcommon/LinkText.h"
#include "tests/support/SimProcess.h"
#include "serlink32/serlink32.h"

using quorta::testsupport::SimProcess;

namespace {

// COM3 is the bus the demo configuration and EchoBusTest's configuration both use.
constexpr int kCom = 3;

// Reads the whole demo configuration file into a string. If the file cannot be opened, the result
// is an empty string.
std::string DemoConfig() {
  std::ifstream in(QUORTA_DEMO_CONFIG);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const char* text) { return linkcommon::SplitFields(text); }

class SimulatorTest : public ::testing::Test {
 protected:
  // The default argument starts the simulator with the demo configuration, while EchoBusTest
  // passes its own JSON text instead.
  explicit SimulatorTest(std::string config = DemoConfig()) : sim_(config) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  ~SimulatorTest() override {
    CloseAllPorts_QLX();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }
  void OpenBus() {
    std::int32_t err = -1;
    // The bus is opened at 9600 baud. EchoBusTest never calls OpenBus, so its port is opened by
    // the calls themselves.
    OpenPortExt_QLX(kCom, 9600, &err);
    ASSERT_EQ(err, 0);
  }

  SimProcess sim_;
};

class EchoBusTest : public SimulatorTest {
 protected:
  // One echoing sensor at 'k' reports a constant 41.5 with 1 decimal, which arrives as the integer
  // 415. Its state byte is 2, its code -3 and its text "Service".
  EchoBusTest()
      : SimulatorTest(R"({"buses":[{"com":3,"echo":true,"baud":19200,"sensors":[
          {"address":"k","identity":"WT2 0200 2.05","header":{"serialNumber":77,"serialAddition":"WT"},
           "channels":[{"name":"SatLevel","unit":"%","lower":0,"upper":1000,"decimals":1,"dataSize":2,
                        "generator":{"kind":"constant","value":41.5}}],
           "state":{"byte":2,"code":-3,"text":"Service"}}]}]})") {}
};

}  // namespace

TEST_F(SimulatorTest, FullInfoOfTheParticleCounterMatchesItsConfiguration) {
  OpenBus();
  std::int32_t err = -1;
  const auto lines = Lines(GetDeviceFullInfo_QLX(kCom, 'a', &err));
  ASSERT_EQ(err, 0);
  // The full info has 15 header lines followed by 8 lines for each of the 6 channels. This places
  // channel 5's unit at 15 + 8·5 + 5.
  ASSERT_EQ(lines.size(), 15u + 8u * 6u);
  EXPECT_EQ(lines[0], "PX52 ST 1.24");
  EXPECT_EQ(lines[1], "2");
  EXPECT_EQ(lines[5], "3412004");
  EXPECT_EQ(lines[6], "10233");
  EXPECT_EQ(lines[7], "PX");
  EXPECT_EQ(lines[10], "6");
  EXPECT_EQ(lines[15 + 4], "4\xB5m(c)") << "units and names arrive in Windows-1252";
  EXPECT_EQ(lines[15 + 8 * 5 + 5], "\xB0""C");
  EXPECT_EQ(lines[15 + 8 * 5 + 6], "1");
  EXPECT_EQ(lines[15 + 8 * 5 + 7], "2");
}

TEST_F(SimulatorTest, MeasuringValuesFollowTheMasks) {
  OpenBus();
  std::int32_t err = -1, state = -1, code = -1;
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'a', &err);
  ASSERT_EQ(err, 0);
  const auto maskFields = Lines(mask.c_str());
  ASSERT_EQ(maskFields.size(), 4u + 6u);
  EXPECT_EQ(maskFields[0], "6");
  // 63 sets all six channel bits. 47 is 32 + 15: the four count bits plus the temperature bit.
  EXPECT_EQ(maskFields[1], "63");
  EXPECT_EQ(maskFields[2], "32");  // only the temperature reports a minimum
  EXPECT_EQ(maskFields[3], "47");  // the four counts and the temperature report a maximum

  const auto values = Lines(GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err));
  ASSERT_EQ(err, 0);
  // 4 counts with maximum, flow, temperature with minimum and maximum, then the state text.
  ASSERT_EQ(values.size(), 4u * 2u + 1u + 3u + 1u);
  // Each count is followed by its maximum, so channel n is at index 2n. The flow is then at 8, and
  // the temperature at 9 with its minimum at 10 and maximum at 11.
  const auto count = [&](int channel) { return std::stoll(values[static_cast<std::size_t>(2 * channel)]); };
  EXPECT_GT(count(0), count(1));
  EXPECT_GT(count(1), count(2));
  EXPECT_GT(count(2), count(3));
  const long long temperature = std::stoll(values[9]);
  EXPECT_LE(std::stoll(values[10]), temperature);
  EXPECT_GE(std::stoll(values[11]), temperature);
  EXPECT_EQ(values.back(), "OK");
  EXPECT_EQ(state, 0);
}

TEST_F(SimulatorTest, IdentityAndChannelQueriesOfTheSaturationSensor) {
  OpenBus();
  std::int32_t err = -1;
  // Type "WT2" and serial "WT4711" match the device. Asking for "PX52" does not match and gives
  // err 12.
  EXPECT_EQ(CheckDevice_QLX(kCom, 'b', "WT2", "WT4711", &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(CheckDevice_QLX(kCom, 'b', "PX52", "", &err), 0);
  EXPECT_EQ(err, 12);
  EXPECT_STREQ(GetDeviceSerialNumber_QLX(kCom, 'b', &err), "WT4711");
  EXPECT_EQ(GetDeviceChannelCount_QLX(kCom, 'b', &err), 2);
  EXPECT_STREQ(GetDeviceChannelInfo_QLX(kCom, 'b', 0, &err), "SatLevel\r%\r1\r0\r1000\r");
  EXPECT_EQ(err, 0);
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'b', &err);
  // Saturation with minimum and maximum, then the temperature.
  EXPECT_EQ(Lines(GetDeviceMeasuringValues_QLX(kCom, 'b', mask.c_str(), &err)).size(), 4u);
  EXPECT_EQ(err, 0);
}

// On the same open port, each call returns 5 fields: saturation with its minimum and maximum, the
// temperature and the state text. The saturation has to stay within the channel limits of 0 to
// 1000.
TEST_F(SimulatorTest, HundredMeasuringCallsOnAnOpenPort) {
  OpenBus();
  std::int32_t err = -1, state = 0, code = 0;
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'b', &err);
  for (int i = 0; i < 100; ++i) {
    const auto values = Lines(GetDeviceMeasuringValuesAndState_QLX(kCom, 'b', mask.c_str(), &state, &code, &err));
    ASSERT_EQ(err, 0) << "call " << i;
    ASSERT_EQ(values.size(), 5u);
    const long long saturation = std::stoll(values[0]);
    EXPECT_GE(saturation, 0);
    EXPECT_LE(saturation, 1000);
  }
  EXPECT_EQ(IsPortOpened_QLX(kCom), 1);
}

TEST_F(SimulatorTest, BusAddressQueriesSeeTheCollisionOfSeveralDevices) {
  std::int32_t err = -1;
  // Here the port is not opened beforehand. With several devices answering the search at once, the
  // call gives err 3.
  GetBusAddress_QLX(kCom, &err);
  EXPECT_EQ(err, 3);
  // Only one device answers a search by '+' when it is the only one not silent.
  ASSERT_EQ(sim_.Send("fault 3 b silent"), "OK");
  ASSERT_EQ(sim_.Send("fault 3 g silent"), "OK");
  EXPECT_EQ(GetBusAddress_QLX(kCom, &err), 'a');
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(SearchOneDevice_QLX(kCom, &err), "PX52 ST 1.24");
}

TEST_F(SimulatorTest, ChangingABusAddress) {
  OpenBus();
  std::int32_t err = -1;
  // The call returns the new address 'm', and the device must then be found under 'm'.
  EXPECT_EQ(SetBusAddress_QLX(kCom, 'b', 'm', &err), 'm');
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(SearchBusDevice_QLX(kCom, 'm', &err), "WT2 0200 2.05");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetBusAddress_QLX(kCom, 'm', 'b', &err), 'b');
}

TEST_F(SimulatorTest, GatewayThroughputMode) {
  OpenBus();
  std::int32_t err = -1;
  EXPECT_EQ(GetPortCountInThroughputMode_QLX(kCom, 'g', &err), 4);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetThroughputMode_QLX(kCom, 'g', 2, &err), 2);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetThroughputMode_QLX(kCom, 'g', 129, &err), 1);
  EXPECT_EQ(SetThroughputMode_QLX(kCom, 'g', 0, &err), 0);
  EXPECT_EQ(err, 0);
}

// The cases run in order on one simulator, so each fault replaces the one before it. "none" at the
// end clears the last fault.
TEST_F(SimulatorTest, FaultsGiveTheirCodes) {
  OpenBus();
  const struct {
    const char* fault;
    int err;
  } cases[] = {
      {"silent", 10},
      // 1.5 s late is still heard: waiting for the start byte tries three byte time-outs.
      {"late", 0},
      {"badchecksum", 10},
      {"garbage", 10},
      {"none", 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sim_.Send(std::string("fault 3 b ") + c.fault), "OK");
    std::int32_t err = -1;
    SearchBusDevice_QLX(kCom, 'b', &err);
    EXPECT_EQ(err, c.err) << c.fault;
  }
}

TEST_F(SimulatorTest, BusVanishingDuringMeasuring) {
  OpenBus();
  std::int32_t err = -1, state = 0, code = 0;
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'a', &err);
  ASSERT_EQ(err, 0);
  // Once bus 3 is dropped, both calls after it must fail. The second one shows that the failure
  // also holds on a call after the first failed one.
  ASSERT_EQ(sim_.Send("drop 3"), "OK");
  GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err);
  EXPECT_NE(err, 0);
  GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err);
  EXPECT_NE(err, 0);
}

TEST_F(EchoBusTest, EchoingInterface) {
  std::int32_t err = -1, state = 0, code = 0;
  const auto lines = Lines(GetDeviceFullInfo_QLX(kCom, 'k', &err));
  EXPECT_EQ(err, 0);
  // Fifteen header lines plus 8 for the one channel make 23 lines, even though every byte the
  // library sends is echoed back first.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[7], "WT");
  // The mask selects channel 1 with bit 1 only, so one value comes back, 415, followed by the
  // state text.
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLX(kCom, 'k', "1\r1\r0\r0\r2\r", &state, &code, &err),
               "415\rService\r");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(code, -3);

  // The state alone, without values.
  state = 0;
  code = 0;
  err = -1;
  EXPECT_STREQ(GetDeviceState_QLX(kCom, 'k', &state, &code, &err), "Service");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(code, -3);
}

TEST_F(SimulatorTest, TheDemoRm6000DescribesItsSettingsDialog) {
  std::int32_t err = -1;
  // COM4 is the demo configuration's second bus. It is not opened beforehand, so each call opens
  // it on its own.
  constexpr int kRmCom = 4;
  EXPECT_EQ(Lines(GetElementList_QLX(kRmCom, 'a', 1, &err)).size(), 9u * 4u);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceText_QLX(kRmCom, 'a', 1, 1, &err), "Sensoreinstellungen");
  EXPECT_STREQ(GetRM6000_Settings_QLX(kRmCom, 'a', &err), "0\r1\r20\r10");
  EXPECT_EQ(Lines(GetRMNova_UserPara_QLX(kRmCom, 'c', &err)).size(), 34u);
  EXPECT_EQ(err, 0);
}
