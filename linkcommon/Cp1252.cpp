/*
 * Converts text between Windows-1252 and UTF-8 through code points. A 32-entry table gives the
 * code points of bytes 0x80..0x9F, and every other byte is its own code point. A strict UTF-8
 * decoder serves the reverse direction. The lossy converter writes '?' for what it cannot map, the
 * exact one returns nothing instead, and the validity check lets text that is already UTF-8 stay
 * unchanged.
 */
#include "linkcommon/Cp1252.h"

#include <array>
#include <cstdint>
#include <optional>

namespace linkcommon {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the bytes are their own
// code point (ISO 8859-1 range).
constexpr std::array<char32_t, 32> kHighControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Example: 0x80 gives U+20AC, 0xE9 gives U+00E9 and 0x81 gives U+0081.
char32_t CodePointOfByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlBlock[byte - 0x80u];
  return byte;
}

// The reverse of CodePointOfByte for all 256 bytes. U+0080 and any code point above U+00FF that is
// not in the table has no byte.
std::optional<unsigned char> ByteOfCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kHighControlBlock.size(); ++i) {
    if (kHighControlBlock[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Example: U+20AC, from byte 0x80, becomes E2 82 AC. From Cp1252ToUtf8 no form is longer than
// three bytes, as the table's largest code point is U+2122.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

struct DecodedChar {
  char32_t codePoint;
  std::size_t length;  // bytes consumed
};

// Decodes the UTF-8 sequence at text[pos]; nothing when it is not well formed.
std::optional<DecodedChar> DecodeUtf8At(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return DecodedChar{lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2; cp = lead & 0x1Fu; minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3; cp = lead & 0x0Fu; minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4; cp = lead & 0x07u; minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the text counts as malformed.
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form needs.
  // Surrogates and values past U+10FFFF fail as well.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return DecodedChar{cp, length};
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  // A quarter extra as an estimate for bytes that take two or three UTF-8 bytes; the string still
  // grows past it when needed.
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (const char c : cp1252) AppendUtf8(out, CodePointOfByte(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto decoded = DecodeUtf8At(utf8, pos);
    // Only one byte is skipped, so decoding starts again at the next byte and each bad byte
    // becomes its own '?'.
    if (!decoded) {
      out.push_back('?');
      ++pos;
      continue;
    }
    const auto byte = ByteOfCodePoint(decoded->codePoint);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
    pos += decoded->length;
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252Exact(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto decoded = DecodeUtf8At(utf8, pos);
    if (!decoded) return std::nullopt;
    const auto byte = ByteOfCodePoint(decoded->codePoint);
    // A C1 control only stands in for an unassigned byte; it is no character of Windows-1252.
    if (!byte || (decoded->codePoint >= 0x80 && decoded->codePoint <= 0x9F)) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    pos += decoded->length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto decoded = DecodeUtf8At(text, pos);
    if (!decoded) return false;
    pos += decoded->length;
  }
  return true;
}

std::string AnyTextToUtf8(std::string_view text) {
  // Any text that happens to be valid UTF-8 passes unchanged. So the bytes C3 A9 are kept as é
  // rather than read as two Windows-1252 characters.
  if (IsValidUtf8(text)) return std::string(text);
  return Cp1252ToUtf8(text);
}

}  // namespace linkcommon
