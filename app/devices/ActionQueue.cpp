/*
 * A fixed 16-slot FIFO. Push stores each byte in ring_ and records its ring cell in cells_ behind
 * the oldest entry. Pop reads through cells_ starting at head_.
 */
#include "devices/ActionQueue.h"

namespace quorta::inline devices {

bool TActQueue::Push(std::uint8_t action) {
  if (count_ >= kCapacity) return false;
  ring_[static_cast<std::size_t>(writeIndex_)] = action;
  cells_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = static_cast<std::uint8_t>(writeIndex_);
  ++count_;
  writeIndex_ = (writeIndex_ + 1) % kCapacity;
  return true;
}

std::uint8_t TActQueue::Pop() {
  if (count_ == 0) return 0;
  const std::uint8_t action = ring_[cells_[static_cast<std::size_t>(head_)]];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  // Emptying the queue restarts both indices at cell 0 and zeroes the stored values.
  if (count_ == 0) {
    head_ = 0;
    writeIndex_ = 0;
    ring_.fill(0);
  }
  return action;
}

}  // namespace quorta::devices
