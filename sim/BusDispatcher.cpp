/*
 * Turns one decoded request into timed byte strings for the wire. OnRequest collects answers from
 * the sensors that match the address and are not silent for the request, then encodes the first
 * answer. It corrupts that frame when several sensors answered, or passes it to Shape, which
 * applies the single responder's current fault. Garbage draws from one random source seeded at
 * construction, while each sensor gets its own seed derived from the bus seed and its position.
 */
#include "sim/BusDispatcher.h"

#include <array>
#include <random>

namespace quorta::sim {
namespace {

namespace qlx = linkcommon::qlx;

// Inverting all eight bits always changes the byte, so the frame no longer carries the value it
// was encoded with. The frame needs at least two bytes, since the index is unchecked.
void BreakCheckByte(std::vector<std::uint8_t>& frame) { frame[frame.size() - 2] ^= 0xFF; }

// Mixes both 32-bit halves of the bus seed with the index through std::seed_seq, then joins two
// generated words into one 64-bit seed.
std::uint64_t SensorSeed(std::uint64_t busSeed, std::size_t index) {
  std::seed_seq sequence{static_cast<std::uint32_t>(busSeed), static_cast<std::uint32_t>(busSeed >> 32),
                         static_cast<std::uint32_t>(index)};
  std::array<std::uint32_t, 2> halves{};
  sequence.generate(halves.begin(), halves.end());
  return (static_cast<std::uint64_t>(halves[0]) << 32) | halves[1];
}

}  // namespace

BusDispatcher::BusDispatcher(const std::vector<SensorConfig>& sensors, std::uint64_t seed,
                             SimClock::time_point start)
    : random_(seed) {
  sensors_.reserve(sensors.size());
  for (std::size_t i = 0; i < sensors.size(); ++i) sensors_.emplace_back(sensors[i], SensorSeed(seed, i + 1), start);
}

std::vector<Outgoing> BusDispatcher::OnRequest(const qlx::Frame& request, SimClock::time_point now) {
  // A frame with a bad check gets no reply, and so does one sent to the master address itself.
  if (!request.checksumOk || request.address == qlx::kMasterAddress) return {};
  std::vector<SimSensor*> responders;
  std::vector<std::vector<std::uint8_t>> answers;
  for (auto& sensor : sensors_) {
    if (sensor.SilentFor(request.command, request.data)) continue;
    if (request.address != qlx::kAnyDevice && request.address != sensor.Address()) continue;
    auto answer = sensor.Handle(request.command, request.data, now);
    if (!answer) continue;
    responders.push_back(&sensor);
    answers.push_back(std::move(*answer));
  }
  if (answers.empty()) return {};
  auto frame = qlx::EncodeFrame(qlx::kMasterAddress, request.command, answers.front());
  // When several sensors answer, their answers collide: only the first is encoded, its check byte
  // is broken, and it is sent at once with no responder's fault applied.
  if (answers.size() > 1) {
    BreakCheckByte(frame);
    return {Outgoing{std::move(frame), now}};
  }
  return {Shape(*responders.front(), std::move(frame), now)};
}

Outgoing BusDispatcher::Shape(const SimSensor& sensor, std::vector<std::uint8_t> frame, SimClock::time_point now) {
  switch (sensor.CurrentFault()) {
    case Fault::late: return Outgoing{std::move(frame), now + sensor.LateDelay()};
    case Fault::badChecksum: BreakCheckByte(frame); return Outgoing{std::move(frame), now};
    case Fault::garbage: return Outgoing{Garbage(), now};
    case Fault::none:
    case Fault::silent:
    case Fault::silentMidLog: break;
  }
  return Outgoing{std::move(frame), now};
}

// Random bytes without a single STX, so that no frame can be found in them.
std::vector<std::uint8_t> BusDispatcher::Garbage() {
  std::uniform_int_distribution<int> length(3, 24);
  std::uniform_int_distribution<int> value(0, 254);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length(random_)));
  for (auto& byte : bytes) {
    const int drawn = value(random_);
    // Draws from 255 values and moves those at or above STX up by one, so every byte from 0 to 255
    // can appear except STX itself.
    byte = static_cast<std::uint8_t>(drawn >= qlx::kStx ? drawn + 1 : drawn);
  }
  return bytes;
}

// Every sensor with that address gets the fault, not only the first.
bool BusDispatcher::SetFault(std::uint8_t address, Fault fault) {
  bool found = false;
  for (auto& sensor : sensors_) {
    if (sensor.Address() != address) continue;
    sensor.SetFault(fault);
    found = true;
  }
  return found;
}

}  // namespace quorta::sim
