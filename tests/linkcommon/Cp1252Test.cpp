#include "linkcommon/Cp1252.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace linkcommon {
namespace {

TEST(Cp1252Unit, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Cp1252Unit, KnownCharactersBothWays) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xB5m", "\xC2\xB5m"},                 // micro sign, one byte in the devices' texts
      {"25\xB0" "C", "25\xC2\xB0" "C"},       // degree sign
      {"\x80", "\xE2\x82\xAC"},               // euro sign
      {"\x9F", "\xC5\xB8"},                   // Y with diaeresis
      {"\x96", "\xE2\x80\x93"},               // en dash
      {"Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"\x81", "\xC2\x81"},                   // unassigned byte keeps its C1 code point
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(Cp1252Unit, UnmappableAndMalformedBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string cp1252;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC\xE4\xB8\xAD", "\x80?"},  // euro stays, CJK character has no byte
      {"\xF0\x9F\x98\x80!", "?!"},            // emoji: four-byte sequence, one '?'
      {"\xC3", "?"},                          // truncated sequence
      {"\xC0\xAF", "??"},                     // overlong form
      {"\xED\xA0\x80", "???"},                // surrogate
      {"\xFF\xFE", "??"},
      {"\xC2\x80", "?"},                      // U+0080 is no Windows-1252 character
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Cp1252Unit, AnyTextKeepsUtf8AndConvertsTheRest) {
  EXPECT_EQ(AnyTextToUtf8("Temperatur \xC2\xB0" "C"), "Temperatur \xC2\xB0" "C");
  EXPECT_EQ(AnyTextToUtf8("Temperatur \xB0" "C"), "Temperatur \xC2\xB0" "C");
  EXPECT_EQ(AnyTextToUtf8(""), "");
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));
}

TEST(Cp1252Exact, ConvertsLatinAndWindowsCharactersAndRejectsTheRest) {
  EXPECT_EQ(Utf8ToCp1252Exact("4µm °C ÄÖÜß"), "4\xB5m \xB0" "C \xC4\xD6\xDC\xDF");
  EXPECT_EQ(Utf8ToCp1252Exact("€ – ™"), "\x80 \x96 \x99");
  EXPECT_EQ(Utf8ToCp1252Exact(""), "");
  EXPECT_EQ(Utf8ToCp1252Exact("\xB5"), std::nullopt);          // a lone continuation byte
  EXPECT_EQ(Utf8ToCp1252Exact("\xC2"), std::nullopt);          // cut short
  EXPECT_EQ(Utf8ToCp1252Exact("\xC1\xB5"), std::nullopt);      // overlong form of 'u'
  EXPECT_EQ(Utf8ToCp1252Exact("\xE2\x82\xAC\xFF"), std::nullopt);
  EXPECT_EQ(Utf8ToCp1252Exact("Ω"), std::nullopt);             // Greek: not in Windows-1252
  EXPECT_EQ(Utf8ToCp1252Exact("\xC2\x81"), std::nullopt);      // U+0081 has no Windows-1252 byte
}

}  // namespace
}  // namespace linkcommon
