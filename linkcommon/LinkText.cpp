/*
 * Implements the shared text helpers: trimming, ASCII case-blind comparison, splitting and joining
 * fields on carriage returns (byte 182 counts as the same separator), strict decimal parsing and
 * hex formatting.
 */
#include "linkcommon/LinkText.h"

#include <algorithm>
#include <charconv>

namespace linkcommon {
namespace {
// The cast to unsigned char keeps bytes from 128 up, such as 182 or UTF-8 bytes, from reading as
// negative and so from counting as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

// Returns a view into the caller's text, so the result is valid only as long as that text is.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

std::string TrimCopy(std::string_view text) { return std::string(Trim(text)); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Only A-Z are folded, so other bytes must match exactly. The size check comes first, so
  // std::equal never reads past the end of b.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != ' '; });
  return out;
}

std::string NormaliseSeparators(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), kAltFieldSeparator, kFieldSeparator);
  return out;
}

// Example: "a\r\rb\r" gives "a", "", "b", because the separator after b only closes that field. An
// empty text gives no fields.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : text) {
    if (c == kFieldSeparator || c == kAltFieldSeparator) {
      fields.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) fields.push_back(std::move(current));
  return fields;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  text = Trim(text);
  // from_chars accepts a leading '-' but not a '+', so a '+' is removed here before parsing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets an error code, and trailing characters leave end short of the text's end; either
  // gives no value. Example: "12a" stops at 'a'.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const auto wide = ParseInt64(text);
  // The range is checked on the 64-bit value, so "3000000000" parses but is refused here.
  if (!wide || *wide < INT32_MIN || *wide > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*wide);
}

void AppendField(std::string& out, std::string_view field) {
  out.append(field);
  out.push_back(kFieldSeparator);
}

void AppendField(std::string& out, std::int64_t value) { AppendField(out, std::to_string(value)); }

// The high nibble comes first, then the low one: 0x3C gives "3C".
std::string HexByte(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace linkcommon
