#pragma once
// Colour texts of the settings: a colour name ("clRed") or "$" followed by
// hexadecimal 00BBGGRR ("$000066FF"), or a decimal number of that form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline settings {

// 0x00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

// No value for an unknown name or a malformed number.
std::optional<TColor> ColorFromText(std::string_view text);

// The colour's name when it has one, else "$00BBGGRR".
std::string ColorToText(TColor color);

// 0xRRGGBB, as drawing libraries take it.
std::uint32_t ColorToRgb(TColor color);

}  // namespace quorta::settings
