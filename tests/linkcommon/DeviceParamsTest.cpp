// The parameter codec both link libraries and the simulator share: list
// answers as lines, data texts as bytes, device text requests, the RM6000
// settings block and the RMNova user parameters.

#include <gtest/gtest.h>

#include "linkcommon/DeviceParams.h"
#include "linkcommon/LinkText.h"

namespace pa = linkcommon::params;
using Bytes = std::vector<std::uint8_t>;

// ListLines writes each byte as an unsigned decimal line closed by a carriage return, so 255 stays
// "255" and not -1; an empty input gives an empty text.
TEST(ParamLists, EveryByteIsAnUnsignedLine) {
  EXPECT_EQ(pa::ListLines(Bytes{3, 0, 255}), "3\r0\r255\r");
  EXPECT_EQ(pa::ListLines(Bytes{}), "");
}

TEST(ParamLists, DataTexts) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  // Each field keeps only its low 8 bits: 300 is 256 + 44, so 44, and -1 becomes 255. A field that
  // is not a number counts as 0, and the first empty field stops the reading, so the 9 after
  // "\r\r" is never read.
  const Case cases[] = {
      {"1\r2\r\r9", {1, 2}},          // the empty field ends the data
      {"300\r-1\r7", {44, 255, 7}},   // low 8 bits
      {"abc\r5\r", {0, 5}},           // not a number: 0
      {"4\xB6" "5\xB6", {4, 5}},      // byte 182 separates too
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pa::DataListBytes(c.text), c.bytes) << c.text;
  // The second argument caps how many bytes are read, so only two of the four fields come back.
  EXPECT_EQ(pa::DataListBytes("1\r2\r3\r4", 2), (Bytes{1, 2}));
}

TEST(ParamLists, WriteResultIsTheFirst16Bits) {
  // The first two bytes are read low byte first, so 0x05, 0x80 gives 0x8005 and the third byte is
  // ignored; a one-byte answer gives 0.
  EXPECT_EQ(pa::DataListWriteResult(Bytes{0x05, 0x80, 9}), 0x8005);
  EXPECT_EQ(pa::DataListWriteResult(Bytes{7}), 0);
}

TEST(ParamLists, TextRequestSendsTheNumberModulo65536) {
  // 65536 + 0x1234 wraps to 0x1234 and is sent low byte first, followed by the second argument as
  // the third byte. DeviceTextOf stops at the first zero byte, or takes every byte when there is
  // none.
  EXPECT_EQ(pa::DeviceTextRequest(65536 + 0x1234, 1), (std::array<std::uint8_t, 3>{0x34, 0x12, 1}));
  EXPECT_EQ(pa::DeviceTextOf(Bytes{'H', 'i', 0, 'x'}), "Hi");
  EXPECT_EQ(pa::DeviceTextOf(Bytes{'H', 'i'}), "Hi");
}

TEST(Rm6000Settings, OutOfRangeFieldsTakeTheirDefaults) {
  // Compared with the request below, the 3 is written as 0, the 300 as 5 and the trailing 0 as 1,
  // while 1, 0 and 200 pass through. The fourth field missing below also gives 1.
  const auto request = pa::Rm6000WriteRequest(pa::ParseRm6000Settings("3\r1\r300\r0\r"));
  EXPECT_EQ(request, (Bytes{1, 0, 0, 1, 5, 0, 1, 0}));
  EXPECT_EQ(pa::Rm6000WriteRequest(pa::ParseRm6000Settings("1\r0\r200\r")), (Bytes{1, 0, 1, 0, 200, 0, 1, 0}));
}

TEST(Rm6000Settings, AnswerOfSixBytesGivesFourLines) {
  // After two single-byte lines, 0x2C, 0x01 reads as 300 and 0xFF, 0xFF as the signed 16-bit value
  // -1. Five bytes are too few and give no text at all.
  EXPECT_EQ(pa::FormatRm6000Settings(Bytes{1, 0, 0x2C, 0x01, 0xFF, 0xFF}), "1\r0\r300\r-1\r");
  EXPECT_EQ(pa::FormatRm6000Settings(Bytes{1, 0, 20, 0, 10}), "");
}

TEST(RmNovaUserPara, TextAndBlockRoundTrip) {
  const std::string text =
      "1\r9\r2\r1\r150\r1440\r0\r97\r192\r168\r0\r30\r255\r255\r255\r0\r192\r168\r0\r1\r"
      "247\r180\r999999\r72\r20\r30\r100\r0\r3\r19200\r2\r2\r0\r1\r";
  const auto block = pa::RmNovaBlock(text);
  ASSERT_EQ(block.size(), pa::kRmNovaBlockSize);
  // 1440 is 0x05A0, so its low byte 0xA0 comes first.
  EXPECT_EQ(block[5], 0xA0);  // 1440 little-endian
  EXPECT_EQ(block[6], 0x05);
  EXPECT_EQ(block[46], 2);  // stop bits
  Bytes answer{1, 0};
  answer.insert(answer.end(), block.begin(), block.end());
  // The block behind a two-byte prefix formats back to exactly the same text.
  EXPECT_EQ(pa::FormatRmNovaUserPara(answer), text);
  EXPECT_EQ(linkcommon::SplitFields(text).size(), pa::RmNovaFields().size());
}

TEST(RmNovaUserPara, ShortAnswerGivesNoText) {
  // 51 bytes give no text and 52 give some, so 52 is the shortest answer that is formatted.
  EXPECT_EQ(pa::FormatRmNovaUserPara(Bytes(51, 1)), "");
  EXPECT_FALSE(pa::FormatRmNovaUserPara(Bytes(52, 1)).empty());
}

TEST(ParamBlocks, WriteRequestPadsToTheBlockSize) {
  const Bytes prefix{1, 0};
  // The four bytes go after the prefix and are padded with zeros up to the block size of 6.
  // Without a size, nothing is padded.
  EXPECT_EQ(pa::BlockWriteRequest(prefix, "192\r168\r1\r50", 6), (Bytes{1, 0, 192, 168, 1, 50, 0, 0}));
  EXPECT_EQ(pa::BlockWriteRequest(prefix, "7\r8\r"), (Bytes{1, 0, 7, 8}));
}
