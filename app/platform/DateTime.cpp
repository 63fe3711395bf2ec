/*
 * Works with date-times stored as a day count from 1899-12-30, where the fraction is the time of
 * day. Calendar dates become this serial through a day count from 1970-01-01. Encode checks the
 * parts, and Decode splits a serial back into parts. The serial is converted to and from Unix
 * seconds in local time, and to and from seconds since 2000. It is also formatted as "DD.MM.YYYY
 * hh:mm:ss". The text parsers read day.month.year with an optional time, and hour:minute, using
 * the small Reader.
 */
#include "platform/DateTime.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ctime>

namespace quorta::inline platform {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at that year's end.
  y -= m <= 2;
  // Splits the years into 400-year eras, and rounds down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Gives the day of the year counted from 1 March. The 153 covers five months (March to July)
  // that repeat the same length pattern.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Each era holds 146097 days. The subtraction makes 1970-01-01 day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Rounds the era down for days before the era that starts in year 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Turns the month counted from March back into 1 to 12. The year then moves up again for January
  // and February.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// A serial day is the Unix day count minus this value, so 1970-01-01 is serial 25569.
const std::int64_t kEpochDaysFromUnix = DaysFromCivil(1899, 12, 30);  // -25569

// Smallest and largest serial days of years 1..9999.
const double kMinSerial = static_cast<double>(DaysFromCivil(1, 1, 1) - kEpochDaysFromUnix);
// The +1 lets every moment of 31 December 9999 pass the range check in DecodeDateTime.
const double kMaxSerial = static_cast<double>(DaysFromCivil(9999, 12, 31) - kEpochDaysFromUnix) + 1.0;

// For dates before day 0 the time moves away from zero: date -1 with time 0.25 gives -1.25, which
// is 06:00 on 1899-12-29.
TDateTime Combine(double date, double time) { return date >= 0 ? date + time : date - time; }

// A small reader over the text with position; every method returns false on
// mismatch without consuming anything meaningful.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  void SkipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool AtEnd() const { return pos >= text.size(); }
  bool Accept(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Unsigned decimal of at most maxDigits digits; digits counts them.
  bool Number(int& value, int& digits, int maxDigits = 9) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < static_cast<std::size_t>(maxDigits)) ++pos;
    digits = static_cast<int>(pos - start);
    if (digits == 0) return false;
    // More digits than maxDigits makes the whole number fail rather than split it.
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return false;  // too long
    std::from_chars(text.data() + start, text.data() + pos, value);
    return true;
  }
  bool Number(int& value) {
    int digits = 0;
    return Number(value, digits);
  }
};

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  // An unknown month gives DaysInMonth 0, so every day fails this check.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             kEpochDaysFromUnix);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  // 12:00:00.000 gives 43200000 ms, which is 0.5 of a day.
  const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
  return ms / kMsPerDay;
}

std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts) {
  const auto date = TryEncodeDate(parts.year, parts.month, parts.day);
  const auto time = TryEncodeTime(parts.hour, parts.minute, parts.second, parts.millisecond);
  if (!date || !time) return std::nullopt;
  return Combine(*date, *time);
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  TDateTimeParts parts;
  // NaN fails both comparisons, so it too gives the default parts.
  if (!(value >= kMinSerial && value < kMaxSerial)) {
    parts.dayOfWeek = 6;  // 1899-12-30 was a Saturday
    return parts;
  }
  double wholeDays = std::trunc(value);
  // The fraction is taken as a size, to match Combine: -1.25 gives day -1 and 06:00.
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - wholeDays) * kMsPerDay));
  auto days = static_cast<std::int64_t>(wholeDays);
  // Rounding can reach a whole day, such as 23:59:59.9996. The time then carries over into the
  // next day.
  if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
    ms -= static_cast<std::int64_t>(kMsPerDay);
    ++days;
  }
  CivilFromDays(days + kEpochDaysFromUnix, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  // 1970-01-01 (day 0 of the civil count) was a Thursday.
  const std::int64_t civil = days + kEpochDaysFromUnix;
  // The +7 keeps the remainder positive for days before 1970. Day 0 gives 4, counting Sunday as 0.
  parts.dayOfWeek = static_cast<int>(((civil % 7) + 7 + 4) % 7);
  return parts;
}

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TDateTimeParts parts;
  parts.year = local.tm_year + 1900;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  parts.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  // A failed encode gives serial 0, which is 1899-12-30.
  return TryEncodeDateTime(parts).value_or(0.0);
}

int CurrentYear() { return DecodeDateTime(Now()).year; }

TDateTime DateTimeFromUnix(std::int64_t unixSeconds) {
  const auto seconds = static_cast<time_t>(unixSeconds);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0.0;
  TDateTimeParts parts;
  parts.year = local.tm_year + 1900;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return TryEncodeDateTime(parts).value_or(0.0);
}

std::int64_t DateTimeToUnix(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  tm local{};
  local.tm_year = parts.year - 1900;
  local.tm_mon = parts.month - 1;
  local.tm_mday = parts.day;
  local.tm_hour = parts.hour;
  local.tm_min = parts.minute;
  local.tm_sec = parts.second;
  // -1 lets mktime decide from the local rules whether summer time applies.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&local));
}

namespace {
const double kSerial2000 = 36526.0;  // 2000-01-01
}

TDateTime DateTimeFromSecondsSince2000(std::int64_t seconds) {
  // 86400 seconds add exactly one day to the serial for 2000-01-01.
  return kSerial2000 + static_cast<double>(seconds) / kSecondsPerDay;
}

std::int64_t DateTimeToSecondsSince2000(TDateTime value) {
  const auto ms = std::llround((value - kSerial2000) * kMsPerDay);
  const std::int64_t whole = ms / 1000;
  // Rounds down for negative values: -1500 ms gives -2 seconds, not -1.
  return ms < 0 && ms % 1000 != 0 ? whole - 1 : whole;
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  // A NaN or infinite input gives 0, not an undefined rounding.
  if (!std::isfinite(a) || !std::isfinite(b)) return 0;
  return std::llround(std::fabs(a - b) * kMsPerDay);
}

// Cuts off part seconds, so 1999 ms count as 1 second.
std::int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }

std::string FormatDate(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return fmt::format("{:02}.{:02}.{:04}", p.day, p.month, p.year);
}

std::string FormatTime(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return fmt::format("{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
}

std::string FormatDateTimeText(TDateTime value) {
  const auto p = DecodeDateTime(value);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", p.day, p.month, p.year, p.hour, p.minute, p.second);
}

std::optional<TDateTime> TryParseDateTimeText(std::string_view text, int currentYear) {
  Reader r{text};
  TDateTimeParts parts;
  int yearDigits = 0;
  r.SkipBlanks();
  if (!r.Number(parts.day) || !r.Accept('.') || !r.Number(parts.month) || !r.Accept('.') ||
      !r.Number(parts.year, yearDigits, 4)) {
    return std::nullopt;
  }
  // With a current year of 2024, "12" gives 2012 and "99" gives 1999, since 2099 is later than
  // 2024.
  if (yearDigits < 4) {
    parts.year += 2000;
    if (parts.year > currentYear) parts.year -= 100;
  }
  r.SkipBlanks();
  if (!r.AtEnd()) {
    if (!r.Number(parts.hour)) return std::nullopt;
    if (r.Accept(':')) {
      if (!r.Number(parts.minute)) return std::nullopt;
      if (r.Accept(':')) {
        if (!r.Number(parts.second)) return std::nullopt;
        if (r.Accept(':')) {
          if (!r.Number(parts.millisecond)) return std::nullopt;
        } else if (r.Accept('.') || r.Accept(',')) {
          // A decimal fraction of the second: ".5" is 500 ms.
          int fraction = 0;
          int digits = 0;
          if (!r.Number(fraction, digits)) return std::nullopt;
          // Keeps three digits: ".12345" gives 123 ms and ".5" gives 500 ms.
          while (digits > 3) {
            fraction /= 10;
            --digits;
          }
          while (digits < 3) {
            fraction *= 10;
            ++digits;
          }
          parts.millisecond = fraction;
        }
      }
    }
    r.SkipBlanks();
    // Anything left after the time makes the whole text invalid.
    if (!r.AtEnd()) return std::nullopt;
  }
  const auto value = TryEncodeDateTime(parts);
  if (!value) return std::nullopt;
  return std::fabs(*value);
}

TDateTime ParseDateTimeText(std::string_view text, int currentYear) {
  return TryParseDateTimeText(text, currentYear).value_or(0.0);
}

// Two-digit years are placed by the year of the local clock at the time of the call.
TDateTime ParseDateTimeText(std::string_view text) { return ParseDateTimeText(text, CurrentYear()); }

std::optional<TDateTime> TryParseHourMinute(std::string_view text) {
  Reader r{text};
  int hour = 0;
  int minute = 0;
  int digits = 0;
  r.SkipBlanks();
  // Hour and minute take at most two digits each. Their ranges are checked by TryEncodeTime.
  if (!r.Number(hour, digits, 2) || !r.Accept(':') || !r.Number(minute, digits, 2)) return std::nullopt;
  r.SkipBlanks();
  if (!r.AtEnd()) return std::nullopt;
  return TryEncodeTime(hour, minute, 0, 0);
}

}  // namespace quorta::platform
