// Recompute of the computed channels on a large page, per display option,
// against the physical floor: a plain copy of the stored column arrays.
//
//   computed_channels_bench [ROWS] [REPEATS]     (default 1000000 rows, 3)
//
// The page has 16 channels on two devices: a particle measuring unit (six
// size channels, flow, an ISO code channel, a temperature) and a water
// sensor of the LU3 variant (saturation followed by a temperature, flow,
// two ISO channels, a NAS channel, a pressure). Each option is switched on
// from all options off; the time is that of the whole run (definitions and
// rows), the memory the bytes allocated above what was held before the run:
// at its peak, and still held afterwards. Every byte held through operator
// new is counted, so the program has no other allocator in its way.

#include "datafiles/ComputedChannels.h"
#include "devices/AbstractDevice.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "devices/SensorInfo.h"
#include "platform/HRTimer.h"
#include "settings/ProgSettings.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// gHeldBytes is the number of bytes held through the replaced operators new at this moment, and
// gPeakBytes is the highest value it has reached since it was last set. Before each timed run the
// benchmark sets the peak to the held count, so the peak minus that count is the growth the run
// caused.
std::atomic<std::size_t> gHeldBytes{0};
std::atomic<std::size_t> gPeakBytes{0};
// Each block starts with a header of alignof(std::max_align_t) bytes that holds the requested
// size, so the pointer handed out keeps malloc's alignment. Where that alignment is 16, a request
// for 100 bytes mallocs 116 and returns the block plus 16.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

// On a malloc failure it returns null and leaves both counters as they were. The nothrow operators
// pass that null on, and the throwing ones turn it into bad_alloc.
void* CountedAllocate(std::size_t size) noexcept {
  void* block = std::malloc(size + kBlockHeader);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  // fetch_add returns the total from before the call, so adding size gives the total that includes
  // this block.
  const std::size_t held = gHeldBytes.fetch_add(size) + size;
  std::size_t peak = gPeakBytes.load();
  // A failed compare-exchange reloads peak with the stored value. The loop ends once the stored
  // peak is at least held, so allocations on several threads can only raise it.
  while (held > peak && !gPeakBytes.compare_exchange_weak(peak, held)) {
  }
  return static_cast<char*>(block) + kBlockHeader;
}

// Null is ignored, as delete requires. The size to subtract is read back from the block header, so
// the size argument of a sized delete is never needed.
void CountedFree(void* pointer) noexcept {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kBlockHeader;
  gHeldBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

// Used by the throwing forms of operator new, which must not return null.
void* CountedAllocateOrThrow(std::size_t size) {
  if (void* pointer = CountedAllocate(size)) return pointer;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
// The sized and nothrow deletes drop their extra argument and subtract the header's size, the same
// amount as the plain deletes.
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }

namespace {

using namespace quorta;

// Decimal megabytes (1e6 bytes), the unit of every MB column printed.
double Mb(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

// One channel of a device table; upper is the range in whole units, before FillChannels scales it.
struct TChannel {
  const char* name;
  const char* unit;
  double upper;
};

template <class Record>
void FillChannels(Record& rec, const std::vector<TChannel>& channels, int decimals) {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    auto& c = rec.Channels[i];
    c.chName = c.EditName = channels[i].name;
    c.chUnit = c.EditUnit = channels[i].unit;
    // The stored range is the table value times DecimalDivisor(decimals), and both the shown and
    // the edited copies get it.
    c.UpperRange = c.EditUpperRange = channels[i].upper * DecimalDivisor(decimals);
    c.Decimals = decimals;
    c.DataSize = 4;
  }
}

// Adds two devices with 9 and 7 channels, which gives the 16 page channels the benchmark reports.
void AddDevices(TDeviceList& devices) {
  TDMBGeneralSensorInfoRec particles;
  particles.Header.SerialNumber = "61A7";
  const std::vector<TChannel> sizes = {{"2-5µm", "", 20480000}, {"5-15µm", "", 4096000}, {"15-25µm", "", 729000},
                                       {"25-50µm", "", 129600}, {"50-100µm", "", 23040}, {">100µm", "", 4096},
                                       {"Flow", "ml/min", 150},  {"ISO 4µm", "", 28},     {"Temp", "°C", 120}};
  // The channel count comes from the table size, so it always matches the entries FillChannels
  // writes.
  particles.Header.ChannelCount = static_cast<std::int32_t>(sizes.size());
  FillChannels(particles, sizes, 0);
  devices.Add(std::make_unique<TDMBDevice>(2, particles, "LU61 1.0", 9600, 5));

  TQLXGeneralSensorInfoRec water;
  water.Header.SerialNumber = 4711;
  const std::vector<TChannel> waterChannels = {{"SatLevel", "%", 100}, {"Temp", "°C", 120}, {"Flow", "l/min", 10},
                                               {"ISO 4µm", "", 28},    {"ISO 6µm", "", 28}, {"NAS 5", "", 15},
                                               {"Pressure", "bar", 400}};
  water.Header.ChannelCount = static_cast<std::int32_t>(waterChannels.size());
  // Sets one activity bit per channel: seven channels give bits 0 to 6, that is 0x7F. Only the
  // water sensor gets a mask.
  for (std::size_t i = 0; i < waterChannels.size(); ++i) water.Header.ActivityMask |= 1u << i;
  FillChannels(water, waterChannels, 2);
  devices.Add(std::make_unique<TQLXDevice>(3, water, "LU3100C 1.00", 9600, 'a'));
}

// Values that walk through each channel's range, with now and then a
// missing count or a flow error.
void FillRows(TMeasDataHandler& handler, int rows, int channels) {
  handler.AllocateRows(rows, channels);
  for (int c = 0; c < channels; ++c) {
    std::vector<double> column(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      // Because 7 and 1000 have no common factor, the phase runs through all of 0..999 in each
      // 1000 rows. Phase 999 gives -1. Page channels 0..5, the size channels, step by 40 (up to
      // 39920.5) and the others by 0.1. For example, row 0 of channel 1 has phase 13 and value
      // 520.5.
      const int phase = (r * 7 + c * 13) % 1000;
      column[static_cast<std::size_t>(r)] = phase == 999 ? -1 : 0.5 + phase * (c < 6 ? 40.0 : 0.1);
    }
    for (int r = 0; r < rows; ++r) handler.SetShownValue(c, r, column[static_cast<std::size_t>(r)]);
  }
  handler.CommitShown();
}

// A label printed in the table and a function that switches that case's options on.
struct TCase {
  const char* name;
  void (*set)(TComputedChannelOptions&);
};

// The baseline of every case: differential DMB format, device id format 0, and the
// saturation-level settings as listed.
TComputedChannelOptions AllOff() {
  TComputedChannelOptions options;
  options.DMBMeasDataFormat = pfDifferential;
  options.DeviceIdFormat = 0;
  options.SatLevels = {false, 40, 60, 80, 30, 30};
  return options;
}

// The model-family check given to the settings; it never reports a match.
bool NoFamily(std::string_view, std::string_view) { return false; }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  // At least one repeat, so the best-of loops always run and floorMs gets a real time. A 0 or a
  // non-number (atoi gives 0) becomes 1.
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // mkdtemp replaces the XXXXXX in place through data(); if it fails the program exits with 2
  // before anything is built.
  std::string scratch = (std::filesystem::temp_directory_path() / "quorta-computed-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 2;
  int result = 0;
  {
    // This block ends before the folder is removed, so the settings and the handler are destroyed
    // while the scratch folder still exists.
    TScriptedUserInterface ui;
    TProgSettings settings(TProgramPaths(scratch), ui, NoFamily);
    TMeasDataHandler handler(settings);
    TDeviceList devices;
    AddDevices(devices);
    const int channels = devices.TotalChannelCount();
    FillRows(handler, rows, channels);
    // Eight bytes per stored value: 1,000,000 rows x 16 channels gives 128 MB.
    const double storedMb = static_cast<double>(rows) * channels * sizeof(double) / 1e6;
    std::printf("page: %d rows x %d channels, stored values %.0f MB; best of %d runs\n", rows, channels, storedMb,
                repeats);

    // The floor: every stored column copied once.
    THRTimer timer;
    // The time starts at 1e300 so that the first run replaces it through min. floorBytes keeps the
    // peak growth of the last run.
    double floorMs = 1e300;
    std::size_t floorBytes = 0;
    for (int run = 0; run < repeats; ++run) {
      const std::size_t before = gHeldBytes.load();
      gPeakBytes.store(before);
      const double start = timer.ElapsedMs();
      // The copy is freed at the end of each iteration, so every run starts from the same held
      // count.
      std::vector<TValueVector> copy;
      copy.reserve(handler.StoredValues().size());
      for (const auto& column : handler.StoredValues()) copy.push_back(column.Values());
      floorMs = std::min(floorMs, timer.ElapsedMs() - start);
      floorBytes = gPeakBytes.load() - before;
      // The last copied column must hold one value per row; otherwise the exit code becomes 1.
      if (copy.back().size() != static_cast<std::size_t>(rows)) result = 1;
    }
    std::printf("%-26s %9.1f ms %9.1f MB peak\n", "floor: plain copy", floorMs, Mb(floorBytes));
    std::printf("%-26s %9s %9s %12s %9s %9s\n", "option switched on", "ms", "x floor", "MB peak", "x floor",
                "MB held");

    const TCase cases[] = {
        {"tempValuesFahrenheit=1", [](TComputedChannelOptions& o) { o.TempValuesFahrenheit = true; }},
        {"DMBMeasDataFormat=1", [](TComputedChannelOptions& o) { o.DMBMeasDataFormat = pfCumulative; }},
        {"DMBMeasDataFormat=2", [](TComputedChannelOptions& o) { o.DMBMeasDataFormat = pfClass; }},
        {"DMBMeasDataFormat=3", [](TComputedChannelOptions& o) { o.DMBMeasDataFormat = pfIso; }},
        {"contValuesInteger=1", [](TComputedChannelOptions& o) { o.ContValuesInteger = true; }},
        {"HideFlowErrors=1", [](TComputedChannelOptions& o) { o.HideFlowErrors = true; }},
        {"SetSatLevelGridColColor=1", [](TComputedChannelOptions& o) { o.SatLevels.SetSatLevelGridColColor = true; }},
        {"DeviceIdFormat=1", [](TComputedChannelOptions& o) { o.DeviceIdFormat = 1; }},
        {"all of them", [](TComputedChannelOptions& o) {
           o.TempValuesFahrenheit = o.ContValuesInteger = o.HideFlowErrors = true;
           o.DMBMeasDataFormat = pfClass;
           o.DeviceIdFormat = 1;
           o.SatLevels.SetSatLevelGridColColor = true;
         }},
    };
    // Each case starts from AllOff with only its own change applied.
    for (const TCase& c : cases) {
      TComputedChannelOptions options = AllOff();
      c.set(options);
      double best = 1e300;
      std::size_t peak = 0;
      std::size_t held = 0;
      for (int run = 0; run < repeats; ++run) {
        // Back to the plain page first (not measured).
        RunComputedChannels(devices, handler, rows, AllOff());
        const std::size_t before = gHeldBytes.load();
        gPeakBytes.store(before);
        const double start = timer.ElapsedMs();
        RunComputedChannels(devices, handler, rows, options);
        best = std::min(best, timer.ElapsedMs() - start);
        // The best time is the minimum over the runs, while peak and held are taken from the last
        // run. Held is what the run left allocated.
        peak = gPeakBytes.load() - before;
        held = gHeldBytes.load() - before;
      }
      // The two x floor columns divide by the plain copy's time and by its peak bytes.
      std::printf("%-26s %9.1f %9.2f %12.1f %9.2f %9.1f\n", c.name, best, best / floorMs, Mb(peak),
                  static_cast<double>(peak) / static_cast<double>(floorBytes), Mb(held));
    }
  }
  // The error_code overload does not throw, so a failed removal still returns the result.
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return result;
}
