#pragma once
// What a simulated sensor keeps besides its values: stored logs (directory,
// header and data parts, read in blocks), texts, element/option/data lists,
// RM6000 settings and a gateway's Ethernet settings. Answers the QLX commands
// for them; a sensor without the part in its configuration does not answer
// them. Also gives the whole parts for the KTP services. Pure logic, no I/O.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "sim/SimConfig.h"

namespace quorta::sim {

using SimBytes = std::vector<std::uint8_t>;

class SimDeviceData {
 public:
  explicit SimDeviceData(const SensorConfig& config);

  bool HasLogs() const { return config_.logs.has_value(); }
  // The answer to a QLX command this part knows, or nothing.
  std::optional<SimBytes> Handle(std::uint8_t command, std::span<const std::uint8_t> data);

  // 44 bytes per log: number, 2, name (32), record count, start time.
  SimBytes Directory() const;
  // Part 0: the 20-byte header and one descriptor per channel; part 1: the records.
  std::optional<SimBytes> LogPart(std::uint16_t number, std::uint16_t part) const;
  bool EraseLog(std::uint16_t number);
  // A block request (command 7) past the first block of an open data part.
  bool IsLaterDataBlock(std::uint8_t command, std::span<const std::uint8_t> data) const;
  // The text in the language (the first one when it has none of that
  // language); every read counts, for texts that show their read count.
  std::optional<std::string> Text(int number, int language = 0);
  std::optional<SimBytes> List(std::uint8_t command, int number) const;
  // The device's 16-bit answer: 0 when the values were taken, else the
  // number of the text that says why they were refused (nothing changes).
  std::uint16_t WriteDataList(int number, std::span<const std::uint8_t> values);
  // The element, option and data lists as one answer, each after its 16-bit count.
  std::optional<SimBytes> CombinedLists(int number) const;

 private:
  const LogConfig* FindLog(std::uint16_t number) const;
  SimBytes Block(const SimBytes& all, std::span<const std::uint8_t> positionBytes) const;

  std::optional<SimBytes> HandleBlock(std::uint8_t command, std::span<const std::uint8_t> data);

  SensorConfig config_;
  std::map<int, int> textReads_;
  SimBytes directoryTransfer_;  // what command 5 reads
  SimBytes openPart_;           // what command 7 reads
  std::uint16_t openPartNumber_ = 0;
};

}  // namespace quorta::sim
