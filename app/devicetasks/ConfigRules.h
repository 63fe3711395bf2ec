#pragma once
// The rules of the device configuration window without the window: which
// groups a device gets, the bus addresses it can take, the metallic-particle
// sensors' parameter texts read with their defaults and built for writing,
// and the checks that refuse a value before anything is sent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline devices {
class TAbstractDevice;
}  // namespace quorta::devices

namespace quorta::inline core {

struct TConfigGroups {
  bool Throughput = false;          // QLX serial, KTP, QLXTCP
  bool ThroughputSwitchable = false;
  bool Destination = false;         // KTP: the destination letter
  bool RM6000 = false;
  bool PartCounter = false;
  bool RMNova = false;
  bool DeviceDialog = false;        // the device describes a settings dialog
};
TConfigGroups ConfigGroupsOf(const TAbstractDevice& device);

// The entries of the address list: "a".."z" for QLX kinds, "1".."31" for
// DIN-Messbus and PXTCP; the address the list takes and gives back for each.
struct TAddressChoices {
  std::vector<std::string> Texts;
  std::vector<std::int32_t> Values;
  int Selected = 0;
};
TAddressChoices AddressChoicesOf(int protocol, std::int32_t currentAddress);

// The throughput port list holds A..Q; Q (17) is no port.
inline constexpr int kThroughputPortEntries = 17;
// The port of a list position; nothing for Q.
std::optional<int> ThroughputPortOf(int listIndex);

// RM6000: switch output, switch level, switch pulse (ms), save time (min).
struct TRM6000Settings {
  int SwitchOut = 0;
  int SwitchLevel = 0;
  int SwitchPulse = 5;
  int SaveTime = 1;
};
// Out-of-range or missing fields take the defaults (0, 0, 5, 1).
TRM6000Settings ReadRM6000Text(std::string_view text);
// The text id of the first value out of range (1326, 1328, 1327, 1329), or nothing.
std::optional<int> CheckRM6000(const TRM6000Settings& settings);
// Four decimal lines, each ended by a carriage return.
std::string RM6000Text(const TRM6000Settings& settings);

// RMNova user parameters (the 34 lines of the block).
struct TRMNovaSettings {
  int DisplayAct = 0;
  int DisplayDefault = 0;
  int SwitchOut = 0;
  int SwitchLevel = 0;
  int SwitchPulse = 7;
  int SaveTime = 60;
  std::array<int, 4> Ip{192, 168, 0, 30};
  std::array<int, 4> NetMask{255, 255, 255, 0};
  std::array<int, 4> Gateway{192, 168, 0, 1};
  int ModbusAddress = 1;
  int PeriodA = 10;
  int LimitA = 5;
  int PeriodB = 3;
  int LimitB = 20;
  int PeriodC = 3;
  int LimitC = 100;
  int AlarmSum = 0;
  int Pulse = 0;
  int BaudRate = 9600;
  int Parity = 0;
  int StopBits = 1;
  int Protocol = 0;  // 0 QLX, 1 Modbus
};
// Values out of range take their defaults.
TRMNovaSettings ReadRMNovaText(std::string_view text);
// The block text for writing, with the device's bus address; values out of
// range take their defaults.
std::string RMNovaText(const TRMNovaSettings& settings, std::int32_t busAddress);

}  // namespace quorta::core
