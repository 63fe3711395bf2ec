/*
 * Tests SimSensor, the simulated bus sensor, by calling Handle directly with a command byte, its
 * data and a time point, with no serial port in between. Each configuration goes through
 * ParseConfig from the JSON a user writes, so parsing and sensor behaviour are checked together.
 * An answer is an optional byte vector: nullopt means the sensor stays silent, and an empty vector
 * means it sends an empty answer. The tests cover the identity text, the info block read in
 * 16-byte pieces, how measuring values are laid out, tracking of minimum and maximum over time,
 * the state answer, the bus address and throughput mode.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linkcommon/QlxFrame.h"
#include "linkcommon/QlxInfoBlock.h"
#include "sim/SimConfig.h"
#include "sim/SimSensor.h"

namespace quorta::sim {
namespace {

namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::seconds;
using testing::ElementsAre;
using testing::ElementsAreArray;

// One sensor on one bus, from the same JSON a user writes.
SensorConfig SensorFromJson(const std::string& sensorJson) {
  // Wraps the sensor JSON in one bus on com 1. at() throws if parsing yields no bus or no sensor.
  return ParseConfig(R"({"buses":[{"com":1,"sensors":[)" + sensorJson + "]}]}").buses.at(0).sensors.at(0);
}

class SimSensorTest : public testing::Test {
 protected:
  // Captured once, so every Ask counts its time offset from the same point the sensor was
  // constructed with.
  const SimClock::time_point start_ = SimClock::now();

  // Passes start_ + after as the time, so tests step simulated time forward without sleeping.
  std::optional<Bytes> Ask(SimSensor& sensor, std::uint8_t command, Bytes data = {}, seconds after = seconds(0)) {
    return sensor.Handle(command, data, start_ + after);
  }
};

// The µ in the name and identity and the ° in the unit become single bytes on the wire (0xB5 and
// 0xB0). The state code -2 appears there as 0xFE 0xFF.
const char* const kParticleCounter = R"json({
  "address": "a", "identity": "PX52 µ-test 1.24",
  "header": {"deviceType": 52, "dataVersion": 3, "dataExtension": 4, "materialNumber": 3412004,
             "serialNumber": 10233, "serialAddition": "PX", "multipacketSize": 5,
             "supportedFeatures": 6, "supportedFeatures1": 7},
  "channels": [
    {"name": "4µm(c)", "unit": "", "lower": 0, "upper": 20480000, "decimals": 0, "dataSize": 4,
     "generator": {"kind": "constant", "value": 42000}},
    {"name": "Temp", "unit": "°C", "lower": -200, "upper": 1200, "rawLower": -100, "rawUpper": 300,
     "decimals": 1, "dataSize": 2, "generator": {"kind": "constant", "value": 41.5}}
  ],
  "state": {"byte": 3, "code": -2, "text": "Flow low"}
})json";

TEST_F(SimSensorTest, IdentityIsTheWindows1252TextAndOneZeroByte) {
  SimSensor sensor(SensorFromJson(kParticleCounter), 1, start_);
  // The identity text is sent one byte per character, with µ as 0xB5, followed by one terminating
  // zero.
  EXPECT_THAT(Ask(sensor, qlx::cmdIdentity),
              testing::Optional(ElementsAre('P', 'X', '5', '2', ' ', 0xB5, '-', 't', 'e', 's', 't', ' ', '1', '.',
                                            '2', '4', 0)));
}

TEST_F(SimSensorTest, InfoBlockPiecesCarryTheConfiguredHeaderAndChannels) {
  SimSensor sensor(SensorFromJson(kParticleCounter), 1, start_);
  // channelCount 2 and activityMask 3 do not appear in the JSON. The sensor must derive them from
  // the two channels, both of which are active: bit 0 and bit 1 are set, which gives 3.
  qlx::SensorInfoHeader header;
  header.deviceType = 52;
  header.dataVersion = 3;
  header.dataExtension = 4;
  header.materialNumber = 3412004;
  header.serialNumber = 10233;
  header.serialAddition = {'P', 'X', 0, 0};
  header.multipacketSize = 5;
  header.supportedFeatures = 6;
  header.channelCount = 2;
  header.supportedFeatures1 = 7;
  header.activityMask = 3;
  const auto expectedHeader = qlx::EncodeHeader(header);
  qlx::ChannelDescriptor temperature;
  temperature.lowerRange = -200;
  temperature.upperRange = 1200;
  temperature.lowerRawRange = -100;
  temperature.upperRawRange = 300;
  temperature.name = "Temp";
  // The literal is split so that C is not read as a third hex digit of the \xB0 escape.
  temperature.unit = "\xB0" "C";
  temperature.decimals = 1;
  temperature.dataSize = 2;
  const auto expectedTemperature = qlx::EncodeChannel(temperature);

  // The two data bytes are a little-endian offset: {16, 0} is 16 and {0, 4} is 1024. The block is
  // a 32-byte header followed by one 32-byte descriptor per channel, so channel 0 sits at 32,
  // channel 1 at 64, and the block ends at 96. Each answer is a 16-byte piece.
  EXPECT_THAT(Ask(sensor, qlx::cmdInfoBlock, {0, 0}),
              testing::Optional(ElementsAreArray(expectedHeader.begin(), expectedHeader.begin() + 16)));
  EXPECT_THAT(Ask(sensor, qlx::cmdInfoBlock, {16, 0}),
              testing::Optional(ElementsAreArray(expectedHeader.begin() + 16, expectedHeader.end())));
  // Channel 0's name at descriptor offset 12: "4µm(c)" with µ as the single byte 0xB5.
  const auto channel0 = Ask(sensor, qlx::cmdInfoBlock, {32, 0});
  ASSERT_TRUE(channel0);
  ASSERT_EQ(channel0->size(), 16u);
  EXPECT_THAT(Bytes(channel0->begin() + 12, channel0->end()), ElementsAre('4', 0xB5, 'm', '('));
  EXPECT_THAT(Ask(sensor, qlx::cmdInfoBlock, {64, 0}),
              testing::Optional(ElementsAreArray(expectedTemperature.begin(), expectedTemperature.begin() + 16)));
  EXPECT_THAT(Ask(sensor, qlx::cmdInfoBlock, {80, 0}),
              testing::Optional(ElementsAreArray(expectedTemperature.begin() + 16, expectedTemperature.end())));
}

TEST_F(SimSensorTest, InfoBlockEndAndMalformedOffsets) {
  SimSensor plain(SensorFromJson(kParticleCounter), 1, start_);
  // An offset of exactly 96, the end of the block, gets an empty answer, not silence.
  EXPECT_THAT(Ask(plain, qlx::cmdInfoBlock, {96, 0}), testing::Optional(testing::IsEmpty()));  // block is 96 bytes
  EXPECT_THAT(Ask(plain, qlx::cmdInfoBlock, {0, 4}), testing::Optional(testing::IsEmpty()));   // offset 1024
  // A piece that starts inside the block but runs past its end is filled with zeros.
  const auto tail = Ask(plain, qlx::cmdInfoBlock, {88, 0});
  ASSERT_TRUE(tail);
  ASSERT_EQ(tail->size(), 16u);
  EXPECT_THAT(Bytes(tail->begin() + 8, tail->end()), testing::Each(0));
  // The data must be exactly two bytes. Zero, one or three bytes get no answer at all.
  EXPECT_EQ(Ask(plain, qlx::cmdInfoBlock, {}), std::nullopt);
  EXPECT_EQ(Ask(plain, qlx::cmdInfoBlock, {0}), std::nullopt);
  EXPECT_EQ(Ask(plain, qlx::cmdInfoBlock, {0, 0, 0}), std::nullopt);

  // With answerAllOffsets, even offset 0x0410 (1040), far past this header-only block, gets 16
  // zero bytes.
  SimSensor endless(SensorFromJson(R"({"address": 5, "identity": "ZR9 1.00", "header": {"channelCount": 0},
                                       "answerAllOffsets": true})"),
                    1, start_);
  EXPECT_THAT(Ask(endless, qlx::cmdInfoBlock, {0x10, 0x04}), testing::Optional(ElementsAreArray(Bytes(16, 0))));
}

TEST_F(SimSensorTest, MeasuringValuesFollowTheMasksAndDataSizes) {
  // Expected layout, little-endian: "wide" is sent as value, min and max (3×4 bytes). "short" is
  // sent as 2 bytes. "byte" is sent as value and max (200, 200). The inactive "idle" and the
  // 3-byte "odd" add nothing. "tenths" is 1.6 with one decimal, which gives 16, sent twice because
  // of min. That totals 20 bytes.
  SimSensor sensor(SensorFromJson(R"({"address": "c", "identity": "LU42 1.00", "channels": [
      {"name": "wide", "dataSize": 4, "min": true, "max": true, "generator": {"kind": "constant", "value": -70000}},
      {"name": "short", "dataSize": 2, "generator": {"kind": "constant", "value": -2}},
      {"name": "byte", "dataSize": 1, "max": true, "generator": {"kind": "constant", "value": 200}},
      {"name": "idle", "dataSize": 2, "active": false, "generator": {"kind": "constant", "value": 9}},
      {"name": "odd", "dataSize": 3, "generator": {"kind": "constant", "value": 9}},
      {"name": "tenths", "decimals": 1, "dataSize": 2, "min": true, "generator": {"kind": "constant", "value": 1.6}}
  ]})"),
                   1, start_);
  // -70000 = 0xFFFEEE90, -2 = 0xFFFE, 16 tenths = 0x0010.
  EXPECT_THAT(Ask(sensor, qlx::cmdMeasuringValues),
              testing::Optional(ElementsAre(0x90, 0xEE, 0xFE, 0xFF, 0x90, 0xEE, 0xFE, 0xFF, 0x90, 0xEE, 0xFE, 0xFF,
                                            0xFE, 0xFF,  //
                                            200, 200,    //
                                            0x10, 0x00, 0x10, 0x00)));
}

TEST_F(SimSensorTest, HeaderMasksOverrideTheChannelFlags) {
  // The header masks replace the channel flags. activityMask 2 leaves only channel "two" active,
  // and minMask 0 drops channel one's minimum. So the answer is two's value and, through maxMask
  // 2, its maximum: 2 then 2.
  SimSensor sensor(SensorFromJson(R"({"address": "c", "identity": "LU42 1.00",
      "header": {"activityMask": 2, "minMask": 0, "maxMask": 2},
      "channels": [
        {"name": "one", "dataSize": 2, "min": true, "generator": {"kind": "constant", "value": 1}},
        {"name": "two", "dataSize": 2, "generator": {"kind": "constant", "value": 2}}
  ]})"),
                   1, start_);
  EXPECT_THAT(Ask(sensor, qlx::cmdMeasuringValues), testing::Optional(ElementsAre(2, 0, 2, 0)));
}

TEST_F(SimSensorTest, MinimumAndMaximumCoverEveryValueProducedAndValuesStayInRange) {
  // lower and upper give the raw value range 200 to 600, checked below for every value the
  // saturation generator produces.
  SimSensor sensor(SensorFromJson(R"({"address": "d", "identity": "WT2 1.00", "channels": [
      {"name": "SatLevel", "unit": "%", "lower": 200, "upper": 600, "decimals": 1, "dataSize": 2,
       "min": true, "max": true, "generator": {"kind": "saturation", "start": 40, "step": 3}}
  ]})"),
                   99, start_);
  std::int16_t lowest = INT16_MAX;
  std::int16_t highest = INT16_MIN;
  std::optional<std::int16_t> first;
  bool moved = false;
  // 400 one-second steps. Each answer holds value, minimum and maximum as three 16-bit
  // little-endian words, 6 bytes in all.
  for (int second = 0; second < 400; ++second) {
    // One request per update period: every value produced is seen.
    const auto answer = Ask(sensor, qlx::cmdMeasuringValues, {}, seconds(second));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 6u);
    const auto value = static_cast<std::int16_t>(qlx::ReadU16(*answer, 0));
    ASSERT_GE(value, 200);
    ASSERT_LE(value, 600);
    if (!first) first = value;
    moved = moved || value != *first;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    // The reported minimum and maximum must equal the running extremes of the values seen so far.
    EXPECT_EQ(static_cast<std::int16_t>(qlx::ReadU16(*answer, 2)), lowest) << "second " << second;
    EXPECT_EQ(static_cast<std::int16_t>(qlx::ReadU16(*answer, 4)), highest) << "second " << second;
  }
  // Without movement, a generator stuck at one value would pass the min/max checks trivially.
  EXPECT_TRUE(moved);
  EXPECT_LT(lowest, highest);
}

TEST_F(SimSensorTest, StateAnswerHoldsByteCodeAndText) {
  SimSensor sensor(SensorFromJson(kParticleCounter), 1, start_);
  // The state byte 3, then the code -2 as a 16-bit little-endian word, then the text with a zero
  // terminator.
  EXPECT_THAT(Ask(sensor, qlx::cmdState),
              testing::Optional(ElementsAre(3, 0xFE, 0xFF, 'F', 'l', 'o', 'w', ' ', 'l', 'o', 'w', 0)));
}

TEST_F(SimSensorTest, BusAddressIsReportedAndChanged) {
  SimSensor sensor(SensorFromJson(kParticleCounter), 1, start_);
  EXPECT_THAT(Ask(sensor, qlx::cmdBusAddress), testing::Optional(ElementsAre('a')));
  // One data byte sets the address, the answer echoes the new address, and Address() reflects it.
  EXPECT_THAT(Ask(sensor, qlx::cmdBusAddress, {'k'}), testing::Optional(ElementsAre('k')));
  EXPECT_EQ(sensor.Address(), 'k');
  // 0, 42 and 43 are refused: the address stays 'k' and the answer reports the current one.
  for (const std::uint8_t reserved : Bytes{0, 42, 43}) {
    EXPECT_THAT(Ask(sensor, qlx::cmdBusAddress, {reserved}), testing::Optional(ElementsAre('k')));
    EXPECT_EQ(sensor.Address(), 'k');
  }
}

TEST_F(SimSensorTest, ThroughputModeAnswers) {
  // throughputPorts 4 makes this a gateway. Asked with no data, it answers its port count, 4.
  SimSensor gateway(SensorFromJson(R"({"address": "g", "identity": "GW-D-9 2.31", "throughputPorts": 4})"), 1,
                    start_);
  EXPECT_THAT(Ask(gateway, qlx::cmdThroughputMode), testing::Optional(ElementsAre(4)));
  struct ModeCase {
    std::uint8_t mode;
    std::uint8_t answer;
    std::uint8_t portAfter;
  };
  // Modes 1 to 16 and 0 are accepted and become the port. 17 and 128 answer 0 and set the port to
  // 0. Once the port is 3, 129 answers 1 and 160 answers 32, while 161 and 255 answer 0. None of
  // these four moves the port from 3.
  const ModeCase cases[] = {{1, 1, 1},   {16, 16, 16}, {0, 0, 0},   {17, 0, 0},  {128, 0, 0},
                            {3, 3, 3},   {129, 1, 3},  {160, 32, 3}, {161, 0, 3}, {255, 0, 3}};
  for (const auto& c : cases) {
    EXPECT_THAT(Ask(gateway, qlx::cmdThroughputMode, {c.mode}), testing::Optional(ElementsAre(c.answer)))
        << "mode " << int(c.mode);
    EXPECT_EQ(gateway.ThroughputPort(), c.portAfter) << "mode " << int(c.mode);
  }

  SimSensor plain(SensorFromJson(kParticleCounter), 1, start_);
  // A sensor configured without throughputPorts stays silent on this command, with or without
  // data.
  EXPECT_EQ(Ask(plain, qlx::cmdThroughputMode), std::nullopt);
  EXPECT_EQ(Ask(plain, qlx::cmdThroughputMode, {1}), std::nullopt);
}

TEST_F(SimSensorTest, UnknownCommandsGetNoAnswer) {
  SimSensor sensor(SensorFromJson(kParticleCounter), 1, start_);
  // Commands the sensor does not handle get nullopt, not an empty answer.
  for (const std::uint8_t command : Bytes{4, 17, 20, 42, 200, 255})
    EXPECT_EQ(Ask(sensor, command), std::nullopt) << "command " << int(command);
}

}  // namespace
}  // namespace quorta::sim
