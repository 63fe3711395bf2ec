#pragma once
// Number texts of the data files and settings: written with two decimals and
// '.', read with '.' or ',' as the decimal separator. Never locale-dependent.

#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline platform {

// Blanks around the number are ignored, a leading '+' or '-' is allowed, the
// decimal separator is '.' or ',' (one of them, at most once), an exponent is
// allowed. Empty text, other characters, infinities and NaN give no value.
std::optional<double> ParseNumberText(std::string_view text);

// Decimal integer with optional sign and blanks around; no value on overflow
// or on any other character.
std::optional<long long> ParseIntegerText(std::string_view text);

// The data-file rule: an unreadable number reads as -1 (which also marks a
// missing value).
double ReadNumberText(std::string_view text);

// "%.2f" with '.', e.g. 3.14159 -> "3.14", -0.004 -> "-0.00".
std::string FormatNumberText(double value);

// Given number of decimals (0..15), '.' as separator.
std::string FormatNumberText(double value, int decimals);

// The text of FormatNumberText(value, decimals) appended to `out`, without a
// string of its own (for writers of many numbers).
void AppendNumberText(std::string& out, double value, int decimals);

}  // namespace quorta::platform
