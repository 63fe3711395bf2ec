/*
 * Classifies devices by SensorID prefix, turns the trailing version text into a number and an
 * integer code, and recognises channel kinds by name and unit substrings. Several prefixes belong
 * to more than one family ("OQC" to LU4 and LU42, "OQD" to PX5 and PX52, "OQB" and "MU" to LU3 and
 * LU39), so more than one test can be true for the same ID. The device-level tests combine a
 * family test with the protocol, the channel names or the version code. Profile keys map to family
 * tests through a small table, and the PX4 analog-output modes sit in a fixed array in selection
 * order.
 */
#include "devices/ModelTable.h"

#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "linkcommon/LinkText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace quorta::inline devices {
namespace {

// Blanks are removed before comparing, so "RM 6..." matches "RM6"; the comparison is
// case-sensitive.
bool StartsWithAny(std::string_view sensorId, std::initializer_list<std::string_view> prefixes) {
  const std::string compact = linkcommon::WithoutBlanks(sensorId);
  for (std::string_view prefix : prefixes) {
    if (std::string_view(compact).starts_with(prefix)) return true;
  }
  return false;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Size-range channel names, compared ignoring case in HasSizeChannels.
constexpr std::array<std::string_view, 10> kSizeChannelNames = {
    "2-5µm", "5-15µm", "15-25µm", "25-50µm", "50-100µm", "4-6µm", "6-14µm", "14-21µm", "21-38µm", "38-70µm"};

// The codes are not in ascending order, and codes 3 and 4 do not appear.
constexpr std::array<TPx4AnalogOutputMode, 15> kPx4Modes = {{
    {6, "ISO 2", "ISO 4"},
    {7, "ISO 5", "ISO 6"},
    {8, "ISO 15", "ISO 14"},
    {0, "ISO Code", "ISO Code"},
    {9, "ISO Code+Temperatur", "ISO Code+Temperatur"},
    {10, "NAS 2", "SAE A"},
    {11, "NAS 5", "SAE B"},
    {12, "NAS 15", "SAE C"},
    {13, "NAS 25", "SAE D"},
    {2, "NAS MAX", "SAE MAX"},
    {1, "NAS (2/5/15/25)", "SAE Code"},
    {14, "NAS (2/5/15/25)+Temp.", "SAE Code+Temp."},
    {5, "Temp °C", "Temp °C"},
    {15, "ZOR.ISO", "ZOR.ISO"},
    {16, "ZOR.NAS", "ZOR.SAE"},
}};

}  // namespace

bool IsRM6Family(std::string_view id) { return StartsWithAny(id, {"RM6", "DEMO"}); }
bool IsRMNova(std::string_view id) {
  const std::string compact = linkcommon::WithoutBlanks(id);
  // The size check guards the read of the fifth character, which must be 6, 8 or 9 after "RM6" and
  // any fourth character.
  if (!std::string_view(compact).starts_with("RM6") || compact.size() < 5) return false;
  const char second = compact[4];
  return second == '6' || second == '8' || second == '9';
}
bool IsZR9(std::string_view id) { return StartsWithAny(id, {"ZR9"}); }
bool IsNL1(std::string_view id) { return StartsWithAny(id, {"NL1"}); }
bool IsPX4Family(std::string_view id) { return StartsWithAny(id, {"PX4", "OQA"}); }
bool IsWT2Family(std::string_view id) { return StartsWithAny(id, {"WT2", "OQE"}); }
bool IsLU3Family(std::string_view id) { return StartsWithAny(id, {"LU3", "OQB", "MU"}); }
bool IsLU39Family(std::string_view id) { return StartsWithAny(id, {"LU39", "OQB", "MU"}); }
bool IsLU3Variant(std::string_view id) {
  const std::string compact = linkcommon::WithoutBlanks(id);
  // A 'C' as the seventh character of the blank-free ID, which needs at least 8 characters; OQB
  // and MU IDs qualify too because the family test is used.
  return IsLU3Family(id) && compact.size() >= 8 && compact[6] == 'C';
}
bool IsLU6(std::string_view id) { return StartsWithAny(id, {"LU6"}); }
bool IsLU4Family(std::string_view id) { return StartsWithAny(id, {"LU4", "OQC"}); }
bool IsLU40(std::string_view id) { return StartsWithAny(id, {"LU40"}); }
bool IsLU42Family(std::string_view id) { return StartsWithAny(id, {"LU42", "OQC"}); }
bool IsLU60(std::string_view id) { return StartsWithAny(id, {"LU60"}); }
bool IsLU61(std::string_view id) { return StartsWithAny(id, {"LU61"}); }
bool IsLU62(std::string_view id) { return StartsWithAny(id, {"LU62"}); }
bool IsPX5Family(std::string_view id) { return StartsWithAny(id, {"PX5", "OQD"}); }
bool IsGWA5(std::string_view id) { return StartsWithAny(id, {"GW-A-5", "QLX_ETH"}); }
bool IsGWD9(std::string_view id) { return StartsWithAny(id, {"GW-D-9", "BL-GW"}); }
bool IsPX50(std::string_view id) { return StartsWithAny(id, {"PX50"}); }
bool IsPX52Family(std::string_view id) { return StartsWithAny(id, {"PX52", "OQD"}); }
bool IsDK77(std::string_view id) { return StartsWithAny(id, {"DK77"}); }

bool IsPX4OrLU3(std::string_view id) { return IsPX4Family(id) || IsLU3Family(id); }
bool IsPX5OrLU4OrLU6(std::string_view id) { return IsPX5Family(id) || IsLU4Family(id) || IsLU6(id); }
bool IsPX52OrLU42OrLU62(std::string_view id) { return IsPX52Family(id) || IsLU42Family(id) || IsLU62(id); }
bool IsLU40OrPX50OrLU60(std::string_view id) { return IsLU40(id) || IsPX50(id) || IsLU60(id); }

int SizeClassCount(std::string_view id) {
  // PX5 and LU4 are tested before LU6, and every other family gives 0, which HasSizeChannels
  // treats as having no size channels.
  if (IsPX5Family(id) || IsLU4Family(id)) return 4;
  if (IsLU6(id)) return 6;
  return 0;
}

double FirmwareVersion(std::string_view sensorId) {
  const std::string_view text = linkcommon::Trim(sensorId);
  std::size_t start = text.size();
  while (start > 0 && ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == '.')) --start;
  const std::string_view run = text.substr(start);
  double version = 0;
  const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), version, std::chars_format::fixed);
  // An empty run fails to parse, and a run like "1.2.3" parses only "1.2", leaving end short of
  // the run's end; both give 0.
  if (ec != std::errc() || end != run.data() + run.size()) return 0;
  return version;
}

int VersionCode(std::string_view sensorId) {
  // Rounding matters because 1.15 * 100 is slightly below 115 in binary, and truncating it would
  // give 114.
  const double code = std::round(FirmwareVersion(sensorId) * 100.0);
  // Absurd version texts must not overflow the code.
  if (!(code < static_cast<double>(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(code);
}

// Settings need firmware 1.20 or later and exclude Nova models; the part counter needs a code
// above 127 (1.28 on) and does include Nova models.
bool HasRM6Settings(std::string_view id) { return IsRM6Family(id) && !IsRMNova(id) && VersionCode(id) >= 120; }
bool HasRM6PartCounter(std::string_view id) { return IsRM6Family(id) && VersionCode(id) > 127; }
// Only the "GW-D-9" prefix counts here, not "BL-GW", and only below firmware 2.30.
bool IsOldGWD9(std::string_view id) { return StartsWithAny(id, {"GW-D-9"}) && VersionCode(id) < 230; }

bool HasSizeChannels(const TAbstractDevice& device) {
  // Only PX5, LU4 and LU6 devices can qualify; others return before any channel is inspected.
  if (SizeClassCount(device.GetSensorID()) <= 0) return false;
  int sizeChannels = 0;
  for (int i = 0; i < device.GetChannelCount(); ++i) {
    const TDeviceChannel* channel = device.GetChannel(i);
    if (!channel) continue;
    for (std::string_view name : kSizeChannelNames) {
      if (linkcommon::EqualsIgnoringCase(channel->Name(), name)) {
        // The break counts each channel at most once, even if its name would match several
        // entries.
        ++sizeChannels;
        break;
      }
    }
  }
  // At least three matching channels are needed.
  return sizeChannels > 2;
}

bool UsesQlxDialog(const TAbstractDevice& device) {
  const std::string id = device.GetSensorID();
  // Bits outside kProtocolMask are cleared first, so extra flags on the protocol do not stop a
  // match.
  const int protocol = device.GetProtocol() & kProtocolMask;
  const bool family = IsLU3Family(id) || IsPX4Family(id) || IsRM6Family(id) || IsDK77(id);
  return family && (protocol == pnQLX || protocol == pnKTP || protocol == pnQLXTCP);
}

bool IsLU39NotNine(const TAbstractDevice& device) {
  return IsLU39Family(device.GetSensorID()) && device.GetChannelCount() != 9;
}

bool SupportsNewLogs(const TAbstractDevice& device) {
  const std::string id = device.GetSensorID();
  // DK77 devices and LU39-family devices without exactly nine channels need a code above 203
  // (firmware 2.04 on); every other device supports the new logs.
  if (IsDK77(id) || IsLU39NotNine(device)) return VersionCode(id) > 203;
  return true;
}

bool MatchesProfileKey(std::string_view key, std::string_view id) {
  struct TProfileFamily {
    std::string_view key;
    bool (*test)(std::string_view);
  };
  // Keys are compared exactly and case-sensitively, so "lu3xxxC" runs the variant test while
  // "lu3xxx" runs the family test, which a variant also passes.
  static constexpr std::array<TProfileFamily, 11> kFamilies = {{
      {"lu3xxxC", IsLU3Variant}, {"lu3xxx", IsLU3Family}, {"px4xxx", IsPX4Family}, {"dk77xx", IsDK77},
      {"wt2xxx", IsWT2Family},   {"rm6xxx", IsRM6Family}, {"zr9xxx", IsZR9},       {"nl1xxx", IsNL1},
      {"lu6xxx", IsLU6},         {"lu4xxx", IsLU4Family}, {"px5xxx", IsPX5Family},
  }};
  for (const auto& family : kFamilies) {
    if (family.key == key) return family.test(id);
  }
  return false;
}

bool IsIsoChannel(std::string_view name, std::string_view unit) {
  name = linkcommon::Trim(name);
  unit = linkcommon::Trim(unit);
  // "ISO 4" counts with any unit, while a name like "ISO" or "ISOx" counts only when the unit is
  // empty.
  return (name.starts_with("ISO") && unit.empty()) || name.starts_with("ISO ");
}

bool IsFlowChannel(std::string_view name, std::string_view unit) {
  // The substring tests are case-sensitive, and "ml/min" counts as flow because it contains
  // "l/min".
  return Contains(linkcommon::Trim(name), "Flow") || Contains(linkcommon::Trim(unit), "l/min");
}

bool IsFlowOrIso(std::string_view name, std::string_view unit) {
  return IsFlowChannel(name, unit) || IsIsoChannel(name, unit);
}

bool IsSaturationChannel(std::string_view name, std::string_view unit) {
  name = linkcommon::Trim(name);
  // Both parts are needed: a SatLevel or RelHum name and a "%" in the unit.
  return (Contains(name, "SatLevel") || Contains(name, "RelHum")) && Contains(linkcommon::Trim(unit), "%");
}

bool IsTemperatureName(std::string_view name) {
  name = linkcommon::Trim(name);
  // Any trimmed name starting with a capital "T" counts as a temperature name.
  return name.starts_with("T") || Contains(name, "Temp");
}

bool IsCelsiusChannel(std::string_view name, std::string_view unit) {
  unit = linkcommon::Trim(unit);
  // A unit containing "°C" counts whatever the name is, while a unit that only starts with "C"
  // needs a temperature name.
  return (IsTemperatureName(name) && unit.starts_with("C")) || Contains(unit, "°C");
}

bool IsFahrenheitChannel(std::string_view name, std::string_view unit) {
  unit = linkcommon::Trim(unit);
  return (IsTemperatureName(name) && unit.starts_with("F")) || Contains(unit, "°F");
}

bool IsClassChannel(std::string_view name) {
  name = linkcommon::Trim(name);
  for (std::string_view prefix : {"ISO", "SAE", "NAS", "PX 1", "PX 2", "PX 3", "PX 4"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

std::span<const TPx4AnalogOutputMode> Px4AnalogOutputModes() { return kPx4Modes; }

std::string Px4AnalogOutputLabel(int code, bool sae) {
  for (const auto& mode : kPx4Modes) {
    // A linear search where the first match wins; codes not in the table, such as 3 or 4, give an
    // empty label.
    if (mode.Code == code) return std::string(sae ? mode.SaeLabel : mode.IsoNasLabel);
  }
  return {};
}

}  // namespace quorta::devices
