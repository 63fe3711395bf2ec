#pragma once
// The measuring values of a QLX device (command 3, KTP service 3): the
// caller's channel-mask text says which channels report, with which value
// size and whether a minimum and maximum follow the value. Pure: text and
// bytes in, carriage-return lines out; nothing throws.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon::qlx {

// A channel-mask text: ChannelCount, ActivityMask, MinMask, MaxMask, then the
// DataSize of every channel, separated by carriage returns or byte 182.
struct ChannelMask {
  std::int64_t count = -1;   // -1 when the first item is not a number
  std::uint32_t activity = 0;  // masks: the low 32 bits of a decimal number, 0 when unreadable
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  // One size per channel (at most 32 channels, none when count <= 0); 2 when
  // the item is missing or not a number.
  std::vector<int> dataSizes;
  // Carriage returns of the text once one is appended at its end (so also the
  // number of fields, empty ones counted); callers judge from it whether all
  // fields are there.
  int carriageReturns = 0;
};

ChannelMask ParseChannelMask(std::string_view text);

// Walks the answer channel by channel: an active channel gives its value, then
// its minimum and maximum where the masks say, each DataSize bytes (1 unsigned,
// 2 signed 16-bit, 4 signed 32-bit, little-endian) and written as a decimal
// line. A channel of another size takes no bytes and writes nothing. Returns
// false when the answer ends before the masks are satisfied; the lines decoded
// until then stay in `out`.
bool DecodeMeasuringValues(const ChannelMask& mask, std::span<const std::uint8_t> answer, std::string& out);

}  // namespace linkcommon::qlx
