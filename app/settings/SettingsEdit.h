#pragma once
// The values the settings window edits, as plain data, with the rules that
// fill them from the program settings, check them and store them back. The
// window is a view over these; nothing here needs a screen.

#include <string>
#include <string_view>

namespace quorta::inline settings {

class TProgSettings;

// A span of time as the window shows it: hours, minutes and seconds. A part
// that the user left unreadable is -1.
struct THms {
  int Hours = 0;
  int Minutes = 0;
  int Seconds = 0;

  int TotalSeconds() const { return Hours * 3600 + Minutes * 60 + Seconds; }
  friend bool operator==(const THms&, const THms&) = default;
};

// Splits whole seconds into hours (which may exceed a day), minutes and seconds.
THms SplitSeconds(int seconds);

// What the window shows for a stored interval: 60 seconds for 0 or less.
THms IntervalForDisplay(int interval);
// What the window shows for a stored duration: 60 seconds below 10 seconds.
THms DurationForDisplay(int duration);

// A part of a time read from its text: the decimal number, -1 when the text
// is not a whole non-negative number.
int ReadTimePart(std::string_view text);

// The shortest interval and duration, in seconds, that a time of 0 hours and
// 0 minutes must exceed.
inline constexpr int kIntervalMinimumSeconds = 9;
inline constexpr int kDurationMinimumSeconds = 10;

// A time is valid with hours 0..255, minutes and seconds 0..59, and, when
// hours and minutes are both 0, seconds above the minimum.
bool IsValidTime(const THms& time, int minimumSeconds);

// The seconds stored for an entered time: its total when that is 10 or more,
// else the fallback (60 for the interval, 600 for the duration).
inline constexpr int kIntervalFallbackSeconds = 60;
inline constexpr int kDurationFallbackSeconds = 600;
int StoredSeconds(const THms& time, int fallback);

// The daily file change time as the field shows it: the text before ':' is
// the hour, the rest the minute, each 0 when not a number; an hour above 23
// and a minute of 60 or more become 0; written "hh:mm" ("25:70" -> "00:00").
std::string NormalizeDailyTime(std::string_view text);

// The device name format of a choice of the list (0..3): 0, 1 and 3 as
// chosen, anything else 2; and the choice a stored format selects (a value
// outside 0..3 selects 2).
int DeviceIdFormatOfChoice(int choice);
int DeviceIdChoiceOfFormat(int format);

// How a recording ends: the user stops it, or it stops after the duration.
enum class TRecordingEnd { UserStops, AfterDuration };

struct TSettingsEdit {
  // General
  int LanguageIndex = 0;  // -1: none chosen
  bool ShowScanDialog = true;
  // Measurement
  TRecordingEnd End = TRecordingEnd::UserStops;
  THms Duration{0, 1, 0};
  THms Interval{0, 1, 0};
  bool NewFileActive = false;
  std::string NewFileTime = "00:00";
  std::string DataDirectory;  // empty: the default data folder
  bool AutoStart = false;
  // Data
  int DeviceIdChoice = 2;
  bool ContValuesInteger = false;
  bool TempValuesFahrenheit = false;
  bool HideFlowErrors = false;
  bool ShowComments = false;
};

// The values the window starts with: the settings read through the display
// rules above; the current language only when it is within the list (else
// none); the data folder only when it names an existing folder.
TSettingsEdit ReadSettingsEdit(const TProgSettings& settings);

// Which parts of the edit are at fault.
struct TSettingsCheck {
  bool LanguageValid = true;
  bool IntervalValid = true;
  // With the stop after a duration: the duration is valid and longer than
  // the interval. Always true when the user stops the recording.
  bool DurationValid = true;

  bool Valid() const { return LanguageValid && IntervalValid && DurationValid; }
};

TSettingsCheck CheckSettingsEdit(const TSettingsEdit& edit, int languageCount);

// Writes every value through the settings' setters (each writes its key at
// once): the interval and duration through StoredSeconds, the duration flag
// from the recording end, the data folder only when it exists (else empty),
// the device name format through DeviceIdFormatOfChoice. The edit should
// have passed CheckSettingsEdit.
void StoreSettingsEdit(const TSettingsEdit& edit, TProgSettings& settings);

}  // namespace quorta::settings
