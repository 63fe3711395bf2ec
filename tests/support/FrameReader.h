#pragma once
// Reads QLX frames from a descriptor with a time-out, keeping every byte it saw
// (so a test can also look at echoes or at bytes that never made a frame).

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "linkcommon/QlxFrame.h"

namespace quorta::testsupport {

class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}

  // The next whole frame (check byte right or wrong), or nothing when none
  // completes within the time-out.
  std::optional<linkcommon::qlx::Frame> Next(std::chrono::milliseconds timeout);

  // Every byte read so far, in order.
  const std::vector<std::uint8_t>& BytesSeen() const { return seen_; }

 private:
  int fd_;
  linkcommon::qlx::FrameDecoder decoder_;
  std::vector<linkcommon::qlx::Frame> ready_;
  std::vector<std::uint8_t> seen_;
};

}  // namespace quorta::testsupport
