/*
 * Turns a page's stored columns into the values it shows, and sets the channel definitions and
 * display names the display options ask for. ComputeShownRows starts the result as copies sharing
 * the stored columns and runs five row steps in a fixed order; a shown column gains storage of its
 * own only when one of its values changes. ApplyShownRows then moves that result into the handler
 * and sets the view's marks, while ApplyDefinitions edits the devices' pending channel edits and
 * display names. RunComputedChannels runs definitions, rows and marks in turn on one thread.
 */
#include "datafiles/ComputedChannels.h"

#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "devices/ContaminationClass.h"
#include "devices/DeviceList.h"
#include "devices/ModelTable.h"
#include "devices/OldDevice.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"
#include "settings/ProgSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorta::inline core {
namespace {

// Example: 25 °C gives 25 × 1.8 + 32 = 77 °F.
double ToFahrenheit(double celsius) { return celsius * 1.8 + 32; }

// A shown column that takes storage of its own only when a row really
// changes: columns the options leave alone keep sharing the stored ones.
class TColumnWriter {
 public:
  explicit TColumnWriter(TChartValues& column) : column_(column) {}
  void Set(std::size_t row, double value) {
    // While no row has changed, a value equal to the current one is dropped, so the column keeps
    // sharing its storage.
    if (!data_) {
      if (column_.Get(row) == value) return;
      // Own() is called once, at the first differing row, and its data pointer serves every later
      // write; rows before it are left as they were.
      data_ = column_.Own().data();
    }
    data_[row] = value;
  }

 private:
  TChartValues& column_;
  // Null until the first changed value, then the column's own data.
  double* data_ = nullptr;
};

// Per row of a device: any of its channels holds a value (not -1).
std::vector<char> RowsWithValue(const TComputedChannelLayout::Device& device, const TChartValuesArray& stored,
                                std::size_t rows) {
  // A row counts once any channel of the device differs from -1; rows beyond a shorter column stay
  // 0.
  std::vector<char> has(rows, 0);
  for (int c = device.FirstChannel; c < device.FirstChannel + device.ChannelCount; ++c) {
    const TValueVector& values = stored[static_cast<std::size_t>(c)].Values();
    for (std::size_t r = 0; r < rows && r < values.size(); ++r) {
      if (values[r] != -1.0) has[r] = 1;
    }
  }
  return has;
}

std::size_t RowLimit(const TRowWork& work) {
  // Records is clamped at 0 and then cut to the shortest stored column, so every column can be
  // indexed below the limit. Example: Records 500 with columns of 480 and 520 rows gives 480.
  std::size_t rows = static_cast<std::size_t>(std::max(work.Records, 0));
  for (const auto& column : work.Stored) rows = std::min(rows, column.Size());
  return rows;
}

// Raw range numbers of a channel for a range in real units.
double ToRaw(const TDeviceChannel& channel, double real) { return real * DecimalDivisor(channel.Decimals()); }

void RestoreOwnDefinition(TAbstractDevice& device, int index) {
  // Writes the channel's own name, unit and range as its pending edits; SetChannelEdits takes the
  // upper range before the lower.
  const TDeviceChannel& channel = *device.GetChannel(index);
  const TChannelInfoRec& info = channel.Info();
  device.SetChannelEdits(index, info.chName, info.chUnit, info.UpperRange, info.LowerRange);
}

// The class of a running sum or count as the particle format shows it.
double ParticleClass(int format, bool sae, double count, int row, bool whole) {
  // Counts are rounded to whole numbers before a table is consulted; `whole` picks the Rounded
  // variant. ISO codes ignore the row, while SAE and NAS classes depend on it.
  const double rounded = std::round(count);
  if (format == pfIso) return whole ? IsoCodeRounded(rounded) : IsoCode(rounded);
  if (sae) return whole ? SaeClassRounded(rounded, row) : SaeClass(rounded, row);
  return whole ? NasClassRounded(rounded, row) : NasClass(rounded, row);
}

std::string Lowered(std::string_view text) {
  // Trims first, then lowers ASCII letters only, so keys compare without case.
  std::string lower(linkcommon::Trim(text));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Takes 1/true/yes/on or 0/false/no/off, in any case and with surrounding spaces; for anything
// else it returns false and leaves value untouched.
bool ReadBoolValue(std::string_view text, bool& value) {
  const std::string lower = Lowered(text);
  if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") {
    value = true;
    return true;
  }
  if (lower == "0" || lower == "false" || lower == "no" || lower == "off") {
    value = false;
    return true;
  }
  return false;
}

bool ReadIntValue(std::string_view text, int lowest, int highest, int& value) {
  text = linkcommon::Trim(text);
  int read = 0;
  // The whole trimmed text must be a base-ten integer: a leading '+', trailing characters (as in
  // "2x"), overflow or a number outside [lowest, highest] gives false and leaves value unchanged.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (error != std::errc() || end != text.data() + text.size() || read < lowest || read > highest) return false;
  value = read;
  return true;
}

}  // namespace

TComputedChannelOptions ComputedChannelOptions(const TProgSettings& settings) {
  TComputedChannelOptions options;
  options.TempValuesFahrenheit = settings.TempValuesFahrenheit();
  options.DMBMeasDataFormat = settings.DMBMeasDataFormat();
  options.ContValuesInteger = settings.ContValuesInteger();
  options.DeviceIdFormat = settings.DeviceIdFormat();
  options.HideFlowErrors = settings.HideFlowErrors();
  options.SatLevels = settings.SatLevels();
  return options;
}

// Splits at the first '=', so a value may itself contain '='. The key is trimmed and lowered, the
// value is handed on untrimmed, and the readers trim it. Example: " HideFlowErrors = yes" sets
// HideFlowErrors to true.
bool SetComputedChannelOption(TComputedChannelOptions& options, std::string_view assignment, std::string& error) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    error = "an option is KEY=VALUE: " + std::string(assignment);
    return false;
  }
  const std::string key = Lowered(assignment.substr(0, equals));
  const std::string_view value = assignment.substr(equals + 1);
  struct TBoolKey {
    std::string_view Name;
    bool* Target;
  };
  struct TIntKey {
    std::string_view Name;
    int* Target;
    int Lowest;
    int Highest;
  };
  TSatLevelSettings& sat = options.SatLevels;
  // Each entry points at the field it sets, so one loop serves every key of a kind, and the first
  // matching name decides.
  const TBoolKey boolKeys[] = {{"tempvaluesfahrenheit", &options.TempValuesFahrenheit},
                               {"contvaluesinteger", &options.ContValuesInteger},
                               {"hideflowerrors", &options.HideFlowErrors},
                               {"setsatlevelgridcolcolor", &sat.SetSatLevelGridColColor}};
  constexpr int kLevelLimit = 1000000;
  const TIntKey intKeys[] = {{"dmbmeasdataformat", &options.DMBMeasDataFormat, 0, 3},
                             {"deviceidformat", &options.DeviceIdFormat, 0, 3},
                             {"satlevel1", &sat.SatLevel1, -kLevelLimit, kLevelLimit},
                             {"satlevel2", &sat.SatLevel2, -kLevelLimit, kLevelLimit},
                             {"satlevel3", &sat.SatLevel3, -kLevelLimit, kLevelLimit},
                             {"temp1", &sat.Temp1, -kLevelLimit, kLevelLimit},
                             {"temp2", &sat.Temp2, -kLevelLimit, kLevelLimit}};
  // A known key with an unreadable value stops the search at once; the error names the key as
  // written, not lowered.
  for (const TBoolKey& entry : boolKeys) {
    if (key != entry.Name) continue;
    if (ReadBoolValue(value, *entry.Target)) return true;
    error = "option " + std::string(assignment.substr(0, equals)) + " takes 0 or 1, not \"" + std::string(value) + "\"";
    return false;
  }
  for (const TIntKey& entry : intKeys) {
    if (key != entry.Name) continue;
    if (ReadIntValue(value, entry.Lowest, entry.Highest, *entry.Target)) return true;
    error = "option " + std::string(assignment.substr(0, equals)) + " takes a whole number from " +
            std::to_string(entry.Lowest) + " to " + std::to_string(entry.Highest) + ", not \"" + std::string(value) +
            "\"";
    return false;
  }
  error = "unknown option " + std::string(assignment.substr(0, equals)) +
          " (known: tempValuesFahrenheit, DMBMeasDataFormat, contValuesInteger, DeviceIdFormat, HideFlowErrors, "
          "SetSatLevelGridColColor, SatLevel1, SatLevel2, SatLevel3, Temp1, Temp2)";
  return false;
}

// Bands are checked from low to high. With levels 30/60/90, Temp1 20 and Temp2 40: S 50 and T 25
// give middle, S 70 and T 25 give middle, and S 70 and T 45 give high.
TColor SatColour(double saturation, double temperature, const TSatLevelSettings& levels) {
  if (saturation < levels.SatLevel1) return kSatColourLow;
  if (saturation < levels.SatLevel2 && temperature < levels.Temp1) return kSatColourLow;
  if (saturation < levels.SatLevel2) return kSatColourMiddle;
  if (saturation < levels.SatLevel3 && temperature < levels.Temp2) return kSatColourMiddle;
  return kSatColourHigh;
}

std::string ShownChannelName(const TDeviceChannel& channel) {
  // All four getters fall back to the channel's own definition while EditName is empty, so an
  // empty edit name hides any edited unit or range.
  return channel.Info().EditName.empty() ? channel.Name() : channel.Info().EditName;
}
std::string ShownChannelUnit(const TDeviceChannel& channel) {
  return channel.Info().EditName.empty() ? channel.Unit() : channel.Info().EditUnit;
}
double ShownLowerRange(const TDeviceChannel& channel) {
  return channel.Info().EditName.empty() ? channel.LowerRange() : channel.EditLowerRange();
}
double ShownUpperRange(const TDeviceChannel& channel) {
  return channel.Info().EditName.empty() ? channel.UpperRange() : channel.EditUpperRange();
}

// An edit that repeats the channel's own definition, as RestoreOwnDefinition writes, does not
// count; all four fields must match for a channel to count as unchanged.
bool ShownDefinitionsDiffer(const TDeviceList& devices) {
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const TChannelInfoRec& info = device.GetChannel(c)->Info();
      if (info.EditName.empty()) continue;
      if (info.EditName != info.chName || info.EditUnit != info.chUnit || info.EditLowerRange != info.LowerRange ||
          info.EditUpperRange != info.UpperRange) {
        return true;
      }
    }
  }
  return false;
}

TComputedChannelLayout TComputedChannelLayout::Of(const TDeviceList& devices) {
  TComputedChannelLayout layout;
  layout.AnyLU3Variant = devices.AnyLU3Variant();
  // Channel rows are numbered across all devices in list order; each device entry records where
  // its rows start.
  int row = 0;
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    const std::string sensorId = device.GetSensorID();
    Device entry;
    entry.FirstChannel = row;
    entry.ChannelCount = device.GetChannelCount();
    entry.HasSizeChannels = HasSizeChannels(device);
    // Capped at the channel count, so FirstChannel + k for k below SizeClassCount stays inside the
    // device.
    entry.SizeClassCount = std::min(SizeClassCount(sensorId), entry.ChannelCount);
    entry.Sae = IsPX52OrLU42OrLU62(sensorId);
    entry.NasRowOffset = IsLU40OrPX50OrLU60(sensorId) ? 1 : 0;
    layout.Devices.push_back(entry);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const TDeviceChannel& channel = *device.GetChannel(c);
      // row - c is the device's first row. Example: a device starting at row 4, channel 2 is row
      // 6, and 6 - 2 = 4.
      layout.Channels.push_back({channel.Name(), channel.Unit(), ShownChannelName(channel), d, row - c});
      ++row;
    }
    row = entry.FirstChannel + entry.ChannelCount;
  }
  return layout;
}

// --- temperatures ----------------------------------------------------------------

void TTempAsFahrenheitDataPlugIn::ApplyToRows(TRowWork& work) const {
  const std::size_t rows = RowLimit(work);
  // One row mask per device, built on first need and shared by all of that device's Celsius
  // channels.
  std::vector<std::vector<char>> deviceHasValue(work.Layout.Devices.size());
  for (std::size_t c = 0; c < work.Layout.Channels.size(); ++c) {
    const auto& channel = work.Layout.Channels[c];
    const bool celsius = IsCelsiusChannel(channel.Name, channel.Unit);
    if (!options_.TempValuesFahrenheit) {
      // Shown as stored: the column shares the stored one again.
      if (celsius || IsFahrenheitChannel(channel.Name, channel.Unit)) work.Result.Shown[c] = work.Stored[c];
      continue;
    }
    // Only Celsius channels are converted; Fahrenheit and other channels stay as copied.
    if (!celsius) continue;
    auto& hasValue = deviceHasValue[static_cast<std::size_t>(channel.Device)];
    if (hasValue.empty()) {
      hasValue = RowsWithValue(work.Layout.Devices[static_cast<std::size_t>(channel.Device)], work.Stored, rows);
    }
    const TValueVector& stored = work.Stored[c].Values();
    TColumnWriter shown(work.Result.Shown[c]);
    for (std::size_t r = 0; r < rows; ++r) {
      // Rows where every channel of the device holds -1 keep -1 instead of becoming -1 × 1.8 + 32
      // = 30.2.
      if (hasValue[r]) shown.Set(r, ToFahrenheit(stored[r]));
    }
  }
}

void TTempAsFahrenheitDataPlugIn::ApplyToDevices(TDeviceList& devices) const {
  for (int d = 0; d < devices.Count(); ++d) {
    TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const TDeviceChannel& channel = *device.GetChannel(c);
      // With the option on, a Celsius channel gets the unit °F and a Fahrenheit range; with it
      // off, its own definition comes back.
      if (!IsCelsiusChannel(channel.Name(), channel.Unit())) continue;
      if (!options_.TempValuesFahrenheit) {
        RestoreOwnDefinition(device, c);
        continue;
      }
      // Upper before lower, as SetChannelEdits takes them. Example: 0 to 100 °C becomes 212 and 32
      // °F before ToRaw scales them by the channel's decimals.
      device.SetChannelEdits(c, channel.Name(), "°F", ToRaw(channel, ToFahrenheit(channel.UpperRange())),
                             ToRaw(channel, ToFahrenheit(channel.LowerRange())));
    }
  }
}

// --- particle counts --------------------------------------------------------------

void TDMBDeviceMeasvaluesPlugIn::ApplyToRows(TRowWork& work) const {
  const std::size_t rows = RowLimit(work);
  const int format = options_.DMBMeasDataFormat;
  const bool whole = options_.ContValuesInteger;
  for (const auto& device : work.Layout.Devices) {
    // Devices without size channels, or with no size classes, keep their copied values.
    if (!device.HasSizeChannels || device.SizeClassCount <= 0) continue;
    const int n = device.SizeClassCount;
    // Raw pointers into the stored columns and one writer per size channel, both indexed by k from
    // the device's first channel; RowLimit keeps r inside every column.
    std::vector<const double*> stored(static_cast<std::size_t>(n));
    std::vector<TColumnWriter> shown;
    shown.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      const auto column = static_cast<std::size_t>(device.FirstChannel + k);
      stored[static_cast<std::size_t>(k)] = work.Stored[column].Values().data();
      shown.emplace_back(work.Result.Shown[column]);
    }
    // Differential counts: only channels whose own name is a class name are rounded up (2.3 gives
    // 3), each on its own.
    if (format == pfDifferential) {
      for (int k = n - 1; k >= 0; --k) {
        const auto& channel = work.Layout.Channels[static_cast<std::size_t>(device.FirstChannel + k)];
        if (!IsClassChannel(channel.Name)) continue;
        for (std::size_t r = 0; r < rows; ++r) shown[static_cast<std::size_t>(k)].Set(r, std::ceil(stored[static_cast<std::size_t>(k)][r]));
      }
      continue;
    }
    // Any other format value leaves the counts as copied.
    if (format < pfCumulative || format > pfIso) continue;
    // Per row, sums run from the last size channel down, so channel k gets the sum of channels k
    // to n - 1. Example: counts 100, 40, 10 become cumulative 150, 50, 10.
    for (std::size_t r = 0; r < rows; ++r) {
      double sum = 0;
      for (int k = n - 1; k >= 0; --k) {
        const auto at = static_cast<std::size_t>(k);
        const double value = stored[at][r];
        // The first channel without a count ends the pass; the smaller sizes
        // keep their copied values.
        if (value <= -1) break;
        sum += value;
        if (format == pfCumulative) {
          shown[at].Set(r, sum);
        } else if (format == pfClass && !device.Sae) {
          shown[at].Set(r, ParticleClass(format, false, value, k + device.NasRowOffset, whole));
        } else {
          shown[at].Set(r, ParticleClass(format, device.Sae, sum, k, whole));
        }
      }
    }
  }
}

void TDMBDeviceMeasvaluesPlugIn::ApplyToDevices(TDeviceList& devices) const {
  const int format = options_.DMBMeasDataFormat;
  for (int d = 0; d < devices.Count(); ++d) {
    TAbstractDevice& device = *devices.Get(d);
    if (!HasSizeChannels(device)) continue;
    const std::string sensorId = device.GetSensorID();
    const int n = std::min(SizeClassCount(sensorId), device.GetChannelCount());
    // Differential counts map to omIsoCodes here, but the row stays empty below, so those channels
    // get their own definition back.
    const int mode = format == pfCumulative ? omCumulative : format == pfClass ? omClasses : omIsoCodes;
    for (int k = n - 1; k >= 0; --k) {
      const std::string row = format >= pfCumulative && format <= pfIso ? OldDeviceRow(mode, k, sensorId) : "";
      std::vector<std::string_view> fields;
      // Splits the row at each '#' into fields, used below as name, unit, decimals, lower and
      // upper range; an empty row gives no fields.
      for (std::string_view rest = row; !rest.empty();) {
        const std::size_t hash = rest.find('#');
        fields.push_back(rest.substr(0, hash));
        if (hash == std::string_view::npos) break;
        rest.remove_prefix(hash + 1);
      }
      // A format without a definition row for the device (or differential
      // counts) shows the channel as the device defines it.
      if (fields.size() < 5) {
        RestoreOwnDefinition(device, k);
        continue;
      }
      const TDeviceChannel& channel = *device.GetChannel(k);
      // A field that does not parse counts as 0. Lower and upper are brought into real units by
      // the row's decimals, and ToRaw then scales them by the channel's own decimals.
      const double divisor = DecimalDivisor(static_cast<std::int32_t>(ParseNumberText(fields[2]).value_or(0)));
      const double lower = ParseNumberText(fields[3]).value_or(0) / divisor;
      const double upper = ParseNumberText(fields[4]).value_or(0) / divisor;
      // If the device refuses the edits, the channel falls back to its own definition.
      if (!device.SetChannelEdits(k, fields[0], fields[1], ToRaw(channel, upper), ToRaw(channel, lower))) {
        RestoreOwnDefinition(device, k);
      }
    }
  }
}

// --- whole class numbers ---------------------------------------------------------

void TContValuesPlugIn::ApplyToRows(TRowWork& work) const {
  const std::size_t rows = RowLimit(work);
  std::string& flags = work.Result.IntegerFlags;
  // Rebuilt on every run, so a channel is '0' unless flagged below.
  flags.assign(work.Layout.Channels.size(), '0');
  for (std::size_t c = 0; c < work.Layout.Channels.size(); ++c) {
    const auto& channel = work.Layout.Channels[c];
    // Particle sizes shown as classes or codes hold whole numbers already
    // (their own names are sizes): the view shows them without decimals.
    if (options_.ContValuesInteger && IsClassChannel(channel.ShownName)) flags[c] = '1';
    // Only channels whose own name is a class name are rounded; a channel that merely shows a
    // class name is flagged but left as is.
    if (!IsClassChannel(channel.Name)) continue;
    if (!options_.ContValuesInteger) {
      work.Result.Shown[c] = work.Stored[c];
      continue;
    }
    flags[c] = '1';
    const TValueVector& stored = work.Stored[c].Values();
    TColumnWriter shown(work.Result.Shown[c]);
    for (std::size_t r = 0; r < rows; ++r) {
      // Rounds away from zero: 2.1 gives 3, -0.5 gives -1 and 0 stays 0.
      shown.Set(r, stored[r] > 0 ? std::ceil(stored[r]) : std::floor(stored[r]));
    }
  }
}

// --- display names ----------------------------------------------------------------

void TDeviceIdPlugIn::ApplyToDevices(TDeviceList& devices) const {
  for (int d = 0; d < devices.Count(); ++d) {
    TAbstractDevice& device = *devices.Get(d);
    std::string addition;
    // Format 0 adds nothing, 1 the serial text, 3 the extra text, and 2 or any other value the
    // measuring point. Example: id "A1" with point "Tank" gives "A1 (Tank)"; an empty addition
    // gives "A1".
    switch (options_.DeviceIdFormat) {
      case 0: break;
      case 1: addition = device.GetSerialText(); break;
      case 3: addition = device.GetExtraText(); break;
      default: addition = device.GetMeasPoint(); break;
    }
    addition = linkcommon::TrimCopy(addition);
    const std::string id = device.GetSensorID();
    device.SetDisplayName(addition.empty() ? id : id + " (" + addition + ")");
  }
}

// --- flow errors ---------------------------------------------------------------------

void TFlowErrorPlugIn::ApplyToRows(TRowWork& work) const {
  const std::size_t rows = RowLimit(work);
  std::vector<char> error(rows, 0);
  bool any = false;
  for (std::size_t c = 0; c < work.Layout.Channels.size(); ++c) {
    const auto& channel = work.Layout.Channels[c];
    if (!IsFlowOrIso(channel.Name, channel.Unit)) continue;
    // Reads the shown column, after the earlier steps have run; any negative value, including -1
    // for no value, marks the row.
    const TValueVector& shown = work.Result.Shown[c].Values();
    for (std::size_t r = 0; r < rows; ++r) {
      if (shown[r] < 0) {
        error[r] = 1;
        any = true;
      }
    }
  }
  // With the option on and no error rows, ApplyShownRows leaves the view's marks as they are; with
  // it off, it clears them.
  work.Result.MarkFlowErrors = options_.HideFlowErrors;
  work.Result.FlowErrorRows.clear();
  // Rows are collected only when the option is on and some row has an error; otherwise
  // FlowErrorRows stays empty.
  if (!options_.HideFlowErrors || !any) return;
  for (std::size_t r = 0; r < rows; ++r) {
    if (error[r]) work.Result.FlowErrorRows.push_back(static_cast<int>(r));
  }
}

// --- saturation colours ----------------------------------------------------------------

void TSatLevelPlugIn::ApplyToRows(TRowWork& work) const {
  const TSatLevelSettings& levels = options_.SatLevels;
  TComputedRows& result = work.Result;
  result.SaturationColours.clear();
  // Needs both the option and the layout's AnyLU3Variant; otherwise no colours are produced.
  result.SaturationColouring = levels.SetSatLevelGridColColor && work.Layout.AnyLU3Variant;
  if (!result.SaturationColouring) return;
  const std::size_t rows = RowLimit(work);
  result.ColourRows = static_cast<int>(rows);
  result.ColourChannels = static_cast<int>(work.Layout.Channels.size());
  // A saturation channel counts only when the next channel row is a temperature, and i + 1 < size
  // keeps that neighbour in range. Colours use stored values, so a Fahrenheit display does not
  // shift temperatures against Temp1 and Temp2.
  for (std::size_t i = 0; i + 1 < work.Layout.Channels.size(); ++i) {
    const auto& channel = work.Layout.Channels[i];
    if (!IsSaturationChannel(channel.Name, channel.Unit) || !IsTemperatureName(work.Layout.Channels[i + 1].Name)) {
      continue;
    }
    const TValueVector& saturation = work.Stored[i].Values();
    const TValueVector& temperature = work.Stored[i + 1].Values();
    std::vector<TColor> colours(rows);
    for (std::size_t r = 0; r < rows; ++r) colours[r] = SatColour(saturation[r], temperature[r], levels);
    // Pairs the saturation channel's row with one colour per row.
    result.SaturationColours.emplace_back(static_cast<int>(i), std::move(colours));
  }
}

// --- runs -----------------------------------------------------------------------------

bool ComputeShownRows(const TComputedChannelLayout& layout, const TChartValuesArray& stored, int records,
                      const TComputedChannelOptions& options, TComputedRows& result,
                      const TComputeProgress& progress) {
  // A fresh result whose Shown columns copy the stored ones, so each step writes only what it
  // changes.
  result = TComputedRows();
  result.Shown = stored;
  // A layout that does not match the stored columns leaves every shown column as stored and still
  // reports completion.
  if (layout.Channels.size() != stored.size()) return true;
  TRowWork work{layout, stored, records, result};
  const TTempAsFahrenheitDataPlugIn temperatures(options);
  const TDMBDeviceMeasvaluesPlugIn particles(options);
  const TContValuesPlugIn classes(options);
  const TFlowErrorPlugIn flowErrors(options);
  const TSatLevelPlugIn saturation(options);
  // Order matters: flow errors read the shown columns the first three steps left.
  const TAbstractPlugIn* const steps[] = {&temperatures, &particles, &classes, &flowErrors, &saturation};
  constexpr int kSteps = static_cast<int>(std::size(steps));
  for (int step = 0; step < kSteps; ++step) {
    // Progress goes out before each step as 0, 20, 40, 60 and 80 percent; a false answer returns
    // false with the result only partly computed.
    if (progress && !progress(step * 100 / kSteps)) return false;
    steps[step]->ApplyToRows(work);
  }
  for (std::size_t c = 0; c < stored.size(); ++c) {
    // True when some non-empty shown column no longer shares storage with its stored one, which
    // the writers cause only at a first changed value.
    if (!result.Shown[c].SharesStorageWith(stored[c]) && stored[c].Size() > 0) result.Converted = true;
  }
  // The final answer is ignored, since the work is already done.
  if (progress) progress(100);
  return true;
}

void ApplyShownRows(TMeasDataHandler& handler, TComputedRows&& rows, TComputedChannelView* view) {
  // Shown values that were and stay the stored ones need no refill.
  const bool changed = rows.Converted || handler.ShownValuesConverted();
  handler.SetShownValues(std::move(rows.Shown));
  // Without a view, only the handler's values change.
  if (!view) return;
  view->SetIntegerChannels(rows.IntegerFlags);
  if (changed) view->RefillFromShown();
  if (rows.MarkFlowErrors && !rows.FlowErrorRows.empty()) {
    view->MarkFilteredRows(rows.FlowErrorRows);
  } else if (!rows.MarkFlowErrors) {
    view->ClearFilteredRows();
  }
  if (rows.SaturationColouring) {
    view->ShowSaturationColours(rows);
  } else {
    view->HideSaturationColours();
  }
}

void ApplyDefinitions(TDeviceList& devices, const TComputedChannelOptions& options) {
  TTempAsFahrenheitDataPlugIn(options).ApplyToDevices(devices);
  TDeviceIdPlugIn(options).ApplyToDevices(devices);
  TDMBDeviceMeasvaluesPlugIn(options).ApplyToDevices(devices);
}

void RunComputedChannels(TDeviceList& devices, TMeasDataHandler& handler, int records,
                         const TComputedChannelOptions& options, TComputedChannelView* view) {
  // Definitions come first: the layout takes each channel's shown name from the edits they set,
  // and the class step flags channels by that name.
  ApplyDefinitions(devices, options);
  TComputedRows rows;
  // No progress callback is passed, so nothing can stop this run and its result flag is not
  // needed.
  ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), records, options, rows);
  ApplyShownRows(handler, std::move(rows), view);
}

}  // namespace quorta::core
