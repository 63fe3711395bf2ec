/*
 * Turns a channel-mask text into a ChannelMask, which then cuts a measuring-values answer into
 * decimal lines. ParseChannelMask must run first; DecodeMeasuringValues only reads the mask and
 * appends to out.
 */
#include "linkcommon/QlxMeasuringValues.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "linkcommon/LinkText.h"
#include "linkcommon/QlxInfoBlock.h"

namespace linkcommon::qlx {
namespace {

constexpr int kDefaultDataSize = 2;

// A missing field or a non-number gives the default size 2. A negative number gives 0, which
// DecodeMeasuringValues then skips.
int DataSizeItem(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size()) return kDefaultDataSize;
  const auto value = ParseInt64(fields[index]);
  if (!value) return kDefaultDataSize;
  // A number out of int range is a size like any other unknown one: no bytes.
  if (*value < 0 || *value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(*value);
}

}  // namespace

ChannelMask ParseChannelMask(std::string_view text) {
  ChannelMask mask;
  // The appended separator makes carriageReturns equal the field count: a text with two separators
  // gets a third, for three fields.
  const std::string normalised = NormaliseSeparators(text) + kFieldSeparator;
  mask.carriageReturns = static_cast<int>(std::count(normalised.begin(), normalised.end(), kFieldSeparator));
  const auto fields = SplitFields(normalised);
  const auto number = [&](std::size_t index) -> std::optional<std::int64_t> {
    return index < fields.size() ? ParseInt64(fields[index]) : std::nullopt;
  };
  mask.count = number(0).value_or(-1);
  mask.activity = static_cast<std::uint32_t>(number(1).value_or(0));
  mask.min = static_cast<std::uint32_t>(number(2).value_or(0));
  mask.max = static_cast<std::uint32_t>(number(3).value_or(0));
  // The masks have 32 bits: channels beyond them never report a value.
  const auto channels = std::clamp<std::int64_t>(mask.count, 0, kMaxChannels);
  for (std::int64_t j = 0; j < channels; ++j) mask.dataSizes.push_back(DataSizeItem(fields, static_cast<std::size_t>(4 + j)));
  return mask;
}

bool DecodeMeasuringValues(const ChannelMask& mask, std::span<const std::uint8_t> answer, std::string& out) {
  std::size_t pos = 0;
  // Reads one value of size bytes at pos, and advances pos only when all of those bytes are
  // present.
  const auto take = [&](int size) {
    const auto width = static_cast<std::size_t>(size);
    if (pos + width > answer.size()) return false;
    std::int64_t value = 0;
    switch (size) {
      case 1: value = answer[pos]; break;
      // Two bytes are signed: 0xFF, 0xFF gives -1, while a single byte 0xFF gives 255.
      case 2: value = static_cast<std::int16_t>(ReadU16(answer, pos)); break;
      default: value = static_cast<std::int32_t>(ReadU32(answer, pos)); break;
    }
    pos += width;
    AppendField(out, value);
    return true;
  };
  // Example: activity 5, min 1, sizes {2, 2, 1}. Channel 0 takes its value and minimum (4 bytes),
  // channel 1 is inactive, and channel 2 takes 1 byte. That is 5 bytes in all; bytes after them
  // are ignored.
  for (std::size_t channel = 0; channel < mask.dataSizes.size(); ++channel) {
    const std::uint32_t bit = 1u << channel;
    if ((mask.activity & bit) == 0) continue;
    const int size = mask.dataSizes[channel];
    if (size != 1 && size != 2 && size != 4) continue;
    if (!take(size)) return false;
    if ((mask.min & bit) != 0 && !take(size)) return false;
    if ((mask.max & bit) != 0 && !take(size)) return false;
  }
  return true;
}

}  // namespace linkcommon::qlx
