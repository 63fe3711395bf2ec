/*
 * Converts settings colour texts to 00BBGGRR values and back, first by a table of names, then by
 * decimal or "$"-hexadecimal numbers, and turns such values into 0xRRGGBB.
 */
#include "settings/ColorText.h"

#include "linkcommon/LinkText.h"

#include <fmt/format.h>

#include <charconv>

namespace quorta::inline settings {
namespace {

struct TNamedColor {
  std::string_view name;
  TColor color;
};

// clLtGray and clDkGray share their values with clSilver and clGray.
constexpr TNamedColor kNamedColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080}, {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080}, {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
};

}  // namespace

std::optional<TColor> ColorFromText(std::string_view text) {
  text = linkcommon::Trim(text);
  for (const auto& named : kNamedColors) {
    if (linkcommon::EqualsIgnoringCase(named.name, text)) return named.color;
  }
  int base = 10;
  // A "$" switches to base 16, so "$FF" is 255 (pure red). A bare "$" becomes empty and is
  // rejected.
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be digits, and the value may not exceed 24 bits. For example, "12abc" and
  // "$1000000" fail, and "-1" fails because an unsigned parse takes no sign.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > 0x00FFFFFFu) {
    return std::nullopt;
  }
  return static_cast<TColor>(value);
}

std::string ColorToText(TColor color) {
  for (const auto& named : kNamedColors) {
    // The aliases are skipped so that 0xC0C0C0 prints as clSilver and 0x808080 as clGray.
    if (named.color == color && named.name != "clLtGray" && named.name != "clDkGray") return std::string(named.name);
  }
  // For example, 0x0066FF prints as "$000066FF".
  return fmt::format("${:08X}", color);
}

std::uint32_t ColorToRgb(TColor color) {
  // The low and high bytes swap: clRed 0x0000FF becomes 0xFF0000.
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

}  // namespace quorta::settings
