#pragma once
// The sensor info records a device is built from, read from the full-info text
// that the link libraries return for a device, checked, and saved to INI files.
//
// QLX devices (serial QLX, KTP, QLX over TCP) use TQLXGeneralSensorInfoRec;
// fieldbus and PXTCP devices use TDMBGeneralSensorInfoRec.

#include "devices/Channel.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorta::inline platform {
class TIniFile;
}  // namespace quorta::platform

namespace quorta::inline devices {


inline constexpr int kMaxQlxChannels = 32;
inline constexpr int kMaxDmbChannels = 10;

// What the reader found wrong with the text itself; the record holds what
// could be read anyway (missing fields as 0 or empty).
enum class TInfoTextDefect : std::uint8_t {
  None,
  Truncated,    // the text ended before the header or a channel was complete
  NotANumber,   // a numeric field held something else
};

// Results of the full-info checkers.
enum TFullInfoCheck : int {
  fiValid = 0,
  fiBadChannelCount = 1,  // QLX: outside 0..32; fieldbus: outside 0..10
  fiNamelessChannel = 2,
  fiInvertedRange = 3,    // a channel's LowerRange above its UpperRange
  fiTruncated = 4,
  fiNoSmartSensor = 5,    // QLX: DeviceClass not 2
  fiNotANumber = 6,
};

struct TQLXSensorInfoRec {
  std::int32_t DeviceClass = 2;
  std::int32_t DeviceType = 0;
  std::int32_t DataVersion = 0;
  std::int32_t DataExtension = 0;
  std::uint32_t MaterialNumber = 0;
  std::uint32_t SerialNumber = 0;
  std::string SerialAddition;  // up to 4 characters
  std::int32_t MultipacketSize = 0;
  std::int32_t SupportedFeatures = 0;   // bit 1: settings dialog, bit 3: stores logs
  std::int32_t ChannelCount = 0;
  std::int32_t SupportedFeatures1 = 0;  // bit 0: gateway with throughput mode
  std::uint32_t ActivityMask = 0;
  std::uint32_t MinMask = 0;
  std::uint32_t MaxMask = 0;
};

struct TQLXGeneralSensorInfoRec {
  // Filled only where a device is rebuilt from stored data: an info text
  // containing "1" makes the device use MaskText for its measuring request.
  std::string InfoText;
  std::string MaskText;
  TQLXSensorInfoRec Header;
  std::array<TChannelInfoRec, kMaxQlxChannels> Channels{};
  TInfoTextDefect Defect = TInfoTextDefect::None;
};

struct TDMBSensorInfoRec {
  std::string Model;
  std::string Serie;
  std::string Firmware;
  std::string SerialNumber;
  std::string CalibrateDate;
  std::string Text6;
  std::string Text7;
  std::int32_t LogsSupported = 0;
  std::int32_t ChannelCount = 0;  // 0..10
  std::int32_t AnalogChannelCount = 0;
  std::int32_t Reserved = 0;
};

struct TDMBGeneralSensorInfoRec {
  std::string InfoText;
  std::int32_t Reserved = 0;
  TDMBSensorInfoRec Header;
  std::array<TChannelInfoRec, kMaxDmbChannels> Channels{};
  TInfoTextDefect Defect = TInfoTextDefect::None;
};

// The identity line of a full-info text (trimmed, as UTF-8) and the rest.
struct TFullInfoParts {
  std::string SensorID;
  std::string Rest;
};
TFullInfoParts SplitFullInfo(std::string_view fullInfo);

// Reads the full-info text without its identity line. Texts may come as
// Windows-1252 or UTF-8 and are stored as UTF-8. Channel names that repeat
// (ignoring case) get "_1", "_2", ... in channel order.
TQLXGeneralSensorInfoRec ReadQLXFullInfo(std::string_view text);
TDMBGeneralSensorInfoRec ReadDMBFullInfo(std::string_view text);

// 0 when a device may be built from the record, else a TFullInfoCheck code.
int CheckQLXFullInfo(const TQLXGeneralSensorInfoRec& rec);
int CheckDMBFullInfo(const TDMBGeneralSensorInfoRec& rec);

// Saves the record under the section (keys as the data files and settings
// expect them; channel keys numbered from 0).
void WriteQLXSensorInfo(TIniFile& ini, std::string_view section, const TQLXGeneralSensorInfoRec& rec);
void WriteDMBSensorInfo(TIniFile& ini, std::string_view section, const TDMBGeneralSensorInfoRec& rec);

// The QLX record's channels in use: ChannelCount when it is 1..32, else 0.
int UsedQlxChannels(const TQLXSensorInfoRec& header);
int UsedDmbChannels(const TDMBSensorInfoRec& header);

}  // namespace quorta::devices

namespace quorta::inline devices {

// A whole full-info text (identity line included) read and checked: a device
// may be built from it when Check is 0.
struct TQLXFullInfo {
  std::string SensorID;
  TQLXGeneralSensorInfoRec Record;
  int Check = fiValid;
};
struct TDMBFullInfo {
  std::string SensorID;
  TDMBGeneralSensorInfoRec Record;
  int Check = fiValid;
};
TQLXFullInfo ParseQLXFullInfo(std::string_view fullInfo);
TDMBFullInfo ParseDMBFullInfo(std::string_view fullInfo);

}  // namespace quorta::devices
