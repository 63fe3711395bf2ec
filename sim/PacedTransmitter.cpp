/*
 * Queues packets by due time and hands out their bytes one packet after another, as fast as the
 * simulated line would send them.
 */
#include "sim/PacedTransmitter.h"

#include <algorithm>

namespace quorta::sim {

// Ten bit times per byte: 9600 baud gives 1041666 ns per byte.
PacedTransmitter::PacedTransmitter(int baud)
    : byteTime_(baud > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baud))
                         : Clock::duration::zero()) {}

void PacedTransmitter::Enqueue(std::vector<std::uint8_t> bytes, Clock::time_point notBefore) {
  if (bytes.empty()) return;
  pending_.emplace(notBefore, std::move(bytes));
}

std::vector<std::uint8_t> PacedTransmitter::DueBytes(Clock::time_point now) {
  std::vector<std::uint8_t> out;
  while (true) {
    if (sent_ == sending_.size()) {
      sending_.clear();
      sent_ = 0;
      if (pending_.empty() || pending_.begin()->first > now) break;
      // A packet starts no earlier than its due time and no earlier than the end of the previous
      // packet.
      nextByteAt_ = std::max(nextByteAt_, pending_.begin()->first);
      sending_ = std::move(pending_.begin()->second);
      pending_.erase(pending_.begin());
    }
    std::size_t count = sending_.size() - sent_;
    if (byteTime_ > Clock::duration::zero()) {
      if (nextByteAt_ > now) break;
      // Every byte whose slot has begun is due: with nextByteAt_ 2.5 byte times in the past, three
      // bytes go out.
      const auto dueCount = static_cast<std::size_t>((now - nextByteAt_) / byteTime_) + 1;
      count = std::min(count, dueCount);
      nextByteAt_ += byteTime_ * static_cast<long>(count);
    }
    out.insert(out.end(), sending_.begin() + static_cast<std::ptrdiff_t>(sent_),
               sending_.begin() + static_cast<std::ptrdiff_t>(sent_ + count));
    sent_ += count;
    // A partly sent packet ends the call; a finished one lets the next due packet follow in the
    // same call.
    if (sent_ < sending_.size()) break;
  }
  return out;
}

std::optional<PacedTransmitter::Clock::time_point> PacedTransmitter::NextDue() const {
  if (sent_ < sending_.size()) return nextByteAt_;
  if (pending_.empty()) return std::nullopt;
  return std::max(pending_.begin()->first, nextByteAt_);
}

}  // namespace quorta::sim
