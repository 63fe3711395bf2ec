#pragma once
// The simulator's configuration: buses, their sensors and each sensor's
// identity, info block, channels, value generators, state and fault. Read from
// JSON; every text meant for the wire is already in Windows-1252 here.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "QlxInfoBlock.h"
#include "ValueGenerators.h"

namespace quorta::sim {

enum class Fault { none, silent, late, badChecksum, garbage };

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
};

struct BusConfig {
  int com = 0;
  bool echo = false;
  int baud = 9600;  // 0: no pacing
  std::vector<SensorConfig> sensors;
};

struct SimConfig {
  std::vector<BusConfig> buses;
};

// A configuration that cannot be used; the message names the place and the reason.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

SimConfig ParseConfig(const std::string& jsonText);
SimConfig LoadConfig(const std::string& path);

}  // namespace quorta::sim
