/*
 * SimDeviceData keeps its own copy of one sensor's configuration and answers QLX commands from it,
 * so writes and erases change only that copy. Handle picks the answer by command number and falls
 * back to the configured blocks for commands it does not know. Log reads need an order: command 4
 * builds the directory snapshot that command 5 reads in blocks, and command 6 opens a log part
 * that command 7 reads in blocks. Without the earlier command, the block reads return whatever the
 * buffer last held, or nothing.
 */
#include "sim/SimDeviceData.h"

#include <algorithm>

#include "linkcommon/QlxInfoBlock.h"

namespace quorta::sim {
namespace {

namespace qlx = linkcommon::qlx;

// The one-byte answer of commands that either take or refuse a request.
constexpr std::uint8_t kAccepted = 0;
constexpr std::uint8_t kRefused = 1;
// The log number with which an erase clears the whole memory.
constexpr std::uint16_t kWholeMemory = 0xFFFF;

// Writes `value` lowest byte first and keeps only `size` bytes, so negatives come out in two's
// complement; Put(out, 0x1234, 2) appends 0x34, 0x12.
void Put(SimBytes& out, std::int64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Little-endian from at most the first four bytes; a shorter span uses the bytes it has, and an
// empty one gives 0.
std::uint32_t U32(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

// Too short a request reads as 0, so a missing log number or part number becomes 0.
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Only 1, 2 and 4 byte values get written into records; any other size gives 0, and LogPart leaves
// that channel out of every record while its descriptor stays in the header.
int ValueSize(const ChannelConfig& channel) {
  const int size = channel.descriptor.dataSize;
  return size == 1 || size == 2 || size == 4 ? size : 0;
}

}  // namespace

SimDeviceData::SimDeviceData(const SensorConfig& config) : config_(config) {}

const LogConfig* SimDeviceData::FindLog(std::uint16_t number) const {
  if (!config_.logs) return nullptr;
  for (const auto& log : *config_.logs)
    if (log.number == number) return &log;
  return nullptr;
}

// Each entry is 2 + 2 + 32 + 4 + 4 = 44 bytes. A longer name is cut at 32 bytes, and a shorter one
// is padded with zero bytes.
SimBytes SimDeviceData::Directory() const {
  SimBytes out;
  if (!config_.logs) return out;
  for (const auto& log : *config_.logs) {
    Put(out, log.number, 2);
    Put(out, 2, 2);
    SimBytes name(32, 0);
    std::copy_n(log.name.begin(), std::min<std::size_t>(log.name.size(), 32), name.begin());
    out.insert(out.end(), name.begin(), name.end());
    Put(out, log.records, 4);
    Put(out, log.startTime, 4);
  }
  return out;
}

// Record i of a log holds, for channel c, the value 10·i + c (with minimum and
// maximum the value + 5 and - 5), its time stamp startTime + i·interval/10 and the state i mod 4.
std::optional<SimBytes> SimDeviceData::LogPart(std::uint16_t number, std::uint16_t part) const {
  const LogConfig* log = FindLog(number);
  // Only parts 0 and 1 exist. An unknown log or a higher part gives nothing, which command 6
  // answers as refused.
  if (!log || part > 1) return std::nullopt;
  SimBytes out;
  if (part == 0) {
    // Header layout: channel count, time mode, states flag, min/max flag, then records, interval,
    // start time and four zero bytes, 20 bytes in all. The count byte wraps above 255 channels.
    out.push_back(static_cast<std::uint8_t>(config_.channels.size()));
    out.insert(out.end(), {log->timeMode, log->states, log->minMax});
    Put(out, log->records, 4);
    Put(out, log->interval, 4);
    Put(out, log->startTime, 4);
    Put(out, 0, 4);
    for (const auto& channel : config_.channels) {
      const auto descriptor = qlx::EncodeChannel(channel.descriptor);
      out.insert(out.end(), descriptor.begin(), descriptor.end());
    }
    return out;
  }
  for (std::uint32_t i = 0; i < log->records; ++i) {
    // The interval is in tenths and is divided after multiplying. With start 1000, interval 15 and
    // i = 3, the stamp is 1000 + 45 / 10 = 1004.
    if (log->timeMode > 0) Put(out, log->startTime + static_cast<std::int64_t>(i) * log->interval / 10, 4);
    if (log->states > 0) Put(out, i % 4, 2);
    for (std::size_t c = 0; c < config_.channels.size(); ++c) {
      const int size = ValueSize(config_.channels[c]);
      if (size == 0) continue;
      // Record 2, channel 1 holds 21. With min/max on, 26 is written after it, then 16. For record
      // 0, channel 1 the three values are 1, 6 and 0, because the lower one is clamped at zero.
      const std::int64_t value = 10 * static_cast<std::int64_t>(i) + static_cast<std::int64_t>(c);
      const auto fit = [size](std::int64_t v) { return size == 1 ? (v & 0xFF) : v; };
      Put(out, fit(value), size);
      if (log->minMax > 0) {
        Put(out, fit(value + 5), size);
        Put(out, fit(value - 5 < 0 ? 0 : value - 5), size);
      }
    }
  }
  return out;
}

// Removes only the first log with that number. Gives false when there are no logs or no match.
bool SimDeviceData::EraseLog(std::uint16_t number) {
  if (!config_.logs) return false;
  auto& logs = *config_.logs;
  const auto it = std::find_if(logs.begin(), logs.end(), [&](const LogConfig& log) { return log.number == number; });
  if (it == logs.end()) return false;
  logs.erase(it);
  return true;
}

// Gives nothing only when no texts are configured. An unknown number gives an empty text and is
// not counted. The count is per number, shared by all languages, and only the first "{n}" is
// replaced: the third read of "read {n}" gives "read 3".
std::optional<std::string> SimDeviceData::Text(int number, int language) {
  if (!config_.texts) return std::nullopt;
  const auto it = config_.texts->find(number);
  if (it == config_.texts->end() || it->second.empty()) return std::string();
  const auto& languages = it->second;
  std::string text = language >= 0 && static_cast<std::size_t>(language) < languages.size() ? languages[language]
                                                                                             : languages.front();
  const int reads = ++textReads_[number];
  if (const auto at = text.find("{n}"); at != std::string::npos) text.replace(at, 3, std::to_string(reads));
  return text;
}

std::optional<SimBytes> SimDeviceData::List(std::uint8_t command, int number) const {
  // Command 11 picks element lists, 12 option lists, and any other command data lists. When the
  // kind exists, an unknown number gives an empty list rather than nothing.
  const auto& lists = command == 11 ? config_.elementLists : command == 12 ? config_.optionLists : config_.dataLists;
  if (!lists) return std::nullopt;
  const auto it = lists->find(number);
  return it == lists->end() ? SimBytes{} : it->second;
}

std::uint16_t SimDeviceData::WriteDataList(int number, std::span<const std::uint8_t> values) {
  // Rules are checked in order and the first one broken decides the answer. A rule for list 2,
  // byte 0, min 1, max 9, text 7 turns writing {0} to list 2 into 7. Rules whose byte lies past
  // the written values are skipped.
  for (const auto& rule : config_.writeRules) {
    if (rule.list != number || rule.byte >= values.size()) continue;
    if (values[rule.byte] < rule.min || values[rule.byte] > rule.max) return rule.text;
  }
  if (!config_.dataLists) config_.dataLists.emplace();
  (*config_.dataLists)[number] = SimBytes(values.begin(), values.end());
  return 0;
}

// With lists of 3, 0 and 2 bytes, the answer is 2+3 + 2+0 + 2+2 = 11 bytes. A missing kind counts
// as an empty list.
std::optional<SimBytes> SimDeviceData::CombinedLists(int number) const {
  if (!config_.elementLists) return std::nullopt;
  SimBytes out;
  for (const std::uint8_t command : {std::uint8_t{11}, std::uint8_t{12}, std::uint8_t{13}}) {
    const auto list = List(command, number).value_or(SimBytes{});
    Put(out, static_cast<std::int64_t>(list.size()), 2);
    out.insert(out.end(), list.begin(), list.end());
  }
  return out;
}

std::optional<SimBytes> SimDeviceData::HandleBlock(std::uint8_t command, std::span<const std::uint8_t> data) {
  // The first block whose command matches decides. With a shared command, a leading 1 writes the
  // bytes from index 2 on, skipping the second byte; anything else reads.
  for (auto& block : config_.blocks) {
    if (block.read == block.write && command == block.read) {
      if (!data.empty() && data[0] == 1) {
        block.bytes.assign(data.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(data.size())),
                           data.end());
        return SimBytes{kAccepted};
      }
      return block.bytes;
    }
    if (command == block.read) return block.bytes;
    if (command == block.write) {
      block.bytes.assign(data.begin(), data.end());
      return SimBytes{kAccepted};
    }
  }
  // A command matched by no block gets no answer at all.
  return std::nullopt;
}

bool SimDeviceData::IsLaterDataBlock(std::uint8_t command, std::span<const std::uint8_t> data) const {
  // True only for command 7 while part 1 is open and the requested position is past 0. This lets a
  // caller tell the first block of a data part from the later ones.
  return config_.logs && command == 7 && openPartNumber_ == 1 && U32(data) > 0;
}

SimBytes SimDeviceData::Block(const SimBytes& all, std::span<const std::uint8_t> positionBytes) const {
  // With a 600-byte buffer and 253-byte blocks, positions 0, 253 and 506 give 253, 253 and 94
  // bytes. A position of 600 or beyond gives an empty answer.
  const std::size_t position = U32(positionBytes);
  if (position >= all.size()) return {};
  const std::size_t count = std::min<std::size_t>(config_.logBlockSize, all.size() - position);
  return SimBytes(all.begin() + static_cast<std::ptrdiff_t>(position),
                  all.begin() + static_cast<std::ptrdiff_t>(position + count));
}

std::optional<SimBytes> SimDeviceData::Handle(std::uint8_t command, std::span<const std::uint8_t> data) {
  switch (command) {
    case 4:
      if (!config_.logs) return std::nullopt;
      // The answer is just the log count, one byte that wraps above 255. Erasing after this leaves
      // the snapshot unchanged until command 4 comes again.
      directoryTransfer_ = Directory();
      return SimBytes{static_cast<std::uint8_t>(config_.logs->size())};
    case 5:
      if (!config_.logs) return std::nullopt;
      return Block(directoryTransfer_, data);
    case 6: {
      if (!config_.logs) return std::nullopt;
      // The log number is in bytes 0-1 and the part in bytes 2-3. A refusal keeps the previously
      // opened part.
      auto part = LogPart(U16(data, 0), U16(data, 2));
      if (!part) return SimBytes{kRefused};
      openPart_ = std::move(*part);
      openPartNumber_ = U16(data, 2);
      return SimBytes{kAccepted};
    }
    case 7:
      if (!config_.logs) return std::nullopt;
      return Block(openPart_, data);
    case 8: {
      if (!config_.logs) return std::nullopt;
      if (U16(data, 0) == kWholeMemory) {
        config_.logs->clear();
        return SimBytes{kAccepted};
      }
      return SimBytes{EraseLog(U16(data, 0)) ? kAccepted : kRefused};
    }
    case 20:
      // A file transfer: accepted when a name comes in the 48-byte request.
      if (!config_.logs) return std::nullopt;
      // The name is taken to be present when byte 4 is not zero.
      return SimBytes{data.size() == 48 && data[4] != 0 ? kAccepted : kRefused};
    case 21:
      if (!config_.logs) return std::nullopt;
      return SimBytes{data.empty() ? kRefused : kAccepted};
    case 10: {
      if (!config_.texts) return std::nullopt;
      // The language byte is at index 2 and defaults to 0. Text cannot return nothing here, since
      // texts were checked just above. The answer ends with a zero byte.
      const auto text = Text(U16(data, 0), data.size() > 2 ? data[2] : 0);
      SimBytes out(text->begin(), text->end());
      out.push_back(0);
      return out;
    }
    case 11:
    case 12:
    case 13:
      if (data.empty()) return std::nullopt;
      // The list number comes from one byte, so only lists 0..255 can be reached.
      return List(command, data[0]);
    case 14: {
      if (!config_.dataLists || data.empty()) return std::nullopt;
      const auto result = WriteDataList(data[0], data.subspan(1));
      // The 16-bit result is sent low byte first. Writes need data lists already configured.
      return SimBytes{static_cast<std::uint8_t>(result & 0xFF), static_cast<std::uint8_t>(result >> 8)};
    }
    case 0x72: {
      if (!config_.rm6000) return HandleBlock(command, data);
      auto& rm = *config_.rm6000;
      // A write is 1, x, mode, level, pulses (2 bytes) and save time (2 bytes). Anything else
      // reads, and a read sends mode and level as their low bytes only.
      if (data.size() >= 8 && data[0] == 1) {
        rm = {data[2], data[3], static_cast<std::int16_t>(U16(data, 4)), static_cast<std::int16_t>(U16(data, 6))};
        return SimBytes{kAccepted};
      }
      SimBytes out{static_cast<std::uint8_t>(rm[0]), static_cast<std::uint8_t>(rm[1])};
      Put(out, rm[2], 2);
      Put(out, rm[3], 2);
      return out;
    }
    case 0x6C:
      if (!config_.rm6000) return std::nullopt;
      // Accepted with no stored change, and only on RM6000 devices.
      return SimBytes{kAccepted};
    case 0x81:
    case 0x80:
      if (!config_.rmNova) return HandleBlock(command, data);
      if (command == 0x81) {
        // 0x81 reads and 0x80 writes. A write is accepted only when it has exactly the stored
        // block's length.
        SimBytes out{1, 0};  // the block's layout version
        out.insert(out.end(), config_.rmNova->begin(), config_.rmNova->end());
        return out;
      }
      if (data.size() != config_.rmNova->size()) return SimBytes{kRefused};
      config_.rmNova->assign(data.begin(), data.end());
      return SimBytes{kAccepted};
    case 0xA0: {
      if (!config_.ethernet) return HandleBlock(command, data);
      if (data.size() >= 2 && data[0] == 1) {
        // A write is 1, 0 and the twelve numbers of IP address, net mask and
        // default gateway; they replace the start of the stored block.
        constexpr std::size_t kWrittenValues = 12;
        if (data.size() != 2 + kWrittenValues) return SimBytes{kRefused};
        // A stored block shorter than twelve bytes is grown with zeros. Bytes past the twelfth are
        // kept.
        if (config_.ethernet->size() < kWrittenValues) config_.ethernet->resize(kWrittenValues, 0);
        std::copy(data.begin() + 2, data.end(), config_.ethernet->begin());
        return SimBytes{kAccepted};
      }
      return *config_.ethernet;
    }
    default: return HandleBlock(command, data);
  }
}

}  // namespace quorta::sim
