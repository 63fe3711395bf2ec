/*
 * Checks the serial QLX frame: a start byte, LEN, address, command, data, a check byte and ETX.
 * EncodeFrame sets the check byte so that the bytes from LEN to the check byte add up to 255.
 * FrameDecoder picks frames out of noise and across chunks, reports bad checksums and drops
 * malformed starts.
 */
#include <gtest/gtest.h>

#include "linkcommon/QlxFrame.h"

using namespace linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;

TEST(QlxFrame, SearchRequestBytes) {
  // 0x02 + 0x2B + 0x00 + 0xD2 = 0xFF, so the check byte 0xD2 closes the sum, and LEN 2 covers the
  // address and command with no data.
  EXPECT_EQ(EncodeFrame(kAnyDevice, cmdIdentity, {}), (Bytes{0x02, 0x02, 0x2B, 0x00, 0xD2, 0x03}));
}

TEST(QlxFrame, CheckByteMakesTheSumOfLenToCheck255) {
  const Bytes data{0x10, 0x00};
  const auto frame = EncodeFrame('a', cmdInfoBlock, data);
  ASSERT_EQ(frame.size(), 8u);
  // LEN 4 is the two data bytes plus the address and command.
  EXPECT_EQ(frame[1], 4);
  unsigned sum = 0;
  for (std::size_t i = 1; i < frame.size() - 1; ++i) sum += frame[i];
  EXPECT_EQ(sum & 0xFF, 0xFFu);
  EXPECT_EQ(frame.back(), kEtx);
}

TEST(QlxFrame, DecoderFindsFramesInNoiseAndAcrossChunks) {
  FrameDecoder decoder;
  const auto a = EncodeFrame(kMasterAddress, cmdIdentity, Bytes{'P', 'X', 0});
  const auto b = EncodeFrame(kMasterAddress, cmdState, Bytes{});
  Bytes stream{0xFF, 0x00};
  stream.insert(stream.end(), a.begin(), a.end());
  stream.insert(stream.end(), b.begin(), b.end());
  // Feed in two uneven chunks.
  auto first = decoder.Feed(std::span(stream).first(5));
  EXPECT_TRUE(first.empty());
  auto rest = decoder.Feed(std::span(stream).subspan(5));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].command, cmdIdentity);
  EXPECT_EQ(rest[0].data, (Bytes{'P', 'X', 0}));
  EXPECT_TRUE(rest[0].checksumOk);
  EXPECT_EQ(rest[1].command, cmdState);
  EXPECT_TRUE(rest[1].data.empty());
  EXPECT_EQ(decoder.PendingBytes(), 0u);
}

TEST(QlxFrame, DecoderReportsWrongChecksumAndSkipsBrokenFrames) {
  FrameDecoder decoder;
  auto bad = EncodeFrame('a', cmdIdentity, {});
  // Byte 4 is the check byte of a frame without data. The frame is still returned, marked as bad.
  bad[4] ^= 0x01;
  EXPECT_FALSE(decoder.Feed(bad).at(0).checksumOk);

  // LEN below 2 and a missing ETX are dropped; the good frame after them is found.
  Bytes broken{0x02, 0x01, 0x02, 0x03, 0x61, 0x00, 0x55, 0xD2, 0x77};
  const auto good = EncodeFrame('b', cmdState, {});
  broken.insert(broken.end(), good.begin(), good.end());
  const auto frames = decoder.Feed(broken);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].address, 'b');
}

TEST(QlxFrame, OversizedDataIsCut) {
  const Bytes data(300, 0x11);
  const auto frame = EncodeFrame('a', 5, data);
  // LEN counts the data plus 2 and is shown here to reach 255, so the data is cut to kMaxData and
  // the frame is 6 bytes longer than that.
  EXPECT_EQ(frame.size(), kMaxData + 6);
  EXPECT_EQ(frame[1], 255);
}
