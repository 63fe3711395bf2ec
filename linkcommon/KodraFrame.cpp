/*
 * Builds and parses the serial KODRA frame, and cuts such frames out of a byte stream. EncodeFrame
 * lays out the header, payload, 8-bit check and closing byte. DecodeFrame checks the layout of
 * exactly one frame and reports the check separately. FrameDecoder::Feed adds incoming bytes to
 * pending_, finds the next 0x68, waits until a whole frame is there and hands it to DecodeFrame;
 * an incomplete tail stays buffered for the next call.
 */
#include "linkcommon/KodraFrame.h"

namespace linkcommon::kodra {
namespace {

// There are six bytes before the data header and two after the payload, so a frame with an empty
// payload is 8 + 6 = 14 bytes.
constexpr std::size_t kFrameOverhead = 8;  // 0x68, L, L, 0x68 ... check, 0x16

// Reads a little-endian 16-bit value; the caller must make sure offset + 1 lies inside bytes.
std::size_t LengthAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::size_t>(bytes[offset]) | (static_cast<std::size_t>(bytes[offset + 1]) << 8);
}

}  // namespace

std::vector<std::uint8_t> EncodeFrame(const Frame& frame) {
  const std::size_t length = kDataHeaderSize + frame.payload.size();
  const auto low = static_cast<std::uint8_t>(length & 0xFF);
  const auto high = static_cast<std::uint8_t>((length >> 8) & 0xFF);
  // The header in one list: g++ 12 at -O2 misreads an insert of a second
  // list into the first as a write beyond it (-Warray-bounds).
  std::vector<std::uint8_t> bytes{kFrameStart,  low,          high,           low,
                                  high,         kFrameStart,  frame.first,    frame.second,
                                  frame.function, frame.subCode, frame.sequence, 0};
  bytes.reserve(bytes.size() + frame.payload.size() + 2);
  bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
  unsigned sum = 0;
  // The sum runs over the L bytes from the first data-header byte to the end of the payload; a
  // 3-byte payload gives L = 9 and sums bytes 6..14.
  for (std::size_t i = 6; i < bytes.size(); ++i) sum += bytes[i];
  bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  bytes.push_back(kFrameEnd);
  return bytes;
}

std::optional<Frame> DecodeFrame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFrameOverhead + kDataHeaderSize) return std::nullopt;
  if (bytes[0] != kFrameStart || bytes[5] != kFrameStart) return std::nullopt;
  const std::size_t length = LengthAt(bytes, 1);
  // Both copies of L must agree and the span must be exactly L + 8 bytes, which puts the check
  // byte at 6 + L and the closing byte last.
  if (length != LengthAt(bytes, 3) || length < kDataHeaderSize || bytes.size() != length + kFrameOverhead)
    return std::nullopt;
  if (bytes.back() != kFrameEnd) return std::nullopt;
  Frame frame;
  frame.first = bytes[6];
  frame.second = bytes[7];
  frame.function = bytes[8];
  frame.subCode = bytes[9];
  frame.sequence = bytes[10];
  frame.payload.assign(bytes.begin() + 12, bytes.begin() + static_cast<std::ptrdiff_t>(6 + length));
  unsigned sum = 0;
  for (std::size_t i = 6; i < 6 + length; ++i) sum += bytes[i];
  // A wrong sum does not reject the frame; checksumOk leaves that decision to the caller.
  frame.checksumOk = bytes[6 + length] == (sum & 0xFF);
  return frame;
}

std::vector<Frame> FrameDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Frame> frames;
  std::size_t start = 0;
  while (start < pending_.size()) {
    if (pending_[start] != kFrameStart) {
      ++start;
      continue;
    }
    const std::span<const std::uint8_t> rest(pending_.data() + start, pending_.size() - start);
    // Fewer than six bytes cannot show both length fields, so they are kept until more arrive.
    if (rest.size() < 6) break;
    const std::size_t length = LengthAt(rest, 1);
    // A bad start is skipped one byte at a time rather than by its claimed length, so a real 0x68
    // inside it is still found. The upper bound stops a bogus length from holding the buffer while
    // it waits.
    if (rest[5] != kFrameStart || length != LengthAt(rest, 3) || length < kDataHeaderSize || length > kMaxFrameLength) {
      ++start;
      continue;
    }
    if (rest.size() < length + kFrameOverhead) break;
    // The header has already passed, so here DecodeFrame can fail only on the closing byte; frames
    // with a wrong sum still come out with checksumOk false.
    auto frame = DecodeFrame(rest.first(length + kFrameOverhead));
    if (!frame) {
      ++start;
      continue;
    }
    frames.push_back(std::move(*frame));
    start += length + kFrameOverhead;
  }
  // Bytes before start were either delivered or skipped; a partial frame from start on waits for
  // the next Feed.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  return frames;
}

}  // namespace linkcommon::kodra
