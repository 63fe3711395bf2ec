#pragma once
// Points in time as the data files count them: TDateTime is a double, the
// number of days since 1899-12-30 00:00 local time, the fraction being the
// time of day. Values before that day keep a negative whole part and a
// positive time of day (-1.25 is 1899-12-29 06:00).
//
// Device time stamps are whole seconds since 2000-01-01 00:00:00, in the
// device's own (local) time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline platform {

using TDateTime = double;

struct TDateTimeParts {
  int year = 1899;  // 1..9999
  int month = 12;   // 1..12
  int day = 30;     // 1..days of the month
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday (decode only)
};

inline constexpr double kMsPerDay = 86400000.0;
inline constexpr int kSecondsPerDay = 86400;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for an invalid month

// No value for an invalid date or time (month 13, 30 February, hour 24 ...).
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);
std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts);

// Splits into calendar parts, rounded to the nearest millisecond first so that
// 23:59:59.9996 becomes 00:00:00.000 of the next day, never "24:00:00".
// Values outside years 1..9999, and NaN, decode as 1899-12-30 00:00.
TDateTimeParts DecodeDateTime(TDateTime value);

// The current local date and time, with milliseconds.
TDateTime Now();
int CurrentYear();

// Conversion from and to POSIX time through the local time zone.
TDateTime DateTimeFromUnix(std::int64_t unixSeconds);
std::int64_t DateTimeToUnix(TDateTime value);

// Device time stamps: seconds since 2000-01-01 00:00:00 (no time zone).
TDateTime DateTimeFromSecondsSince2000(std::int64_t seconds);
// Whole seconds (rounded to the nearest millisecond first, then truncated
// towards the earlier second); negative before 2000.
std::int64_t DateTimeToSecondsSince2000(TDateTime value);

// Whole seconds between two points in time, always >= 0, truncated; a span of
// 1.9999999 s caused only by binary fractions counts as 2 s.
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// Text forms of the data files: "DD.MM.YYYY", "hh:mm:ss", "DD.MM.YYYY hh:mm:ss".
std::string FormatDate(TDateTime value);
std::string FormatTime(TDateTime value);
std::string FormatDateTimeText(TDateTime value);

// Reads "D.M.Y h:m:s" with optional milliseconds after ':', '.' or ','.
// Blanks around the parts are allowed; missing minute or second parts count as
// 0, a date alone is midnight. A year written with fewer than four digits y is
// 2000 + y, or 1900 + y when 2000 + y lies after currentYear. The absolute
// value of the result is returned; unreadable text gives 0.
TDateTime ParseDateTimeText(std::string_view text, int currentYear);
TDateTime ParseDateTimeText(std::string_view text);  // against the current year

// The strict part of the above: no value when the text is unreadable.
std::optional<TDateTime> TryParseDateTimeText(std::string_view text, int currentYear);

// "hh:mm" or "h:mm" as a time of day; no value when not a valid time.
std::optional<TDateTime> TryParseHourMinute(std::string_view text);

}  // namespace quorta::platform
