#pragma once
// The serial KODRA frame: 0x68, L, L (16-bit little-endian each), 0x68, six
// data-header bytes (two addresses, function, sub-code, sequence byte, 0), the
// payload (L - 6 bytes), the 8-bit sum of the L data bytes, 0x16. Requests
// carry destination and 255, answers 255 and the device's address. Pure
// codec for the simulator and the tests; the serial library writes and reads
// the same layout byte by byte through its connector.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace linkcommon::kodra {

inline constexpr std::uint8_t kFrameStart = 0x68;
inline constexpr std::uint8_t kFrameEnd = 0x16;
inline constexpr std::uint8_t kMasterAddress = 255;
// The function byte of an answer that refuses the requested function.
inline constexpr std::uint8_t kRefusedFunction = 253;
inline constexpr std::size_t kDataHeaderSize = 6;
// Frames longer than this are not taken (a serial answer carries at most 253 payload bytes).
inline constexpr std::size_t kMaxFrameLength = 1024;

struct Frame {
  std::uint8_t first = 0;   // the destination of a request, 255 in an answer
  std::uint8_t second = 0;  // 255 in a request, the device's address in an answer
  std::uint8_t function = 0;
  std::uint8_t subCode = 0;
  std::uint8_t sequence = 0;
  std::vector<std::uint8_t> payload;
  bool checksumOk = false;
};

std::vector<std::uint8_t> EncodeFrame(const Frame& frame);

// One whole frame (exactly its bytes); nothing when the layout is wrong.
// A wrong check byte still gives the frame, with checksumOk false.
std::optional<Frame> DecodeFrame(std::span<const std::uint8_t> bytes);

// Frames out of a byte stream: bytes before 0x68 are skipped, a start whose
// two lengths differ, whose length is below 6 or above kMaxFrameLength, or
// whose closing byte is not 0x16 is dropped and the search resumes after it.
class FrameDecoder {
 public:
  std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);
  std::size_t PendingBytes() const { return pending_.size(); }

 private:
  std::vector<std::uint8_t> pending_;
};

}  // namespace linkcommon::kodra
