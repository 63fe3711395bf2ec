// The hex lines a whole KTP log part is kept in between block calls.

#include <gtest/gtest.h>

#include "tcplink32/AnswerDecoders.h"

using namespace tcplink;
using Bytes = std::vector<std::uint8_t>;

TEST(HexLines, RoundTrip) {
  const Bytes bytes{0x00, 0xAB, 0x7F};
  EXPECT_EQ(HexLine(bytes), "00\rAB\r7F\r");
  EXPECT_EQ(HexLineBytes(HexLine(bytes)), bytes);
}

