/*
 * Runs `quorta-cli record`. Options are checked first, then devices are scanned and prepared for
 * measuring, and one TRecordingSession runs per data file. Each session's OnRecorded callback
 * prints the measurement and decides when to stop, while the main loop processes dispatcher
 * messages every 200 ms. When the session reports a new file due, the loop starts the next file,
 * named by FollowOnFileName, with what is left of --duration. From preparation on, TLinksCloser
 * closes the library links on every return or throw.
 */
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
#include "acquisition/RecordingSession.h"
#include "settings/ProgSettings.h"
#include "cli/ScanCommand.h"

namespace quorta::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `interval` defaults to 0 but --interval is required; duration and count stay empty unless given
// and exclude each other.
struct TRecordOptions {
  double interval = 0;
  std::optional<double> duration;
  std::optional<int> count;
  std::string scanIni;
  std::string dataDir;
  std::string out;
  bool json = false;
};

// The column names of the live lines: the time, then each channel as device,
// channel and unit.
void PrintColumns(const TDeviceList& devices) {
  // The column order, devices and then their channels, is the same one PrintMeasurement uses for
  // the values.
  std::string line = "Time";
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const TDeviceChannel& channel = *device.GetChannel(c);
      fmt::format_to(std::back_inserter(line), "\t{} {}", device.GetSensorID(), channel.Name());
      if (!channel.Unit().empty()) fmt::format_to(std::back_inserter(line), " [{}]", channel.Unit());
    }
  }
  std::printf("%s\n", line.c_str());
  // Flushed so a reader on a pipe sees the header before the first measurement.
  std::fflush(stdout);
}

// One line per measurement: the time and every channel's value.
void PrintMeasurement(const TDeviceList& devices, int record, TDateTime time, bool json) {
  if (json) {
    nlohmann::json values = nlohmann::json::array();
    for (int d = 0; d < devices.Count(); ++d) {
      const TAbstractDevice& device = *devices.Get(d);
      nlohmann::json channels = nlohmann::json::object();
      for (int c = 0; c < device.GetChannelCount(); ++c) {
        const double value = device.GetChannelValue(c);
        // A channel value of -1 becomes JSON null; the text form prints it as a number.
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

// The file a recording goes on in after a file change: with --out FILE the
// next files are FILE-2, FILE-3, ... (before the extension); otherwise the
// session names each file after its start time in the folder.
std::string FollowOnFileName(const std::string& out, int fileNumber) {
  // An empty --out stays empty so the session names the file. For example, "run.dat" with
  // fileNumber 3 gives "run-3.dat", and file 1 keeps the name as given.
  if (out.empty() || fileNumber == 1) return out;
  const fs::path path(out);
  return (path.parent_path() / fmt::format("{}-{}{}", path.stem().string(), fileNumber, path.extension().string()))
      .string();
}

// The recording request of the settings, with what the command line sets.
TRecordingRequest CommandRequest(const TRecordOptions& options, const TProgSettings& settings) {
  TRecordingRequest request = RecordingRequestFromSettings(settings);
  // The command line's interval always replaces the settings' one; the duration is replaced only
  // when --duration was given.
  request.IntervalSeconds = options.interval;
  if (options.duration) {
    request.DurationFlag = true;
    request.DurationSeconds = *options.duration;
  }
  // Without --data-dir: dataDirectory when it exists, else the default data
  // folder (the command line asks no folder question).
  request.Folder = options.dataDir.empty() ? settings.DataFolder() : options.dataDir;
  return request;
}

int Record(const TRecordOptions& options) {
  TCliSession session;
  TProgSettings& settings = session.Settings();
  // These error texts come from the settings' text table.
  if (!RecordingIntervalValid(options.interval)) throw TCliFailure(settings.GetText(5018), exitUsage);
  if (options.duration && !RecordingDurationValid(*options.duration)) throw TCliFailure(settings.GetText(5027), exitUsage);
  if (options.count && *options.count < 1) throw TCliFailure("--count must be at least 1", exitUsage);
  if (!options.dataDir.empty() && !fs::is_directory(options.dataDir))
    throw TCliFailure("no such folder: " + options.dataDir, exitUsage);
  // An existing --out is refused before scanning, so no device is touched; later files are checked
  // at each file change.
  if (!options.out.empty() && fs::exists(options.out)) throw TCliFailure("the file exists already: " + options.out);

  TScanResult scan = ScanDevices(session, options.scanIni);
  TDeviceList& devices = scan.manager->Devices();
  // If no device can be prepared, the links are closed here, since the closer below does not exist
  // yet.
  if (!PrepareMeasuring(devices, settings, LibraryLinks())) {
    LibraryLinks().CloseAll();
    throw TCliFailure("none of the devices found can be reached");
  }
  // The destructor closes the library links on any return or throw from here on.
  struct TLinksCloser {
    ~TLinksCloser() { LibraryLinks().CloseAll(); }
  } linksCloser;

  TRecordingRequest request = CommandRequest(options, settings);
  // The start of the whole recording; the deadline is measured from it across all files.
  const TDateTime firstStart = Now();
  // For example, --duration 3600 started at 10:00:00 is over at 11:00:00, when 3600 >= 3600.
  const auto deadlinePassed = [&] {
    return options.duration && static_cast<double>(SecondsBetween(Now(), firstStart)) >= *options.duration;
  };
  TMeasDataHandler handler(settings);
  int measured = 0;
  if (!options.json) PrintColumns(devices);
  for (int fileNumber = 1;; ++fileNumber) {
    request.FileName = FollowOnFileName(options.out, fileNumber);
    // Only follow-on names are checked here; the first file was checked before the scan.
    if (fileNumber > 1 && !request.FileName.empty() && fs::exists(request.FileName))
      throw TCliFailure("the file exists already: " + request.FileName);
    TFileDataRec rec;
    TRecordingSession recording(devices, handler, rec,
                                TMeasEnvironment{&settings, nullptr, &session.Dispatcher(), nullptr});
    const TRecordingFileResult started = recording.Start(request, Now());
    // Both a new file and a continued one count as a start; any other result fails, naming the
    // file if known, else the asked name, else the folder.
    if (started != TRecordingFileResult::Created && started != TRecordingFileResult::Continued)
      throw TCliFailure("the recording could not start in " + (!rec.FileName.empty()      ? rec.FileName
                                                               : request.FileName.empty() ? request.Folder
                                                                                          : request.FileName));
    std::fprintf(stderr, "recording into %s\n", rec.FileName.c_str());

    bool done = false;
    bool writeFailed = false;
    // Once done is set, later measurements are ignored; a measurement that was not written ends
    // the recording as a write failure.
    recording.OnRecorded = [&](const TRecordedMeasurement& measurement) {
      if (done) return;
      if (!measurement.Written) {
        writeFailed = done = true;
        return;
      }
      ++measured;
      PrintMeasurement(devices, measurement.Count, measurement.Time, options.json);
      // Ends on the measurement that reaches --count, on the session's own duration end, or on the
      // overall deadline.
      if ((options.count && measured >= *options.count) || measurement.DurationElapsed || deadlinePassed())
        done = true;
    };
    bool newFile = false;
    // Leaves on done, on the end of the measuring thread, on a stop request, or on a due file
    // change; only the last one sets newFile.
    while (!done && !recording.ThreadEnded()) {
      if (TCliSession::StopRequested()) break;
      if (recording.NewFileDue(Now())) {
        newFile = true;
        break;
      }
      session.Dispatcher().WaitAndProcessMessages(200ms);
    }
    // A non-zero result from Stop counts as a write failure, like an unwritten measurement.
    const int closed = recording.Stop();
    std::fprintf(stderr, "%d records in %s\n", rec.RecordCount, rec.FileName.c_str());
    if (writeFailed || closed != 0)
      throw TCliFailure("writing " + rec.FileName + " failed; the records before stay in it");
    // Goes on to another file only after a file change, with no stop request and the deadline not
    // yet passed.
    if (!newFile || TCliSession::StopRequested() || deadlinePassed()) break;
    // The next file records the rest of the duration, if any.
    if (options.duration) {
      // For example, --duration 7200 with 3000 s gone leaves 4200. The flag is cleared when the
      // remainder is not a valid duration, and then only deadlinePassed ends the next file.
      request.DurationSeconds = *options.duration - static_cast<double>(SecondsBetween(Now(), firstStart));
      request.DurationFlag = RecordingDurationValid(request.DurationSeconds);
      request.DurationSeconds = std::floor(request.DurationSeconds);
    }
  }
  return exitSuccess;
}

}  // namespace

// The excludes calls make CLI11 refuse --duration together with --count, and --data-dir together
// with --out.
TCommandRegistration AddRecordCommand(CLI::App& app) {
  auto options = std::make_shared<TRecordOptions>();
  auto* command = app.add_subcommand("record", "Scan, then record the devices' values into a data file");
  command->add_option("--interval", options->interval, "whole seconds between measurements (at least 10)")->required();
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
