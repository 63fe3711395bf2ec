#pragma once
// Paces outgoing bytes like a serial line: each packet waits until it is due
// and the line is free, then its bytes leave at 10 bits per byte for the
// configured baud rate (0: no pacing, a packet leaves at once). Packets with
// the same due time keep their order (an echo before the answer to it).
// Pure logic: the caller writes what DueBytes hands out.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quorta::sim {

class PacedTransmitter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PacedTransmitter(int baud);

  void Enqueue(std::vector<std::uint8_t> bytes, Clock::time_point notBefore);
  // The bytes whose time has come; they count as sent.
  std::vector<std::uint8_t> DueBytes(Clock::time_point now);
  // When the next byte is due; nothing while the queue is empty.
  std::optional<Clock::time_point> NextDue() const;
  bool Idle() const { return sending_.empty() && pending_.empty(); }

 private:
  Clock::duration byteTime_;
  std::multimap<Clock::time_point, std::vector<std::uint8_t>> pending_;
  std::vector<std::uint8_t> sending_;
  std::size_t sent_ = 0;
  Clock::time_point nextByteAt_{};
};

}  // namespace quorta::sim
