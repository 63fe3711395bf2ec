/*
 * Checks a single device channel built from an info record. Raw limits and values are divided by
 * ten to the power of its decimals. Value texts read the same under a comma-decimal numeric
 * locale. Edited name, unit and limits stay pending until they are committed.
 */
#include "devices/Channel.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quorta {
namespace {

TChannelInfoRec Channel(int decimals, double lower, double upper) {
  TChannelInfoRec info;
  info.chName = "Temp";
  info.chUnit = "°C";
  info.Decimals = decimals;
  info.DataSize = 2;
  info.LowerRange = lower;
  info.UpperRange = upper;
  info.EditName = info.chName;
  info.EditUnit = info.chUnit;
  info.EditLowerRange = lower;
  info.EditUpperRange = upper;
  return info;
}

TEST(DeviceChannel, StartsWithoutValueAndScalesRanges) {
  const TDeviceChannel channel(Channel(2, -2500, 10000));
  EXPECT_EQ(channel.Value(), -1);
  EXPECT_DOUBLE_EQ(channel.LowerRange(), -25.0);
  EXPECT_DOUBLE_EQ(channel.UpperRange(), 100.0);
  EXPECT_DOUBLE_EQ(channel.Scale(12345), 123.45);
  EXPECT_DOUBLE_EQ(TDeviceChannel(Channel(0, 0, 7)).Scale(7), 7.0);
}

TEST(DeviceChannel, ReadsValueTextsWithEitherSeparator) {
  // A comma-decimal locale must not change how value texts read.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
  // before switching; a null result falls back to "C".
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

  struct Case {
    int decimals;
    const char* text;
    double value;
  };
  // A text without a separator is raw and gets scaled, so "235" at one decimal gives 23.5. A text
  // with one separator is scaled too, so "12,5" at one decimal gives 1.25. Blanks are trimmed,
  // while letters, empty text and two separators all read as 0.
  const Case cases[] = {
      {1, "235", 23.5},  {0, "23,5", 23.5}, {0, "23.5", 23.5}, {2, " -150 ", -1.5},
      {1, "12,5", 1.25}, {0, "abc", 0.0},   {3, "", 0.0},      {0, "1,2.3", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TDeviceChannel(Channel(c.decimals, 0, 100)).ReadValueText(c.text), c.value);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DeviceChannel, EditsApplyOnlyWhenCommitted) {
  TDeviceChannel channel(Channel(1, 0, 1000));
  // The third argument is the raw upper limit and the fourth the raw lower one: 2000 and -100 at
  // one decimal become 200.0 and -10.0.
  channel.SetEdits("Oil", "°F", 2000, -100);
  EXPECT_EQ(channel.Name(), "Temp");
  EXPECT_DOUBLE_EQ(channel.EditUpperRange(), 200.0);
  EXPECT_DOUBLE_EQ(channel.UpperRange(), 100.0);
  channel.CommitEdits();
  EXPECT_EQ(channel.Name(), "Oil");
  EXPECT_EQ(channel.Unit(), "°F");
  EXPECT_DOUBLE_EQ(channel.LowerRange(), -10.0);
  EXPECT_DOUBLE_EQ(channel.UpperRange(), 200.0);
}

}  // namespace
}  // namespace quorta
