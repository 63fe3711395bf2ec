/*
 * Builds and reads the text frame "[" codes ":" data "]" check "#". Control codes are lowercase
 * letters with decimal numbers, the data chunk is URL-safe Base64 with '=' padding, and the check
 * is eight hex digits of the zlib CRC-32 over everything between '[' and ']'. EncodeFrame writes a
 * whole frame. On the reading side FrameScanner::Feed takes one character at a time, skips text
 * before '[' and collects the body up to '#'. DecodeBody then checks that body's shape, check
 * digits, codes and data length, and returns either a DecodedFrame or a failure text.
 */
#include "linkcommon/KtpFrame.h"

#include <zlib.h>

#include <array>
#include <charconv>

namespace linkcommon::ktp {
namespace {

// This is the URL-safe Base64 alphabet; Base64Value maps its characters back to their indexes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kOutsideAlphabet = 61;
constexpr std::size_t kCheckDigits = 8;
constexpr std::size_t kMaxControlDigits = 10;

std::uint8_t Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
  if (c == '-') return 62;
  if (c == '_') return 63;
  return kOutsideAlphabet;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A code of 0 is left out unless always is set; ('c', 3) appends "c3".
void AppendCode(std::string& out, char letter, std::int32_t value, bool always = false) {
  if (value == 0 && !always) return;
  out.push_back(letter);
  out.append(std::to_string(value));
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  if (bytes.empty()) return out;
  // The output takes four characters for each started group of three bytes.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t present = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) group = (group << 8) | (k < present ? bytes[i + k] : 0u);
    for (int k = 0; k < 4; ++k) out.push_back(kAlphabet[(group >> (18 - 6 * k)) & 0x3F]);
    // A short last group is zero-filled, and its unused characters are replaced by '='; the single
    // byte 0xFF gives "_w==".
    for (std::size_t k = present; k < 3; ++k) out[out.size() - (3 - k)] = '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() < 4 || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const bool isPadding = i + k >= text.size() - padding;
      group = (group << 6) | (isPadding ? 0u : Base64Value(text[i + k]));
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    out.push_back(static_cast<std::uint8_t>(group >> 8));
    out.push_back(static_cast<std::uint8_t>(group));
  }
  out.resize(out.size() - padding);
  return out;
}

std::uint32_t Crc32(std::string_view text) {
  // This is zlib's CRC-32, started from the value crc32 returns for no data.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  return static_cast<std::uint32_t>(crc);
}

std::string EncodeFrame(const ControlCodes& codes, std::span<const std::uint8_t> chunk) {
  std::string checked;
  AppendCode(checked, 'm', codes.m);
  AppendCode(checked, 't', codes.t);
  AppendCode(checked, 'c', codes.c);
  AppendCode(checked, 'o', codes.o);
  AppendCode(checked, 'r', codes.r);
  AppendCode(checked, 'e', codes.e);
  AppendCode(checked, 'a', codes.a);
  // v is the one code written even when it is 0.
  AppendCode(checked, 'v', codes.v, true);
  checked.push_back(':');
  checked.append(Base64Encode(chunk));
  std::array<char, 9> digits{};
  static constexpr char kHex[] = "0123456789abcdef";
  const std::uint32_t crc = Crc32(checked);
  // The CRC becomes eight lowercase hex digits, most significant nibble first.
  for (std::size_t k = 0; k < kCheckDigits; ++k) digits[k] = kHex[(crc >> (28 - 4 * k)) & 0xF];
  // For codes c = 3 and v = 1 with the bytes 1, 2, 3, the checked text is "c3v1:AQID"; it is
  // wrapped in brackets and followed by its CRC, '#' and a newline.
  return "[" + checked + "]" + std::string(digits.data(), kCheckDigits) + "#\n";
}

// These are the characters allowed after '[': the Base64 alphabet, '=', ':', ']' and '#'. A second
// '[' or a newline inside a frame is refused.
bool IsFrameCharacter(char c) {
  return c == '#' || c == '-' || (c >= '0' && c <= '9') || c == ':' || c == '=' || (c >= 'A' && c <= 'Z') ||
         c == ']' || c == '_' || (c >= 'a' && c <= 'z');
}

void FrameScanner::Reset() { *this = FrameScanner(); }

FrameScanner::Status FrameScanner::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::failed;
}

FrameScanner::Status FrameScanner::Feed(char c) {
  if (!failure_.empty()) return Status::failed;
  if (!opened_) {
    if (c == '[') {
      opened_ = true;
      return Status::needMore;
    }
    // Text before '[' is discarded, but only up to kMaxFrameChars characters.
    if (++skipped_ > kMaxFrameChars) return Fail("no frame start within " + std::to_string(kMaxFrameChars) + " characters");
    return Status::needMore;
  }
  if (!IsFrameCharacter(c)) return Fail("character " + std::to_string(static_cast<unsigned char>(c)) + " in a frame");
  // '#' ends the frame and is not stored, so body_ holds the codes, the data, ']' and the check
  // digits.
  if (c == '#') return Status::complete;
  if (c == ':') {
    if (sawColon_) return Fail("second ':' in a frame");
    sawColon_ = true;
  }
  if (c == ']') {
    if (sawBracket_) return Fail("second ']' in a frame");
    sawBracket_ = true;
  }
  if (body_.size() >= kMaxFrameChars) return Fail("frame longer than " + std::to_string(kMaxFrameChars) + " characters");
  body_.push_back(c);
  return Status::needMore;
}

FrameResult DecodeBody(std::string_view body) {
  FrameResult result;
  const auto colon = body.find(':');
  const auto bracket = body.find(']');
  if (colon == std::string_view::npos || bracket == std::string_view::npos || bracket < colon) {
    result.failure = "frame without ':' before ']'";
    return result;
  }
  // Exactly the eight check digits must follow ']'.
  if (body.size() - bracket - 1 != kCheckDigits) {
    result.failure = "frame check is not 8 digits";
    return result;
  }
  const auto data = body.substr(colon + 1, bracket - colon - 1);
  if (data.size() > kMaxDataChars) {
    result.failure = "frame data longer than " + std::to_string(kMaxDataChars) + " characters";
    return result;
  }
  std::uint32_t check = 0;
  for (char c : body.substr(bracket + 1)) {
    const int digit = HexValue(c);
    if (digit < 0) {
      result.failure = "frame check holds a non-hex digit";
      return result;
    }
    check = (check << 4) | static_cast<std::uint32_t>(digit);
  }
  // The CRC is recomputed over the same span that EncodeFrame checked: the codes, ':' and the
  // data.
  if (check != Crc32(body.substr(0, bracket))) {
    result.failure = "frame check does not match";
    return result;
  }

  DecodedFrame frame;
  // A frame without a v code reads as v = 0.
  frame.codes.v = 0;
  std::string_view header = body.substr(0, colon);
  while (!header.empty()) {
    const char letter = header.front();
    if (letter < 'a' || letter > 'z') {
      result.failure = "TQlxTpConnector: Error getting ControlCode";
      return result;
    }
    header.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < header.size() && header[digits] >= '0' && header[digits] <= '9') ++digits;
    std::int32_t value = 0;
    // More than ten digits are refused before parsing; from_chars also fails when ten digits
    // exceed int32, as 3000000000 does.
    if (digits > kMaxControlDigits ||
        (digits > 0 && std::from_chars(header.data(), header.data() + digits, value).ec != std::errc())) {
      result.failure = "TQlxTpConnector: Unexpected ControlNumber";
      return result;
    }
    header.remove_prefix(digits);
    switch (letter) {
      case 'm': frame.codes.m = value; break;
      case 't': frame.codes.t = value; break;
      case 'c': frame.codes.c = value; break;
      case 'o': frame.codes.o = value; break;
      case 'r': frame.codes.r = value; break;
      case 'e': frame.codes.e = value; break;
      case 'a': frame.codes.a = value; break;
      case 'v': frame.codes.v = value; break;
      default: break;  // unknown codes are skipped with their number
    }
  }
  // Empty data leaves frame.data empty, which passes the next test only when c is 0.
  if (!data.empty()) {
    auto decoded = Base64Decode(data);
    if (!decoded) {
      result.failure = "Base64ToStr: illegal input length!";
      return result;
    }
    frame.data = std::move(*decoded);
  }
  // c must equal the number of decoded bytes; "c3v1:AQID" decodes three bytes and passes.
  if (frame.data.size() != static_cast<std::size_t>(std::max(frame.codes.c, 0)) || frame.codes.c < 0) {
    result.failure = "frame data length differs from c";
    return result;
  }
  result.frame = std::move(frame);
  return result;
}

}  // namespace linkcommon::ktp
