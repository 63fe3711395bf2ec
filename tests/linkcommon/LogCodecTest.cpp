// The log formats every link shares: layout texts, and directory, header and
// record texts made of bytes that arrive in blocks of any size.

#include <gtest/gtest.h>

#include <algorithm>

#include "linkcommon/LogCodec.h"

using namespace linkcommon;
using Bytes = std::vector<std::uint8_t>;

namespace {

// PutLe writes the low `size` bytes of the value, least significant first.
void PutLe(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Each entry is 2 + 2 + 32 + 4 + 4 = 44 bytes: a number, a fixed 9, a name padded with zeros to 32
// bytes, and two 32-bit numbers.
Bytes DirectoryEntry(std::uint16_t number, const std::string& name, std::uint32_t first, std::uint32_t second) {
  Bytes entry;
  PutLe(entry, number, 2);
  PutLe(entry, 9, 2);
  for (std::size_t i = 0; i < 32; ++i) entry.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  PutLe(entry, first, 4);
  PutLe(entry, second, 4);
  return entry;
}

// Each descriptor is 4 + 4 + 2 + 2 + 10 + 8 + 1 + 1 = 32 bytes. The unit is always "C" followed by
// seven zero bytes.
Bytes ChannelDescriptor(const std::string& name, std::int32_t lower, std::int32_t upper, int decimals, int size) {
  Bytes out;
  PutLe(out, static_cast<std::uint32_t>(lower), 4);
  PutLe(out, static_cast<std::uint32_t>(upper), 4);
  PutLe(out, 0, 2);
  PutLe(out, 1000, 2);
  for (std::size_t i = 0; i < 10; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  for (std::size_t i = 0; i < 8; ++i) out.push_back(i == 0 ? 'C' : 0);
  out.push_back(static_cast<std::uint8_t>(decimals));
  out.push_back(static_cast<std::uint8_t>(size));
  return out;
}

// The decoders end every line with a carriage return, so counting those counts lines.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')); }

}  // namespace

// Going by the record in the signs test, each record has a four-byte time stamp, a two-byte state
// and three values per channel, here of sizes 2 and 4. That gives 4 + 2 + 3 · 6 = 24 bytes and 2 +
// 3 · 2 = 8 lines.
TEST(LogLayout, RecordLengthAndLinesOfTheLayoutExample) {
  const auto layout = ParseLogLayoutText("2\r1\r1\r1\r2\r4\r");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->RecordLength(), 24u);
  EXPECT_EQ(layout->LinesPerRecord(), 8u);
  EXPECT_EQ(Lines(DecodeLogRecord(*layout, Bytes(24, 0))), 8u);
}

TEST(LogLayout, TextsThatAreRefusedOrRepaired) {
  struct Case {
    const char* text;
    bool usable;
    std::size_t recordLength;
  };
  const Case cases[] = {
      {"2\r1\r1\r1\r2\r4\r", true, 24},
      {"2\xB6" "0\xB6" "0\xB6" "0\xB6" "2\xB6" "2", true, 4},  // byte 182 stands for the carriage return
      {"1\r0\r0\r0\rx\r", true, 2},                         // a size that is not a number counts as 2
      {"1\r0\r0\r", false, 0},                               // fewer than four separators
      {"0\r1\r0\r0\r2\r", false, 0},                         // no channels
      {"-3\r1\r0\r0\r2\r", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto layout = ParseLogLayoutText(c.text);
    ASSERT_EQ(layout.has_value(), c.usable);
    if (layout) {
      EXPECT_EQ(layout->RecordLength(), c.recordLength);
    }
  }
}

TEST(LogLayout, TextRoundTrip) {
  const auto layout = ParseLogLayoutText("3\r2\r0\r1\r1\r2\r4\r");
  ASSERT_TRUE(layout);
  // Parsing the text and writing it back reproduces it byte for byte.
  EXPECT_EQ(LogLayoutText(*layout), "3\r2\r0\r1\r1\r2\r4\r");
}

TEST(LogRecord, SignsAndOrderOfTheFields) {
  // time stamp 0, state -1, channel a (size 1) 200/255/0, channel b (size 2) -2/300/-300.
  const auto layout = ParseLogLayoutText("2\r1\r1\r1\r1\r2\r");
  ASSERT_TRUE(layout);
  Bytes record;
  PutLe(record, 0, 4);
  PutLe(record, 0xFFFF, 2);
  record.insert(record.end(), {200, 255, 0});
  // The state 0xFFFF is read as the signed -1. Size-1 values are unsigned, so 255 stays 255, while
  // size-2 values are signed, so -2 and -300 come back.
  for (std::int16_t v : {std::int16_t{-2}, std::int16_t{300}, std::int16_t{-300}}) PutLe(record, static_cast<std::uint16_t>(v), 2);
  EXPECT_EQ(DecodeLogRecord(*layout, record), "0\r-1\r200\r255\r0\r-2\r300\r-300\r");
  // Ten bytes are fewer than the 15-byte record, so decoding throws instead of reading past the
  // end.
  EXPECT_THROW(DecodeLogRecord(*layout, std::span(record).first(10)), TAnswerTooShort);
}

TEST(LogBlockDecoder, DirectoryOfTwoEntriesIn50And38Bytes) {
  Bytes all = DirectoryEntry(1, "first log", 100, 4000000000u);
  const auto second = DirectoryEntry(2, "second\rlog", 7, 8);
  all.insert(all.end(), second.begin(), second.end());
  ASSERT_EQ(all.size(), 88u);
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::directory);
  // The first 50 bytes hold one whole 44-byte entry. The other 6 wait for the next block, and the
  // carriage return inside the second name comes out as a blank so that the line count stays
  // fixed.
  EXPECT_EQ(decoder.Feed(std::span(all).first(50)), "1\r9\rfirst log\r100\r4000000000\r");
  EXPECT_EQ(decoder.Feed(std::span(all).subspan(50)), "2\r9\rsecond log\r7\r8\r");
  // Neither an empty block nor Finish adds anything once every entry is complete.
  EXPECT_EQ(decoder.Feed({}), "");
  EXPECT_EQ(decoder.Finish(), "");
}

TEST(LogBlockDecoder, HeaderWithTwoChannelsGivesTwentyFourLines) {
  // The head is 4 single bytes + 4 + 4 + 8 = 20 bytes and comes out as 8 lines, with the 8-byte
  // field written as two 0 lines. Each 32-byte channel then adds 8 lines.
  Bytes header{2, 1, 1, 0};
  PutLe(header, 10, 4);
  PutLe(header, 100, 4);
  PutLe(header, 0, 8);
  const auto a = ChannelDescriptor("Temp", -20, 100, 1, 2);
  const auto b = ChannelDescriptor("Sat\nura", 0, 1000, 2, 4);
  header.insert(header.end(), a.begin(), a.end());
  header.insert(header.end(), b.begin(), b.end());
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::header);
  // Blocks of any size: the channel groups come once their last byte is there.
  std::string text;
  std::size_t lines[4]{};
  for (std::size_t i = 0, at = 0; at < header.size(); ++i) {
    // Blocks of 19 bytes end at 19, 38, 57, 76 and 84. The lines are checked after each of the
    // first four blocks.
    const std::size_t n = std::min<std::size_t>(19, header.size() - at);
    text += decoder.Feed(std::span(header).subspan(at, n));
    at += n;
    if (i < 4) lines[i] = Lines(text);
  }
  EXPECT_EQ(lines[0], 0u);   // 19 bytes: not yet the 20-byte head
  EXPECT_EQ(lines[1], 8u);   // 38 bytes: the head
  EXPECT_EQ(lines[2], 16u);  // 57 bytes: the first channel needs 52
  EXPECT_EQ(lines[3], 16u);  // 76 bytes: the second needs 84
  EXPECT_EQ(Lines(text), 24u);
  EXPECT_EQ(text,
            "2\r1\r1\r0\r10\r100\r0\r0\r"
            "-20\r100\r0\r1000\rTemp\rC\r1\r2\r"
            "0\r1000\r0\r1000\rSat ura\rC\r2\r4\r");
  EXPECT_EQ(decoder.Finish(), "");
}

TEST(LogBlockDecoder, HeaderLeftoverIsWrittenAsTextAtTheEnd) {
  // Four bytes after the 20-byte head are too few for a channel. Finish writes them as one text
  // line, cut at the zero byte, so the 'c' is lost.
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::header);
  Bytes bytes(20, 0);
  bytes.insert(bytes.end(), {'a', 'b', 0, 'c'});
  EXPECT_EQ(Lines(decoder.Feed(bytes)), 8u);
  EXPECT_EQ(decoder.Finish(), "ab\r");
}

TEST(LogBlockDecoder, RecordsSplitOverBlocks) {
  const auto layout = ParseLogLayoutText("1\r0\r0\r0\r2\r");
  ASSERT_TRUE(layout);
  TLogBlockDecoder decoder;
  decoder.Start(TLogBlockDecoder::Kind::data, *layout);
  // With two-byte records, the third byte stays pending until the next Feed completes 2, 0. Then
  // 0xD2, 0x04 gives 1234 and 0xFF is left over.
  EXPECT_EQ(decoder.Feed(Bytes{1, 0, 2}), "1\r");
  EXPECT_EQ(decoder.Feed(Bytes{0}), "2\r");
  EXPECT_EQ(decoder.Feed(Bytes{0xD2, 0x04, 0xFF}), "1234\r");
  // A new transfer drops what the last one left.
  decoder.Start(TLogBlockDecoder::Kind::data, *layout);
  EXPECT_EQ(decoder.Feed(Bytes{5, 0}), "5\r");
}

TEST(LogBlockDecoder, KtpAndQlxDirectoriesReadTheirNumbersDifferently) {
  // By default, 40000 is read as a signed 16-bit value, 40000 - 65536 = -25536, and 0xFFFFFFFF as
  // unsigned. The ktp reading swaps both.
  const Bytes entry = DirectoryEntry(40000, "x", 0xFFFFFFFFu, 1);
  TLogBlockDecoder qlxDecoder;
  qlxDecoder.Start(TLogBlockDecoder::Kind::directory);
  EXPECT_EQ(qlxDecoder.Feed(entry), "-25536\r9\rx\r4294967295\r1\r");
  TLogBlockDecoder ktpDecoder;
  ktpDecoder.Start(TLogBlockDecoder::Kind::directory, {}, TLogBlockDecoder::DirectoryNumbers::ktp);
  EXPECT_EQ(ktpDecoder.Feed(entry), "40000\r9\rx\r-1\r1\r");
}
