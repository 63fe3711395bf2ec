#pragma once
// One simulated KODRA particle counter: answers a KODRA request (function,
// sub-code, payload) with the function and payload of its answer. It measures
// between start and stop, keeps modes, parameters, outputs and IP settings
// that the requests change, and wires each digital output back to the digital
// input of the same number and each current output to the controlled flow of
// that channel. Pure logic: no frames, no I/O.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "linkcommon/KodraFrame.h"
#include "sim/SimSensor.h"
#include "sim/ValueGenerators.h"

namespace quorta::sim {

class KodraCounter {
 public:
  // valuePrefix: the serial counter puts the three selector bytes in front of
  // its values (the serial library reads them from the fourth byte on).
  KodraCounter(const KodraCounterConfig& config, std::uint64_t seed, bool valuePrefix);

  struct Answer {
    std::uint8_t function = 0;
    std::vector<std::uint8_t> payload;
  };
  // An unknown function is refused: function 253 with the asked function as data.
  Answer Handle(std::uint8_t function, std::span<const std::uint8_t> payload, SimClock::time_point now);

  std::uint8_t Address() const { return config_.address; }
  bool Measuring() const { return measuring_; }

 private:
  std::vector<std::uint8_t> Values(std::span<const std::uint8_t> selectors, SimClock::time_point now);
  std::vector<std::uint8_t> PartLog(std::span<const std::uint8_t> selectors) const;
  std::uint32_t ElapsedMs(SimClock::time_point now) const;

  KodraCounterConfig config_;
  bool valuePrefix_;
  SignalSet signals_;
  bool measuring_ = false;
  SimClock::time_point started_{};
  std::uint32_t elapsedAtStop_ = 0;
  std::map<std::uint8_t, std::uint8_t> modes_;
  std::map<std::int32_t, std::array<std::int32_t, 3>> params_;
  std::map<std::int32_t, std::array<double, 3>> digitalOutputs_;  // state, value 1, value 2
  std::map<std::int32_t, double> currents_;
};

}  // namespace quorta::sim
