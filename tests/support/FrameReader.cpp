/*
 * Reads from the descriptor only while no decoded frame is queued, so frames completed by one read
 * are handed out one per call, oldest first. Raw bytes go into seen_ before the decoder gets them.
 */
#include "tests/support/FrameReader.h"

#include "tests/support/FdIo.h"

namespace quorta::testsupport {

std::optional<linkcommon::qlx::Frame> FrameReader::Next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ready_.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const auto bytes = ReadAvailable(fd_, left);
    // A time-out and a hang-up both end the call with no frame.
    if (!bytes || bytes->empty()) return std::nullopt;
    seen_.insert(seen_.end(), bytes->begin(), bytes->end());
    for (auto& frame : decoder_.Feed(*bytes)) ready_.push_back(std::move(frame));
  }
  auto frame = std::move(ready_.front());
  ready_.erase(ready_.begin());
  return frame;
}

}  // namespace quorta::testsupport
