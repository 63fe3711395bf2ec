/*
 * Builds QLX frames and recovers them from a byte stream. EncodeFrame lays out one frame and
 * closes it with CheckByte. FrameDecoder::Feed appends incoming bytes to pending_ and pulls out
 * every whole frame. It keeps only the unfinished tail for the next call, so bytes must be fed in
 * stream order.
 */
#include "linkcommon/QlxFrame.h"

#include <algorithm>
#include <numeric>

namespace linkcommon::qlx {

std::uint8_t CheckByte(std::span<const std::uint8_t> bytes) {
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
  // Example: LEN 3, address 1, command 3 and data 16 sum to 23. The complement keeps 232 in the
  // low byte, and 23 + 232 = 255, the sum the decoder tests for.
  return static_cast<std::uint8_t>(~sum & 0xFFu);
}

std::vector<std::uint8_t> EncodeFrame(std::uint8_t address, std::uint8_t command,
                                      std::span<const std::uint8_t> data) {
  const std::size_t count = std::min(data.size(), kMaxData);
  std::vector<std::uint8_t> frame;
  frame.reserve(count + 6);
  frame.push_back(kStx);
  // count is at most 253, so LEN is at most 255 and fits in one byte.
  frame.push_back(static_cast<std::uint8_t>(count + 2));
  frame.push_back(address);
  frame.push_back(command);
  frame.insert(frame.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
  // subspan(1) skips STX, so the check covers LEN through the last data byte.
  frame.push_back(CheckByte(std::span(frame).subspan(1)));
  frame.push_back(kEtx);
  return frame;
}

std::vector<Frame> FrameDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Frame> frames;
  std::size_t pos = 0;
  while (true) {
    const auto stx = std::find(pending_.begin() + static_cast<std::ptrdiff_t>(pos), pending_.end(), kStx);
    pos = static_cast<std::size_t>(stx - pending_.begin());
    if (pending_.size() - pos < 2) break;
    const std::size_t len = pending_[pos + 1];
    if (len < 2) {
      ++pos;
      continue;
    }
    // One byte each for STX, LEN, check and ETX, plus the LEN bytes of address, command and data.
    const std::size_t total = len + 4;
    if (pending_.size() - pos < total) break;
    const auto frameBytes = std::span(pending_).subspan(pos, total);
    if (frameBytes[total - 1] != kEtx) {
      ++pos;
      continue;
    }
    Frame frame;
    frame.address = frameBytes[2];
    frame.command = frameBytes[3];
    frame.data.assign(frameBytes.begin() + 4, frameBytes.begin() + static_cast<std::ptrdiff_t>(total - 2));
    const unsigned sum = std::accumulate(frameBytes.begin() + 1, frameBytes.begin() + static_cast<std::ptrdiff_t>(total - 1), 0u);
    frame.checksumOk = (sum & 0xFFu) == 0xFFu;
    frames.push_back(std::move(frame));
    pos += total;
  }
  // Drops consumed frames and any bytes before the next STX; an incomplete frame from its STX on
  // is kept for the next call.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return frames;
}

}  // namespace linkcommon::qlx
