// Loading and merging speed and memory of own data files.
//
//   datafile_bench generate FILE ROWS CHANNELS [DAY]
//                                    writes a recording's file starting DAY
//                                    days after 1 January 2024
//   datafile_bench load FILE [WORKERS]
//                                    ReadHeader + LoadData (on WORKERS
//                                    threads, default one per processor),
//                                    then prints one line of figures
//   datafile_bench merge A B OUT     the merge thread joins A and B into OUT
//   datafile_bench floor A B OUT     the floor of a merge: A and B loaded by
//                                    the page's loader, their rows written
//                                    into OUT by the plain writer
//
// The two steps run as separate processes so that the peak memory of a load
// is not that of the generation.

#include "devices/Channel.h"
#include "platform/DateTime.h"
#include "datafiles/FileHandling.h"
#include "platform/HRTimer.h"
#include "datafiles/MeasDataHandler.h"
#include "datafiles/MergeFileThread.h"
#include "platform/MainThreadDispatcher.h"
#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "ResidentMemory.h"

#include <fmt/format.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quorta;

// A device holds at most 16 channels. Generate splits the requested count over devices: 40
// channels give devices of 16, 16 and 8.
constexpr int kChannelsPerDevice = 16;

// Device number index gets serial 1000 + index and address letter 'a' + index % 26, so the 27th
// device reuses 'a'. Its channels are Ch<index>_<c> in mA, with range 100000 and 2 decimals.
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

int Generate(const std::string& path, long rows, int channels, int day) {
  TDeviceList devices;
  // left counts down by 16 per device and the last device takes the remainder, through min.
  for (int left = channels, d = 0; left > 0; left -= kChannelsPerDevice, ++d) {
    devices.Add(MakeDevice(d, std::min(left, kChannelsPerDevice)));
  }
  TFileDataRec rec;
  rec.FileName = path;
  rec.StatesLayout = true;
  // The row count is narrowed to 32 bits for the record.
  rec.RecordCount = static_cast<std::int32_t>(rows);
  rec.Interval = 1000;
  // DAY is added as whole days to the start time. Below, each row adds 1/86400 of a day, so the
  // rows are one second apart.
  rec.StartTime = *TryEncodeDateTime({2024, 1, 1, 0, 0, 0, 0, 0}) + day;
  TQuorta_Datafile file;
  if (file.CreateDataFile(rec, devices, "Quorta Bench") != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  // The fixed seed means every run with the same arguments writes the same values. The uint32
  // arithmetic wraps modulo 2^32.
  std::uint32_t random = 12345;
  std::string line;
  for (long row = 0; row < rows; ++row) {
    const TDateTime time = rec.StartTime + static_cast<double>(row) / 86400.0;
    line = FormatDate(time) + '\t' + FormatTime(time);
    for (int d = 0; d < devices.Count(); ++d) {
      // A fixed 0.00 field comes before each device's channel values.
      line += "\t0.00";
      for (int c = 0; c < devices.Get(d)->GetChannelCount(); ++c) {
        random = random * 1664525u + 1013904223u;
        // The integer part is (random >> 8) % 100000, which lies in 0..99999, within the 100000
        // range. The fraction is (random >> 4) % 100, padded to two digits, so 7 is written as
        // ".07".
        fmt::format_to(std::back_inserter(line), "\t{}.{:02}", (random >> 8) % 100000, (random >> 4) % 100);
      }
    }
    // On a failed append it returns 1 at once, without closing the file.
    if (file.AppendLine(rec, line) != 0) return 1;
  }
  TCommentArray none;
  // The result of closing, with no comments, is the process's exit code.
  return file.CloseDataFile(rec, devices, none, none, false);
}

// A worker count of 0 is the default one worker per processor. The peak it prints is the process's
// VmHWM, which is why generation runs in a separate process.
int Load(const std::string& path, unsigned workers) {
  char folder[] = "/tmp/quorta-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  TConsoleUserInterface ui(false, true);
  TProgSettings settings(TProgramPaths(folder), ui, [](std::string_view, std::string_view) { return false; });
  TMeasDataHandler handler(settings);
  TLoadSplit split;
  split.Workers = workers;
  handler.SetLoadSplit(split);

  // What the process holds before the load (code, libraries, settings):
  // the peak minus this is what loading took.
  const double residentBefore = bench::StatusMiB("VmRSS");
  THRTimer timer;
  const double start = timer.ElapsedMs();
  const std::clock_t cpuStart = std::clock();
  TFileDataRec rec;
  rec.FileName = path;
  TDeviceList devices;
  TFileLines lines;
  // The header-and-index time is taken after ReadFile alone. LoadData runs only when ReadFile
  // succeeded, because || short-circuits.
  const bool read = handler.ReadFile(rec, devices, lines) == 0;
  const double readSeconds = (timer.ElapsedMs() - start) / 1000.0;
  if (!read || handler.LoadData(rec, devices, lines) != 0) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  const double seconds = (timer.ElapsedMs() - start) / 1000.0;
  // The processor time tells more than the wall time on a busy machine.
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  TQuorta_Datafile::ReleaseFile(rec);
  std::filesystem::remove_all(folder);

  // The result of stat is not checked; info starts zeroed, so a failed stat prints file_mb and
  // mb_per_s as 0.
  struct stat info {};
  stat(path.c_str(), &info);
  const double megabytes = static_cast<double>(info.st_size) / 1e6;
  const double rows = handler.RowCount();
  // Stored times, row numbers and values; the shown copies share them.
  const double arrayMb = rows * (handler.ChannelCount() + 2) * 8 / 1e6;
  std::printf("header_and_index_seconds=%.3f ", readSeconds);
  std::printf("rows=%d channels=%d file_mb=%.1f seconds=%.3f cpu_seconds=%.3f mb_per_s=%.1f rows_per_s=%.0f peak_rss_mb=%.1f "
              "value_arrays_mb=%.1f rss_before_load_mb=%.1f\n",
              handler.RowCount(), handler.ChannelCount(), megabytes, seconds, cpuSeconds, megabytes / seconds, rows / seconds,
              bench::StatusMiB("VmHWM"), arrayMb, residentBefore);
  return 0;
}

// A program folder with the texts the merge uses, removed at the end.
class TBenchProgram {
 public:
  // It aborts if the temporary folder cannot be made, because the settings need a program folder
  // to exist.
  TBenchProgram() : ui_(false, true) {
    char folder[] = "/tmp/quorta-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    folder_ = folder;
    settings_ = std::make_unique<TProgSettings>(TProgramPaths(folder_), ui_,
                                                [](std::string_view, std::string_view) { return false; });
  }
  // The settings are destroyed first, while their folder still exists, and the folder is removed
  // after that.
  ~TBenchProgram() {
    settings_.reset();
    std::filesystem::remove_all(folder_);
  }
  TProgSettings& Settings() { return *settings_; }

 private:
  // Declared before settings_, so the interface is built before the settings that use it and
  // destroyed after them.
  TConsoleUserInterface ui_;
  std::string folder_;
  std::unique_ptr<TProgSettings> settings_;
};

void PrintFigures(const char* what, double seconds, double cpuSeconds, long rows) {
  std::printf("%s rows=%ld seconds=%.3f cpu_seconds=%.3f peak_rss_mb=%.1f\n", what, rows, seconds, cpuSeconds,
              bench::StatusMiB("VmHWM"));
}

int Merge(const std::string& a, const std::string& b, const std::string& out) {
  TBenchProgram program;
  TLoopDispatcher dispatcher;
  THRTimer timer;
  const double start = timer.ElapsedMs();
  const std::clock_t cpuStart = std::clock();
  // The merge is ordered by time. The pause between files is set to 0 so that no waiting is
  // counted in the time.
  TMergeFileThread thread(program.Settings(), {a, b}, out, TMergeFileThread::TOrder::Time, &dispatcher);
  thread.SetPauseBetweenFiles(std::chrono::milliseconds(0));
  thread.Start();
  while (!thread.Finished()) dispatcher.WaitAndProcessMessages(std::chrono::milliseconds(50));
  thread.WaitFor(std::chrono::hours(1));
  dispatcher.ProcessMessages();
  // Only mrMerged counts as success; any other result prints the thread's message and exits with
  // 1.
  if (thread.Result() != mrMerged) {
    std::fprintf(stderr, "merge failed: %s\n", thread.MessageText().c_str());
    return 1;
  }
  PrintFigures("merge", (timer.ElapsedMs() - start) / 1000.0,
               static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC, static_cast<long>(thread.MergedRows()));
  return 0;
}

int Floor(const std::string& a, const std::string& b, const std::string& out) {
  TBenchProgram program;
  THRTimer timer;
  const double start = timer.ElapsedMs();
  const std::clock_t cpuStart = std::clock();
  // Two handlers keep both files loaded at once, as a merge would hold them.
  TMeasDataHandler handlers[2] = {TMeasDataHandler(program.Settings()), TMeasDataHandler(program.Settings())};
  TFileDataRec recs[2];
  TDeviceList devices[2];
  const std::string paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    recs[i].FileName = paths[i];
    TFileLines lines;
    if (handlers[i].ReadFile(recs[i], devices[i], lines) != 0 || handlers[i].LoadData(recs[i], devices[i], lines) != 0)
      return 1;
    TQuorta_Datafile::ReleaseFile(recs[i]);
  }
  // The output takes A's record and A's devices as its header, with B's row count added and the
  // states layout off.
  TFileDataRec rec = recs[0];
  rec.FileName = out;
  rec.RecordCount = handlers[0].RowCount() + handlers[1].RowCount();
  rec.StatesLayout = false;
  TQuorta_Datafile file;
  if (file.CreateDataFile(rec, devices[0], "Quorta Bench") != 0) return 1;
  std::string line;
  for (int i = 0; i < 2; ++i) {
    // Rows are written all of A and then all of B, in file order, with no interleaving by time.
    const auto channels = handlers[i].ExportChannels(true);
    for (int row = 0; row < handlers[i].RowCount(); ++row) {
      handlers[i].ExportLine(row, channels, recs[i], line);
      if (file.AppendLine(rec, line) != 0) return 1;
    }
  }
  TCommentArray none;
  if (file.CloseDataFile(rec, devices[0], none, none, false) != 0) return 1;
  PrintFigures("floor", (timer.ElapsedMs() - start) / 1000.0,
               static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC, rec.RecordCount);
  return 0;
}

}  // namespace

// The mode is chosen from argv[1] and checked against the argument count. DAY defaults to 0 and
// WORKERS to 0; a wrong count prints the usage and exits with 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && (argc == 5 || argc == 6))
    return Generate(argv[2], std::atol(argv[3]), std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : 0);
  if (mode == "load" && (argc == 3 || argc == 4))
    return Load(argv[2], argc == 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 0u);
  if (mode == "merge" && argc == 5) return Merge(argv[2], argv[3], argv[4]);
  if (mode == "floor" && argc == 5) return Floor(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: %s generate FILE ROWS CHANNELS [DAY] | load FILE [WORKERS] | merge A B OUT | floor A B OUT\n",
               argv[0]);
  return 2;
}
