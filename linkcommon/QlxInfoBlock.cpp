/*
 * Converts between the byte layout of the sensor info block and its structs, and renders a
 * received block as full-info text. The Put helpers write little-endian numbers and text into a
 * zero-initialised array, and ReadU16 and ReadU32 read them back at the same offsets. This makes
 * EncodeHeader and DecodeHeader, and EncodeChannel and DecodeChannel, mirror images.
 * FormatFullInfo pads the block, decodes the header and each announced channel with the Decode
 * functions, and appends every field through AppendField.
 */
#include "linkcommon/QlxInfoBlock.h"

#include <algorithm>
#include <vector>

#include "linkcommon/LinkText.h"

namespace linkcommon::qlx {
namespace {

void PutU16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutText(std::span<std::uint8_t> out, std::size_t offset, std::size_t width, std::string_view text) {
  // Copies at most width bytes and writes no terminator. Shorter text relies on the array being
  // zeroed, and a text of exactly width bytes fills the field with no zero.
  const std::size_t n = std::min(width, text.size());
  std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Low byte first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const SensorInfoHeader& h) {
  std::array<std::uint8_t, kHeaderSize> out{};
  out[0] = h.deviceClass;
  out[1] = h.deviceType;
  out[2] = h.dataVersion;
  out[3] = h.dataExtension;
  PutU32(out, 4, h.materialNumber);
  PutU32(out, 8, h.serialNumber);
  // All four characters are copied, zeros included, so DecodeHeader gets back the same array.
  PutText(out, 12, 4, std::string_view(h.serialAddition.data(), h.serialAddition.size()));
  out[16] = h.multipacketSize;
  out[17] = h.supportedFeatures;
  out[18] = h.channelCount;
  out[19] = h.supportedFeatures1;
  PutU32(out, 20, h.activityMask);
  PutU32(out, 24, h.minMask);
  PutU32(out, 28, h.maxMask);
  return out;
}

std::array<std::uint8_t, kChannelDescriptorSize> EncodeChannel(const ChannelDescriptor& c) {
  std::array<std::uint8_t, kChannelDescriptorSize> out{};
  // Signed ranges are stored as their two's-complement bits and DecodeChannel casts them back, so
  // -1 round-trips through 0xFFFFFFFF.
  PutU32(out, 0, static_cast<std::uint32_t>(c.lowerRange));
  PutU32(out, 4, static_cast<std::uint32_t>(c.upperRange));
  PutU16(out, 8, static_cast<std::uint16_t>(c.lowerRawRange));
  PutU16(out, 10, static_cast<std::uint16_t>(c.upperRawRange));
  // Names longer than 10 bytes and units longer than 8 are cut here.
  PutText(out, 12, 10, c.name);
  PutText(out, 22, 8, c.unit);
  out[30] = c.decimals;
  out[31] = c.dataSize;
  return out;
}

SensorInfoHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> b) {
  SensorInfoHeader h;
  h.deviceClass = b[0];
  h.deviceType = b[1];
  h.dataVersion = b[2];
  h.dataExtension = b[3];
  h.materialNumber = ReadU32(b, 4);
  h.serialNumber = ReadU32(b, 8);
  // The four bytes are copied raw, zeros included, unlike the FixedText reads elsewhere in this
  // file.
  std::copy_n(b.begin() + 12, 4, h.serialAddition.begin());
  h.multipacketSize = b[16];
  h.supportedFeatures = b[17];
  h.channelCount = b[18];
  h.supportedFeatures1 = b[19];
  h.activityMask = ReadU32(b, 20);
  h.minMask = ReadU32(b, 24);
  h.maxMask = ReadU32(b, 28);
  return h;
}

ChannelDescriptor DecodeChannel(std::span<const std::uint8_t, kChannelDescriptorSize> b) {
  ChannelDescriptor c;
  c.lowerRange = static_cast<std::int32_t>(ReadU32(b, 0));
  c.upperRange = static_cast<std::int32_t>(ReadU32(b, 4));
  c.lowerRawRange = static_cast<std::int16_t>(ReadU16(b, 8));
  c.upperRawRange = static_cast<std::int16_t>(ReadU16(b, 10));
  // FixedText stops at the first zero byte, so a name padded by PutText comes back without its
  // padding.
  c.name = FixedText(b.subspan(12, 10), 10);
  c.unit = FixedText(b.subspan(22, 8), 8);
  c.decimals = b[30];
  c.dataSize = b[31];
  return c;
}

std::string FixedText(std::span<const std::uint8_t> bytes, std::size_t maxLength) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < maxLength && bytes[i] != 0; ++i)
    text.push_back(static_cast<char>(bytes[i]));
  return text;
}

std::string SerialText(std::span<const std::uint8_t> firstPiece, bool alwaysNumber) {
  // firstPiece must hold at least 16 bytes, since the addition is read at 12 to 15 and the number
  // at 8 to 11. Example: "AB", two zeros and number 1234 give "AB1234". With number 0 the result
  // is "AB" unless alwaysNumber is set.
  std::string serial = FixedText(firstPiece.subspan(12, 4), 4);
  const std::uint32_t number = ReadU32(firstPiece, 8);
  if (alwaysNumber || number != 0) serial += std::to_string(number);
  return serial;
}

std::string FormatFullInfo(std::string_view identity, std::span<const std::uint8_t> block) {
  std::string text;
  AppendField(text, Trim(identity));
  // An empty block or one of any other class yields the identity line alone.
  if (block.empty() || block[0] != kSmartSensorClass) return text;

  // Pad so that every field of the header and of every announced channel can be read.
  std::vector<std::uint8_t> padded(block.begin(), block.end());
  // 32 + 32 * 32 = 1056 bytes. A longer block keeps its length, but nothing beyond byte 1056 is
  // ever read.
  padded.resize(std::max(padded.size(), kHeaderSize + kChannelDescriptorSize * kMaxChannels), 0);
  const auto header = DecodeHeader(std::span<const std::uint8_t, kHeaderSize>(padded.data(), kHeaderSize));

  AppendField(text, header.deviceClass);
  AppendField(text, header.deviceType);
  AppendField(text, header.dataVersion);
  AppendField(text, header.dataExtension);
  AppendField(text, header.materialNumber);
  AppendField(text, header.serialNumber);
  // The addition is read again from the padded bytes through FixedText, so here it ends at its
  // first zero byte.
  AppendField(text, FixedText(std::span(padded).subspan(12, 4), 4));
  AppendField(text, header.multipacketSize);
  AppendField(text, header.supportedFeatures);
  AppendField(text, header.channelCount);
  AppendField(text, header.supportedFeatures1);
  // Masks are printed as signed numbers, so 0xFFFFFFFF appears as -1.
  AppendField(text, static_cast<std::int32_t>(header.activityMask));
  AppendField(text, static_cast<std::int32_t>(header.minMask));
  AppendField(text, static_cast<std::int32_t>(header.maxMask));

  // With a count of 0 or above 32, the text ends after 15 lines: the identity and the 14 header
  // fields.
  if (header.channelCount < 1 || header.channelCount > kMaxChannels) return text;
  for (std::size_t i = 0; i < header.channelCount; ++i) {
    const auto channel = DecodeChannel(std::span<const std::uint8_t, kChannelDescriptorSize>(
        padded.data() + kHeaderSize + kChannelDescriptorSize * i, kChannelDescriptorSize));
    AppendField(text, channel.lowerRange);
    AppendField(text, channel.upperRange);
    AppendField(text, channel.lowerRawRange);
    AppendField(text, channel.upperRawRange);
    AppendField(text, channel.name);
    AppendField(text, channel.unit);
    AppendField(text, channel.decimals);
    AppendField(text, channel.dataSize);
  }
  return text;
}

}  // namespace linkcommon::qlx
