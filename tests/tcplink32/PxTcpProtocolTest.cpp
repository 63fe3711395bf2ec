// The pure PXTCP side: words and fields of an answer, the model table and the
// firmware rules for additional channels, the conversion of counts into
// classes, the state of the status words and the text table.

#include <gtest/gtest.h>

#include <cmath>

#include "tcplink32/PxTcpProtocol.h"

namespace px = tcplink::pxtcp;

namespace {

// Checks that the description succeeded but returns the record either way, so the later checks
// still run on a refused one.
px::TDevice Described(std::string_view model, std::string_view version, int option = 0) {
  px::TDevice device;
  EXPECT_EQ(px::Describe(model, version, option, device), px::kOk) << model << " " << version;
  return device;
}

}  // namespace

TEST(PxTcpWords, TakingAWordLeavesTheRestOrNothingWithoutSeparator) {
  // Two blanks in a row, then a tab.
  std::string text = "9  33 \t5";
  EXPECT_EQ(px::TakeWord(text), "9");
  // This is the empty word between the two blanks.
  EXPECT_EQ(px::TakeWord(text), "");
  EXPECT_EQ(px::TakeWord(text), "33");
  // A tab is not a separator.
  EXPECT_EQ(text, "\t5");
  EXPECT_EQ(px::TakeWord(text), "") << "no blank left";
  EXPECT_EQ(text, "\t5") << "the text stays as it was";
  std::string quoted = R"(109 "PX 51" "x")";
  EXPECT_EQ(px::TakeField(quoted), "109");
  // A quoted field is taken whole, blank included, without its quotes.
  EXPECT_EQ(px::TakeField(quoted), "PX 51");
}

TEST(PxTcpWords, NumbersTakeDotOrCommaAndNothingElse) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {"12", 12.0}, {" -3 ", -3.0}, {"1,5", 1.5}, {"2.25", 2.25}, {"", std::nullopt},
      {"1.2.3", std::nullopt}, {"12a", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}};
  for (const auto& [word, expected] : cases) EXPECT_EQ(px::ReadNumber(word), expected) << "'" << word << "'";
}

TEST(PxTcpWords, QuotedTripleNeedsExactlySixQuotes) {
  const auto triple = px::QuotedTriple(R"(109 "LU 41" "Serie 2" "V3.10")" "\r\n");
  ASSERT_TRUE(triple);
  EXPECT_EQ((*triple)[0], "LU 41");
  EXPECT_EQ((*triple)[1], "Serie 2");
  EXPECT_EQ((*triple)[2], "V3.10");
  // Eight quotes and four quotes are both refused.
  EXPECT_FALSE(px::QuotedTriple(R"(109 "LU 41" "Serie 2" "V3.10" "x")"));
  EXPECT_FALSE(px::QuotedTriple(R"(109 "LU 41" "Serie 2")"));
}

TEST(PxTcpModel, VersionTakesOneDigitBeforeTheSeparator) {
  const std::vector<std::pair<std::string, double>> cases{
      {"V4.02", 4.02}, {"V12.50", 2.5}, {"3,99", 3.99}, {"V4", 0.0}, {"V4.0x", 0.0}, {".5", 0.5}};
  for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(px::VersionNumber(text), expected) << text;
}

TEST(PxTcpModel, GroupsChannelsAndFlagsByModelAndFirmware) {
  struct Case {
    std::string model, version;
    std::int32_t channels, ranges;
    bool logs, additional;
    std::uint8_t scheme, offset;
    std::string first, last;
  };
  // Channel texts are name#unit#decimals#min#max#. PX51 V3.99 lacks the additional channels that
  // V4.05 has, and "V12.50" reads as 2.5, so that firmware gets none either. A blank inside the
  // model name is accepted.
  const std::vector<Case> cases{
      {"PX51", "V3.99", 5, 4, false, false, 0, 0, "2-5\xB5m##0#0#20480000#", "Flow#ml/min#2#0#20000#"},
      {"PX51", "V4.05", 5, 4, false, true, 0, 0, "2-5\xB5m##0#0#20480000#", "Flow#ml/min#2#0#20000#"},
      {"PX5 1", "V12.50", 5, 4, false, false, 0, 0, "2-5\xB5m##0#0#20480000#", "Flow#ml/min#2#0#20000#"},
      {"PX50", "V1.00", 5, 4, false, false, 0, 1, "5-15\xB5m##0#0#4096000#", "Flow#ml/min#2#0#20000#"},
      {"OQD 7", "V5.10", 5, 4, false, true, 1, 0, "4-6\xB5m##0#0#20480000#", "Flow#ml/min#2#0#20000#"},
      {"LU 40", "V2.00", 5, 4, true, false, 0, 1, "5-15\xB5m##0#0#4096000#", "Flow#ml/min#2#0#15000#"},
      {"LU41", "V4.50", 5, 4, true, false, 0, 0, "2-5\xB5m##0#0#20480000#", "Flow#ml/min#2#0#15000#"},
      {"LU62", "V1,20", 7, 6, true, false, 1, 0, "4-6\xB5m##0#0#20480000#", "Flow#ml/min#2#0#80000#"},
      {"LU6111", "V1.00", 7, 6, true, false, 0, 0, "2-5\xB5m##0#0#20480000#", "Flow#ml/min#2#0#80000#"},
  };
  for (const auto& c : cases) {
    const auto device = Described(c.model, c.version);
    EXPECT_EQ(device.channelCount, c.channels) << c.model;
    EXPECT_EQ(device.rangeCount, c.ranges) << c.model;
    EXPECT_EQ(device.logs, c.logs) << c.model;
    EXPECT_EQ(device.additionalChannels, c.additional) << c.model << " " << c.version;
    // Two additional channels are counted whenever the flag is set.
    EXPECT_EQ(device.additionalCount, c.additional ? 2 : 0) << c.model;
    EXPECT_EQ(device.classScheme, c.scheme) << c.model;
    EXPECT_EQ(device.firstRangeOffset, c.offset) << c.model;
    EXPECT_EQ(device.channels[0], c.first) << c.model;
    EXPECT_EQ(device.channels[static_cast<std::size_t>(c.channels - 1)], c.last) << c.model;
    // The entry after the last channel holds the unknown-channel text.
    EXPECT_EQ(device.channels[static_cast<std::size_t>(c.channels)], px::kUnknownChannel) << c.model;
  }
}

TEST(PxTcpModel, OptionsPickTheirChannelTexts) {
  // Options 1 to 3 give other texts for some channels than option 0 does.
  EXPECT_EQ(Described("LU41", "V1.0", 3).channels[0], ">2\xB5m##0#0#20484000#");
  EXPECT_EQ(Described("LU62", "V1.0", 3).channels[4], ">38\xB5m##0#0#27120#");
  EXPECT_EQ(Described("PX52", "V1.0", 1).channels[3], "SAE D##2#-200#1500#");
  EXPECT_EQ(Described("LU40", "V1.0", 2).channels[0], "ISO >5\xB5m##2#0#2500#");
}

TEST(PxTcpModel, RefusedDescriptionsResetTheRecord) {
  // A name the tables do not know gives kUnknownModel. "PX", an empty name or a version without a
  // separator gives kNoModel. Options 4 and -1 give kBadOption.
  const std::vector<std::tuple<std::string, std::string, int, int>> cases{
      {"LU4", "V1.00", 0, px::kUnknownModel},
      {"XY99", "V1.00", 0, px::kUnknownModel},
      {"PX51", "V4", 0, px::kNoModel},
      {"PX", "V4.10", 0, px::kNoModel},
      {"", "V4.10", 0, px::kNoModel},
      {"PX51", "V4.10", 4, px::kBadOption},
      {"PX51", "V4.10", -1, px::kBadOption},
  };
  for (const auto& [model, version, option, code] : cases) {
    px::TDevice device;
    EXPECT_EQ(px::Describe(model, version, option, device), code) << model << " " << version << " " << option;
    // Whatever the refusal, the record is left with no channels, no flag, version 0 and the
    // unknown text in the first channel.
    EXPECT_EQ(device.channelCount, 0);
    EXPECT_FALSE(device.additionalChannels);
    EXPECT_EQ(device.version, 0.0);
    EXPECT_EQ(device.channels[0], px::kUnknownChannel);
  }
}

TEST(PxTcpAdditional, AnswersOfTheKindAndTheNamedChannels) {
  // The kind is the third word of the answer.
  EXPECT_EQ(px::AdditionalKind("9 66 1\r\n"), 1);
  EXPECT_EQ(px::AdditionalKind("9 66 2"), 2);
  EXPECT_EQ(px::AdditionalKind("9 66 0"), 0);
  EXPECT_EQ(px::AdditionalKind("9 66"), 0) << "fewer than two blanks";
  EXPECT_EQ(px::AdditionalKind("9 66 x"), 0);
  // The answer's three values become min, max and name, with an empty unit and 2 decimals: -5, 250
  // and "Pressure" give "Pressure##2#-5#250#".
  EXPECT_EQ(px::NamedAdditionalChannel(R"(9 52 -5 53 250 54 "Pressure")" "\r\n"), "Pressure##2#-5#250#");
  // An empty name means no channel.
  EXPECT_EQ(px::NamedAdditionalChannel(R"(9 57 0 58 100 59 "")"), std::nullopt);
  EXPECT_EQ(px::NamedAdditionalChannel("garbage"), std::nullopt);
}

TEST(PxTcpAdditional, FlowMovesBehindNamedChannelsOnFirmwareEndingInTwo) {
  struct Case {
    std::string model, version;
    int named;
    std::vector<std::string> tail;  // channels from index 4 on
  };
  const std::vector<Case> cases{
      {"PX51", "V4.02", 2, {"A##2#0#10#", "B##2#0#20#", px::kRelocatedFlow}},
      {"PX51", "V4.05", 2, {"Flow#ml/min#2#0#20000#", "A##2#0#10#", "B##2#0#20#"}},
      {"PX51", "V4.02", 1, {"A##2#0#10#", px::kRelocatedFlow}},
      {"PX51", "V4.02", 0, {"Flow#ml/min#2#0#20000#"}},
  };
  for (const auto& c : cases) {
    auto device = Described(c.model, c.version);
    // The count is rebuilt here, so only the channels named by the case are counted.
    device.additionalCount = 0;
    for (int i = 0; i < c.named; ++i) {
      ++device.additionalCount;
      // Named channels are placed at index 5 and 6, right after the flow, before FinishAdditional
      // moves anything.
      device.channels[static_cast<std::size_t>(4 + device.additionalCount)] = i == 0 ? "A##2#0#10#" : "B##2#0#20#";
    }
    px::FinishAdditional(device);
    EXPECT_EQ(device.channelCount, 5 + c.named) << c.version << " " << c.named;
    // The flag ends up set only when at least one channel is named.
    EXPECT_EQ(device.additionalChannels, c.named > 0);
    for (std::size_t i = 0; i < c.tail.size(); ++i)
      EXPECT_EQ(device.channels[4 + i], c.tail[i]) << c.version << " " << c.named << " channel " << 4 + i;
  }
}

TEST(PxTcpAdditional, AClearedFlagCountsNoChannel) {
  auto device = Described("PX51", "V4.05");
  device.additionalChannels = false;
  device.additionalCount = 2;
  // With the flag cleared, the count of 2 is dropped and the five base channels remain.
  px::FinishAdditional(device);
  EXPECT_EQ(device.channelCount, 5);
  EXPECT_EQ(device.additionalCount, 0);
}

TEST(PxTcpClasses, LookUpsAtColumnsBetweenThemAndAtTheEnds) {
  using C = px::TContClassCalc;
  // Nas takes a count and a row; on row 1, 250 is class 0 and 500 is class 1.
  EXPECT_DOUBLE_EQ(C::Nas(250, 1), 0.0);
  EXPECT_DOUBLE_EQ(C::Nas(125, 1), 0.0) << "at or below column 0";
  EXPECT_DOUBLE_EQ(C::Nas(1, 5), -1.0) << "a zero neighbour cannot be interpolated";
  EXPECT_DOUBLE_EQ(C::Nas(500, 1), 1.0);
  // 1000·√2 lies halfway, on a logarithmic scale, between the columns of classes 2 and 3, so the
  // interpolation gives 2.5.
  EXPECT_NEAR(C::Nas(1000 * 1.41421356, 1), 2.5, 1e-6) << "halfway on the logarithmic scale";
  // A count beyond the last column gives the top class of the row, 15 on row 0.
  EXPECT_DOUBLE_EQ(C::Nas(5e9, 0), 15.0);
  EXPECT_DOUBLE_EQ(C::Nas(5000, 6), 0.0) << "row outside 0 to 5";
  EXPECT_DOUBLE_EQ(C::Sae(195, 0), 0.0);
  EXPECT_DOUBLE_EQ(C::Sae(390, 0), -1.0) << "class 00";
  EXPECT_DOUBLE_EQ(C::Sae(780, 0), 0.0);
  // A count beyond the SAE table gives class 16 on row 2.
  EXPECT_DOUBLE_EQ(C::Sae(1e9, 2), 16.0);
  EXPECT_DOUBLE_EQ(C::Iso(1), 0.0);
  EXPECT_DOUBLE_EQ(C::Iso(130), 7.0);
  EXPECT_DOUBLE_EQ(C::Iso(250000000), 28.0);
  // Between table points the ISO code is interpolated on a base-2 logarithm, so 3 counts give 2 +
  // log2(3/4), about 1.585.
  EXPECT_NEAR(C::Iso(3), 2 + std::log(3.0 / 4.0) / std::log(2.0), 1e-9);
}

TEST(PxTcpValues, ConversionPerOption) {
  const auto lu41 = [](int option) { return Described("LU41", "V1.00", option); };
  // counts per range 2-5, 5-15, 15-25, >25 µm and the flow; counts on class limits
  const std::string words = "20000 250 88 16 150.125";
  // The flow 150.125 is scaled by 100 to 15012.5 and rounded to the even 15012, while the counts
  // stay as read.
  EXPECT_EQ(px::ConvertValues(lu41(0), words, 0), "20000\r250\r88\r16\r15012\r") << "flow halves round to even";
  // NAS classes are scaled by 100, so 20000 counts on the first range give class 4 as 400. The
  // flow is not converted.
  EXPECT_EQ(px::ConvertValues(lu41(1), words, 1), "400\r0\r100\r100\r15012\r") << "NAS classes, two decimals";
  // Counts are summed from the largest range down: 16, then 88 + 16 = 104, then 250 + 104 = 354,
  // then 20000 + 354 = 20354.
  EXPECT_EQ(px::ConvertValues(lu41(3), words, 3), "20354\r354\r104\r16\r15012\r") << "cumulative counts";
  // The cumulative counts 64, 250, 1000 and 16000 give codes 6, 8, 10 and 14, scaled by 100.
  EXPECT_EQ(px::ConvertValues(lu41(2), "15000 750 186 64 10", 2), "1400\r1000\r800\r600\r1000\r")
      << "ISO codes of the cumulative counts";
  // Option 5 has no conversion and gives no text.
  EXPECT_EQ(px::ConvertValues(lu41(0), words, 5), std::nullopt);
  EXPECT_EQ(px::ConvertValues(lu41(0), "1 2", 0), "1\r2\r0\r0\r0\r") << "missing words read 0";
  // An unreadable word reads 0, 2.5 and 3.5 round to the even 2 and 4, and a negative count passes
  // through.
  EXPECT_EQ(px::ConvertValues(lu41(0), "x 2.5 3.5 -1 7", 0), "0\r2\r4\r-1\r700\r");
}

TEST(PxTcpValues, NasOfOneCountOnTheLastRowReadsMinusOne) {
  auto device = Described("LU61", "V1.00", 1);
  // With option 1 on an LU61, a single count on the sixth range, the last NAS row, reads -1 and
  // shows as -100. The flow 100 becomes 10000.
  EXPECT_EQ(px::ConvertValues(device, "0 0 0 0 0 1 100", 1), "0\r0\r0\r0\r0\r-100\r10000\r");
}

TEST(PxTcpValues, SaeClassesUseCumulativeCounts) {
  auto device = Described("PX52", "V1.00", 1);
  // The cumulative count 390 of the first range falls on SAE class 00, which shows as -1 scaled to
  // -100.
  EXPECT_EQ(px::ConvertValues(device, "390 0 0 0 0", 1), "-100\r0\r0\r0\r0\r");
}

TEST(PxTcpValues, RequestTextDescribesTheDevice) {
  px::TDevice device;
  // With decimals lines after the count the text describes a device; with the count alone it does
  // not.
  EXPECT_TRUE(px::RequestDescribesDevice("PX51 V4.05\r3\r0\r2\r"));
  EXPECT_FALSE(px::RequestDescribesDevice("PX51 V4.05\r3\r"));
  // A double blank between model and version is accepted. Each line after the count gives the
  // decimals of one channel, put into an otherwise unknown channel text.
  EXPECT_EQ(px::DescribeFromRequest("PX51  V4.05\r3\r0\r2\r\r", 0, device), px::kOk);
  EXPECT_EQ(device.channelCount, 3);
  EXPECT_EQ(device.channels[0], "?#?#0#0#0#");
  EXPECT_EQ(device.channels[1], "?#?#2#0#0#");
  EXPECT_EQ(device.channels[2], "?#?#0#0#0#") << "a missing line reads 0";
  EXPECT_EQ(px::DescribeFromRequest("PX51 V4.05\r11\r0\r0\r", 0, device), px::kOk);
  EXPECT_EQ(device.channelCount, 0) << "a count above 10 becomes 0";
  // A model the tables do not know is refused, as in Describe.
  EXPECT_EQ(px::DescribeFromRequest("LU4 V4.05\r2\r0\r0\r", 0, device), px::kUnknownModel);
  EXPECT_EQ(px::DescribeFromRequest("PX51 V4.05\rx\r0\r0\r", 0, device), px::kOk);
  EXPECT_EQ(device.channelCount, 5) << "an unreadable count is the description's";
}

TEST(PxTcpState, ErrorWordOfOneBitElseStateWord) {
  struct Case {
    std::int64_t e, s;
    std::uint32_t number;
    std::int32_t code;
  };
  // In these cases a single state bit k among the low eight gives number k + 1, with code 0 for
  // bit 0 and 3 otherwise. Two state bits, or bit 8, give 0. The error bits 1, 4 and 8192 give
  // their own numbers with code 4, while the error words 3, 256 and 16384 leave the state word in
  // charge.
  const std::vector<Case> cases{{0, 0, 0, 0},   {0, 1, 1, 0},     {3, 4, 3, 3},      {4, 4, 32, 4},
                                {256, 2, 2, 3}, {8192, 0, 42, 4}, {0, 128, 8, 3},    {0, 3, 0, 0},
                                {1, 0, 30, 4},  {16384, 8, 4, 3}, {-1, 16, 5, 3},    {0, 256, 0, 0}};
  for (const auto& c : cases) {
    const auto state = px::StateOf(c.e, c.s);
    EXPECT_EQ(state.number, c.number) << c.e << " " << c.s;
    EXPECT_EQ(state.code, c.code) << c.e << " " << c.s;
  }
  // StateOfAnswer reads the first two words as the error word and the state word; words that are
  // not numbers give 0.
  EXPECT_EQ(px::StateOfAnswer("3 4 10\r\n").number, 3u);
  EXPECT_EQ(px::StateOfAnswer("x y").number, 0u);
}

TEST(PxTcpState, ErrorStateTexts) {
  // 107 is shown as 16, and both 72 and -1 as 17. Other codes keep their own number, and a code
  // without a text, such as 9, gets only the number and a colon.
  EXPECT_EQ(px::PxErrorStateText(107), "16: device not found");
  EXPECT_EQ(px::PxErrorStateText(72), "17: protocol error");
  EXPECT_EQ(px::PxErrorStateText(-1), "17: protocol error");
  EXPECT_EQ(px::PxErrorStateText(9), "9: ");
  EXPECT_EQ(px::PxErrorStateText(12), "12: invalid mode");
  EXPECT_EQ(px::PxErrorStateText(14), "14: invalid device model");
  EXPECT_EQ(px::PxErrorStateText(33), "33: error I\xB2" "C - bus handling");
  EXPECT_EQ(px::PxErrorStateText(71), "71: COM port: read wait object error");
}

TEST(PxTcpChannels, LinesOfAChannelText) {
  // Each field becomes a line, and a line with one blank closes the record.
  EXPECT_EQ(px::ChannelLines("Flow#ml/min#2#0#15000#"), "Flow\rml/min\r2\r0\r15000\r \r");
  EXPECT_EQ(px::ChannelDecimals("NAS 2-5\xB5m##2#-100#1500#"), 2);
  // Decimals are the third field; a field that is not a number gives 0.
  EXPECT_EQ(px::ChannelDecimals("?#?#x#0#0#"), 0);
}
