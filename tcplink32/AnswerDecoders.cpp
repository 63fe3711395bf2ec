/*
 * Converts byte spans to lines of hex fields and back.
 */
#include "tcplink32/AnswerDecoders.h"

#include "linkcommon/LinkText.h"

namespace tcplink {

namespace le = linkcommon;

std::string HexLine(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (auto byte : bytes) le::AppendField(out, le::HexByte(byte));
  return out;
}

std::vector<std::uint8_t> HexLineBytes(std::string_view line) {
  std::vector<std::uint8_t> bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  // Reads one field every three characters, two hex digits and then a separator; a non-hex
  // character counts as 0, and a trailing lone digit is dropped, e.g. "1F\r2" gives only 0x1F.
  for (std::size_t i = 0; i + 1 < line.size(); i += 3)
    bytes.push_back(static_cast<std::uint8_t>(digit(line[i]) * 16 + digit(line[i + 1])));
  return bytes;
}

}  // namespace tcplink
