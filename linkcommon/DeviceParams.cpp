/*
 * Translates between device parameter bytes and the callers' decimal texts, whose fields are
 * separated by carriage returns. Answers are read with a little-endian reader and written out
 * field by field with AppendField. Texts are split with CallerItems and packed into request bytes.
 * The RMNova block goes both ways through one field table of name, offset and size, so formatting
 * and building keep the same line order.
 */
#include "linkcommon/DeviceParams.h"

#include <algorithm>

#include "linkcommon/LinkText.h"
#include "linkcommon/LogCodec.h"

namespace linkcommon::params {
namespace {

// Bytes past the end read as zero, so a short answer gives partial values instead of reading
// beyond the span. Example: {0x34, 0x12} at offset 0 with size 2 gives 0x1234.
std::uint32_t ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    if (offset + static_cast<std::size_t>(i) < bytes.size())
      value |= static_cast<std::uint32_t>(bytes[offset + static_cast<std::size_t>(i)]) << (8 * i);
  return value;
}

// The caller must size out so that offset + size fits; RmNovaBlock's fields end at byte 49, inside
// its 50 bytes.
void PutLe(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int64_t InRange(std::int64_t value, std::int64_t low, std::int64_t high, std::int64_t fallback) {
  return value >= low && value <= high ? value : fallback;
}

// Offsets run without gaps from 0 through 48, the last field ending at byte 49; the table order is
// the text line order.
constexpr TBlockField kRmNovaFields[] = {
    {"display act", 0, 1},   {"display default", 1, 1}, {"switch out", 2, 1},     {"switch level", 3, 1},
    {"switch pulse", 4, 1},  {"save time", 5, 2},       {"reserved", 7, 1},       {"bus address", 8, 1},
    {"ip 1", 9, 1},          {"ip 2", 10, 1},           {"ip 3", 11, 1},          {"ip 4", 12, 1},
    {"net mask 1", 13, 1},   {"net mask 2", 14, 1},     {"net mask 3", 15, 1},    {"net mask 4", 16, 1},
    {"gateway 1", 17, 1},    {"gateway 2", 18, 1},      {"gateway 3", 19, 1},     {"gateway 4", 20, 1},
    {"modbus address", 21, 1}, {"period a", 22, 1},     {"limit a", 23, 4},       {"period b", 27, 1},
    {"limit b", 28, 4},      {"period c", 32, 1},       {"limit c", 33, 4},       {"alarm sum", 37, 4},
    {"pulse", 41, 2},        {"baud rate", 43, 2},      {"parity", 45, 1},        {"stop bits", 46, 1},
    {"reserved", 47, 1},     {"protocol", 48, 1},
};

}  // namespace

std::string ListLines(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 4);
  for (auto byte : bytes) AppendField(out, static_cast<std::int64_t>(byte));
  return out;
}

std::vector<std::uint8_t> DataListBytes(std::string_view text, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  for (const auto& item : CallerItems(text)) {
    // The limit is checked before each push. Example: "300\rabc\r\r7" gives {44, 0}, since 300 &
    // 0xFF is 44, "abc" is 0, and the empty field ends the data before 7.
    if (item.empty() || bytes.size() >= limit) break;
    bytes.push_back(static_cast<std::uint8_t>(ParseInt64(item).value_or(0) & 0xFF));
  }
  return bytes;
}

std::int32_t DataListWriteResult(std::span<const std::uint8_t> answer) {
  // Bytes 0 and 1, little-endian and unsigned, so the result lies in 0..65535.
  return answer.size() >= 2 ? static_cast<std::int32_t>(ReadLe(answer, 0, 2)) : 0;
}

std::array<std::uint8_t, 3> DeviceTextRequest(std::int64_t textNumber, std::uint8_t language) {
  // Example: 300 is 0x012C, sent as 0x2C, 0x01, language; -1 becomes 0xFFFF.
  const auto number = static_cast<std::uint64_t>(textNumber) & 0xFFFF;
  return {static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8), language};
}

std::string DeviceTextOf(std::span<const std::uint8_t> answer) {
  const auto end = std::find(answer.begin(), answer.end(), std::uint8_t{0});
  return std::string(answer.begin(), end);
}

TRm6000Settings ParseRm6000Settings(std::string_view text) {
  const auto items = CallerItems(text);
  TRm6000Settings settings;
  // The fallback -1 lies outside every range, so a missing field ends up with the same default as
  // an out-of-range one.
  settings.outputMode = static_cast<std::uint8_t>(InRange(ItemNumber(items, 0, -1), 0, 1, 0));
  settings.level = static_cast<std::uint8_t>(InRange(ItemNumber(items, 1, -1), 0, 1, 0));
  settings.pulses = static_cast<std::int16_t>(InRange(ItemNumber(items, 2, -1), 5, 200, 5));
  settings.saveTime = static_cast<std::int16_t>(InRange(ItemNumber(items, 3, -1), 1, 120, 1));
  return settings;
}

std::vector<std::uint8_t> Rm6000WriteRequest(const TRm6000Settings& s) {
  // The 16-bit unsigned cast keeps the two's complement bits, which FormatRm6000Settings reads
  // back as signed.
  const auto pulses = static_cast<std::uint16_t>(s.pulses);
  const auto saveTime = static_cast<std::uint16_t>(s.saveTime);
  return {1,
          0,
          s.outputMode,
          s.level,
          static_cast<std::uint8_t>(pulses & 0xFF),
          static_cast<std::uint8_t>(pulses >> 8),
          static_cast<std::uint8_t>(saveTime & 0xFF),
          static_cast<std::uint8_t>(saveTime >> 8)};
}

std::string FormatRm6000Settings(std::span<const std::uint8_t> answer) {
  std::string out;
  if (answer.size() < kRm6000SettingsAnswer) return out;
  AppendField(out, static_cast<std::int64_t>(answer[0]));
  AppendField(out, static_cast<std::int64_t>(answer[1]));
  AppendField(out, static_cast<std::int64_t>(static_cast<std::int16_t>(ReadLe(answer, 2, 2))));
  AppendField(out, static_cast<std::int64_t>(static_cast<std::int16_t>(ReadLe(answer, 4, 2))));
  return out;
}

std::span<const TBlockField> RmNovaFields() { return kRmNovaFields; }

std::string FormatRmNovaUserPara(std::span<const std::uint8_t> answer) {
  std::string out;
  // The answer must hold the 2-byte version and the whole 50-byte block, so at least 52 bytes.
  if (answer.size() <= kRmNovaAnswerHead + kRmNovaBlockSize - 1) return out;
  const auto block = answer.subspan(kRmNovaAnswerHead);
  for (const auto& field : kRmNovaFields) AppendField(out, static_cast<std::int64_t>(ReadLe(block, field.offset, field.size)));
  return out;
}

std::vector<std::uint8_t> RmNovaBlock(std::string_view text) {
  const auto items = CallerItems(text);
  std::vector<std::uint8_t> block(kRmNovaBlockSize, 0);
  for (std::size_t i = 0; i < std::size(kRmNovaFields); ++i) {
    const auto& field = kRmNovaFields[i];
    PutLe(block, field.offset, static_cast<std::uint32_t>(ItemNumber(items, i, 0)), field.size);
  }
  return block;
}

std::vector<std::uint8_t> BlockWriteRequest(std::span<const std::uint8_t> prefix, std::string_view text,
                                            std::size_t fixedSize) {
  std::vector<std::uint8_t> request(prefix.begin(), prefix.end());
  // Keeps prefix plus values at no more than kMaxListBytes + 1 bytes: a 1-byte prefix leaves room
  // for 252 bytes, a 3-byte prefix for 250.
  const std::size_t room = kMaxListBytes + 1 - std::min(prefix.size(), kMaxListBytes);
  auto values = DataListBytes(text, fixedSize != 0 ? std::min(fixedSize, room) : room);
  // Padding happens only with a fixedSize. Example: fixedSize 50 and text "1\r2" give 1, 2 and
  // then 48 zeros after the prefix; a fixedSize above room is cut to room.
  if (fixedSize != 0) values.resize(std::min(fixedSize, room), 0);
  request.insert(request.end(), values.begin(), values.end());
  return request;
}

}  // namespace linkcommon::params
