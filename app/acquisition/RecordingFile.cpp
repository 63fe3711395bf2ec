/*
 * Sets up the data file of a recording and decides when a recording needs a new file.
 * PrepareRecordingFile checks the requested interval and duration and fills the header fields of
 * the TFileDataRec. When the record's stream is still open on an existing file, it continues that
 * file. Otherwise it takes the file name, asking for a folder if needed, and creates the file
 * through the TMeasDataHandler; any failure shows a message. File names follow the start minute,
 * with a numbered suffix when the name is taken. NewFileDue compares the record count, or a daily
 * change time in day fractions, against the current time.
 */
#include "acquisition/RecordingFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "datafiles/DataFileStream.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "platform/ProgramPaths.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"

namespace quorta::inline core {
namespace {

namespace fs = std::filesystem;

// Recordings started in the same minute get "_2" ... up to this number.
constexpr int kMaxSameMinuteFiles = 99;
// Written into the record's Text1 field of every prepared file.
constexpr const char* kMakerTag = "varnel";

// Anything by that name, a folder too, takes the name.
bool NameTaken(const std::string& path) {
  std::error_code error;
  // With the error_code overload a failed check does not throw; it returns false, so the name
  // counts as free and CreateFile reports any real problem.
  return fs::exists(path, error);
}

// A name in the folder that no file has yet: yymmdd_hhnn.dat, else
// yymmdd_hhnn_2.dat and so on; empty when all are taken.
std::string FreeRecordingPath(const std::string& folder, TDateTime startTime) {
  const std::string base = RecordingFileName(startTime);
  // Removes the four characters of ".dat", so that a suffix such as "_2" goes before the
  // extension.
  const std::string stem = base.substr(0, base.size() - 4);
  for (int n = 1; n <= kMaxSameMinuteFiles; ++n) {
    const std::string name = n == 1 ? base : fmt::format("{}_{}.dat", stem, n);
    const std::string path = (fs::path(folder) / name).string();
    if (!NameTaken(path)) return path;
  }
  // The caller then has an empty file name, which PrepareRecordingFile reports as a failed
  // creation.
  return {};
}

}  // namespace

bool RecordingIntervalValid(double seconds) {
  // Only whole seconds above the minimum pass; 2.5 fails even when it is above the minimum.
  return seconds > kMinimumRecordingSeconds && seconds == std::floor(seconds);
}
bool RecordingDurationValid(double seconds) { return seconds > kMinimumRecordingSeconds; }

std::string RecordingFileName(TDateTime startTime) {
  const auto parts = DecodeDateTime(startTime);
  // The year keeps its last two digits, so each name part is two characters wide.
  return fmt::format("{:02}{:02}{:02}_{:02}{:02}.dat", parts.year % 100, parts.month, parts.day, parts.hour,
                     parts.minute);
}

std::optional<double> ParseDailyChangeTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  // One or two hour digits and exactly two minute digits: "7:30" and "07:30" pass, while "730",
  // ":30" and "7:3" fail.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2) return std::nullopt;
  int hours = 0;
  int minutes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    int& part = i < colon ? hours : minutes;
    part = part * 10 + (c - '0');
  }
  if (hours > 23 || minutes > 59) return std::nullopt;
  // Gives a fraction of a day, matching TDateTime units: "06:00" gives 360 / 1440 = 0.25.
  return (hours * 60.0 + minutes) / (24.0 * 60.0);
}

bool NewFileDue(const TFileDataRec& rec, const TNewFileRule& rule, TDateTime now) {
  // The record-count limit applies even when daily change is off or its time cannot be read.
  if (rec.RecordCount >= kNewFileRecordCount) return true;
  if (!rule.DailyChange) return false;
  const std::optional<double> changeTime = ParseDailyChangeTime(rule.DailyChangeTime);
  if (!changeTime) return false;
  constexpr double kOneSecond = 1.0 / kSecondsPerDay;
  // The first change time after the recording's first second.
  const double earliest = rec.StartTime + kOneSecond;
  double change = std::floor(earliest) + *changeTime;
  // Example: a start at 0.4 of a day with change time 0.25 gives 0.25, which is not after the
  // start, so the change falls on 1.25, the next day. The check is due once now is less than one
  // second before it, or past it.
  if (change <= earliest) change += 1.0;
  return change - now < kOneSecond;
}

bool NewFileDue(const TFileDataRec& rec, const TProgSettings& settings, TDateTime now) {
  return NewFileDue(rec, TNewFileRule{settings.NewFileActive(), settings.NewFileTime()}, now);
}

TRecordingRequest RecordingRequestFromSettings(const TProgSettings& settings) {
  TRecordingRequest request;
  request.IntervalSeconds = settings.Interval();
  request.DurationFlag = settings.DurationFlag();
  request.DurationSeconds = settings.Duration();
  request.SaveTimeStamps = settings.SaveTimeStamps();
  request.SaveStates = settings.SaveStates();
  request.CreatorTitle = settings.ProductTitle();
  return request;
}

std::optional<std::string> ChooseRecordingFolder(TProgSettings& settings) {
  if (FolderExists(settings.DataDirectory())) return settings.DataDirectory();
  const std::optional<std::string> picked =
      settings.UserInterface().AskFolder(settings.GetText(210), settings.DataFolder());
  // A cancelled dialog or a folder that does not exist gives nullopt, and the data directory stays
  // unchanged.
  if (!picked || !FolderExists(*picked)) return std::nullopt;
  settings.SetDataDirectory(*picked);
  return picked;
}

TRecordingFileResult PrepareRecordingFile(TFileDataRec& rec, TDeviceList& devices, TMeasDataHandler& handler,
                                          TProgSettings& settings, const TRecordingRequest& request, TDateTime now) {
  // A file goes on only when it still exists on disk and its stream is open; anything else starts
  // fresh but keeps the file name.
  const bool continues = FileExists(rec.FileName) && rec.Stream && rec.Stream->IsOpen();
  if (!continues) {
    const std::string keptName = rec.FileName;
    rec.Reset();
    rec.FileName = keptName;
  }
  if (!RecordingIntervalValid(request.IntervalSeconds)) {
    settings.MsgBox(5018, mkError, mbOK);
    return TRecordingFileResult::InvalidInterval;
  }
  std::int32_t duration = kNoRecordingDuration;
  if (request.DurationFlag) {
    if (!RecordingDurationValid(request.DurationSeconds)) {
      settings.MsgBox(5027, mkError, mbOK);
      return TRecordingFileResult::InvalidDuration;
    }
    // The duration is stored in whole seconds, rounded to the nearest one.
    duration = static_cast<std::int32_t>(std::lround(request.DurationSeconds));
  }

  rec.HasTimeStamps = request.SaveTimeStamps;
  rec.HasStates = request.SaveStates;
  // A file that goes on keeps its lines: its count stays what it holds.
  if (!continues) rec.RecordCount = 0;
  // The interval is stored in milliseconds: 5 seconds gives 5000.
  rec.Interval = std::round(request.IntervalSeconds * 1000);
  rec.Comment.clear();
  rec.StartTime = now;
  rec.LastTime = now;
  rec.FileKind = request.CreatorTitle + " Data File";
  rec.RecordingDuration = duration;
  rec.Text1 = kMakerTag;
  rec.Counter1 = 0;
  rec.Counter2 = 0;
  rec.HasMinMaxValues = false;
  rec.TimeStampHasDate = false;
  rec.HasSubTimes = false;
  rec.IsXmlFile = false;
  rec.IsDudFile = false;
  rec.IsTembicFile = false;
  rec.StatesLayout = true;
  // A continued file keeps its name and stream; only the header fields above are renewed.
  if (continues) return TRecordingFileResult::Continued;

  if (!request.FileName.empty()) {
    rec.FileName = request.FileName;
  } else {
    const std::optional<std::string> folder =
        request.Folder.empty() ? ChooseRecordingFolder(settings) : std::optional<std::string>(request.Folder);
    // A folder given in the request is checked for existence too, just as a picked one is.
    if (!folder || !FolderExists(*folder)) {
      settings.MsgBox(5012, mkError, mbOK);
      return TRecordingFileResult::NoFolder;
    }
    rec.FileName = FreeRecordingPath(*folder, now);
  }
  // The handler is bound again only when it holds a different device list.
  if (handler.Devices() != &devices) handler.BindDevices(&devices, rec, true);
  // errno is cleared so that a reason shown later comes from this attempt, not from an earlier
  // call.
  errno = 0;
  if (rec.FileName.empty() || handler.CreateFile(rec) != 0) {
    // The system's reason goes with the file's path: a folder that is read-only
    // or full is then named in the message.
    const int reason = errno;
    const std::string failedFile = rec.FileName;
    TQuorta_Datafile::ReleaseFile(rec);
    std::error_code error;
    // The half-made file is deleted; the error_code overload keeps a failed removal from throwing.
    if (!rec.FileName.empty()) fs::remove(rec.FileName, error);
    rec.FileName.clear();
    std::string text = settings.GetText(5011);
    if (!failedFile.empty())
      text +=
          "\n" + failedFile + (reason != 0 ? ": " + std::error_code(reason, std::generic_category()).message() : "");
    settings.UserInterface().MessageBox({settings.ProductTitle(), text, mkError, mbOK, 5011});
    return TRecordingFileResult::CreateFailed;
  }
  return TRecordingFileResult::Created;
}

}  // namespace quorta::core
