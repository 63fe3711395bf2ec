#pragma once
// The rules of a new recording that the recording page and the command-line
// program share: which interval and duration are acceptable, how the file
// record of a new recording is filled, which folder and file name it gets,
// and when a running recording must go on in a new file.

#include "platform/DateTime.h"
#include "datafiles/FileHandling.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

class TMeasDataHandler;

// Intervals and durations must be longer than this many seconds.
inline constexpr double kMinimumRecordingSeconds = 9;
// A recording goes on in a new file once its file holds this many records.
inline constexpr std::int32_t kNewFileRecordCount = 65535;

// The measuring thread measures on whole seconds: an interval must be one.
bool RecordingIntervalValid(double seconds);
bool RecordingDurationValid(double seconds);

// The file name of a recording started at the given time: yymmdd_hhnn.dat.
std::string RecordingFileName(TDateTime startTime);

// "hh:mm" (hours 0..23, minutes 0..59) as a fraction of a day; no value for
// any other text.
std::optional<double> ParseDailyChangeTime(std::string_view text);

// What decides when a recording goes on in a new file.
struct TNewFileRule {
  bool DailyChange = false;     // newFileActive
  std::string DailyChangeTime;  // newFileTime, "hh:mm"
};

// A new file is due when the record holds at least kNewFileRecordCount
// records, or, with the daily change on, when a daily change time after the
// recording's first second is less than one second away or already passed
// (a late timer does not miss it; a recording started in that last second
// runs on to the next day's change).
bool NewFileDue(const TFileDataRec& rec, const TNewFileRule& rule, TDateTime now);
bool NewFileDue(const TFileDataRec& rec, const TProgSettings& settings, TDateTime now);

// What a new recording is made of.
struct TRecordingRequest {
  double IntervalSeconds = 0;
  bool DurationFlag = false;  // a duration ends the recording
  double DurationSeconds = 0;
  bool SaveTimeStamps = true;
  bool SaveStates = true;
  std::string CreatorTitle;  // the product title
  // Where the new file goes: empty for dataDirectory (or the folder the user
  // picks); a folder to use that one; a file name for exactly that file.
  std::string Folder;
  std::string FileName;
};
// The request from the settings (interval, duration, flags, title).
TRecordingRequest RecordingRequestFromSettings(const TProgSettings& settings);

enum class TRecordingFileResult {
  Created,          // a new data file was created
  Continued,        // the record names an existing file; the recording goes on in it
  InvalidInterval,  // message 5018
  InvalidDuration,  // message 5027
  NoFolder,         // message 5012
  CreateFailed,     // message 5011
};

// Fills the record of a new recording started at `now` (time stamps and
// states flags, no records, interval in ms, empty comment, start and last
// time, creator text, duration or no limit, the maker tag) and, unless the
// record names an existing file, creates the data file through the handler:
// the request's file name, else in the request's folder, else in
// dataDirectory when that is an existing folder, else in a folder the user
// picks (stored as dataDirectory), named after the start time. Every
// failure shows its message through the settings and leaves no file behind.
TRecordingFileResult PrepareRecordingFile(TFileDataRec& rec, TDeviceList& devices, TMeasDataHandler& handler,
                                          TProgSettings& settings, const TRecordingRequest& request, TDateTime now);

// The folder for new recordings: dataDirectory when it is an existing folder,
// else the one the user picks (title text 210, starting at the default data
// folder), which is then stored; no value when the user picks none.
std::optional<std::string> ChooseRecordingFolder(TProgSettings& settings);

}  // namespace quorta::core
