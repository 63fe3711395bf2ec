/*
 * Checks the small text helpers the links share: trimming, case-insensitive comparison that folds
 * only ASCII letters, splitting fields on a carriage return or byte 182, number parsing that
 * returns an empty optional instead of throwing, and field and hex formatting.
 */
#include <gtest/gtest.h>

#include "linkcommon/LinkText.h"

using namespace linkcommon;

TEST(LinkText, TrimRemovesBlanksAndControlCharacters) {
  // Trim also strips control bytes such as 0x01, not just blanks.
  EXPECT_EQ(Trim(" \t\r\nPX4100\x01 \r"), "PX4100");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
}

TEST(LinkText, EqualsIgnoringCaseFoldsAsciiLettersOnly) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"COM3", "com3", true},
      {"Temp", "TEMP", true},
      {"", "", true},
      {"\xC2\xB5m", "\xC2\xB5M", true},  // the micro sign stays as it is, the letter folds
      {"\xC3\x84", "\xC3\xA4", false},   // Ä and ä are not ASCII letters
      {"\xB5", "\xB5", true},
      {"ab", "abc", false},
      {"[", "{", false},                  // '[' is 'Z' + 1, not a letter
      {"@", "`", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(LinkText, SplitFieldsAcceptsCarriageReturnAndByte182) {
  // The empty field between "\r\r" is kept, but the trailing carriage return adds no field, so
  // there are five.
  const std::string text = std::string("2\r3") + kAltFieldSeparator + "0\r\r4\r";
  const auto fields = SplitFields(text);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], "2");
  EXPECT_EQ(fields[1], "3");
  EXPECT_EQ(fields[2], "0");
  EXPECT_EQ(fields[3], "");
  EXPECT_EQ(fields[4], "4");
  EXPECT_TRUE(SplitFields("").empty());
}

TEST(LinkText, NumberParsingNeverThrows) {
  EXPECT_EQ(ParseInt64(" 42 "), 42);
  EXPECT_EQ(ParseInt64("-7"), -7);
  EXPECT_EQ(ParseInt64("+7"), 7);
  // A value above the 32-bit range still fits in the 64-bit parser.
  EXPECT_EQ(ParseInt64("4294967295"), 4294967295LL);
  for (const char* bad : {"", " ", "x", "1x", "1.5", "--1", "99999999999999999999999"})
    EXPECT_FALSE(ParseInt64(bad).has_value()) << bad;
  // 2147483648 is one past INT32_MAX, so it is refused, while INT32_MIN itself is accepted.
  EXPECT_FALSE(ParseInt32("2147483648").has_value());
  EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
}

TEST(LinkText, FieldsAndHex) {
  std::string out;
  AppendField(out, "a");
  AppendField(out, std::int64_t{-2});
  EXPECT_EQ(out, "a\r-2\r");
  EXPECT_EQ(HexByte(0xD2), "D2");
  EXPECT_EQ(HexByte(0x03), "03");
  EXPECT_EQ(WithoutBlanks(" P X 41 "), "PX41");
}
