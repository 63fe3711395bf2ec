// The one measuring-value decoder of both link libraries: the caller's
// channel-mask text and the walk over the answer bytes.

#include <gtest/gtest.h>

#include "linkcommon/QlxMeasuringValues.h"

using namespace linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;

namespace {
const std::string kPilcrow(1, static_cast<char>(182));
}  // namespace

TEST(ChannelMaskText, FieldsSeparatorsAndFallbacks) {
  const struct {
    std::string text;
    std::int64_t count;
    std::uint32_t activity, min, max;
    std::vector<int> sizes;
    int carriageReturns;
  } cases[] = {
      {"2\r3\r0\r0\r2\r2\r", 2, 3, 0, 0, {2, 2}, 7},
      // byte 182 stands in for the carriage return; blanks around numbers are read
      {"2" + kPilcrow + " 3 " + kPilcrow + "0" + kPilcrow + "0" + kPilcrow + "x" + kPilcrow + "1", 2, 3, 0, 0, {2, 1}, 6},
      // a count that is not a number is -1 and reads no sizes
      {"x\r3\r0\r0\r2\r", -1, 3, 0, 0, {}, 6},
      {"0\r0\r0\r0\r", 0, 0, 0, 0, {}, 5},
      {"", -1, 0, 0, 0, {}, 1},
      // masks keep their low 32 bits; -1 is every bit
      {"1\r-1\r4294967297\rq\r4\r", 1, 0xFFFFFFFFu, 1, 0, {4}, 6},
      // missing sizes are 2; a size out of range is no size at all
      {"3\r7\r0\r0\r1\r99999999999\r", 3, 7, 0, 0, {1, 0, 2}, 7},
      // at most 32 channels
      {"40\r0\r0\r0\r", 40, 0, 0, 0, std::vector<int>(32, 2), 5},
  };
  for (const auto& c : cases) {
    const auto mask = ParseChannelMask(c.text);
    EXPECT_EQ(mask.count, c.count) << c.text;
    EXPECT_EQ(mask.activity, c.activity) << c.text;
    EXPECT_EQ(mask.min, c.min) << c.text;
    EXPECT_EQ(mask.max, c.max) << c.text;
    EXPECT_EQ(mask.dataSizes, c.sizes) << c.text;
    EXPECT_EQ(mask.carriageReturns, c.carriageReturns) << c.text;
  }
}

TEST(MeasuringValueAnswer, MasksAndSizesChooseTheLines) {
  const struct {
    const char* mask;
    Bytes answer;
    bool complete;
    const char* lines;
  } cases[] = {
      // two 16-bit values without minimum or maximum
      {"2\r3\r0\r0\r2\r2\r", {0x10, 0x00, 0xFE, 0xFF}, true, "16\r-2\r"},
      // ActivityMask 5, MinMask 1: value and minimum of channel 0, channel 1 takes no bytes
      {"3\r5\r1\r0\r2\r2\r2", {0x10, 0x00, 0xFE, 0xFF, 0x05, 0x00}, true, "16\r-2\r5\r"},
      // value, minimum and maximum of four bytes, signed
      {"1\r1\r1\r1\r4\r", {0x64, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, true, "100\r-1\r65536\r"},
      // size 1 is unsigned
      {"2\r3\r0\r0\r2\r1\r", {0x01, 0x80, 0xFF}, true, "-32767\r255\r"},
      // a size other than 1, 2 or 4 takes no bytes and writes nothing
      {"2\r3\r0\r0\r3\r1\r", {0x07}, true, "7\r"},
      // extra answer bytes are left alone
      {"1\r1\r0\r0\r1\r", {0x09, 0x01, 0x02}, true, "9\r"},
      // an answer shorter than the masks ask for keeps the lines before the gap
      {"2\r3\r0\r0\r1\r4\r", {0x05, 0x01}, false, "5\r"},
      {"1\r1\r0\r0\r2\r", {}, false, ""},
      // no active channel: nothing to read
      {"2\r0\r3\r3\r2\r2\r", {}, true, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeMeasuringValues(ParseChannelMask(c.mask), c.answer, out), c.complete) << c.mask;
    EXPECT_EQ(out, c.lines) << c.mask;
  }
}
