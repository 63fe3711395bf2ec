/*
 * Checks the date-time helpers, where a TDateTime counts days from serial 0 (30.12.1899) and
 * carries the time of day as a fraction. Tests build values through Make and TryEncodeDate, then
 * check decoding, the dotted day.month.year text form in both directions, seconds since 2000 and
 * since the Unix epoch, whole-second differences and hour:minute reading. Every parse call passes
 * 2026 as the reference year, which decides the century of two-digit years.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorta {
namespace {

// Encodes the parts and records a non-fatal failure if they are invalid; the test then keeps
// running with 0 as the value.
TDateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s, p.millisecond = ms;
  const auto value = TryEncodeDateTime(p);
  EXPECT_TRUE(value.has_value());
  return value.value_or(0);
}

TEST(DateTimeUnit, SerialNumbersOfKnownDays) {
  // Serial 0 is 30.12.1899, so 1.1.1900 is two days later, and whole days give whole serials.
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(TryEncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(TryEncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(TryEncodeDate(2024, 2, 29), 45351.0);
  EXPECT_DOUBLE_EQ(Make(2000, 1, 1, 12), 36526.5);
  // Before serial 0 the integer part counts the day and the fraction adds the time in the same
  // direction: 29.12.1899 is -1 and 06:00 is 0.25, giving -1.25 rather than -0.75. Decoding
  // reverses this.
  EXPECT_DOUBLE_EQ(Make(1899, 12, 29, 6), -1.25);  // earlier days: negative day, positive time
  const auto p = DecodeDateTime(-1.25);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
}

TEST(DateTimeUnit, InvalidPartsAreRejected) {
  // Covers the 29th of February in a non-leap year, months 13 and 0, and years outside 1 to 9999.
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1));
  EXPECT_FALSE(TryEncodeDate(2023, 0, 1));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000));
  // NaN and a serial far beyond the valid years both decode as year 1899, the year of serial 0.
  const auto nan = DecodeDateTime(std::nan(""));
  EXPECT_EQ(nan.year, 1899);
  EXPECT_EQ(DecodeDateTime(1e12).year, 1899);
}

TEST(DateTimeUnit, DecodeRoundsToMillisecondsAcrossMidnight) {
  const TDateTime lastMs = Make(2023, 12, 31, 23, 59, 59, 999);
  auto p = DecodeDateTime(lastMs);
  EXPECT_EQ(p.year, 2023);
  EXPECT_EQ(p.millisecond, 999);
  // Text output drops milliseconds, so .999 shows as :59 and does not round up to the next second.
  EXPECT_EQ(FormatDateTimeText(lastMs), "31.12.2023 23:59:59");

  // A hair below midnight is midnight of the next day, never "24:00:00".
  const TDateTime almost = *TryEncodeDate(2024, 1, 1) - 1e-10;
  // 1e-10 day is far below half a millisecond, so rounding to milliseconds carries into the next
  // day, and the weekday follows (1 for this Monday).
  EXPECT_EQ(FormatDateTimeText(almost), "01.01.2024 00:00:00");
  p = DecodeDateTime(almost);
  EXPECT_EQ(p.hour, 0);
  EXPECT_EQ(p.dayOfWeek, 1);  // Monday
  EXPECT_EQ(FormatDateTimeText(*TryEncodeDate(2024, 1, 1)), "01.01.2024 00:00:00");
}

TEST(DateTimeUnit, TextFormsRoundTrip) {
  const TDateTime values[] = {Make(2024, 3, 5, 7, 8, 9), Make(1999, 12, 31, 23, 59, 59), Make(2000, 1, 1),
                              Make(2024, 2, 29, 12, 0, 0)};
  for (const TDateTime v : values) {
    const std::string text = FormatDateTimeText(v);
    // Parsing the formatted text must give the same serial; none of these values has milliseconds,
    // which the text would lose.
    EXPECT_DOUBLE_EQ(ParseDateTimeText(text, 2026), v) << text;
  }
  EXPECT_EQ(FormatDate(Make(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(FormatTime(Make(2024, 3, 5, 7, 8, 9)), "07:08:09");
}

TEST(DateTimeUnit, ReadingRules) {
  struct Case {
    const char* text;
    TDateTime expected;
  };
  // With reference year 2026, a two-digit year up to 26 means 20yy and any later one 19yy, so 24
  // gives 2024 and 27 gives 1927. Missing time parts count as zero, and a fourth time field or a
  // fraction after a point or comma sets milliseconds (.5 is 500 ms). Leading, trailing and
  // doubled spaces are allowed.
  const Case cases[] = {
      {"05.03.2024 07:08:09", Make(2024, 3, 5, 7, 8, 9)},
      {" 5.3.2024  7:08:09 ", Make(2024, 3, 5, 7, 8, 9)},
      {"05.03.24 07:08:09", Make(2024, 3, 5, 7, 8, 9)},      // two-digit year in this century
      {"05.03.26 00:00:00", Make(2026, 3, 5)},               // the current year itself
      {"05.03.27 00:00:00", Make(1927, 3, 5)},               // after the current year: last century
      {"05.03.99 10:00", Make(1999, 3, 5, 10)},              // missing seconds count as 0
      {"05.03.2024 10", Make(2024, 3, 5, 10)},               // missing minutes and seconds
      {"05.03.2024", Make(2024, 3, 5)},                      // a date alone is midnight
      {"05.03.2024 07:08:09:250", Make(2024, 3, 5, 7, 8, 9, 250)},
      {"05.03.2024 07:08:09.5", Make(2024, 3, 5, 7, 8, 9, 500)},
      {"05.03.2024 07:08:09,125", Make(2024, 3, 5, 7, 8, 9, 125)},
      {"30.12.1899 06:00:00", 0.25},
      {"29.12.1899 06:00:00", 1.25},  // the absolute value is used
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDateTimeText(c.text, 2026), c.expected) << c.text;
}

TEST(DateTimeUnit, UnreadableTextReadsAsZero) {
  // Each text is refused by the try form and reads as 0.0 from the plain form: impossible day or
  // time values, wrong separators, trailing text, a five-digit year, 1000 ms, a cut-off date, an
  // oversized day number and an empty hour.
  for (const char* text : {"", "abc", "31.02.2024 10:00:00", "05.03.2024 24:00:00", "05.03.2024 10:60:00",
                           "05-03-2024 10:00:00", "05.03.2024 10:00:00 x", "05.03.20245", "05.03.2024 10:00:00:1000",
                           "05.03.", "99999999999.1.2000", "05.03.2024 :10"}) {
    EXPECT_EQ(ParseDateTimeText(text, 2026), 0.0) << text;
    EXPECT_FALSE(TryParseDateTimeText(text, 2026)) << text;
  }
}

TEST(DateTimeUnit, SecondsSince2000) {
  EXPECT_EQ(DateTimeToSecondsSince2000(Make(2000, 1, 1)), 0);
  EXPECT_EQ(DateTimeToSecondsSince2000(Make(2000, 1, 2, 0, 0, 1)), 86401);
  // Seconds count from 1.1.2000 00:00. The half second before that still gives -1, so part seconds
  // are not cut toward zero.
  EXPECT_EQ(DateTimeToSecondsSince2000(Make(1999, 12, 31, 23, 59, 59)), -1);
  EXPECT_EQ(DateTimeToSecondsSince2000(Make(1999, 12, 31, 23, 59, 59, 500)), -1);
  // Each count, up to the largest 32-bit signed value, must survive the trip to a serial and back
  // without losing a second to floating rounding.
  for (const std::int64_t s : {0LL, 1LL, 59LL, 86399LL, 86400LL, 757382400LL, 2147483647LL}) {
    EXPECT_EQ(DateTimeToSecondsSince2000(DateTimeFromSecondsSince2000(s)), s) << s;
  }
  EXPECT_EQ(FormatDateTimeText(DateTimeFromSecondsSince2000(86400 + 3661)), "02.01.2000 01:01:01");
}

TEST(DateTimeUnit, SecondsBetweenIsWholeAndSymmetric) {
  const TDateTime start = Make(2024, 3, 5, 23, 59, 50);
  // The difference is taken in either order and never comes out negative.
  EXPECT_EQ(SecondsBetween(start + 20.0 / 86400, start), 20);  // across midnight
  EXPECT_EQ(SecondsBetween(start, start + 20.0 / 86400), 20);
  // 1999 ms gives 1, so part seconds are dropped rather than rounded.
  EXPECT_EQ(SecondsBetween(start + 1999.0 / kMsPerDay, start), 1);
  // 2 s built from binary fractions must not come out as 1.
  TDateTime t = start;
  for (int i = 0; i < 20; ++i) t += 100.0 / kMsPerDay;
  EXPECT_EQ(SecondsBetween(t, start), 2);
  // A NaN operand gives 0.
  EXPECT_EQ(SecondsBetween(std::nan(""), start), 0);
}

TEST(DateTimeUnit, UnixAndNowAgree) {
  const TDateTime now = Now();
  const std::int64_t unixNow = DateTimeToUnix(now);
  // Unix time holds whole seconds only, so the trip back may lose up to one second of Now.
  EXPECT_LE(SecondsBetween(DateTimeFromUnix(unixNow), now), 1);
  EXPECT_GE(CurrentYear(), 2024);
}

TEST(DateTimeUnit, HourMinute) {
  EXPECT_DOUBLE_EQ(*TryParseHourMinute("00:00"), 0.0);
  // The result is a fraction of a day: 6:30 is 6.5 hours, or 6.5 / 24 day. Surrounding spaces are
  // allowed.
  EXPECT_DOUBLE_EQ(*TryParseHourMinute(" 6:30 "), 6.5 / 24);
  // Refused: empty text, hour 24, minute 60, a missing minute, trailing text, three hour digits
  // and a sign.
  for (const char* bad : {"", "24:00", "12:60", "12", "12:3x", "123:00", "-1:00"}) {
    EXPECT_FALSE(TryParseHourMinute(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorta
