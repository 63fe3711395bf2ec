// The pure decoders behind the KTP and QLXTCP exports: caller texts, log
// directories, headers and records carried over block calls.

#include <gtest/gtest.h>

#include "tcplink32/AnswerDecoders.h"

using namespace tcplink;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes DirectoryEntry(std::uint16_t number, const std::string& name, std::uint32_t first, std::uint32_t second) {
  Bytes entry{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8), 9, 0};
  for (std::size_t i = 0; i < 32; ++i) entry.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  for (auto value : {first, second})
    for (int k = 0; k < 4; ++k) entry.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  return entry;
}
}  // namespace

TEST(LogLayout, RecordLengthAndLinesPerRecord) {
  const auto layout = ParseLogLayout(CallerItems("2\r1\r1\r1\r2\r4\r"));
  EXPECT_EQ(layout.RecordLength(), 24u);
  Bytes record(24, 0);
  const auto text = DecodeLogRecord(layout, record);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 8);
}

TEST(LogBlockDecoder, DirectoryEntrySplitOverTwoBlocks) {
  Bytes all = DirectoryEntry(1, "first log", 100, 4000000000u);
  const auto second = DirectoryEntry(2, "second\rlog", 7, 8);
  all.insert(all.end(), second.begin(), second.end());
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::directory);
  EXPECT_EQ(decoder.Feed(std::span(all).first(50)), "1\r9\rfirst log\r100\r4000000000\r");
  EXPECT_EQ(decoder.Feed(std::span(all).subspan(50)), "2\r9\rsecond log\r7\r8\r");
  EXPECT_EQ(decoder.Finish(), "");
}

TEST(LogBlockDecoder, HeaderWithTwoChannelsGivesTwentyFourLines) {
  Bytes header{2, 1, 1, 0, 10, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int channel = 0; channel < 2; ++channel) {
    Bytes descriptor(32, 0);
    descriptor[12] = 'T';
    descriptor[31] = 2;
    header.insert(header.end(), descriptor.begin(), descriptor.end());
  }
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::header);
  std::string text = decoder.Feed(std::span(header).first(30));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 8);
  text += decoder.Feed(std::span(header).subspan(30));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 24);
}

TEST(LogBlockDecoder, HeaderLeftoverIsWrittenAsTextAtTheEnd) {
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::header);
  Bytes bytes(20, 0);
  bytes.insert(bytes.end(), {'a', 'b', 0, 'c'});
  decoder.Feed(bytes);
  EXPECT_EQ(decoder.Finish(), "ab\r");
}

TEST(HexLines, RoundTrip) {
  const Bytes bytes{0x00, 0xAB, 0x7F};
  EXPECT_EQ(HexLine(bytes), "00\rAB\r7F\r");
  EXPECT_EQ(HexLineBytes(HexLine(bytes)), bytes);
}

TEST(LogBlockDecoder, KtpAndQlxDirectoriesReadTheirNumbersDifferently) {
  const Bytes entry = DirectoryEntry(40000, "x", 0xFFFFFFFFu, 1);
  TLogBlockDecoder qlxDecoder;
  qlxDecoder.Start(TLogBlockDecoder::Kind::directory);
  EXPECT_EQ(qlxDecoder.Feed(entry), "-25536\r9\rx\r4294967295\r1\r");
  TLogBlockDecoder ktpDecoder;
  ktpDecoder.Start(TLogBlockDecoder::Kind::directory, {}, true);
  EXPECT_EQ(ktpDecoder.Feed(entry), "40000\r9\rx\r-1\r1\r");
}
