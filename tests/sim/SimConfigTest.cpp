/*
 * Checks ParseConfig and LoadConfig, which turn the simulator's JSON configuration into buses,
 * sensors, Kodra counters and network gateways. Good inputs are checked for defaults and for
 * header fields the parser derives from the channel list. Bad inputs go through ExpectRejected,
 * which requires a ConfigError whose message names the JSON path of the fault and the reason. Text
 * lengths are counted in Windows-1252 bytes, the encoding the parsed strings are held in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/SimConfig.h"

namespace quorta::sim {
namespace {

using testing::HasSubstr;

// Wraps sensor objects into the smallest accepted document: one bus on COM3 whose sensor list is
// the given JSON, which may hold several comma-separated sensors.
std::string OneSensorBus(const std::string& sensorJson) {
  return R"({"buses":[{"com":3,"sensors":[)" + sensorJson + "]}]}";
}

// Adds a sensor at address "a" with a fixed identity around the given channel objects, so a case
// varies only the channels.
std::string SensorWithChannels(const std::string& channelsJson) {
  return OneSensorBus(R"({"address":"a","identity":"PX52 1.00","channels":[)" + channelsJson + "]}");
}

std::string Channels(int count) {
  std::string list;
  // Builds count channel objects named c0, c1, ... joined by commas, with no comma before the
  // first; Channels(2) gives {"name":"c0"},{"name":"c1"}.
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::string(R"({"name":"c)") + std::to_string(i) + "\"}";
  return list;
}

TEST(SimConfig, DefaultsAndDerivedHeaderFields) {
  // The "_note" key is accepted as a comment, whereas unknown keys such as "bus" or "chanels" in
  // the rejection cases are errors.
  const auto config = ParseConfig(OneSensorBus(R"({"_note": "comments are allowed", "address": "b",
      "identity": "WT2 0200 2.05", "channels": [
        {"name": "SatLevel", "unit": "%", "min": true, "max": true},
        {"name": "Temp", "unit": "°C", "active": false},
        {"name": "Ext", "max": true}]})"));
  ASSERT_EQ(config.buses.size(), 1u);
  const auto& bus = config.buses[0];
  EXPECT_EQ(bus.com, 3);
  // Echo off and 9600 baud are the defaults when a bus names neither.
  EXPECT_FALSE(bus.echo);
  EXPECT_EQ(bus.baud, 9600);
  const auto& sensor = bus.sensors.at(0);
  EXPECT_EQ(sensor.address, 'b');
  EXPECT_EQ(sensor.header.deviceClass, 2);
  EXPECT_EQ(sensor.header.channelCount, 3);
  // Bit i stands for channel i: channel 1 has "active": false, so only bits 0 and 2 remain, giving
  // 0b101.
  EXPECT_EQ(sensor.header.activityMask, 0b101u);
  // Only channel 0 asks for a minimum, and channels 0 and 2 ask for a maximum, giving 0b001 and
  // 0b101.
  EXPECT_EQ(sensor.header.minMask, 0b001u);
  EXPECT_EQ(sensor.header.maxMask, 0b101u);
  // The UTF-8 "°" of the JSON is held as the single Windows-1252 byte 0xB0; the literal is split
  // in two because "\xB0C" would be read as one hex escape that takes the C.
  EXPECT_EQ(sensor.channels[1].descriptor.unit, "\xB0" "C");
  // A channel without "dataSize" gets 2 bytes.
  EXPECT_EQ(sensor.channels[0].descriptor.dataSize, 2);
  EXPECT_EQ(sensor.fault, Fault::none);
  // Without "lateMs" a late sensor waits 1500 ms.
  EXPECT_EQ(sensor.lateDelay, std::chrono::milliseconds(1500));
  EXPECT_EQ(sensor.state.text, "OK");
  EXPECT_FALSE(sensor.throughputPorts.has_value());
}

TEST(SimConfig, LengthsCountWindows1252Bytes) {
  // Ten bytes on the wire although "µ" takes two bytes in the UTF-8 file.
  const auto config = ParseConfig(SensorWithChannels(R"({"name": "12345678µ9", "unit": "µm/°C/%."})"));
  // Eight digits, the one-byte µ and a final 9 make exactly the 10 bytes a name may hold.
  EXPECT_EQ(config.buses[0].sensors[0].channels[0].descriptor.name, "12345678\xB5" "9");
  // "µm/°C/%." is 8 bytes once converted, the most a unit may hold.
  EXPECT_EQ(config.buses[0].sensors[0].channels[0].descriptor.unit, "\xB5m/\xB0" "C/%.");
}

TEST(SimConfig, NumericAddressesAndFaults) {
  const auto config = ParseConfig(OneSensorBus(R"({"address": 7, "identity": "x", "fault": "late", "lateMs": 2500},
                                                   {"address": "200", "identity": "y", "fault": "garbage"})"));
  // An address may be a number, and a text of digits is read as a number too, so "200" gives 200
  // rather than a letter.
  EXPECT_EQ(config.buses[0].sensors[0].address, 7);
  EXPECT_EQ(config.buses[0].sensors[0].fault, Fault::late);
  EXPECT_EQ(config.buses[0].sensors[0].lateDelay, std::chrono::milliseconds(2500));
  EXPECT_EQ(config.buses[0].sensors[1].address, 200);
  EXPECT_EQ(config.buses[0].sensors[1].fault, Fault::garbage);
}

struct BadCase {
  const char* what;
  std::string json;
  const char* message;
};

// Takes the array by reference so N is deduced. Every case must throw a ConfigError whose text
// contains the expected piece. ADD_FAILURE lets the loop go on to the remaining cases, and an
// exception of any other type escapes and fails the whole test.
template <std::size_t N>
void ExpectRejected(const BadCase (&cases)[N]) {
  for (const auto& c : cases) {
    try {
      ParseConfig(c.json);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ConfigError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
    }
  }
}

// Each message begins with the path of the offending value, so buses[1].com is the second bus and
// sensors[1] the second sensor.
TEST(SimConfig, BadConfigurationsNameThePlaceAndTheReason) {
  // Addresses compare as numbers, so "a" and 97 collide. "Temperature" is 11 bytes against a limit
  // of 10, and 33 generated channels exceed the 32 allowed. 4294967296 is one more than the
  // largest unsigned 32-bit value. A maxMask of 4 sets bit 2, a third channel, where only two are
  // configured.
  const BadCase cases[] = {
      {"not JSON", "{\"buses\": [", "not valid JSON"},
      {"no buses", "{}", "buses: missing"},
      {"empty bus list", R"({"buses": []})", "buses: the list is empty"},
      {"unknown top key", R"({"buses": [{"com": 1, "sensors": []}], "bus": 1})", "bus: unknown key"},
      {"COM out of range", R"({"buses": [{"com": 256, "sensors": []}]})", "buses[0].com: 256 is outside 1..255"},
      {"COM as text", R"({"buses": [{"com": "3", "sensors": []}]})", "buses[0].com: expected a whole number"},
      {"COM twice", R"({"buses": [{"com": 3, "sensors": []}, {"com": 3, "sensors": []}]})",
       "buses[1].com: COM3 is configured twice"},
      {"echo not a boolean", R"({"buses": [{"com": 3, "echo": "yes", "sensors": []}]})",
       "buses[0].echo: expected true or false"},
      {"negative baud", R"({"buses": [{"com": 3, "baud": -1, "sensors": []}]})", "buses[0].baud"},
      {"sensor without address", OneSensorBus(R"({"identity": "x"})"), "buses[0].sensors[0].address: missing"},
      {"upper-case letter", OneSensorBus(R"({"address": "A", "identity": "x"})"), "is not a bus address"},
      {"master address", OneSensorBus(R"({"address": 42, "identity": "x"})"), "is not a bus address"},
      {"any-device address", OneSensorBus(R"({"address": "43", "identity": "x"})"), "is not a bus address"},
      {"address twice", OneSensorBus(R"({"address": "a", "identity": "x"}, {"address": 97, "identity": "y"})"),
       "buses[0].sensors[1].address: address 97 is used twice on COM3"},
      {"identity missing", OneSensorBus(R"({"address": "a"})"), "buses[0].sensors[0].identity: missing"},
      {"name too long", SensorWithChannels(R"({"name": "Temperature"})"),
       "buses[0].sensors[0].channels[0].name: \"Temperature\" is 11 bytes on the wire; at most 10 fit"},
      {"unit too long", SensorWithChannels(R"({"name": "Flow", "unit": "ml/minute"})"), "at most 8 fit"},
      {"not Windows-1252", SensorWithChannels(R"({"name": "流量"})"), "Windows-1252 cannot show"},
      {"33 channels", SensorWithChannels(Channels(33)), "33 channels; at most 32 are possible"},
      {"misspelt key", OneSensorBus(R"({"address": "a", "identity": "x", "chanels": []})"),
       "buses[0].sensors[0].chanels: unknown key"},
      {"data size too big", SensorWithChannels(R"({"name": "x", "dataSize": 300})"), "dataSize: 300 is outside"},
      {"fractional decimals", SensorWithChannels(R"({"name": "x", "decimals": 1.5})"),
       "decimals: expected a whole number"},
      {"unknown generator", SensorWithChannels(R"({"name": "x", "generator": {"kind": "noise"}})"),
       "generator.kind: unknown generator \"noise\""},
      {"particles without base", SensorWithChannels(R"({"name": "x", "generator": {"kind": "particles"}})"),
       "generator.base: missing"},
      {"flow without set point", SensorWithChannels(R"({"name": "x", "generator": {"kind": "flow"}})"),
       "generator.setPoint: missing"},
      {"wrong level key", SensorWithChannels(R"({"name": "x", "generator": {"kind": "saturation", "base": 3}})"),
       "generator.base: unknown key"},
      {"unknown fault", OneSensorBus(R"({"address": "a", "identity": "x", "fault": "broken"})"),
       "\"broken\" is not a fault"},
      {"mask beyond the channels", OneSensorBus(R"({"address": "a", "identity": "x", "header": {"maxMask": 4},
                                                   "channels": [{"name": "one"}, {"name": "two"}]})"),
       "header.maxMask: names a channel beyond the 2 configured channels"},
      {"serial addition too long", OneSensorBus(R"({"address": "a", "identity": "x",
                                                   "header": {"serialAddition": "ABCDE"}})"),
       "serialAddition: \"ABCDE\" is 5 bytes"},
      {"serial number too big", OneSensorBus(R"({"address": "a", "identity": "x",
                                                "header": {"serialNumber": 4294967296}})"),
       "serialNumber: 4294967296 is outside"},
      {"state code too big", OneSensorBus(R"({"address": "a", "identity": "x", "state": {"code": 40000}})"),
       "state.code: 40000 is outside"},
      {"empty text list", OneSensorBus(R"({"address": "a", "identity": "x", "texts": {"5": []}})"),
       "texts.5: expected at least one text"},
      {"second language not a text", OneSensorBus(R"({"address": "a", "identity": "x", "texts": {"5": ["a", 1]}})"),
       "texts.5[1]: expected a text"},
      {"RMNova fields missing", OneSensorBus(R"({"address": "a", "identity": "x", "rmNova": [1, 2]})"),
       "rmNova: expected the 34 user parameter fields"},
      {"RMNova byte field too big", OneSensorBus(R"({"address": "a", "identity": "x", "rmNova":
         [256,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"),
       "rmNova[0]: 256 is outside 0..255"},
      {"write rule without text", OneSensorBus(R"({"address": "a", "identity": "x", "writeRules": [{"list": 1, "byte": 0}]})"),
       "writeRules[0].text: missing"},
      {"block without bytes", OneSensorBus(R"({"address": "a", "identity": "x", "blocks": [{"read": 161}]})"),
       "blocks[0].bytes: missing"},
  };
  // Runs all cases even after one fails, so a single report lists every rule that no longer holds.
  ExpectRejected(cases);
}

TEST(SimConfig, UnreadableFileIsAConfigErrorNamingThePath) {
  try {
    // A missing file is reported with its path rather than as a JSON error.
    LoadConfig("/nonexistent/quorta-sim.json");
    FAIL() << "accepted";
  } catch (const ConfigError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/quorta-sim.json: cannot be read"));
  }
  // A directory path fails as well, with the same exception type.
  EXPECT_THROW(LoadConfig("/"), ConfigError);
}


}  // namespace
}  // namespace quorta::sim

namespace quorta::sim {

// The namespace is reopened without the anonymous one, yet BadCase and ExpectRejected declared
// there stay visible further down this same source file.
TEST(SimConfig, KodraCountersAndModbusGateways) {
  // A bus may hold Kodra counters beside its sensors, here with an empty sensor list, and gateways
  // sit at the top level beside the buses.
  const auto config = ParseConfig(R"({"buses": [{"com": 4, "sensors": [],
      "kodra": [{"address": 7, "identity": "KD-7", "particles": [10, 5], "ip": [1,2,3,4,5,6,7,8,9,10,11,12]}]}],
    "gateways": [{"protocol": "kodratcp", "listen": "127.0.0.1:7001", "counter": {"identity": "KD-8"}},
                 {"protocol": "gwa5", "listen": "127.0.0.1:7002"},
                 {"protocol": "gwd9", "listen": "127.0.0.1:7003", "registers": [9], "fault": "exception"}]})");
  ASSERT_EQ(config.buses[0].kodra.size(), 1u);
  EXPECT_EQ(config.buses[0].kodra[0].address, 7);
  EXPECT_EQ(config.buses[0].kodra[0].particles, (std::vector<double>{10, 5}));
  // All 12 numbers of "ip" are kept; index 11 is the last.
  EXPECT_EQ(config.buses[0].kodra[0].ip[11], 12);
  // A kodratcp gateway carries one counter object with an identity, but a bus address there is
  // rejected, as a case below shows.
  ASSERT_TRUE(config.gateways[0].counter);
  EXPECT_EQ(config.gateways[0].counter->identity, "KD-8");
  // A gwa5 gateway without "registers" gets two registers of 1, while gwd9 takes exactly one
  // value.
  EXPECT_EQ(config.gateways[1].registers, (std::vector<std::uint16_t>{1, 1}));
  EXPECT_EQ(config.gateways[2].registers, (std::vector<std::uint16_t>{9}));
  // Gateways accept their own fault names, here "exception", separate from the sensor faults.
  EXPECT_EQ(config.gateways[2].fault, NetFault::exception);

  const BadCase cases[] = {
      {"master address", R"({"buses": [{"com": 4, "sensors": [], "kodra": [{"address": 255, "identity": "x"}]}]})",
       "buses[0].kodra[0].address: 255 is outside 0..254"},
      {"address twice", R"({"buses": [{"com": 4, "sensors": [], "kodra": [{"address": 3, "identity": "x"},
                                                                         {"address": 3, "identity": "y"}]}]})",
       "buses[0].kodra[1].address: address 3 is used twice on COM4"},
      {"short ip", R"({"buses": [{"com": 4, "sensors": [], "kodra": [{"address": 3, "identity": "x", "ip": [1]}]}]})",
       "buses[0].kodra[0].ip: expected 12 numbers"},
      {"counter missing", R"({"gateways": [{"protocol": "kodratcp", "listen": "127.0.0.1:7001"}]})",
       "gateways[0].counter: missing"},
      {"address behind TCP", R"({"gateways": [{"protocol": "kodratcp", "listen": "127.0.0.1:7001",
                                               "counter": {"identity": "x", "address": 3}}]})",
       "gateways[0].counter.address: unknown key"},
      {"two registers for a GW-D-9", R"({"gateways": [{"protocol": "gwd9", "listen": "127.0.0.1:7001",
                                                       "registers": [1, 2]}]})",
       "gateways[0].registers: expected 1 register values"},
  };
  ExpectRejected(cases);
}

}  // namespace quorta::sim
