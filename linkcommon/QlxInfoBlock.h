#pragma once
// The QLX sensor info block (a 32-byte header and one 32-byte descriptor per
// channel, little-endian) and the full-info text built from it. Pure functions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace linkcommon::qlx {

inline constexpr std::size_t kInfoPieceSize = 16;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kChannelDescriptorSize = 32;
inline constexpr std::uint8_t kSmartSensorClass = 2;
inline constexpr int kMaxChannels = 32;
// With ChannelCount 0 the reader goes on until a read fails or this many pieces.
inline constexpr int kMaxInfoPieces = 66;

struct SensorInfoHeader {
  std::uint8_t deviceClass = kSmartSensorClass;
  std::uint8_t deviceType = 0;
  std::uint8_t dataVersion = 0;
  std::uint8_t dataExtension = 0;
  std::uint32_t materialNumber = 0;
  std::uint32_t serialNumber = 0;
  std::array<char, 4> serialAddition{};
  std::uint8_t multipacketSize = 0;
  std::uint8_t supportedFeatures = 0;
  std::uint8_t channelCount = 0;
  std::uint8_t supportedFeatures1 = 0;
  std::uint32_t activityMask = 0;
  std::uint32_t minMask = 0;
  std::uint32_t maxMask = 0;
};

struct ChannelDescriptor {
  std::int32_t lowerRange = 0;
  std::int32_t upperRange = 0;
  std::int16_t lowerRawRange = 0;
  std::int16_t upperRawRange = 0;
  std::string name;  // at most 10 bytes are stored
  std::string unit;  // at most 8 bytes are stored
  std::uint8_t decimals = 0;
  std::uint8_t dataSize = 2;
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const SensorInfoHeader& header);
std::array<std::uint8_t, kChannelDescriptorSize> EncodeChannel(const ChannelDescriptor& channel);
SensorInfoHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
ChannelDescriptor DecodeChannel(std::span<const std::uint8_t, kChannelDescriptorSize> bytes);

// Characters up to the first zero byte, at most maxLength of them.
std::string FixedText(std::span<const std::uint8_t> bytes, std::size_t maxLength);

// The device serial of the header's first 16 bytes: the four SerialAddition
// characters (up to the first zero) followed by SerialNumber in decimal, the
// number only when it is not 0 unless alwaysNumber is set.
std::string SerialText(std::span<const std::uint8_t> firstPiece, bool alwaysNumber);

// The full-info text: the trimmed identity line, then (when the block's class
// byte is 2) the 14 header lines and 8 lines per channel, every line ended by a
// carriage return. Bytes missing from the block read as 0.
std::string FormatFullInfo(std::string_view identity, std::span<const std::uint8_t> block);

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace linkcommon::qlx
