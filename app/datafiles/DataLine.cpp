#include "datafiles/DataLine.h"

#include "devices/AbstractDevice.h"
#include "devices/DeviceList.h"
#include "linkcommon/LinkText.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorta::inline core {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); });
}

// "hh:mm:ss" as a fraction of a day; no value for any other shape.
bool ReadPlainTime(std::string_view time, double& fraction) {
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return false;
  if (!AllDigits(time.substr(0, 2)) || !AllDigits(time.substr(3, 2)) || !AllDigits(time.substr(6, 2))) return false;
  const int hour = TwoDigits(time.data());
  const int minute = TwoDigits(time.data() + 3);
  const int second = TwoDigits(time.data() + 6);
  if (hour > 23 || minute > 59 || second > 59) return false;
  fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

// The column mask of a device: its settings text when that holds only '0',
// '1' and TAB, else none (a real settings block of a device is no mask).
std::string_view ColumnMask(const std::string& settingsText) {
  if (settingsText.find_first_not_of("01\t") != std::string::npos) return {};
  return settingsText;
}

// Plain decimals ("-12345.67", "3,5"), the usual content of a value field,
// are read directly: an integer of at most 15 digits divided by a power of
// ten is rounded correctly, so the result is that of the general reader.
// Reads from p up to the first byte that cannot continue such a number and
// returns where it stopped; nullptr when no plain decimal starts at p.
const char* ScanPlainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (IsDigit(c)) {
      if (++digits > 15) return nullptr;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      decimals += point ? 1 : 0;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return nullptr;
  value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  if (negative) value = -value;
  return p;
}

bool ReadPlainDecimal(const char* p, const char* end, double& value) { return ScanPlainDecimal(p, end, value) == end; }

double ParseWith(const char* begin, const char* end, char decimalPoint, bool& ok) {
  double value = 0;
  const auto result = fast_float::from_chars_advanced(
      begin, end, value, fast_float::parse_options(fast_float::chars_format::general, decimalPoint));
  ok = result.ec == std::errc() && result.ptr == end && std::isfinite(value);
  return value;
}

// Logging units pad their fields with blanks, also inside a number ("1 810"):
// every blank of the line goes. The line is copied only when it has one.
std::string_view WithoutBlanks(std::string_view line, std::string& scratch) {
  if (line.find(' ') == std::string_view::npos) return line;
  scratch.clear();
  scratch.reserve(line.size());
  for (const char c : line) {
    if (c != ' ') scratch.push_back(c);
  }
  return scratch;
}

}  // namespace

double ReadValueField(std::string_view field) {
  field = linkcommon::Trim(field);
  if (field.empty()) return -1;
  const char* begin = field.data();
  const char* end = begin + field.size();
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return -1;
  }
  // A number starts with a digit or the decimal point (after its sign);
  // this also keeps out "inf" and "nan".
  const char* first = *begin == '-' ? begin + 1 : begin;
  if (first == end || !(IsDigit(*first) || *first == '.' || *first == ',')) return -1;
  double value = 0;
  if (ReadPlainDecimal(begin, end, value)) return value;
  bool ok = false;
  value = ParseWith(begin, end, '.', ok);
  if (ok) return value;
  if (std::memchr(begin, ',', static_cast<std::size_t>(end - begin)) == nullptr) return -1;
  value = ParseWith(begin, end, ',', ok);
  return ok ? value : -1;
}

std::string_view TFieldCursor::Next() {
  if (done_) return {};
  const char* begin = rest_.data();
  const char* end = begin + rest_.size();
  if (separator1_ == separator2_) {
    const void* found = std::memchr(begin, separator1_, rest_.size());
    if (!found) {
      done_ = true;
      return rest_;
    }
    const std::string_view field(begin, static_cast<std::size_t>(static_cast<const char*>(found) - begin));
    rest_.remove_prefix(field.size() + 1);
    ++passed_;
    return field;
  }
  for (const char* p = begin; p != end; ++p) {
    if (*p == separator1_ || *p == separator2_) {
      const std::string_view field(begin, static_cast<std::size_t>(p - begin));
      rest_.remove_prefix(field.size() + 1);
      ++passed_;
      return field;
    }
  }
  done_ = true;
  return rest_;
}

bool TFieldCursor::NextPlainDecimal(double& value) {
  // A separator that could be a decimal point would end the number early.
  if (done_ || separator1_ == '.' || separator1_ == ',' || separator2_ == '.' || separator2_ == ',') return false;
  const char* begin = rest_.data();
  const char* end = begin + rest_.size();
  double read = 0;
  const char* stop = ScanPlainDecimal(begin, end, read);
  if (!stop) return false;
  if (stop == end) {
    done_ = true;
  } else if (*stop == separator1_ || *stop == separator2_) {
    rest_.remove_prefix(static_cast<std::size_t>(stop - begin) + 1);
    ++passed_;
  } else {
    return false;
  }
  value = read;
  return true;
}

std::size_t CountSeparators(std::string_view line, char separator1, char separator2) {
  if (separator1 == separator2) {
    // Eight bytes at a time: a byte of x is 0 where the line holds the
    // separator, and `found` has the top bit of exactly those bytes set;
    // the multiplication adds those bits up in the top byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(separator1);
    const char* p = line.data();
    std::size_t left = line.size();
    std::size_t count = 0;
    for (; left >= 8; p += 8, left -= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t x = word ^ pattern;
      const std::uint64_t found = ~(((x & kLow7) + kLow7) | x | kLow7);
      count += static_cast<std::size_t>(((found >> 7) * kOnes) >> 56);
    }
    for (; left > 0; ++p, --left) count += *p == separator1 ? 1 : 0;
    return count;
  }
  std::size_t count = 0;
  for (const char c : line) count += (c == separator1 || c == separator2) ? 1 : 0;
  return count;
}

TDateTimeFieldReader::TDateTimeFieldReader(int currentYear) : currentYear_(currentYear) {}

TDateTime TDateTimeFieldReader::Read(std::string_view date, std::string_view time) {
  date = linkcommon::Trim(date);
  time = linkcommon::Trim(time);
  double fraction = 0;
  if (date.size() == 10 && date[2] == '.' && date[5] == '.' && ReadPlainTime(time, fraction)) {
    if (!lastDateValid_ || date != lastDate_) {
      lastDateValid_ = false;
      if (AllDigits(date.substr(0, 2)) && AllDigits(date.substr(3, 2)) && AllDigits(date.substr(6, 4))) {
        const int year = TwoDigits(date.data() + 6) * 100 + TwoDigits(date.data() + 8);
        const auto value = TryEncodeDate(year, TwoDigits(date.data() + 3), TwoDigits(date.data()));
        if (value && *value >= 0) {
          lastDate_.assign(date);
          lastDateValue_ = *value;
          lastDateValid_ = true;
        }
      }
    }
    if (lastDateValid_) return lastDateValue_ + fraction;
  }
  std::string text;
  text.reserve(date.size() + time.size() + 1);
  text.append(date).append(" ").append(time);
  return ParseDateTimeText(text, currentYear_);
}

TDateTime TDateTimeFieldReader::ReadSlashed(std::string_view date, std::string_view time) {
  date = linkcommon::Trim(date);
  char dotted[16];
  if (date.size() >= sizeof dotted) return 0;
  for (std::size_t i = 0; i < date.size(); ++i) dotted[i] = date[i] == '/' ? '.' : date[i];
  return Read(std::string_view(dotted, date.size()), time);
}

TColumnPlan MakeColumnPlan(const TDeviceList& devices) {
  TColumnPlan plan;
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice* device = devices.Get(d);
    int remaining = device->GetChannelCount();
    plan.ChannelCount += remaining;
    const std::string settings = device->GetSettingsText();
    for (const char c : ColumnMask(settings)) {
      if (c == '\t') continue;
      const bool read = c == '0' && remaining > 0;
      plan.ReadColumn.push_back(read ? 1 : 0);
      if (read) --remaining;
    }
    plan.ReadColumn.insert(plan.ReadColumn.end(), static_cast<std::size_t>(remaining), 1);
  }
  return plan;
}

bool OwnLineQualifies(std::string_view line, int channelCount, char separator) {
  if (linkcommon::Trim(line).empty()) return false;
  return CountSeparators(line, separator, separator) >= static_cast<std::size_t>(std::max(channelCount, 0));
}

std::string_view ParseOwnLine(std::string_view line, const TColumnPlan& plan, bool hasTimeStamps,
                              std::int32_t rowNumber, TDateTimeFieldReader& dates, TDateTime& time,
                              std::span<double> values, std::size_t* separators) {
  TFieldCursor fields(line, plan.Separator, plan.Separator);
  if (hasTimeStamps) {
    const std::string_view date = fields.Next();
    time = dates.Read(date, fields.Next());
  } else {
    fields.Next();
    time = rowNumber;
  }
  std::size_t channel = 0;
  // Every column of the plan is passed, also hidden ones after the last value
  // (a State column of a device without channels): what follows is the comment.
  for (const std::uint8_t read : plan.ReadColumn) {
    if (read && channel < values.size()) {
      double& value = values[channel++];
      if (!fields.NextPlainDecimal(value)) value = ReadValueField(fields.Next());
    } else {
      fields.Next();
    }
  }
  while (channel < values.size()) values[channel++] = -1;
  const std::string_view rest = fields.Rest();
  if (separators) *separators = fields.SeparatorsPassed() + CountSeparators(rest, plan.Separator, plan.Separator);
  return linkcommon::Trim(rest);
}

bool TembicLineQualifies(std::string_view line, int channelCount) {
  if (linkcommon::Trim(line).empty()) return false;
  if (CountSeparators(line, '\t', '\t') >= static_cast<std::size_t>(std::max(channelCount, 0))) return true;
  TFieldCursor fields(line, '\t', '\t');
  return ReadValueField(fields.Next()) > 0;
}

void ParseTembicLine(std::string_view line, TDateTime& time, std::span<double> values) {
  TFieldCursor fields(line, '\t', '\t');
  const double serial = ReadValueField(fields.Next());
  time = serial > 0 ? serial : 0;
  const bool complete = CountSeparators(line, '\t', '\t') >= values.size();
  for (double& value : values) value = complete ? ReadValueField(fields.Next()) : -1;
}

bool DudLineQualifies(std::string_view line) {
  return !linkcommon::Trim(line).empty() && CountSeparators(line, ',', ',') >= 2;
}

bool DudLineIsStartupNoise(std::string_view line) {
  std::string scratch;
  TFieldCursor fields(WithoutBlanks(line, scratch), ',', ',');
  for (int i = 0; i < 3; ++i) fields.Next();  // record, date, time
  for (int i = 0; i < 4 && !fields.AtEnd(); ++i) {
    if (ReadValueField(fields.Next()) / 100.0 > 30.0) return true;
  }
  return false;
}

void ParseDudLine(std::string_view line, const TColumnPlan& plan, bool hasTimeStamps, std::int32_t rowNumber,
                  TDateTimeFieldReader& dates, TDateTime& time, std::span<double> values) {
  std::string scratch;
  TFieldCursor fields(WithoutBlanks(line, scratch), ',', ',');
  fields.Next();  // record number
  const std::string_view date = fields.Next();
  const std::string_view clock = fields.Next();
  time = hasTimeStamps ? dates.ReadSlashed(date, clock) : rowNumber;
  std::size_t channel = 0;
  for (const std::uint8_t read : plan.ReadColumn) {
    if (channel >= values.size()) break;
    const std::string_view field = fields.Next();
    if (!read) continue;
    const double raw = ReadValueField(field);
    values[channel++] = raw == -1 ? -1 : raw / 100.0;
  }
  while (channel < values.size()) values[channel++] = -1;
}

}  // namespace quorta::core
