#pragma once
// The simulator's configuration: buses, their sensors and each sensor's
// identity, info block, channels, value generators, state and fault. Read from
// JSON; every text meant for the wire is already in Windows-1252 here.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkcommon/QlxInfoBlock.h"
#include "sim/ValueGenerators.h"

namespace quorta::sim {

// silentMidLog: answers a log data part's first block, then no further block of it.
enum class Fault { none, silent, late, badChecksum, garbage, silentMidLog };

std::optional<Fault> ParseFault(std::string_view name);
const char* FaultName(Fault fault);

// A bus address from its written form: one letter 'a'..'z', or a number
// 1..255 other than 42 and 43 (the master's and the any-device address).
std::optional<std::uint8_t> ParseBusAddress(std::string_view text);

struct ChannelConfig {
  linkcommon::qlx::ChannelDescriptor descriptor;  // name and unit in Windows-1252
  bool active = true;
  bool reportsMin = false;
  bool reportsMax = false;
  GeneratorConfig generator;
};

struct DeviceState {
  std::uint8_t stateByte = 0;
  std::int16_t code = 0;
  std::string text = "OK";  // Windows-1252
};

// A log the sensor keeps: its header is built from the sensor's channels, its
// records from a fixed pattern (so a test knows every value in advance).
struct LogConfig {
  std::uint16_t number = 1;
  std::string name;  // Windows-1252, at most 32 bytes
  std::uint32_t records = 10;
  std::uint32_t interval = 10;  // tenths of a second
  std::uint8_t timeMode = 1;
  std::uint8_t states = 0;
  std::uint8_t minMax = 0;
  std::uint32_t startTime = 0;  // seconds since 2000-01-01
};

// A data-list write whose byte `byte` lies outside min..max is refused: the
// device answers `text` (the number of its text that says why) and keeps its data.
struct WriteRule {
  int list = 0;
  std::size_t byte = 0;
  int min = 0;
  int max = 255;
  std::uint16_t text = 0;
};

// A block read with command `read` and written with `write`. With one command
// for both, data 0, x reads and 1, x, values writes; with two, the read
// command reads and the write command's data replace the block.
struct BlockConfig {
  std::uint8_t read = 0;
  std::uint8_t write = 0;
  std::vector<std::uint8_t> bytes;
};

struct SensorConfig {
  std::uint8_t address = 0;
  std::string identity;  // Windows-1252
  linkcommon::qlx::SensorInfoHeader header;  // masks and channel count already resolved
  std::vector<ChannelConfig> channels;
  DeviceState state;
  Fault fault = Fault::none;
  std::chrono::milliseconds lateDelay{1500};
  std::optional<std::uint8_t> throughputPorts;
  bool answerAllOffsets = false;
  std::chrono::milliseconds updatePeriod{1000};
  // Optional parts: a sensor without them does not answer their commands.
  std::optional<std::vector<LogConfig>> logs;
  std::uint8_t logBlockSize = 253;  // bytes per block answer of commands 5 and 7
  // By text number, one text per language (language byte i picks text i, the
  // first when there are fewer); "{n}" in a text becomes how often it was read.
  std::optional<std::map<int, std::vector<std::string>>> texts;
  std::optional<std::map<int, std::vector<std::uint8_t>>> elementLists;
  std::optional<std::map<int, std::vector<std::uint8_t>>> optionLists;
  std::optional<std::map<int, std::vector<std::uint8_t>>> dataLists;
  std::optional<std::array<std::int16_t, 4>> rm6000;  // output mode, level, pulses, save time
  std::optional<std::vector<std::uint8_t>> ethernet;  // the gateway's Ethernet settings block
  std::optional<std::vector<std::uint8_t>> rmNova;    // the 50-byte RMNova user parameter block
  std::vector<WriteRule> writeRules;                  // data-list writes the device refuses
  std::vector<BlockConfig> blocks;                    // blocks whose layout is the device's
};

// A KODRA particle counter, on a bus or behind a TCP port.
struct KodraCounterConfig {
  std::uint8_t address = 1;  // on a bus; behind TCP the request's destination is answered
  std::string identity;      // Windows-1252
  std::vector<double> particles{2000, 500, 120, 30};  // mean count per size channel
  double temperature = 25.0;
  std::array<std::uint8_t, 12> ip{192, 168, 1, 60, 255, 255, 255, 0, 192, 168, 1, 1};
};

struct BusConfig {
  int com = 0;
  bool echo = false;
  int baud = 9600;  // 0: no pacing
  std::vector<SensorConfig> sensors;
  std::vector<KodraCounterConfig> kodra;
};

// A parameter of a PXTCP device: a number, or a text that reads in double quotes.
struct PxTcpParameter {
  bool text = false;
  std::string value;  // Windows-1252
};

// One value of a PXTCP device's "11" answer, written with `decimals` decimals.
struct PxTcpValueConfig {
  GeneratorConfig generator;
  int decimals = 0;
};

// A PXTCP particle sensor or measuring unit: the three texts of its
// identification, its numbered parameters, its measured values and its status
// words (error word, state word, measuring word).
struct PxTcpSensorConfig {
  std::string model;
  std::string series;
  std::string version;
  std::map<int, PxTcpParameter> parameters;
  std::vector<PxTcpValueConfig> values;
  std::array<std::int64_t, 3> status{0, 0, 1};
  std::chrono::milliseconds updatePeriod{1000};
};

// kodratcp: a KODRA counter behind the TCP header; gwa5, gwd9: the Modbus TCP
// address registers of those gateways (two and one).
// pxtcp: a PXTCP device speaking its text commands.
enum class NetProtocol { ktp, qlxtcp, kodratcp, gwa5, gwd9, pxtcp };

// Faults of a network gateway's answers (sensors behind it keep their own faults).
// exception: Modbus gateways answer with an exception, a KODRA counter refuses every function.
// garbage: a PXTCP device answers random bytes; cut: it closes the connection halfway through an answer.
enum class NetFault { none, badCrc, wrongOffset, wrongService, silent, reset, exception, garbage, cut };
std::optional<NetFault> ParseNetFault(std::string_view name);
const char* NetFaultName(NetFault fault);

// A network gateway on a loopback port. KTP: the gateway is itself the device
// that answers the services, and passes QLX frames (service 256) to the
// sensors behind it. QLXTCP: QLX frames to '+' reach the gateway, to a..z its sensors.
struct GatewayConfig {
  NetProtocol protocol = NetProtocol::ktp;
  std::string host = "127.0.0.1";
  int port = 0;
  SensorConfig device;
  std::vector<SensorConfig> sensors;
  int chunk = 2000;  // KTP: the largest answer chunk
  NetFault fault = NetFault::none;
  std::optional<KodraCounterConfig> counter;  // kodratcp
  std::vector<std::uint16_t> registers;       // gwa5 (two), gwd9 (one): the device addresses
  std::optional<PxTcpSensorConfig> pxtcp;     // pxtcp
};

struct SimConfig {
  std::vector<BusConfig> buses;
  std::vector<GatewayConfig> gateways;
};

// A configuration that cannot be used; the message names the place and the reason.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

SimConfig ParseConfig(const std::string& jsonText);
SimConfig LoadConfig(const std::string& path);

}  // namespace quorta::sim
