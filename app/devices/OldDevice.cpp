/*
 * Builds the record and channel rows of an older particle device from a model and version text.
 * BuildOldDevice splits the text at its first blank, reads the version, finds the family by model
 * prefix and checks the mode. It then copies the family's counts and flags and writes one row per
 * size class followed by a Flow row. Rows after these keep the empty row that TDevice's
 * constructor puts in every slot. OldDeviceRow rebuilds the whole record on each call and returns
 * one row.
 */
#include "devices/OldDevice.h"

#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

#include <optional>
#include <span>
#include <vector>

namespace quorta::inline devices {
namespace {

// A size class in µm; for example, {5, 15} is named "5-15µm" and {50, 0} is named ">50µm".
struct TSizeRange {
  int Lower;
  int Upper;  // 0: open-ended (">Lower")
};

enum class TSizeFamily { Lu40, Lu41, Lu42, Lu61, Lu62, Px50, Px51, Px52 };

// One family's fixed data: model prefixes, channel and size-class counts, the flags copied into
// TDevice, its size ranges (only the first SizeClasses entries are used) and the Flow row's upper
// limit.
struct TOldFamily {
  TSizeFamily Family;
  std::array<std::string_view, 2> Prefixes;
  int Channels;
  int SizeClasses;
  std::uint8_t Kind;
  std::uint8_t FlagA;
  std::uint8_t FlagC;
  std::array<TSizeRange, 6> Ranges;
  int FlowMaximum;
  bool IsPx;
};

// Table order matters to FindFamily, and "LU66" belongs to the Lu62 entry.
constexpr std::array<TOldFamily, 8> kFamilies = {{
    {TSizeFamily::Lu40, {"LU40", ""}, 5, 4, 0, 1, 1, {{{5, 15}, {15, 25}, {25, 50}, {50, 0}}}, 15000, false},
    {TSizeFamily::Lu41, {"LU41", ""}, 5, 4, 0, 0, 1, {{{2, 5}, {5, 15}, {15, 25}, {25, 0}}}, 15000, false},
    {TSizeFamily::Lu42, {"LU42", "OQC"}, 5, 4, 1, 0, 1, {{{4, 6}, {6, 14}, {14, 21}, {21, 0}}}, 15000, false},
    {TSizeFamily::Lu61, {"LU61", ""}, 7, 6, 0, 0, 1,
     {{{2, 5}, {5, 15}, {15, 25}, {25, 50}, {50, 100}, {100, 0}}}, 80000, false},
    {TSizeFamily::Lu62, {"LU62", "LU66"}, 7, 6, 1, 0, 1,
     {{{4, 6}, {6, 14}, {14, 21}, {21, 38}, {38, 70}, {70, 0}}}, 80000, false},
    {TSizeFamily::Px50, {"PX50", ""}, 5, 4, 0, 1, 0, {{{5, 15}, {15, 25}, {25, 50}, {50, 0}}}, 20000, true},
    {TSizeFamily::Px51, {"PX51", ""}, 5, 4, 0, 0, 0, {{{2, 5}, {5, 15}, {15, 25}, {25, 0}}}, 20000, true},
    {TSizeFamily::Px52, {"PX52", "OQD"}, 5, 4, 1, 0, 0, {{{4, 6}, {6, 14}, {14, 21}, {21, 0}}}, 20000, true},
}};

const TOldFamily* FindFamily(std::string_view model) {
  for (const auto& family : kFamilies) {
    for (std::string_view prefix : family.Prefixes) {
      // Empty second prefixes are skipped because every model starts with "", which would make the
      // first such family match anything.
      if (!prefix.empty() && model.starts_with(prefix)) return &family;
    }
  }
  return nullptr;
}

std::string RangeName(const TSizeRange& range) {
  if (range.Upper == 0) return ">" + std::to_string(range.Lower) + "µm";
  return std::to_string(range.Lower) + "-" + std::to_string(range.Upper) + "µm";
}

// The largest count a size channel can show, by where its range starts; a few
// families and modes use their own values.
long long SizeMaximum(const TOldFamily& family, int mode, const TSizeRange& range) {
  // The maximum depends on the lower bound alone, except for the Lu41 cumulative case at 2µm
  // (20484000) and the 27120 cases at 38/50µm; lower bounds 70 and 100 fall to 4096.
  switch (range.Lower) {
    case 2:
    case 4:
      return family.Family == TSizeFamily::Lu41 && mode == omCumulative ? 20484000 : 20480000;
    case 5:
    case 6:
      return 4096000;
    case 14:
    case 15:
      return 729000;
    case 21:
    case 25:
      return 129600;
    case 38:
    case 50: {
      // PX50 uses 27120 in both count modes, but LU62 uses it only when cumulative; every other
      // case gets 23040.
      const bool px50 = family.Family == TSizeFamily::Px50 && (mode == omCounts || mode == omCumulative);
      const bool lu62Cumulative = family.Family == TSizeFamily::Lu62 && mode == omCumulative;
      return px50 || lu62Cumulative ? 27120 : 23040;
    }
    default:
      return 4096;
  }
}

std::string Row(std::string_view name, std::string_view unit, int decimals, long long lower, long long upper) {
  return std::string(name) + "#" + std::string(unit) + "#" + std::to_string(decimals) + "#" +
         std::to_string(lower) + "#" + std::to_string(upper) + "#";
}

std::string SizeRow(const TOldFamily& family, int mode, std::size_t index) {
  const TSizeRange& range = family.Ranges[index];
  switch (mode) {
    case omCounts:
      return Row(RangeName(range), "", 0, 0, SizeMaximum(family, mode, range));
    case omClasses:
      if (family.Kind == 0) return Row("NAS " + RangeName(range), "", 2, -100, 1500);
      // SAE rows are lettered by index: 0 gives "SAE A" and 1 gives "SAE B", with a lower limit of
      // -200 instead of NAS's -100.
      return Row(std::string("SAE ") + static_cast<char>('A' + index), "", 2, -200, 1500);
    case omIsoCodes:
      return Row("ISO >" + std::to_string(range.Lower) + "µm", "", 2, 0, 2500);
    default:
      // Cumulative rows name only the lower bound (">5µm"), whereas differential count rows name
      // the full range ("5-15µm"); both use the same maximum.
      return Row(">" + std::to_string(range.Lower) + "µm", "", 0, 0, SizeMaximum(family, mode, range));
  }
}

// The version text's number from one character before its first separator.
std::optional<double> ReadVersion(std::string_view version) {
  auto separator = version.find('.');
  if (separator == std::string_view::npos) separator = version.find(',');
  if (separator == std::string_view::npos) return std::nullopt;
  // "1.0" is read from 0 and gives 1.0, while "12.5" is read from index 1 and gives 2.5; a
  // separator at index 0 starts at 0.
  const std::size_t start = separator > 0 ? separator - 1 : 0;
  // A text that fails to parse gives 0.0 rather than nullopt, so only a missing separator counts
  // as no version.
  return ParseNumberText(version.substr(start)).value_or(0.0);
}

}  // namespace

// Every slot starts as the empty row, so slots not written by BuildOldDevice keep it.
TDevice::TDevice() { Rows.fill(std::string(kEmptyOldDeviceRow)); }

TOldDeviceResult BuildOldDevice(int mode, std::string_view text) {
  TOldDeviceResult result;
  const auto blank = text.find(' ');
  const std::string_view modelPart = blank == std::string_view::npos ? text : text.substr(0, blank);
  const std::string_view versionPart = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
  const std::optional<double> version = ReadVersion(versionPart);
  const std::string model = linkcommon::WithoutBlanks(modelPart);
  // With no blank, the version part is empty and has no separator, so the result is odNoVersion;
  // errors are checked in the order version, model, mode.
  if (!version || model.size() <= 2) {
    result.Error = odNoVersion;
    return result;
  }
  const TOldFamily* family = FindFamily(model);
  if (!family) {
    result.Error = odUnknownModel;
    return result;
  }
  if (mode < omCounts || mode > omCumulative) {
    result.Error = odInvalidMode;
    return result;
  }
  TDevice& device = result.Device;
  device.Kind = family->Kind;
  device.FlagA = family->FlagA;
  device.FlagC = family->FlagC;
  device.ChannelCount = family->Channels;
  device.SizeClassCount = family->SizeClasses;
  device.Version = *version;
  // Only PX families above 3.99 set these: 4.0 qualifies and 3.99 does not.
  if (family->IsPx && *version > 3.99) {
    device.FlagB = 1;
    device.ValueD = 2;
  }
  const auto sizeClasses = static_cast<std::size_t>(family->SizeClasses);
  for (std::size_t i = 0; i < sizeClasses; ++i) device.Rows[i] = SizeRow(*family, mode, i);
  // There are at most six size classes and ten slots, so Flow lands at index 4 or 6; for LU61,
  // rows 0–5 are sizes, row 6 is Flow and rows 7–9 stay empty.
  device.Rows[sizeClasses] = Row("Flow", "ml/min", 2, 0, family->FlowMaximum);
  return result;
}

std::string OldDeviceRow(int mode, int row, std::string_view text) {
  // The index is rejected before any building, so an out-of-range row never parses the text.
  if (row < 0 || row > 9) return {};
  const TOldDeviceResult result = BuildOldDevice(mode, text);
  if (result.Error != odOk) return {};
  return result.Device.Rows[static_cast<std::size_t>(row)];
}

}  // namespace quorta::devices
