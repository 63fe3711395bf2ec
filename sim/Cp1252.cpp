/*
 * Converts UTF-8 text to Windows-1252 one code point at a time. NextCodePoint decodes and
 * validates one sequence, and ToCp1252Byte maps the code point to a single byte. The first failure
 * of either rejects the whole text.
 */
#include "sim/Cp1252.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quorta::sim {
namespace {

// Code points of the bytes 0x80..0x9F, where Windows-1252 differs from Latin-1.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> kSpecials{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

std::optional<unsigned char> ToCp1252Byte(char32_t codePoint) {
  // ASCII and 0xA0..0xFF map to the byte of the same value; any other code point must appear in
  // kSpecials.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<unsigned char>(codePoint);
  for (const auto& [special, byte] : kSpecials)
    if (special == codePoint) return byte;
  return std::nullopt;
}

// Decodes one UTF-8 sequence at pos and moves pos past it.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos) {
  // pos must be below text.size(), which the caller's loop ensures.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    // A continuation byte, or a lead announcing five or more bytes, is refused as the start of a
    // sequence.
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  // The smallest value for each length rejects overlong forms: C0 80 decodes to 0, which is below
  // 0x80, so it fails.
  if (value < kSmallest[length] || value > 0x10FFFF) return std::nullopt;  // overlong or out of range
  pos += length;
  return value;
}

}  // namespace

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  // The output has one byte per code point, so it is never longer than the input.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto codePoint = NextCodePoint(utf8, pos);
    if (!codePoint) return std::nullopt;
    const auto byte = ToCp1252Byte(*codePoint);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace quorta::sim
