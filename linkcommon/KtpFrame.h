#pragma once
// The KTP text frame: "[" header ":" data "]" check "#" LF. Pure codec, no I/O,
// shared by the network library and the simulator.
//
//  header  control codes, each a lower-case letter and a decimal number; codes
//          whose value is 0 are left out, except v (written m t c o r e a v)
//  data    the chunk bytes in URL-safe Base64 with '=' padding
//  check   8 hex digits of the CRC-32 (zlib) of the text between '[' and ']'

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon::ktp {

inline constexpr std::size_t kMaxFrameChars = 21024;   // one received frame, '[' to '#' excluded
inline constexpr std::size_t kMaxDataChars = 15000;    // the Base64 part of a received frame
inline constexpr std::int32_t kMaxChunk = 2000;        // the 'e' this side always offers
inline constexpr std::int32_t kProtocolVersion = 1;

// URL-safe Base64 (A-Z a-z 0-9 - _) with '=' padding; an empty input gives "".
std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Nothing when the length is not a multiple of 4 of at least 4; a character
// outside the alphabet decodes as the value 61; up to two trailing '=' are padding.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// CRC-32 of ISO 3309 / zlib.
std::uint32_t Crc32(std::string_view text);

struct ControlCodes {
  std::int32_t m = 0;  // service code
  std::int32_t t = 0;  // total length
  std::int32_t c = 0;  // chunk length
  std::int32_t o = 0;  // chunk offset
  std::int32_t r = 0;  // answer offset wanted next
  std::int32_t e = 0;  // largest chunk accepted
  std::int32_t a = 0;  // error code
  std::int32_t v = kProtocolVersion;
};

// The whole frame with its closing '#' and line feed.
std::string EncodeFrame(const ControlCodes& codes, std::span<const std::uint8_t> chunk);

// Collects one frame from a character stream: skips to '[', then stores the
// characters up to '#' and refuses any outside the frame alphabet, a second
// ':' or ']', and a frame longer than kMaxFrameChars. Characters skipped
// before '[' are bounded too, so a peer that streams without end is refused.
class FrameScanner {
 public:
  enum class Status { needMore, complete, failed };
  Status Feed(char c);
  // The characters between '[' and '#'.
  const std::string& Body() const { return body_; }
  const std::string& Failure() const { return failure_; }
  void Reset();

 private:
  Status Fail(std::string reason);
  bool opened_ = false;
  bool sawColon_ = false;
  bool sawBracket_ = false;
  std::size_t skipped_ = 0;
  std::string body_;
  std::string failure_;
};

bool IsFrameCharacter(char c);

struct DecodedFrame {
  ControlCodes codes;
  std::vector<std::uint8_t> data;
};

struct FrameResult {
  std::optional<DecodedFrame> frame;
  std::string failure;  // why not, when frame is empty
};

// Checks and decodes a frame body (the text between '[' and '#'): the ':' and
// ']' in place, 8 check digits in either case matching the CRC, at most
// kMaxDataChars data characters, well-formed control codes (all start at 0,
// unknown letters skipped), Base64 data whose decoded length equals c.
FrameResult DecodeBody(std::string_view body);

}  // namespace linkcommon::ktp
