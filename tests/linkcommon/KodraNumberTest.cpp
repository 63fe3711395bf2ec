// The KODRA number codec, the texts built from it and the serial KODRA frame.

#include <gtest/gtest.h>

#include <cmath>

#include "linkcommon/KodraFrame.h"
#include "linkcommon/KodraNumber.h"

namespace kodra = linkcommon::kodra;
using Bytes = std::vector<std::uint8_t>;

TEST(KodraNumber, DecodesMantissaAndExponent) {
  struct Case {
    Bytes bytes;
    double value;
  };
  const std::vector<Case> cases{
      {{0x00, 0x00, 0x80, 0x7F}, 1.0},   // mantissa 2^23, exponent 127
      {{0x00, 0x00, 0xC0, 0x80}, 3.0},   // 1.5 * 2
      {{0x00, 0x00, 0x40, 0x80}, 1.0},   // the encoder's form of 1.0
      {{0x00, 0x00, 0x00, 0x00}, 0.0},
      {{0x00, 0x00, 0x40, 0x7F}, 0.5},
      {{0xFF, 0xFF, 0xFF, 0x80}, 2.0 * (16777215.0 / 8388608.0)},
      {{0x00, 0x00, 0x80}, 0.0},  // short: no number
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(kodra::DecodeNumber(c.bytes), c.value) << ::testing::PrintToString(c.bytes);
}

TEST(KodraNumber, EncodesInTheNormalFormAndRoundTrips) {
  // The encoder keeps the mantissa at 0x40 or more in its top byte: 1.0 is 0x400000 / 2^23 = 0.5
  // times 2^(0x80 - 127) = 2, and 3.0 is 0.75 · 4.
  EXPECT_EQ(kodra::EncodeNumber(1.0), (kodra::NumberBytes{0x00, 0x00, 0x40, 0x80}));
  EXPECT_EQ(kodra::EncodeNumber(3.0), (kodra::NumberBytes{0x00, 0x00, 0x60, 0x81}));
  EXPECT_EQ(kodra::EncodeNumber(0.0), (kodra::NumberBytes{0, 0, 0, 0}));
  EXPECT_EQ(kodra::EncodeNumber(-2.0), (kodra::NumberBytes{0, 0, 0, 0})) << "no sign in the format";
  EXPECT_EQ(kodra::EncodeNumber(std::nan("")), (kodra::NumberBytes{0, 0, 0, 0}));
  EXPECT_EQ(kodra::EncodeNumber(1e300), (kodra::NumberBytes{0xFF, 0xFF, 0xFF, 0xFF})) << "saturates";
  // The 1e-6 relative tolerance is looser than the 2^-22 step of a normal-form mantissa, so each
  // value must come back to within rounding.
  for (double value : {1.0, 3.0, 0.25, 12.5, 1000.0, 65536.0, 2147483647.0, 1e-3}) {
    const auto bytes = kodra::EncodeNumber(value);
    EXPECT_NEAR(kodra::DecodeNumber(bytes), value, value * 1e-6) << value;
  }
}

TEST(KodraNumber, TextsOfValuesAndSettings) {
  const Bytes values{0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0xC0, 0x80, 0x00, 0x00, 0x40, 0x7F, 0xAA};
  // The 13 bytes hold three whole four-byte numbers and one leftover byte, which is dropped. Each
  // value is followed by a blank, and the second argument starts the reading at byte 4, which
  // skips the first number.
  EXPECT_EQ(kodra::ValueText(values), "1 3 0.5 ") << "a trailing part of a number is left out";
  EXPECT_EQ(kodra::ValueText(values, 4), "3 0.5 ");
  EXPECT_EQ(kodra::ValueText(Bytes{1, 2}), "");
  // The first five words are dropped and so is the trailing blank; fewer words than that leave
  // nothing.
  EXPECT_EQ(kodra::DropWords("1 2 3 4 5 6 7 ", 5), "6 7");
  EXPECT_EQ(kodra::DropWords("1 2 3 ", 5), "");
  EXPECT_EQ(kodra::FormatNumber(1e20), "1e+20");
  EXPECT_EQ(kodra::IpSettingsText(Bytes{10, 0, 0, 7, 255}), "10.0.0.7 255.");
  EXPECT_EQ(kodra::ParseIpSettings("192.168.1.50 255.255.255.0 192.168.1.1"),
            (std::array<std::uint8_t, 12>{192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1}));
  // Field by field, 1 stays 1, x reads 0 and 300 keeps its low byte 44, and the nine bytes not
  // given are 0.
  EXPECT_EQ(kodra::ParseIpSettings("1.x.300"), (std::array<std::uint8_t, 12>{1, 0, 44}))
      << "not a number reads 0, a number takes its low byte, missing ones are 0";
  // U24At reads three bytes from the offset, low byte first: 2, 3, 4 gives 0x040302. From offset 2
  // only two bytes are left, so it gives 0.
  EXPECT_EQ(kodra::U24At(Bytes{1, 2, 3, 4}, 1), 0x040302u);
  EXPECT_EQ(kodra::U24At(Bytes{1, 2, 3, 4}, 2), 0u);
}

TEST(KodraNumber, RequestsRefuseSelectorsOutOfRange) {
  EXPECT_FALSE(kodra::MeasuringValuesRequest(0, 0, 3));
  EXPECT_FALSE(kodra::MeasuringValuesRequest(2, 0, 0));
  EXPECT_FALSE(kodra::MeasuringValuesRequest(0, 2, 0));
  EXPECT_FALSE(kodra::PartLogRequest(0, 2, 0, 0));
  const auto request = kodra::MeasuringValuesRequest(1, 0, 2);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->payload, (Bytes{1, 0, 0, 0, 0, 0, 2, 0, 0}));
  // The accepted request carries a nine-byte payload, and the length is 6 more than that, 15,
  // which matches the frame's length field in the test below.
  EXPECT_EQ(request->Length(), 15);
}

TEST(KodraFrame, EncodesAndDecodesAndResynchronises) {
  const kodra::Frame request{7, 255, 66, 3, 9, {1, 0, 0}};
  const Bytes bytes = kodra::EncodeFrame(request);
  // The length 9 is written twice, two bytes each, between the two 0x68 bytes. It counts the nine
  // bytes from the 7 to the last payload byte. The checksum is their sum, kept to its low 8 bits,
  // and 0x16 ends the frame.
  EXPECT_EQ(bytes, (Bytes{0x68, 9, 0, 9, 0, 0x68, 7, 255, 66, 3, 9, 0, 1, 0, 0,
                          static_cast<std::uint8_t>((7 + 255 + 66 + 3 + 9 + 1) & 0xFF), 0x16}));
  kodra::FrameDecoder decoder;
  // The decoder has to drop these four bytes and find the real start after them.
  Bytes stream{0x00, 0x68, 0x05, 0x00};  // noise and a start that cannot be a frame
  stream.insert(stream.end(), bytes.begin(), bytes.end());
  Bytes broken = bytes;
  // Flipping one bit of the checksum byte still gives a frame, but one marked as bad.
  broken[broken.size() - 2] ^= 1;
  stream.insert(stream.end(), broken.begin(), broken.end());
  // The stream is cut ten bytes in, which is six bytes into the first real frame, so the decoder
  // must carry the partial frame over to the next Feed.
  auto frames = decoder.Feed(std::span(stream).first(10));
  const auto rest = decoder.Feed(std::span(stream).subspan(10));
  frames.insert(frames.end(), rest.begin(), rest.end());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].checksumOk);
  EXPECT_EQ(frames[0].function, 66);
  EXPECT_EQ(frames[0].payload, (Bytes{1, 0, 0}));
  EXPECT_FALSE(frames[1].checksumOk);
  EXPECT_EQ(decoder.PendingBytes(), 0u);
  Bytes wrongEnd = bytes;
  wrongEnd.back() = 0x17;
  // DecodeFrame refuses an end byte other than 0x16, and a frame missing its last byte.
  EXPECT_FALSE(kodra::DecodeFrame(wrongEnd));
  EXPECT_FALSE(kodra::DecodeFrame(std::span(bytes).first(bytes.size() - 1)));
}
