#pragma once
// Device families by SensorID, the firmware version code, channel kinds by name
// and unit, and the analog-output modes of the PX4000 sensor.
//
// Family tests remove every blank from the SensorID first and then compare
// prefixes case-sensitively at its first character.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorta::inline devices {

class TAbstractDevice;

bool IsRM6Family(std::string_view sensorId);
bool IsRMNova(std::string_view sensorId);
bool IsZR9(std::string_view sensorId);
bool IsNL1(std::string_view sensorId);
bool IsPX4Family(std::string_view sensorId);
bool IsWT2Family(std::string_view sensorId);
bool IsLU3Family(std::string_view sensorId);
bool IsLU39Family(std::string_view sensorId);
bool IsLU3Variant(std::string_view sensorId);
bool IsLU6(std::string_view sensorId);
bool IsLU4Family(std::string_view sensorId);
bool IsLU40(std::string_view sensorId);
bool IsLU42Family(std::string_view sensorId);
bool IsLU60(std::string_view sensorId);
bool IsLU61(std::string_view sensorId);
bool IsLU62(std::string_view sensorId);
bool IsPX5Family(std::string_view sensorId);
bool IsGWA5(std::string_view sensorId);
bool IsGWD9(std::string_view sensorId);
bool IsPX50(std::string_view sensorId);
bool IsPX52Family(std::string_view sensorId);
bool IsDK77(std::string_view sensorId);

bool IsPX4OrLU3(std::string_view sensorId);
bool IsPX5OrLU4OrLU6(std::string_view sensorId);
bool IsPX52OrLU42OrLU62(std::string_view sensorId);
bool IsLU40OrPX50OrLU60(std::string_view sensorId);
// 4 for PX5 and LU4 devices, 6 for LU6, otherwise 0.
int SizeClassCount(std::string_view sensorId);

// The firmware version at the end of the SensorID (digits and '.') as a
// number; 0 when there is none.
double FirmwareVersion(std::string_view sensorId);
// The version times 100, rounded: "... 1.25" gives 125.
int VersionCode(std::string_view sensorId);

bool HasRM6Settings(std::string_view sensorId);
bool HasRM6PartCounter(std::string_view sensorId);
bool IsOldGWD9(std::string_view sensorId);

// Tests on a device (SensorID, protocol, channels).
bool HasSizeChannels(const TAbstractDevice& device);
bool UsesQlxDialog(const TAbstractDevice& device);
bool IsLU39NotNine(const TAbstractDevice& device);
bool SupportsNewLogs(const TAbstractDevice& device);

// The family test named by a profile key ("lu3xxxC", "px4xxx", ...); false
// for an unknown key.
bool MatchesProfileKey(std::string_view profileKey, std::string_view sensorId);

// Channel kinds by a channel's name and unit (both trimmed first).
bool IsIsoChannel(std::string_view name, std::string_view unit);
bool IsFlowChannel(std::string_view name, std::string_view unit);
bool IsFlowOrIso(std::string_view name, std::string_view unit);
bool IsSaturationChannel(std::string_view name, std::string_view unit);
bool IsTemperatureName(std::string_view name);
bool IsCelsiusChannel(std::string_view name, std::string_view unit);
bool IsFahrenheitChannel(std::string_view name, std::string_view unit);
bool IsClassChannel(std::string_view name);

// One analog-output mode of the PX4000: the device's code and its label for
// ISO/NAS sensors and for SAE sensors.
struct TPx4AnalogOutputMode {
  int Code;
  std::string_view IsoNasLabel;
  std::string_view SaeLabel;
};
// The 15 modes in the order a selection lists them.
std::span<const TPx4AnalogOutputMode> Px4AnalogOutputModes();
// The label of a device code; empty for an unknown code.
std::string Px4AnalogOutputLabel(int code, bool sae);

}  // namespace quorta::devices
