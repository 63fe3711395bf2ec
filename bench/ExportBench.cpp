// Exports generated page data (rows x channels of values with time stamps)
// to CSV or to a workbook and reports the seconds and the peak resident
// memory of the export itself (the process's peak is reset once the data
// are in place). Run by scripts/bench-export.sh:
//   export_bench csv|xlsx OUT [rows] [channels]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ResidentMemory.h"
#include "datafiles/ExportData.h"
#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "platform/DateTime.h"
#include "platform/ProgramPaths.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"

namespace {

using namespace quorta;

using bench::ResetPeak;
using bench::StatusMiB;

// Builds the page in the handler before timing, so the seconds and the peak cover only the writer.
int Run(const std::string& format, const std::string& out, int rows, int channels) {
  const std::string scratch = (std::filesystem::temp_directory_path() / "quorta-export-bench").string();
  // The scratch folder has a fixed name and an INIFiles subfolder; it is removed after the export.
  std::filesystem::create_directories(scratch + "/INIFiles");
  TScriptedUserInterface ui;
  TProgSettings settings(TProgramPaths(scratch), ui, [](std::string_view, std::string_view) { return false; });
  TMeasDataHandler handler(settings);
  handler.AllocateRows(rows, channels);
  const double start = *TryEncodeDateTime({2024, 3, 1, 0, 0, 0, 0});
  // The time stamps start on 1 March 2024 and are one second apart, since a day is 86400 rows.
  for (int row = 0; row < rows; ++row) handler.SetShownTime(row, start + row / 86400.0);
  for (int channel = 0; channel < channels; ++channel)
    for (int row = 0; row < rows; ++row) handler.SetShownValue(channel, row, (row % 1000) * 0.25 + channel);
  handler.CommitShown();
  TFileDataRec rec;
  rec.RecordCount = rows;
  TDeviceList devices;
  std::vector<int> exported;
  for (int channel = 0; channel < channels; ++channel) exported.push_back(channel);
  const TExportTable table(handler, rec, devices, exported);
  // Eight bytes per value plus one time array: 1,000,000 rows x 16 channels gives 1e6 x 17 x 8 /
  // 1048576, about 129.7 MiB.
  const double arraysMiB = static_cast<double>(rows) * (channels + 1) * sizeof(double) / (1024.0 * 1024.0);
  const double residentBefore = StatusMiB("VmRSS");
  ResetPeak();
  const auto begin = std::chrono::steady_clock::now();
  // Any format other than "csv" is written as a spreadsheet; main lets only csv and xlsx through.
  auto writer = MakeExportWriter(format == "csv" ? TExportKind::Csv : TExportKind::Spreadsheet, out, {});
  WriteExport(table, {}, *writer);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("format=%s rows=%d channels=%d seconds=%.3f peak_rss_mb=%.1f rss_before_mb=%.1f arrays_mb=%.1f\n",
              format.c_str(), rows, channels, seconds, StatusMiB("VmHWM"), residentBefore, arraysMiB);
  std::filesystem::remove_all(scratch);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "csv" && std::string(argv[1]) != "xlsx")) {
    std::fprintf(stderr, "usage: %s csv|xlsx OUT [rows] [channels]\n", argv[0]);
    return 2;
  }
  const int rows = argc > 3 ? std::atoi(argv[3]) : 1'000'000;
  const int channels = argc > 4 ? std::atoi(argv[4]) : 16;
  // A non-number gives 0 from atoi and is rejected here, like any channel count above 64.
  if (rows < 1 || channels < 1 || channels > 64) {
    std::fprintf(stderr, "rows from 1, channels from 1 to 64\n");
    return 2;
  }
  return Run(argv[1], argv[2], rows, channels);
}
