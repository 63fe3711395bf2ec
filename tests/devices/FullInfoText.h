#pragma once
// Builds full-info texts for tests, one field per line as the link libraries
// write them.

#include <string>
#include <vector>

namespace quorta::testing {

inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r";
  return text;
}

struct QlxChannelLines {
  std::string lower = "0";
  std::string upper = "1000";
  std::string rawLower = "0";
  std::string rawUpper = "4095";
  std::string name = "Temp";
  std::string unit = "C";
  std::string decimals = "1";
  std::string dataSize = "2";
};

// The 14 header lines of a QLX sensor with the given channel count and masks.
inline std::vector<std::string> QlxHeaderLines(int channelCount, unsigned activity = 0xFFFFFFFFu,
                                               unsigned minMask = 0, unsigned maxMask = 0) {
  return {"2",  "7",  "1", "0", "123456", "4711", "AB", "16", "10", std::to_string(channelCount), "0",
          std::to_string(static_cast<int>(activity)), std::to_string(static_cast<int>(minMask)),
          std::to_string(static_cast<int>(maxMask))};
}

inline std::vector<std::string> QlxLines(const std::vector<QlxChannelLines>& channels, unsigned minMask = 0,
                                         unsigned maxMask = 0) {
  std::vector<std::string> lines = QlxHeaderLines(static_cast<int>(channels.size()), 0xFFFFFFFFu, minMask, maxMask);
  for (const auto& c : channels) {
    for (const auto& field : {c.lower, c.upper, c.rawLower, c.rawUpper, c.name, c.unit, c.decimals, c.dataSize}) {
      lines.push_back(field);
    }
  }
  return lines;
}

struct DmbChannelLines {
  std::string name = "Flow";
  std::string unit = "ml/min";
  std::string decimals = "2";
  std::string lower = "0";
  std::string upper = "15000";
};

// Model, series, firmware, serial, calibration date, two further texts, then
// logs, channel count, analog channel count, reserved and six lines per channel.
inline std::vector<std::string> DmbLines(const std::vector<DmbChannelLines>& channels,
                                         const std::string& serial = "12AB3456", const std::string& logs = "1") {
  std::vector<std::string> lines = {"PX52", "S1", "V4.02", serial, "01.02.2024", "p6", "extra",
                                    logs, std::to_string(channels.size()), "0", "0"};
  for (const auto& c : channels) {
    for (const auto& field : {c.name, c.unit, c.decimals, c.lower, c.upper, std::string(" ")}) lines.push_back(field);
  }
  return lines;
}

}  // namespace quorta::testing
