#include "cli/RecordCommand.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "cli/CliSession.h"
#include "platform/DateTime.h"
#include "datafiles/FileHandling.h"
#include "acquisition/LinkDispatch.h"
#include "datafiles/MeasDataHandler.h"
#include "acquisition/MeasThread.h"
#include "acquisition/RecordingFile.h"
#include "cli/ScanCommand.h"

namespace quorta::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TRecordOptions {
  double interval = 0;
  std::optional<double> duration;
  std::optional<int> count;
  std::string scanIni;
  std::string dataDir;
  std::string out;
  bool json = false;
};

// One line per measurement: the time and every channel's value.
void PrintMeasurement(const TDeviceList& devices, int record, TDateTime time, bool json) {
  if (json) {
    nlohmann::json values = nlohmann::json::array();
    for (int d = 0; d < devices.Count(); ++d) {
      const TAbstractDevice& device = *devices.Get(d);
      nlohmann::json channels = nlohmann::json::object();
      for (int c = 0; c < device.GetChannelCount(); ++c) {
        const double value = device.GetChannelValue(c);
        channels[device.GetChannel(c)->Name()] = value == -1 ? nlohmann::json(nullptr) : nlohmann::json(value);
      }
      values.push_back({{"sensorId", device.GetSensorID()}, {"state", device.GetStateText()}, {"values", channels}});
    }
    std::cout << nlohmann::json{{"record", record}, {"time", FormatDateTimeText(time)}, {"devices", values}}.dump()
              << std::endl;
    return;
  }
  std::string line = FormatDateTimeText(time);
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c)
      fmt::format_to(std::back_inserter(line), "\t{:.{}f}", device.GetChannelValue(c),
                     std::max(0, device.GetChannel(c)->Decimals()));
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Record(const TRecordOptions& options) {
  TCliSession session;
  TProgSettings& settings = session.Settings();
  if (!RecordingIntervalValid(options.interval)) throw TCliFailure(settings.GetText(5018), exitUsage);
  if (options.duration && !RecordingDurationValid(*options.duration)) throw TCliFailure(settings.GetText(5027), exitUsage);
  if (options.count && *options.count < 1) throw TCliFailure("--count must be at least 1", exitUsage);
  if (!options.dataDir.empty() && !fs::is_directory(options.dataDir))
    throw TCliFailure("no such folder: " + options.dataDir, exitUsage);

  TScanResult scan = ScanDevices(session, options.scanIni);
  TDeviceList& devices = scan.manager->Devices();
  if (!PrepareMeasuring(devices, settings, LibraryLinks())) {
    LibraryLinks().CloseAll();
    throw TCliFailure("none of the devices found can be reached");
  }

  TMeasDataHandler handler(settings);
  handler.BindDevices(&devices, TFileDataRec{}, true);
  TFileDataRec rec;
  rec.StartTime = Now();
  rec.LastTime = rec.StartTime;
  rec.Interval = std::round(options.interval * 1000);
  rec.StatesLayout = true;
  rec.RecordingDuration = options.duration ? static_cast<std::int32_t>(*options.duration) : kNoRecordingDuration;
  const std::string folder = options.dataDir.empty() ? settings.DataFolder() : options.dataDir;
  rec.FileName = options.out.empty() ? (fs::path(folder) / RecordingFileName(rec.StartTime)).string() : options.out;
  if (fs::exists(rec.FileName)) {
    LibraryLinks().CloseAll();
    throw TCliFailure("the file exists already: " + rec.FileName);
  }
  if (handler.CreateFile(rec) != 0) {
    LibraryLinks().CloseAll();
    throw TCliFailure(settings.GetText(5011) + " " + rec.FileName);
  }
  std::fprintf(stderr, "recording into %s\n", rec.FileName.c_str());

  TMeasThread thread(devices, static_cast<int>(rec.Interval), rec.StartTime,
                     TMeasEnvironment{&settings, nullptr, &session.Dispatcher(), nullptr});
  bool writeFailed = false;
  thread.OnMeasured = [&](int count, TDateTime time) {
    rec.RecordCount = count;
    rec.LastTime = time;
    if (handler.AppendRecord(rec) != 0) {
      writeFailed = true;
      thread.Terminate();
      return;
    }
    handler.AddMeasurement(devices, rec);
    PrintMeasurement(devices, count, time, options.json);
    const bool countReached = options.count && count >= *options.count;
    const bool durationPassed =
        rec.RecordingDuration != kNoRecordingDuration && SecondsBetween(time, rec.StartTime) >= rec.RecordingDuration;
    if (countReached || durationPassed || count >= kRecordingRows) thread.Terminate();
  };
  thread.Start();
  while (!thread.Finished()) {
    if (TCliSession::StopRequested()) thread.Terminate();
    session.Dispatcher().WaitAndProcessMessages(200ms);
  }
  thread.WaitFor(60s);
  session.Dispatcher().ProcessMessages();
  const int closed = handler.CloseFile(rec, true);
  LibraryLinks().CloseAll();
  std::fprintf(stderr, "%d records in %s\n", rec.RecordCount, rec.FileName.c_str());
  if (writeFailed || closed != 0) throw TCliFailure("writing " + rec.FileName + " failed; the records before stay in it");
  if (rec.RecordCount >= kRecordingRows)
    std::fprintf(stderr, "the file is full (%d records); start a new recording to go on\n", rec.RecordCount);
  return exitSuccess;
}

}  // namespace

TCommandRegistration AddRecordCommand(CLI::App& app) {
  auto options = std::make_shared<TRecordOptions>();
  auto* command = app.add_subcommand("record", "Scan, then record the devices' values into a data file");
  command->add_option("--interval", options->interval, "seconds between measurements (above 9)")->required();
  auto* duration = command->add_option("--duration", options->duration, "seconds to record (above 9)");
  auto* count = command->add_option("--count", options->count, "number of measurements to record");
  duration->excludes(count);
  command->add_option("--scan-ini", options->scanIni, "scan settings (default: the program's scan.ini)");
  auto* dataDir = command->add_option("--data-dir", options->dataDir, "folder of the new file (yymmdd_hhnn.dat)");
  auto* out = command->add_option("--out", options->out, "name of the new data file");
  dataDir->excludes(out);
  command->add_flag("--json", options->json, "one JSON object per measurement");
  return {command, [options] { return Record(*options); }};
}

}  // namespace quorta::cli
