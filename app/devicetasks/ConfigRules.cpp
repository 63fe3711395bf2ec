/*
 * Holds the configuration window's rules as plain functions over a device or a parameter text.
 * ConfigGroupsOf picks the groups from the protocol and the sensor ID, and AddressChoicesOf builds
 * the address list. The RM6000 and RMNova pairs read a carriage-return separated parameter block
 * into settings, clamping each line to its range, and build the block back for writing. Reading
 * and building share line positions, so a field moved in one must move in the other.
 */
#include "devicetasks/ConfigRules.h"

#include "devices/AbstractDevice.h"
#include "devices/ModelTable.h"
#include "platform/NumberText.h"

namespace quorta::inline core {
namespace {

// Splits at each carriage return, and a final one adds no empty line: "1\r0\r" gives two lines, an
// empty text none, and "\r\r" two empty lines.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // find gives npos when no carriage return is left, and min turns that into the text size, so a
    // last line without a carriage return is kept.
    const std::size_t end = std::min(text.find('\r', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Line `at` as a number within lo..hi, else `fallback`.
int Field(const std::vector<std::string>& lines, std::size_t at, long long lo, long long hi, int fallback) {
  if (at >= lines.size()) return fallback;
  // A missing line, a non-number or a value outside lo..hi yields the fallback; for example, "300"
  // with range 5..200 and fallback 5 gives 5.
  const auto value = ParseIntegerText(lines[at]);
  return value && *value >= lo && *value <= hi ? static_cast<int>(*value) : fallback;
}

int Within(int value, int lo, int hi, int fallback) { return value >= lo && value <= hi ? value : fallback; }

bool IsRMModel(std::string_view sensorId) { return sensorId.starts_with("RM6") || sensorId.starts_with("DEMO"); }

}  // namespace

TConfigGroups ConfigGroupsOf(const TAbstractDevice& device) {
  TConfigGroups groups;
  // Bits outside kProtocolMask are ignored in the comparisons below.
  const int protocol = device.GetProtocol() & kProtocolMask;
  const std::string id = device.GetSensorID();
  groups.Throughput = protocol == pnQLX || protocol == pnKTP || protocol == pnQLXTCP;
  // Switchable only for a throughput kind whose gateway reports throughput mode.
  groups.ThroughputSwitchable = groups.Throughput && device.IsGatewayInThroughput();
  groups.Destination = protocol == pnKTP;
  const bool rm = IsRMModel(id);
  // RM6000 needs an RM6 or DEMO id that is not RMNova, with version code 120 or more. The part
  // counter needs such an id with a code above 127, RMNova or not.
  groups.RM6000 = rm && !IsRMNova(id) && VersionCode(id) >= 120;
  groups.PartCounter = rm && VersionCode(id) > 127;
  groups.RMNova = IsRMNova(id);
  groups.DeviceDialog = device.HasDeviceDialog();
  return groups;
}

TAddressChoices AddressChoicesOf(int protocol, std::int32_t currentAddress) {
  TAddressChoices choices;
  protocol &= kProtocolMask;
  if (protocol == pnDMB || protocol == pnPXTCP) {
    for (int n = 1; n <= 31; ++n) {
      choices.Texts.push_back(std::to_string(n));
      choices.Values.push_back(n);
    }
    // Values 1..31 sit at list index 0..30; an address outside that range selects the first entry.
    choices.Selected = currentAddress >= 1 && currentAddress <= 31 ? currentAddress - 1 : 0;
  } else {
    for (char c = 'a'; c <= 'z'; ++c) {
      choices.Texts.emplace_back(1, c);
      // Letters are stored as their character codes, so 'c' is 99 and selects index 2.
      choices.Values.push_back(c);
    }
    choices.Selected = currentAddress >= 'a' && currentAddress <= 'z' ? currentAddress - 'a' : 0;
  }
  return choices;
}

std::optional<int> ThroughputPortOf(int listIndex) {
  // Index 0..15 gives port 1..16. Index 16 (Q) and anything outside give nothing.
  if (listIndex < 0 || listIndex + 1 >= kThroughputPortEntries) return std::nullopt;
  return listIndex + 1;
}

TRM6000Settings ReadRM6000Text(std::string_view text) {
  const auto lines = Lines(text);
  return {Field(lines, 0, 0, 1, 0), Field(lines, 1, 0, 1, 0), Field(lines, 2, 5, 200, 5), Field(lines, 3, 1, 120, 1)};
}

std::optional<int> CheckRM6000(const TRM6000Settings& s) {
  // Checked in field order; the first failing value decides the text id returned.
  if (s.SwitchOut < 0 || s.SwitchOut > 1) return 1326;
  if (s.SwitchLevel < 0 || s.SwitchLevel > 1) return 1328;
  if (s.SwitchPulse < 5 || s.SwitchPulse > 200) return 1327;
  if (s.SaveTime < 1 || s.SaveTime > 120) return 1329;
  return std::nullopt;
}

std::string RM6000Text(const TRM6000Settings& s) {
  std::string text;
  // The default settings give "0\r0\r5\r1\r".
  for (int v : {s.SwitchOut, s.SwitchLevel, s.SwitchPulse, s.SaveTime}) text += std::to_string(v) + "\r";
  return text;
}

TRMNovaSettings ReadRMNovaText(std::string_view text) {
  const auto lines = Lines(text);
  TRMNovaSettings s;
  s.DisplayAct = Field(lines, 0, 0, 14, 0);
  s.DisplayDefault = Field(lines, 1, 0, 9, 0);
  s.SwitchOut = Field(lines, 2, 0, 2, 0);
  s.SwitchLevel = Field(lines, 3, 0, 1, 0);
  s.SwitchPulse = Field(lines, 4, 5, 200, 7);
  s.SaveTime = Field(lines, 5, 1, 1440, 60);
  // Line 6 is reserved, line 7 the bus address.
  for (std::size_t i = 0; i < 4; ++i) {
    s.Ip[i] = Field(lines, 8 + i, 0, 255, s.Ip[i]);
    s.NetMask[i] = Field(lines, 12 + i, 0, 255, s.NetMask[i]);
    s.Gateway[i] = Field(lines, 16 + i, 0, 255, s.Gateway[i]);
  }
  s.ModbusAddress = Field(lines, 20, 0, 255, 1);
  s.PeriodA = Field(lines, 21, 10, 180, 10);
  s.LimitA = Field(lines, 22, 5, 999999, 5);
  s.PeriodB = Field(lines, 23, 3, 72, 3);
  s.LimitB = Field(lines, 24, 20, 999999, 20);
  s.PeriodC = Field(lines, 25, 3, 30, 3);
  s.LimitC = Field(lines, 26, 100, 999999, 100);
  s.AlarmSum = Field(lines, 27, 0, 999999, 0);
  s.Pulse = Field(lines, 28, 0, 999999, 0);
  const int baud = Field(lines, 29, 0, 999999, 9600);
  // Any rate other than 19200 becomes 9600.
  s.BaudRate = baud == 19200 ? 19200 : 9600;
  s.Parity = Field(lines, 30, 0, 2, 0);
  s.StopBits = Field(lines, 31, 1, 2, 1);
  // Line 32 is reserved.
  s.Protocol = Field(lines, 33, 0, 255, 0) == 1 ? 1 : 0;
  return s;
}

std::string RMNovaText(const TRMNovaSettings& s, std::int32_t busAddress) {
  std::vector<int> values{Within(s.DisplayAct, 0, 1, 0),   Within(s.DisplayDefault, 0, 9, 0),
                          Within(s.SwitchOut, 0, 2, 0),    Within(s.SwitchLevel, 0, 1, 0),
                          Within(s.SwitchPulse, 5, 200, 7), Within(s.SaveTime, 1, 1440, 60),
                          0,                               busAddress};
  const TRMNovaSettings defaults;
  for (std::size_t i = 0; i < 4; ++i) values.push_back(Within(s.Ip[i], 0, 255, defaults.Ip[i]));
  for (std::size_t i = 0; i < 4; ++i) values.push_back(Within(s.NetMask[i], 0, 255, defaults.NetMask[i]));
  for (std::size_t i = 0; i < 4; ++i) values.push_back(Within(s.Gateway[i], 0, 255, defaults.Gateway[i]));
  values.insert(values.end(), {Within(s.ModbusAddress, 0, 255, 1), Within(s.PeriodA, 10, 180, 10),
                               Within(s.LimitA, 5, 999999, 5), Within(s.PeriodB, 3, 72, 3),
                               Within(s.LimitB, 20, 999999, 20), Within(s.PeriodC, 3, 30, 3),
                               Within(s.LimitC, 100, 999999, 100), Within(s.AlarmSum, 0, 999999, 0), s.Pulse,
                               s.BaudRate == 19200 ? 19200 : 9600, Within(s.Parity, 0, 2, 0),
                               Within(s.StopBits, 1, 2, 1), 0, s.Protocol == 1 ? 1 : 0});
  std::string text;
  for (int v : values) text += std::to_string(v) + "\r";
  return text;
}

}  // namespace quorta::core
