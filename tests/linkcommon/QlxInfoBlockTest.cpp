/*
 * Checks the QLX sensor info block: a header followed by one descriptor per channel. EncodeHeader,
 * EncodeChannel and their decoders round-trip the fields. FormatFullInfo turns an identity text
 * and a block into lines: the trimmed identity alone, or 14 header lines plus 8 lines per channel.
 * SerialText joins the serial addition and the serial number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "linkcommon/LinkText.h"
#include "linkcommon/QlxInfoBlock.h"

using namespace linkcommon::qlx;

namespace {

// Block joins the encoded header and the channels in order, the same layout FormatFullInfo reads.
std::vector<std::uint8_t> Block(const SensorInfoHeader& header, const std::vector<ChannelDescriptor>& channels) {
  std::vector<std::uint8_t> block;
  const auto h = EncodeHeader(header);
  block.insert(block.end(), h.begin(), h.end());
  for (const auto& c : channels) {
    const auto d = EncodeChannel(c);
    block.insert(block.end(), d.begin(), d.end());
  }
  return block;
}

// The serial number is above INT32_MAX and maxMask sets only the top bit, so the text checks below
// can tell signed output from unsigned.
SensorInfoHeader TwoChannelHeader() {
  SensorInfoHeader h;
  h.deviceType = 7;
  h.dataVersion = 1;
  h.materialNumber = 3249000;
  h.serialNumber = 4000000000u;
  h.serialAddition = {'A', 'B', 0, 0};
  h.multipacketSize = 16;
  h.supportedFeatures = 0x81;
  h.channelCount = 2;
  h.activityMask = 3;
  h.minMask = 0;
  h.maxMask = 0x80000000u;
  return h;
}

}  // namespace

TEST(QlxInfoBlock, HeaderAndChannelRoundTrip) {
  const auto h = TwoChannelHeader();
  const auto decoded = DecodeHeader(EncodeHeader(h));
  EXPECT_EQ(decoded.materialNumber, h.materialNumber);
  EXPECT_EQ(decoded.serialNumber, h.serialNumber);
  EXPECT_EQ(decoded.maxMask, h.maxMask);

  ChannelDescriptor c{-50, 1500, -500, 15000, "Temperatur", "\xB0""C", 1, 2};
  const auto back = DecodeChannel(EncodeChannel(c));
  EXPECT_EQ(back.lowerRange, -50);
  EXPECT_EQ(back.upperRawRange, 15000);
  // "Temperatur" fills all ten name bytes, so decoding must stop at the field's end rather than at
  // a zero byte.
  EXPECT_EQ(back.name, "Temperatur");  // exactly 10 bytes, no terminator in the block
  EXPECT_EQ(back.unit, "\xB0""C");
  EXPECT_EQ(back.dataSize, 2);
}

TEST(QlxInfoBlock, FullInfoOfTwoChannelsHas31Lines) {
  const auto block = Block(TwoChannelHeader(), {{0, 1000, 0, 1000, "4um", "N", 0, 4}, {-20, 120, 0, 0, "T", "C", 1, 2}});
  const std::string text = FormatFullInfo("  PX4100-x \r", block);
  const auto lines = linkcommon::SplitFields(text);
  // 1 identity line + 14 header lines + 2 · 8 channel lines = 31.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 31);
  EXPECT_EQ(lines[0], "PX4100-x");
  EXPECT_EQ(lines[1], "2");
  EXPECT_EQ(lines[5], "3249000");
  EXPECT_EQ(lines[6], "4000000000");  // unsigned
  EXPECT_EQ(lines[7], "AB");
  EXPECT_EQ(lines[10], "2");
  // maxMask 0x80000000 is written as a signed 32-bit value.
  EXPECT_EQ(lines[14], "-2147483648");  // masks are signed
  EXPECT_EQ(lines[15], "0");
  EXPECT_EQ(lines[19], "4um");
  EXPECT_EQ(lines[23], "-20");
  EXPECT_EQ(lines[30], "2");
}

TEST(QlxInfoBlock, NonSmartBlockGivesOnlyTheIdentity) {
  auto h = TwoChannelHeader();
  h.deviceClass = 1;
  // A deviceClass of 1, or an empty block, gives only the identity line.
  EXPECT_EQ(FormatFullInfo("ABCDEF", Block(h, {})), "ABCDEF\r");
  EXPECT_EQ(FormatFullInfo("ABCDEF", {}), "ABCDEF\r");
}

TEST(QlxInfoBlock, MissingBytesReadAsZeroAndCountsAbove32WriteNoChannels) {
  auto h = TwoChannelHeader();
  auto block = Block(h, {});  // channels announced but not delivered
  auto lines = linkcommon::SplitFields(FormatFullInfo("ID", block));
  ASSERT_EQ(lines.size(), 31u);
  // The header announces two channels but the block has none, so their bytes read as zero: an
  // empty name and a 0.
  EXPECT_EQ(lines[19], "");
  EXPECT_EQ(lines[22], "0");

  h.channelCount = 33;
  lines = linkcommon::SplitFields(FormatFullInfo("ID", Block(h, {})));
  // More than 32 channels writes no channel lines: 1 + 14 = 15.
  EXPECT_EQ(lines.size(), 15u);
}

TEST(QlxInfoBlock, SerialText) {
  const auto header = EncodeHeader(TwoChannelHeader());
  // The addition is cut at its first zero byte, and the serial number follows it.
  EXPECT_EQ(SerialText(header, false), "AB4000000000");
  auto h = TwoChannelHeader();
  h.serialNumber = 0;
  EXPECT_EQ(SerialText(EncodeHeader(h), false), "AB");
  // A serial number of 0 is left out unless the second argument is true.
  EXPECT_EQ(SerialText(EncodeHeader(h), true), "AB0");
}
