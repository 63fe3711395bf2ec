// A device built from what quorta-sim tells the serial link library: the
// full-info text read over a pseudo-terminal bus becomes a TQLXDevice, and
// the measuring answer to its own request text becomes its values.

#include "linkcommon/Cp1252.h"
#include "tests/support/SimProcess.h"
#include "devices/QlxDevice.h"
#include "serlink32/serlink32.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorta {
namespace {

// Port number of the simulated bus; it matches the "com":3 entry in kConfig, so Identify opens the
// pseudo-terminal that quorta-sim serves for that bus.
constexpr int kCom = 3;

// Distinct constant values per channel, so a value line taken from the wrong
// place (a neighbour's minimum or maximum) shows.
constexpr const char* kConfig = R"json({"buses":[{"com":3,"echo":false,"baud":0,"sensors":[
  {"address":"c","identity":"  PX52 ST 1.24 ",
   "header":{"materialNumber":3412004,"serialNumber":10233,"serialAddition":"PX","supportedFeatures":10},
   "channels":[
     {"name":"4µm(c)","unit":"","lower":0,"upper":20480000,"rawLower":0,"rawUpper":0,"decimals":0,"dataSize":4,
      "max":true,"generator":{"kind":"constant","value":42000}},
     {"name":"Temp","unit":"°C","lower":-200,"upper":1200,"rawLower":-32768,"rawUpper":32767,"decimals":1,
      "dataSize":2,"min":true,"max":true,"generator":{"kind":"constant","value":23.5}},
     {"name":"temp","unit":"°F","lower":0,"upper":2500,"decimals":1,"dataSize":2,
      "min":true,"generator":{"kind":"constant","value":74.3}},
     {"name":"SatLevel","unit":"%","lower":0,"upper":100,"decimals":0,"dataSize":1,
      "generator":{"kind":"constant","value":37}},
     {"name":"Flow","unit":"ml/min","lower":-5000,"upper":150000,"decimals":2,"dataSize":4,
      "max":true,"generator":{"kind":"constant","value":-12.5}}],
   "state":{"byte":2,"code":-3,"text":"Filter 25 °C"}}]}]})json";

// Each test gets its own quorta-sim process built from kConfig, so a fault injected in one test
// cannot reach the next.
class SimulatedDevice : public ::testing::Test {
 protected:
  // sim_ is started in the initialiser list, so its comports file exists before the serial library
  // is pointed at it through QUORTA_COMPORTS_INI; the 1 overwrites any value already set.
  SimulatedDevice() : sim_(kConfig) { ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1); }
  ~SimulatedDevice() override {
    // Ports are closed while the variable still names the simulator's file, so no port opened
    // through it outlives the test.
    CloseAllPorts_QLX();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  // Opens the bus at 9600 baud, reads sensor c's full-info text and parses it into the record a
  // TQLXDevice is built from. Returns null when the link reports an error or the parse is not
  // fiValid; the EXPECTs above record why, and callers stop with ASSERT_NE.
  std::unique_ptr<TQLXDevice> Identify() {
    std::int32_t err = -1;
    OpenPortExt_QLX(kCom, 9600, &err);
    EXPECT_EQ(err, 0);
    const std::string fullInfo = GetDeviceFullInfo_QLX(kCom, 'c', &err);
    EXPECT_EQ(err, 0);
    const TQLXFullInfo info = ParseQLXFullInfo(fullInfo);
    EXPECT_EQ(info.Check, fiValid);
    if (err != 0 || info.Check != fiValid) return nullptr;
    return std::make_unique<TQLXDevice>(kCom, info.Record, info.SensorID, 9600, 'c');
  }

  testsupport::SimProcess sim_;
};

TEST_F(SimulatedDevice, FullInfoBuildsTheConfiguredChannels) {
  const auto device = Identify();
  ASSERT_NE(device, nullptr);
  // kConfig's identity carries leading and trailing spaces; the sensor ID comes back without them.
  EXPECT_EQ(device->GetSensorID(), "PX52 ST 1.24");
  // Serial addition followed by serial number: "PX" and 10233.
  EXPECT_EQ(device->GetSerialText(), "PX10233");
  EXPECT_EQ(device->GetMaterialText(), "3412004");
  EXPECT_EQ(device->GetDescription(), "COM 3, c");
  EXPECT_TRUE(device->HasDeviceDialog());
  EXPECT_TRUE(device->LogsSupported());
  ASSERT_EQ(device->GetChannelCount(), 5);

  // The expected ranges are the configured ones divided by ten to the power of the decimals: Temp
  // -200..1200 with one decimal gives -20..120, Flow -5000..150000 with two gives -50..1500. The
  // duplicate names Temp and temp come back as Temp_1 and temp_2, while the unique names stay
  // unchanged.
  const struct {
    const char* name;
    const char* unit;
    double lower, upper;
    int decimals, dataSize;
  } expected[] = {
      {"4µm(c)", "", 0, 20480000, 0, 4},     {"Temp_1", "°C", -20, 120, 1, 2}, {"temp_2", "°F", 0, 250, 1, 2},
      {"SatLevel", "%", 0, 100, 0, 1},       {"Flow", "ml/min", -50, 1500, 2, 4},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TDeviceChannel* channel = device->GetChannel(i);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Name(), expected[i].name);
    EXPECT_EQ(channel->Unit(), expected[i].unit);
    EXPECT_DOUBLE_EQ(channel->LowerRange(), expected[i].lower);
    EXPECT_DOUBLE_EQ(channel->UpperRange(), expected[i].upper);
    EXPECT_EQ(channel->Decimals(), expected[i].decimals);
    EXPECT_EQ(channel->DataSize(), expected[i].dataSize);
  }
  // The raw range is not scaled by the decimals; it stays as configured.
  EXPECT_EQ(device->GetChannel(1)->Info().LowerRawRange, -32768);
  EXPECT_EQ(device->GetChannel(1)->Info().UpperRawRange, 32767);
}

TEST_F(SimulatedDevice, MeasuringAnswerToItsOwnRequestGivesTheConfiguredValues) {
  const auto device = Identify();
  ASSERT_NE(device, nullptr);
  // Channel 0 and 4 report a maximum, 1 minimum and maximum, 2 a minimum.
  EXPECT_EQ(device->GetMaskText(), "5\r31\r6\r19\r4\r2\r2\r1\r4\r");

  std::int32_t err = -1, state = 0, code = 0;
  // The mask text is converted from UTF-8 to CP1252 before it is sent as the request.
  const std::string request = linkcommon::Utf8ToCp1252(device->GetMaskText());
  const std::string answer =
      GetDeviceMeasuringValuesAndState_QLX(kCom, 'c', request.c_str(), &state, &code, &err);
  ASSERT_EQ(err, 0);
  // The second argument marks the call as failed only when the link reported an error.
  device->SetMeasuringResult(answer, err != 0, state, code);

  // Each expected value equals that channel's constant generator value, read back through the
  // answer and the mask.
  EXPECT_DOUBLE_EQ(device->GetChannelValue(0), 42000.0);
  EXPECT_DOUBLE_EQ(device->GetChannelValue(1), 23.5);
  EXPECT_DOUBLE_EQ(device->GetChannelValue(2), 74.3);
  EXPECT_DOUBLE_EQ(device->GetChannelValue(3), 37.0);
  EXPECT_DOUBLE_EQ(device->GetChannelValue(4), -12.5);
  EXPECT_EQ(device->GetStateText(), "Filter 25 °C");
  EXPECT_EQ(device->GetStateByte(), 2);
  EXPECT_EQ(device->GetStateCode(), -3);
}

TEST_F(SimulatedDevice, AFailedMeasuringCallLeavesNoValues) {
  const auto device = Identify();
  ASSERT_NE(device, nullptr);
  // Makes sensor c on bus 3 stop answering; the simulator acknowledges the command with "OK".
  ASSERT_EQ(sim_.Send("fault 3 c silent"), "OK");
  // err starts at 0, so EXPECT_NE proves the call itself reported the failure.
  std::int32_t err = 0, state = 0, code = 0;
  const std::string answer =
      GetDeviceMeasuringValuesAndState_QLX(kCom, 'c', device->GetMaskText().c_str(), &state, &code, &err);
  EXPECT_NE(err, 0);
  device->SetMeasuringResult(answer, err != 0, state, code);
  // After a failed result, every channel reads -1 and the state code is -1.
  for (int i = 0; i < device->GetChannelCount(); ++i) EXPECT_EQ(device->GetChannelValue(i), -1);
  EXPECT_EQ(device->GetStateCode(), -1);
}

}  // namespace
}  // namespace quorta
