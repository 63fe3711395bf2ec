#pragma once
// One simulated QLX sensor: answers a request (command code and data) with the
// data of its answer, or with nothing when the device would stay quiet. Knows
// nothing of frames, timing or faults; the bus engine adds those.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimDeviceData.h"
#include "sim/ValueGenerators.h"

namespace quorta::sim {

using SimClock = std::chrono::steady_clock;

class SimSensor {
 public:
  SimSensor(const SensorConfig& config, std::uint64_t seed, SimClock::time_point start);

  std::uint8_t Address() const { return address_; }
  Fault CurrentFault() const { return fault_; }
  void SetFault(Fault fault) { fault_ = fault; }
  // Whether its fault keeps the sensor from answering this request at all.
  bool SilentFor(std::uint8_t command, std::span<const std::uint8_t> data) const {
    return fault_ == Fault::silent || (fault_ == Fault::silentMidLog && data_.IsLaterDataBlock(command, data));
  }
  std::chrono::milliseconds LateDelay() const { return config_.lateDelay; }
  // 0 outside throughput mode, else the port it forwards to.
  std::uint8_t ThroughputPort() const { return throughputPort_; }

  // The answer data, or nothing when the device does not answer this request.
  std::optional<std::vector<std::uint8_t>> Handle(std::uint8_t command, std::span<const std::uint8_t> data,
                                                  SimClock::time_point now);

  // The whole info block: the header, then one descriptor per configured channel.
  const std::vector<std::uint8_t>& InfoBlock() const { return infoBlock_; }
  // Logs, texts, lists and device blocks.
  SimDeviceData& Data() { return data_; }
  const SensorConfig& Config() const { return config_; }

 private:
  std::vector<std::uint8_t> Identity() const;
  std::vector<std::uint8_t> State() const;
  std::optional<std::vector<std::uint8_t>> InfoPiece(std::span<const std::uint8_t> data) const;
  std::vector<std::uint8_t> MeasuringValues(SimClock::time_point now);
  std::vector<std::uint8_t> BusAddress(std::span<const std::uint8_t> data);
  std::optional<std::vector<std::uint8_t>> ThroughputMode(std::span<const std::uint8_t> data);

  // Steps the values once per update period that has passed since the last step.
  void CatchUp(SimClock::time_point now);
  void TakeValues();

  SensorConfig config_;
  std::uint8_t address_;
  Fault fault_;
  std::uint8_t throughputPort_ = 0;
  std::vector<std::uint8_t> infoBlock_;
  SignalSet signals_;
  SimClock::time_point lastStep_;
  std::vector<std::int64_t> current_;
  std::vector<std::int64_t> minimum_;
  std::vector<std::int64_t> maximum_;
  // Channels of kind "parts" count one part per measuring request; the part
  // counter reset of an RM6000 sets them back to 0.
  std::vector<std::int64_t> parts_;
  SimDeviceData data_;
};

}  // namespace quorta::sim
