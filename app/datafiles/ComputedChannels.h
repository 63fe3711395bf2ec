#pragma once
// Computed channels: what a page shows instead of the values it stores.
// Six classes, each bound to one display option, derive the shown values
// from the stored ones (temperatures in Fahrenheit, particle counts as
// cumulative counts, classes or ISO codes, whole class numbers, rows with
// flow errors, saturation colours) and adjust the channel definitions and
// device names the views show. Stored values are never changed.
//
// The row work (ComputeShownRows) reads the stored columns and a snapshot of
// the channels only, so a page may run it on a worker thread and hand the
// result to the handler on the main thread (ApplyShownRows). The definition
// work (ApplyDefinitions) changes the devices and runs on the main thread.

#include "datafiles/MeasDataHandler.h"
#include "settings/ColorText.h"
#include "settings/ProfileSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline devices {
class TDeviceChannel;
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

// How particle counts are shown (DMBMeasDataFormat).
enum TParticleFormat : int { pfDifferential = 0, pfCumulative = 1, pfClass = 2, pfIso = 3 };

// The display options the computed channels follow, named by their keys in
// Quorta.ini (the saturation levels come from the profile files).
struct TComputedChannelOptions {
  bool TempValuesFahrenheit = false;
  int DMBMeasDataFormat = pfClass;
  bool ContValuesInteger = false;
  int DeviceIdFormat = 2;
  bool HideFlowErrors = false;
  TSatLevelSettings SatLevels;
};

TComputedChannelOptions ComputedChannelOptions(const TProgSettings& settings);

// Sets one option from "KEY=VALUE": a key of Quorta.ini's Program section
// (tempValuesFahrenheit, DMBMeasDataFormat, contValuesInteger,
// DeviceIdFormat, HideFlowErrors) or of a profile's SatLevel section
// (SetSatLevelGridColColor, SatLevel1..3, Temp1, Temp2), keys compared
// without case. False, with the reason in `error`, for an unknown key or a
// value the key does not take.
bool SetComputedChannelOption(TComputedChannelOptions& options, std::string_view assignment, std::string& error);

// The saturation colour of a row: the saturation S and temperature T
// against the levels, as (blue << 16 | green << 8 | red).
TColor SatColour(double saturation, double temperature, const TSatLevelSettings& levels);

inline constexpr TColor kSatColourLow = 13034439;     // (199, 227, 198)
inline constexpr TColor kSatColourMiddle = 11924468;  // (244, 243, 181)
inline constexpr TColor kSatColourHigh = 12304622;    // (238, 192, 187)
// The selection rectangle of a saturation-coloured grid.
inline constexpr TColor kSatSelectionColour = 15387318;

// The definition of a channel as the views show it: the pending edits the
// computed channels set, or the channel's own definition while it has none.
std::string ShownChannelName(const TDeviceChannel& channel);
std::string ShownChannelUnit(const TDeviceChannel& channel);
double ShownLowerRange(const TDeviceChannel& channel);
double ShownUpperRange(const TDeviceChannel& channel);

// Some channel shows a definition (name, unit, range) other than its own.
bool ShownDefinitionsDiffer(const TDeviceList& devices);

// What the row work needs of the devices, taken on the main thread.
struct TComputedChannelLayout {
  struct Channel {
    std::string Name;  // the channel's own definition
    std::string Unit;
    std::string ShownName;  // as the definitions of the run show it
    int Device = 0;
    int FirstOfDevice = 0;  // the channel row of the device's first channel
  };
  struct Device {
    int FirstChannel = 0;
    int ChannelCount = 0;
    bool HasSizeChannels = false;
    int SizeClassCount = 0;
    bool Sae = false;       // running sums shown as SAE classes
    int NasRowOffset = 0;   // 1 for the families whose first size range starts at 5 µm
  };
  std::vector<Channel> Channels;
  std::vector<Device> Devices;
  bool AnyLU3Variant = false;

  static TComputedChannelLayout Of(const TDeviceList& devices);
};

// The shown values of a page and the marks the views take from them.
struct TComputedRows {
  TChartValuesArray Shown;
  // One '1' or '0' per channel: the channel shows whole numbers.
  std::string IntegerFlags;
  bool MarkFlowErrors = false;
  std::vector<int> FlowErrorRows;
  bool SaturationColouring = false;
  int ColourRows = 0;
  int ColourChannels = 0;
  // Per saturation channel row: that channel's colour of every row.
  std::vector<std::pair<int, std::vector<TColor>>> SaturationColours;
  // The value of any channel differs from the stored one.
  bool Converted = false;
};

// The part of a page's data view the computed channels change.
class TComputedChannelView {
 public:
  virtual ~TComputedChannelView() = default;
  virtual void SetIntegerChannels(const std::string& flags) = 0;
  virtual void MarkFilteredRows(const std::vector<int>& rows) = 0;
  virtual void ClearFilteredRows() = 0;
  // Saturation colouring on: the colours of the given channel rows (the
  // rest without colour), no row highlight, the selection a rectangle of
  // kSatSelectionColour. Off: no colours, the normal row highlight.
  virtual void ShowSaturationColours(const TComputedRows& rows) = 0;
  virtual void HideSaturationColours() = 0;
  // The shown values changed: the chart and the grid read them again.
  virtual void RefillFromShown() = 0;
};

// Called now and then with the percent done; false stops the work.
using TComputeProgress = std::function<bool(int percent)>;

// The shown values of the first `records` rows derived from the stored
// columns (rows beyond stay copies). Reads only its arguments, so it may run
// on any thread while they stay unchanged. Returns false when stopped.
bool ComputeShownRows(const TComputedChannelLayout& layout, const TChartValuesArray& stored, int records,
                      const TComputedChannelOptions& options, TComputedRows& result,
                      const TComputeProgress& progress = {});

// Main thread: the result becomes the handler's shown values (when it fits
// the handler's channels and rows) and the view's marks.
void ApplyShownRows(TMeasDataHandler& handler, TComputedRows&& rows, TComputedChannelView* view);

// The channel definitions and display names the options give (unit and
// range of temperatures, names, units and ranges of particle size
// channels, display names), in the order temperatures, names, particles.
void ApplyDefinitions(TDeviceList& devices, const TComputedChannelOptions& options);

// The whole run on the main thread: definitions, then the shown values of
// the handler's first `records` rows, then the view's marks.
void RunComputedChannels(TDeviceList& devices, TMeasDataHandler& handler, int records,
                         const TComputedChannelOptions& options, TComputedChannelView* view = nullptr);

// --- the six classes ---------------------------------------------------------
// Each holds the option value of its run; ApplyToRows works on a result whose
// Shown columns start as copies of the stored ones, ApplyToDevices on the
// devices' channel edits and display names.

struct TRowWork {
  const TComputedChannelLayout& Layout;
  const TChartValuesArray& Stored;
  int Records;
  TComputedRows& Result;
};

class TAbstractPlugIn {
 public:
  explicit TAbstractPlugIn(const TComputedChannelOptions& options) : options_(options) {}
  virtual ~TAbstractPlugIn() = default;
  virtual void ApplyToRows(TRowWork& /*work*/) const {}
  virtual void ApplyToDevices(TDeviceList& /*devices*/) const {}

 protected:
  const TComputedChannelOptions& options_;
};

class TTempAsFahrenheitDataPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToRows(TRowWork& work) const override;
  void ApplyToDevices(TDeviceList& devices) const override;
};

class TDMBDeviceMeasvaluesPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToRows(TRowWork& work) const override;
  void ApplyToDevices(TDeviceList& devices) const override;
};

class TContValuesPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToRows(TRowWork& work) const override;
};

class TDeviceIdPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToDevices(TDeviceList& devices) const override;
};

class TFlowErrorPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToRows(TRowWork& work) const override;
};

class TSatLevelPlugIn final : public TAbstractPlugIn {
 public:
  using TAbstractPlugIn::TAbstractPlugIn;
  void ApplyToRows(TRowWork& work) const override;
};

}  // namespace quorta::core
