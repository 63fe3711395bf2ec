#pragma once
// A first-in first-out queue of at most 16 pending one-byte actions. The
// values belong to the callers; the queue does not interpret them.

#include <array>
#include <cstdint>

namespace quorta::inline devices {

class TActQueue {
 public:
  static constexpr int kCapacity = 16;

  // False (and nothing queued) when 16 entries are waiting.
  bool Push(std::uint8_t action);
  // The oldest entry; 0 when the queue is empty.
  std::uint8_t Pop();
  int Count() const { return count_; }

 private:
  // The values sit in a ring written at writeIndex_; the queue holds the ring
  // cells of its entries, oldest at head_.
  std::array<std::uint8_t, kCapacity> ring_{};
  std::array<std::uint8_t, kCapacity> cells_{};
  int head_ = 0;
  int count_ = 0;
  int writeIndex_ = 0;
};

}  // namespace quorta::devices
