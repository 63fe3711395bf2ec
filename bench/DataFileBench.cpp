// Loading speed and memory of own data files.
//
//   datafile_bench generate FILE ROWS CHANNELS   writes a recording's file
//   datafile_bench load FILE                     ReadHeader + LoadData, then
//                                                prints one line of figures
//
// The two steps run as separate processes so that the peak memory of a load
// is not that of the generation.

#include "devices/Channel.h"
#include "platform/DateTime.h"
#include "datafiles/FileHandling.h"
#include "platform/HRTimer.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"

#include <fmt/format.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quorta;

constexpr int kChannelsPerDevice = 16;

std::unique_ptr<TQLXDevice> MakeDevice(int index, int channels) {
  TQLXGeneralSensorInfoRec rec;
  rec.Header.SerialNumber = static_cast<std::uint32_t>(1000 + index);
  rec.Header.ChannelCount = channels;
  for (int c = 0; c < channels; ++c) {
    auto& channel = rec.Channels[static_cast<std::size_t>(c)];
    channel.chName = channel.EditName = fmt::format("Ch{}_{}", index, c);
    channel.chUnit = channel.EditUnit = "mA";
    channel.UpperRange = channel.EditUpperRange = 100000;
    channel.Decimals = 2;
    channel.DataSize = 2;
  }
  return std::make_unique<TQLXDevice>(3, rec, fmt::format("LU39 {}.00", index + 1), 9600,
                                      static_cast<std::uint32_t>('a' + index % 26));
}

int Generate(const std::string& path, long rows, int channels) {
  TDeviceList devices;
  for (int left = channels, d = 0; left > 0; left -= kChannelsPerDevice, ++d) {
    devices.Add(MakeDevice(d, std::min(left, kChannelsPerDevice)));
  }
  TFileDataRec rec;
  rec.FileName = path;
  rec.StatesLayout = true;
  rec.RecordCount = static_cast<std::int32_t>(rows);
  rec.Interval = 1000;
  rec.StartTime = *TryEncodeDateTime({2024, 1, 1, 0, 0, 0, 0, 0});
  TQuorta_Datafile file;
  if (file.CreateDataFile(rec, devices, "Quorta Bench") != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  std::uint32_t random = 12345;
  std::string line;
  for (long row = 0; row < rows; ++row) {
    const TDateTime time = rec.StartTime + static_cast<double>(row) / 86400.0;
    line = FormatDate(time) + '\t' + FormatTime(time);
    for (int d = 0; d < devices.Count(); ++d) {
      line += "\t0.00";
      for (int c = 0; c < devices.Get(d)->GetChannelCount(); ++c) {
        random = random * 1664525u + 1013904223u;
        fmt::format_to(std::back_inserter(line), "\t{}.{:02}", (random >> 8) % 100000, (random >> 4) % 100);
      }
    }
    if (file.AppendLine(rec, line) != 0) return 1;
  }
  TCommentArray none;
  return file.CloseDataFile(rec, devices, none, none, false);
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
    std::string rest;
    std::getline(status, rest);
  }
  return -1;
}

int Load(const std::string& path) {
  char folder[] = "/tmp/quorta-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  TConsoleUserInterface ui(false, true);
  TProgSettings settings(TProgramPaths(folder), ui, [](std::string_view, std::string_view) { return false; });
  TMeasDataHandler handler(settings);

  THRTimer timer;
  const double start = timer.ElapsedMs();
  const std::clock_t cpuStart = std::clock();
  TFileDataRec rec;
  rec.FileName = path;
  TDeviceList devices;
  TFileLines lines;
  if (handler.ReadFile(rec, devices, lines) != 0 || handler.LoadData(rec, devices, lines) != 0) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  const double seconds = (timer.ElapsedMs() - start) / 1000.0;
  // The processor time tells more than the wall time on a busy machine.
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  TQuorta_Datafile::ReleaseFile(rec);
  std::filesystem::remove_all(folder);

  struct stat info {};
  stat(path.c_str(), &info);
  const double megabytes = static_cast<double>(info.st_size) / 1e6;
  const double rows = handler.RowCount();
  // Stored times, row numbers and values; the shown copies share them.
  const double arrayMb = rows * (handler.ChannelCount() + 2) * 8 / 1e6;
  std::printf("rows=%d channels=%d file_mb=%.1f seconds=%.3f cpu_seconds=%.3f mb_per_s=%.1f rows_per_s=%.0f peak_rss_mb=%.1f "
              "value_arrays_mb=%.1f\n",
              handler.RowCount(), handler.ChannelCount(), megabytes, seconds, cpuSeconds, megabytes / seconds, rows / seconds,
              static_cast<double>(PeakResidentKb()) / 1024.0, arrayMb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 5) return Generate(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
  if (mode == "load" && argc == 3) return Load(argv[2]);
  std::fprintf(stderr, "usage: %s generate FILE ROWS CHANNELS | load FILE\n", argv[0]);
  return 2;
}
