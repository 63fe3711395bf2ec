#pragma once
// The texts of a device's parameter lists and parameter blocks, shared by the
// serial library, the QLXTCP exports of the network library and the
// simulator: list answers as decimal lines, data texts as request bytes, device
// texts, the RM6000 settings block, the RMNova user parameters and the blocks
// whose layout is the device's (one decimal line per byte). Pure functions over
// bytes; every line ends with a carriage return (the serial exports trim it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon::params {

enum Command : std::uint8_t {
  cmdDeviceText = 10,
  cmdElementList = 11,
  cmdOptionList = 12,
  cmdDataList = 13,
  cmdWriteDataList = 14,
  cmdRm6000PartCounter = 108,
  cmdRm6000Settings = 114,
  cmdUserParaWrite = 128,
  cmdUserParaRead = 129,
};

// A list holds at most this many bytes (a QLX frame's data less the list number).
inline constexpr std::size_t kMaxListBytes = 252;

// Every byte as an unsigned decimal line.
std::string ListLines(std::span<const std::uint8_t> bytes);

// The bytes of a data text: decimal fields separated by carriage returns (or
// byte 182); each field sent as its low 8 bits, a field that is not a number
// as 0; the first empty field or the end of the text ends the data. At most
// `limit` bytes.
std::vector<std::uint8_t> DataListBytes(std::string_view text, std::size_t limit = kMaxListBytes);

// The device's 16-bit answer to a data-list write; 0 when it has fewer than 2 bytes.
std::int32_t DataListWriteResult(std::span<const std::uint8_t> answer);

// Text number (its low 16 bits, little-endian) and language.
std::array<std::uint8_t, 3> DeviceTextRequest(std::int64_t textNumber, std::uint8_t language);
// The answer's bytes up to the first zero byte or its end.
std::string DeviceTextOf(std::span<const std::uint8_t> answer);

// ---- RM6000 settings (command 114: read [0, 0], write [1, 0, block]) ----

struct TRm6000Settings {
  std::uint8_t outputMode = 0;  // 0 or 1
  std::uint8_t level = 0;       // 0 or 1
  std::int16_t pulses = 5;      // 5 to 200
  std::int16_t saveTime = 1;    // 1 to 120
};
inline constexpr std::size_t kRm6000SettingsAnswer = 6;
// Four lines; a missing, unreadable or out-of-range field takes its default.
TRm6000Settings ParseRm6000Settings(std::string_view text);
// 1, 0, mode, level, pulses (low, high), save time (low, high).
std::vector<std::uint8_t> Rm6000WriteRequest(const TRm6000Settings& settings);
// Four lines from an answer of at least 6 bytes; empty for a shorter one.
std::string FormatRm6000Settings(std::span<const std::uint8_t> answer);

// ---- RMNova user parameters (read 129: a 16-bit block version, then the
// 50-byte block; write 128: the block) ----

inline constexpr std::size_t kRmNovaBlockSize = 50;
// A read answer carries the block version before the block.
inline constexpr std::size_t kRmNovaAnswerHead = 2;
struct TBlockField {
  const char* name;
  std::size_t offset;
  int size;  // 1, 2 or 4 bytes, unsigned
};
// The block's fields in the order of the text lines.
std::span<const TBlockField> RmNovaFields();
// One line per field from an answer of more than 51 bytes; empty for a shorter one.
std::string FormatRmNovaUserPara(std::span<const std::uint8_t> answer);
// The 50-byte block from a text in the same order; missing or unreadable fields are 0.
std::vector<std::uint8_t> RmNovaBlock(std::string_view text);

// ---- Blocks whose layout is the device's ----

// The request of a block write: the prefix, then the text's fields as bytes
// (as a data text), padded with zeros to `fixedSize` bytes after the prefix
// when it is not 0.
std::vector<std::uint8_t> BlockWriteRequest(std::span<const std::uint8_t> prefix, std::string_view text,
                                            std::size_t fixedSize = 0);

}  // namespace linkcommon::params
