/*
 * Converts numbers to and from the locale-free text of data files: parsing normalises the
 * separator and hands the text to std::from_chars, while formatting uses fmt or std::to_chars in
 * fixed notation.
 */
#include "platform/NumberText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "linkcommon/LinkText.h"

namespace quorta::inline platform {

std::optional<double> ParseNumberText(std::string_view text) {
  text = linkcommon::Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes no '+' but does take '-', so "+-5" would otherwise pass once the '+' is
    // gone.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text.size() > 512) return std::nullopt;
  std::string normalised(text);
  // Both separators are counted together: "1.234,5" has two and gives no value.
  if (std::count(normalised.begin(), normalised.end(), ',') +
          std::count(normalised.begin(), normalised.end(), '.') > 1) {
    return std::nullopt;
  }
  std::replace(normalised.begin(), normalised.end(), ',', '.');
  // from_chars would read "inf" and "nan"; a number text starts with a digit,
  // a sign or the separator.
  const char first = normalised.front() == '-' && normalised.size() > 1 ? normalised[1] : normalised.front();
  if (!(first >= '0' && first <= '9') && first != '.') return std::nullopt;
  double value = 0;
  const char* begin = normalised.data();
  const char* end = begin + normalised.size();
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  // Trailing text such as "1.5kg" fails the end check.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> ParseIntegerText(std::string_view text) {
  text = linkcommon::Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // An overflowing value like "9999999999999999999" sets result_out_of_range and so gives no
  // value.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

double ReadNumberText(std::string_view text) {
  // The text "-1" also reads as -1, so a missing value and a real -1 look alike.
  return ParseNumberText(text).value_or(-1.0);
}

std::string FormatNumberText(double value) { return FormatNumberText(value, 2); }

std::string FormatNumberText(double value, int decimals) {
  // Decimals outside 0..15 are clamped: 20 acts as 15, -3 as 0.
  decimals = std::clamp(decimals, 0, 15);
  return fmt::format("{:.{}f}", value, decimals);
}

void AppendNumberText(std::string& out, double value, int decimals) {
  decimals = std::clamp(decimals, 0, 15);
  // Fixed notation of the largest double: 309 digits, sign, point, decimals.
  std::array<char, 330> text;
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  out.append(text.data(), result.ptr);
}

}  // namespace quorta::platform
