#pragma once
// Channel definitions of the older particle measuring units (LU4, LU6) and
// particle sensors (PX5) whose data carry only a model and version text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorta::inline devices {

// One older device: its kind and flags, and ten channel rows of the form
// name#unit#decimals#lower#upper# (ranges raw); unused rows are kEmptyOldDeviceRow.
struct TDevice {
  std::uint8_t Kind = 0;  // 0 ISO/NAS device, 1 SAE device
  std::uint8_t FlagA = 0;
  std::uint8_t FlagB = 0;
  std::uint8_t FlagC = 0;
  std::int32_t ChannelCount = 0;
  std::int32_t SizeClassCount = 0;
  std::int32_t ValueD = 0;
  double Version = 0;
  std::array<std::string, 10> Rows;

  TDevice();
};

inline constexpr std::string_view kEmptyOldDeviceRow = "?##2#0#0#";

enum TOldDeviceError : int {
  odOk = 0,
  odInvalidMode = 12,
  odUnknownModel = 14,
  odNoVersion = 16,
};

// The channel rows a mode gives: 0 differential counts, 1 NAS (SAE) classes,
// 2 ISO codes, 3 cumulative counts.
enum TOldDeviceMode : int { omCounts = 0, omClasses = 1, omIsoCodes = 2, omCumulative = 3 };

struct TOldDeviceResult {
  TDevice Device;
  int Error = odOk;
};

// From a text made of the model, a blank and the version ("LU41 1.0"). The
// version is read from one character before its first "." (or ",") on, so a
// two-digit major version keeps only its last digit. On error the record stays
// at its defaults.
TOldDeviceResult BuildOldDevice(int mode, std::string_view modelAndVersion);

// The row text; empty on error or for an index outside 0..9.
std::string OldDeviceRow(int mode, int row, std::string_view modelAndVersion);

}  // namespace quorta::devices
