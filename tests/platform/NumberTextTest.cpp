/*
 * Checks the number text helpers. Parsing accepts a point or a comma as the decimal mark, a sign
 * and an exponent, but refuses partial, non-finite and overflowing input. Formatting writes a
 * point with a set number of decimals, two by default. AppendNumberText must add exactly the text
 * FormatNumberText gives, and integer parsing is strict.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/NumberText.h"

namespace quorta {
namespace {

TEST(NumberTextUnit, ReadsPointOrComma) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // A comma is only a decimal mark, so text with both a comma and a point is refused. 1e999 is
  // refused because it overflows a double.
  const Case cases[] = {
      {"12.5", 12.5},     {"12,5", 12.5},   {" -3,25 ", -3.25}, {"+7", 7.0},
      {"0", 0.0},         {".5", 0.5},      {",5", 0.5},        {"1e3", 1000.0},
      {"", std::nullopt}, {"  ", std::nullopt}, {"abc", std::nullopt},
      {"1.2.3", std::nullopt}, {"1,234.5", std::nullopt}, {"12a", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt},
      {"1e999", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumberText(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberTextUnit, UnreadableReadsAsMinusOne) {
  // ReadNumberText maps unreadable text to -1.
  EXPECT_EQ(ReadNumberText("x"), -1.0);
  EXPECT_EQ(ReadNumberText(""), -1.0);
  EXPECT_EQ(ReadNumberText("4,75"), 4.75);
}

TEST(NumberTextUnit, WritesTwoDecimalsWithPoint) {
  EXPECT_EQ(FormatNumberText(3.14159), "3.14");
  EXPECT_EQ(FormatNumberText(2.005), "2.00");  // binary 2.005 is just below, no text rounding
  EXPECT_EQ(FormatNumberText(-1.0), "-1.00");
  EXPECT_EQ(FormatNumberText(1234567.891), "1234567.89");
  EXPECT_EQ(FormatNumberText(5.0, 0), "5");
  // A decimal count of 99 yields 15 places.
  EXPECT_EQ(FormatNumberText(5.0, 99), "5.000000000000000");
}

TEST(NumberTextUnit, AppendedTextIsTheFormattedText) {
  const double values[] = {0.0,
                           -0.0,
                           -1.0,
                           0.125,
                           0.375,
                           -0.125,
                           2.675,
                           2.005,
                           -0.004,
                           1234567.891,
                           1e300,
                           -1e-300,
                           5e-324,
                           1.7976931348623157e308,
                           9007199254740993.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double value : values) {
    // The decimal counts include -1 and 16, and the values include signed zero, infinities, NaN,
    // the smallest subnormal and the largest double, so both functions must treat the same edge
    // cases alike.
    for (const int decimals : {-1, 0, 1, 2, 3, 15, 16}) {
      std::string text = "x";
      AppendNumberText(text, value, decimals);
      EXPECT_EQ(text, "x" + FormatNumberText(value, decimals)) << value << " with " << decimals << " decimals";
    }
  }
}

TEST(NumberTextUnit, RoundTripThroughText) {
  for (const double v : {0.0, 0.01, -0.5, 12.34, 99999.99, -250.75}) {
    // Values with at most two decimals survive the default format and ReadNumberText.
    EXPECT_DOUBLE_EQ(ReadNumberText(FormatNumberText(v)), v);
  }
}

TEST(NumberTextUnit, Integers) {
  EXPECT_EQ(ParseIntegerText(" 17 "), 17);
  EXPECT_EQ(ParseIntegerText("-5"), -5);
  EXPECT_EQ(ParseIntegerText("+5"), 5);
  EXPECT_EQ(ParseIntegerText("5x"), std::nullopt);
  // A number beyond the integer type and a number with a decimal point are both refused, not
  // clipped or cut.
  EXPECT_EQ(ParseIntegerText("99999999999999999999"), std::nullopt);
  EXPECT_EQ(ParseIntegerText(""), std::nullopt);
  EXPECT_EQ(ParseIntegerText("1.0"), std::nullopt);
}

}  // namespace
}  // namespace quorta
