#pragma once
// Pure QLX frame codec: bytes in, frames out, no I/O. Used by the serial
// library's tests and by the simulator; the library itself writes frames byte
// by byte through its connector but follows the same layout.
//
// Frame: STX, LEN (= data count + 2), address, command, data..., check, ETX.
// The check byte is the complement of the 8-bit sum of LEN..last data byte, so
// the sum of LEN..check is 255.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace linkcommon::qlx {

inline constexpr std::uint8_t kStx = 2;
inline constexpr std::uint8_t kEtx = 3;
inline constexpr std::uint8_t kMasterAddress = 42;  // '*': answers come from here
inline constexpr std::uint8_t kAnyDevice = 43;      // '+': whichever device answers
inline constexpr std::size_t kMaxData = 253;

enum Command : std::uint8_t {
  cmdIdentity = 0,
  cmdState = 1,
  cmdInfoBlock = 2,
  cmdMeasuringValues = 3,
  cmdBusAddress = 18,
  cmdThroughputMode = 19,
};

// Complement of the 8-bit sum of the bytes.
std::uint8_t CheckByte(std::span<const std::uint8_t> bytes);

// A whole frame; data longer than kMaxData is cut to kMaxData.
std::vector<std::uint8_t> EncodeFrame(std::uint8_t address, std::uint8_t command,
                                      std::span<const std::uint8_t> data);

struct Frame {
  std::uint8_t address = 0;
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;
  bool checksumOk = false;
};

// Incremental decoder for a byte stream: skips bytes until STX, takes LEN and
// waits for the rest of the frame. A frame whose ETX is missing or whose LEN is
// below 2 is dropped and decoding resumes after its STX. Frames with a wrong
// check byte are delivered with checksumOk false.
class FrameDecoder {
 public:
  std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);
  void Reset() { pending_.clear(); }
  std::size_t PendingBytes() const { return pending_.size(); }

 private:
  std::vector<std::uint8_t> pending_;
};

}  // namespace linkcommon::qlx
