#pragma once
// The sensors of one bus and who answers a request: the sensor at the
// destination address, or whichever sensor answers the any-device address.
// When more than one answers, their frames collide on the wire and arrive as
// one frame with a wrong check byte. Faults shape the answer (late, broken,
// garbage) or suppress it (silent). Pure logic: no I/O, no threads.

#include <chrono>
#include <cstdint>
#include <vector>

#include "linkcommon/QlxFrame.h"
#include "sim/SimConfig.h"
#include "sim/SimSensor.h"

namespace quorta::sim {

struct Outgoing {
  std::vector<std::uint8_t> bytes;
  SimClock::time_point notBefore;
};

class BusDispatcher {
 public:
  BusDispatcher(const std::vector<SensorConfig>& sensors, std::uint64_t seed, SimClock::time_point start);

  // What goes on the wire in reply to one decoded request frame (usually one
  // answer, nothing for a frame with a bad check byte or nobody to answer).
  std::vector<Outgoing> OnRequest(const linkcommon::qlx::Frame& request, SimClock::time_point now);

  // False when no sensor has that address.
  bool SetFault(std::uint8_t address, Fault fault);

  const std::vector<SimSensor>& Sensors() const { return sensors_; }

 private:
  Outgoing Shape(const SimSensor& sensor, std::vector<std::uint8_t> frame, SimClock::time_point now);
  std::vector<std::uint8_t> Garbage();

  std::vector<SimSensor> sensors_;
  RandomSource random_;
};

}  // namespace quorta::sim
