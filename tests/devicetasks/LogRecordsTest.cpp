// A log's header and data texts turned into the columns and lines of a data file.

#include <gtest/gtest.h>

#include "devicetasks/DeviceThreads.h"
#include "devicetasks/LogRecords.h"

using namespace quorta;

namespace {

// Header of a log: count, time mode, states, min/max, records, interval, two counters.
std::string Header(int channels, int timeMode, int states, int minMax) {
  // Eight header lines, then eight lines per channel, among them its name and the unit %. Each
  // channel's last line is 2 for the first channel and 4 after it.
  std::string text = std::to_string(channels) + "\r" + std::to_string(timeMode) + "\r" + std::to_string(states) + "\r" +
                     std::to_string(minMax) + "\r25\r600\r7\r8\r";
  const char* names[] = {"a", "b", "c"};
  for (int c = 0; c < channels; ++c)
    text += "0\r10000\r0\r1000\r" + std::string(names[c]) + "\r%\r2\r" + (c == 0 ? "2" : "4") + "\r";
  return text;
}

std::vector<std::string> Names(const TLogHeaderInfo& info) {
  std::vector<std::string> names;
  for (const auto& column : info.Columns) names.push_back(column.chName);
  return names;
}

}  // namespace

TEST(LogHeaderText, TwoChannelsWithStatesAndMinMaxGiveSevenColumns) {
  const auto info = ReadLogHeaderText(Header(2, 1, 1, 1));
  // A state column comes first, then each channel's value, maximum and minimum columns.
  EXPECT_EQ(Names(info), (std::vector<std::string>{"State", "a", "a (Max)", "a (Min)", "b", "b (Max)", "b (Min)"}));
  // The four flag lines of the header, followed by each channel's last line.
  EXPECT_EQ(info.LayoutText, "2\r1\r1\r1\r2\r4\r");
  EXPECT_TRUE(info.HasTimeStamps);
  EXPECT_FALSE(info.HasSubTimes);
  EXPECT_EQ(info.RecordCount, 25);
  EXPECT_EQ(info.Interval, 60);
  EXPECT_EQ(info.Counter1, 7);
  // The state column takes the full signed 16-bit range.
  EXPECT_EQ(info.Columns[0].LowerRange, -32768);
  EXPECT_EQ(info.Columns[0].UpperRange, 32767);
  EXPECT_EQ(info.Columns[6].Decimals, 2);
}

TEST(LogHeaderText, FlagsAndUnusableHeaders) {
  struct Case {
    std::string text;
    std::size_t columns;
    bool subTimes;
  };
  const Case cases[] = {
      {Header(1, 2, 0, 0), 1, true},
      {Header(3, 0, 1, 0), 4, false},
      {"0\r1\r1\r1\r0\r0\r0\r0\r", 0, false},  // no channels: nothing to write
      {"x\r", 0, false},                       // unreadable count
      {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Time mode 2 sets sub-times; mode 1 gives time stamps only. Three channels with states and no
    // min/max give four columns. A header with no channels, an unreadable count or no text yields
    // no columns and is not usable.
    const auto info = ReadLogHeaderText(c.text);
    EXPECT_EQ(info.Columns.size(), c.columns);
    EXPECT_EQ(info.Usable(), c.columns > 0);
    EXPECT_EQ(info.HasSubTimes, c.subTimes);
  }
}

TEST(LogRecordReader, TimeStampsAndDecimals) {
  const auto info = ReadLogHeaderText(Header(1, 1, 1, 0));
  TLogRecordReader reader(info);
  // Record lines: time stamp, state, value. The first record comes in two pieces.
  EXPECT_TRUE(reader.Feed("0\r3\r").empty());
  // Time 86461 is one day plus 61 seconds. 1234 with two decimals is 12.34, and -5 is -0.05.
  // Fields are tab-separated.
  EXPECT_EQ(reader.Feed("1234\r86461\r0\r-5\r"),
            (std::vector<std::string>{"01.01.2000\t00:00:00\t3.00\t12.34", "02.01.2000\t00:01:01\t0.00\t-0.05"}));
  EXPECT_EQ(reader.RecordsRead(), 2);
}

TEST(LogRecordReader, WithoutTimeStampsTheRecordNumberLeads) {
  const auto info = ReadLogHeaderText(Header(2, 0, 0, 0));
  TLogRecordReader reader(info);
  // Without time stamps each line starts with the record's number, counted from 1, followed by the
  // two channel values.
  EXPECT_EQ(reader.Feed("100\r5\r101\rx\r"), (std::vector<std::string>{"1\t1.00\t0.05", "2\t1.01\t-0.01"}));
}

TEST(DirectoryState, FourLinesAreNothingFiveAreALog) {
  // A directory entry needs five lines; four lines or nothing count as nothing found.
  EXPECT_EQ(DirectoryState(""), tsNothingFound);
  EXPECT_EQ(DirectoryState("1\r2\rLog\r30\r"), tsNothingFound);
  EXPECT_EQ(DirectoryState("1\r2\rLog\r30\r0\r"), tsSuccess);
}

TEST(GatewaySettings, OnlyNewGatewaysReadTheirEthernetBlock) {
  // 1.40 and 1.33 are accepted for the two names shown. 1.32, another type at 2.00 and a name
  // without a version are refused.
  EXPECT_TRUE(GatewayReadsEthernetSettings("GW-A-5 1.40"));
  EXPECT_TRUE(GatewayReadsEthernetSettings("qlx_eth 1.33"));
  EXPECT_FALSE(GatewayReadsEthernetSettings("GW-A-5 1.32"));
  EXPECT_FALSE(GatewayReadsEthernetSettings("GW-D-9 2.00"));
  EXPECT_FALSE(GatewayReadsEthernetSettings("GW-A-5"));
}

TEST(LogDirectory, FiveLinesPerLogAndStartTimes) {
  // Five lines per entry: number, a second number, name, first record and start seconds. The four
  // trailing lines make no entry.
  const auto entries = ReadLogDirectory("1\r2\rTank A\r30\r0\r7\r2\rRun\rx\r384271629\r9\r2\rcut\r");
  ASSERT_EQ(entries.size(), 2u) << "four lines are no entry";
  EXPECT_EQ(entries[0].Number, 1);
  EXPECT_EQ(entries[0].Name, "Tank A");
  EXPECT_EQ(entries[0].First, 30);
  EXPECT_EQ(entries[0].StartText, "01.01.2000 00:00:00");
  // An unreadable first record reads as 0. Start seconds 0 show as the zero point, and 384271629
  // shows as the time given.
  EXPECT_EQ(entries[1].First, 0);
  EXPECT_EQ(entries[1].StartText, "05.03.2012 14:07:09");
}

TEST(LogFileName, CleanedNameAndStart) {
  struct Case {
    const char* name;
    const char* start;
    const char* file;
  };
  const Case cases[] = {
      {"Log A", "05.03.2012 14:07:09", "Log_A_05032012_140709.dat"},
      {"a<b>&\"c'?:|\\/*.;", "", "abc_.dat"},
      {" Tank ", "01.01.2000 00:00:00", "Tank__01012000_000000.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogFileName(c.name, c.start), c.file) << c.name;
}
