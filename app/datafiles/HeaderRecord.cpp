/*
 * Helpers that the header readers share, for splitting header lines, comparing and upper-casing
 * ASCII text, and building identification records. MakeQlxRecord and MakeDmbRecord both turn each
 * THeaderChannel through MakeChannel into an integer-scaled channel entry. The two differ in how
 * they store the serial text and whether they set an activity mask. Only ASCII letters are folded
 * or upper-cased; other bytes are compared as they are.
 */
#include "datafiles/HeaderRecord.h"

#include "linkcommon/Cp1252.h"
#include "datafiles/DataLine.h"
#include "linkcommon/LinkText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorta::inline core {
namespace {

// Only 'A'..'Z' are lowered, so multi-byte UTF-8 letters must match byte for byte.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Ranges are stored as integers of the smallest step, scaled by 10^Decimals with Decimals clamped
// to 0..9. For example, Lower -5.5 with Decimals 1 becomes -55. The Edit fields start equal to the
// stored ones.
TChannelInfoRec MakeChannel(const THeaderChannel& channel) {
  TChannelInfoRec info;
  const double scale = std::pow(10.0, std::clamp(channel.Decimals, 0, 9));
  info.LowerRange = channel.Lower * scale;
  info.UpperRange = channel.Upper * scale;
  info.chName = channel.Name;
  info.chUnit = channel.Unit;
  info.Decimals = std::clamp(channel.Decimals, 0, 9);
  info.DataSize = 2;
  info.EditName = info.chName;
  info.EditUnit = info.chUnit;
  info.EditLowerRange = info.LowerRange;
  info.EditUpperRange = info.UpperRange;
  return info;
}

}  // namespace

// A single TAB anywhere makes the line TAB-separated, even when it also holds ';'.
bool UsesSemicolons(std::string_view line) {
  return line.find('\t') == std::string_view::npos && line.find(';') != std::string_view::npos;
}

std::vector<std::string_view> SplitHeaderLine(std::string_view line) {
  const char separator = UsesSemicolons(line) ? ';' : '\t';
  std::vector<std::string_view> fields;
  TFieldCursor cursor(line, separator, separator);
  while (!cursor.AtEnd()) fields.push_back(cursor.Next());
  return fields;
}

// An empty part is contained in any text. Otherwise every window of the part's size is compared
// without regard to case.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (SameNoCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameNoCase(text.substr(0, prefix.size()), prefix);
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

std::string HeaderText(const std::vector<std::string_view>& fields, std::size_t index) {
  // An index past the end gives an empty string, so short header lines need no check by the
  // caller.
  if (index >= fields.size()) return {};
  return linkcommon::AnyTextToUtf8(linkcommon::Trim(fields[index]));
}

TQLXGeneralSensorInfoRec MakeQlxRecord(std::string_view serialText, const std::vector<THeaderChannel>& channels) {
  TQLXGeneralSensorInfoRec rec;
  serialText = linkcommon::Trim(serialText);
  // "AB1234" is addition "AB" and number 1234; a number with a leading zero
  // or beyond 32 bits stays text, so that the serial text reads back as it was.
  std::size_t digitsFrom = serialText.size();
  while (digitsFrom > 0 && serialText[digitsFrom - 1] >= '0' && serialText[digitsFrom - 1] <= '9') --digitsFrom;
  const std::string_view digits = serialText.substr(digitsFrom);
  std::uint32_t number = 0;
  // from_chars fails on an empty digit run and on values beyond 32 bits, and both cases fall to
  // the whole-text branch.
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (!digits.empty() && digits.front() != '0' && parsed.ec == std::errc() &&
      parsed.ptr == digits.data() + digits.size()) {
    rec.Header.SerialNumber = number;
    rec.Header.SerialAddition = linkcommon::AnyTextToUtf8(serialText.substr(0, digitsFrom));
  } else {
    rec.Header.SerialAddition = linkcommon::AnyTextToUtf8(serialText);
  }
  rec.Header.DeviceClass = 2;
  rec.Header.ChannelCount = static_cast<std::int32_t>(channels.size());
  // Only as many channels as the fixed array holds are filled, but ChannelCount keeps the full
  // count.
  const std::size_t used = std::min(channels.size(), rec.Channels.size());
  for (std::size_t i = 0; i < used; ++i) {
    rec.Channels[i] = MakeChannel(channels[i]);
    // Each filled channel sets its bit, so three channels give the mask 0b111.
    rec.Header.ActivityMask |= 1u << i;
  }
  return rec;
}

TDMBGeneralSensorInfoRec MakeDmbRecord(std::string_view serialText, const std::vector<THeaderChannel>& channels) {
  TDMBGeneralSensorInfoRec rec;
  // The fieldbus serial is kept as text, trimmed and converted to UTF-8, with no split into
  // addition and number.
  rec.Header.SerialNumber = linkcommon::AnyTextToUtf8(linkcommon::Trim(serialText));
  rec.Header.ChannelCount = static_cast<std::int32_t>(channels.size());
  const std::size_t used = std::min(channels.size(), rec.Channels.size());
  for (std::size_t i = 0; i < used; ++i) rec.Channels[i] = MakeChannel(channels[i]);
  return rec;
}

}  // namespace quorta::core
