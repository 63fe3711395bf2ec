/*
 * Converts between the stored settings (seconds, strings, format numbers) and the edit values the
 * settings window shows. ReadSettingsEdit fills an edit through the display rules,
 * CheckSettingsEdit reports which parts are invalid, and StoreSettingsEdit writes the edit back
 * through the setters, each of which writes its key at once. A caller reads, lets the user edit,
 * checks, and stores only when the check passes.
 */
#include "settings/SettingsEdit.h"

#include "platform/ProgramPaths.h"
#include "settings/ProgSettings.h"

#include <fmt/format.h>

#include <charconv>

namespace quorta::inline settings {

THms SplitSeconds(int seconds) {
  if (seconds < 0) seconds = 0;
  // Negative input counts as 0; for example, 3725 seconds becomes 1 hour, 2 minutes and 5 seconds.
  return {seconds / 3600, seconds % 3600 / 60, seconds % 60};
}

THms IntervalForDisplay(int interval) { return SplitSeconds(interval <= 0 ? 60 : interval); }

// A stored duration of 5 seconds is shown as 0:01:00, while 10 seconds is shown as it is.
THms DurationForDisplay(int duration) { return SplitSeconds(duration < 10 ? 60 : duration); }

int ReadTimePart(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return -1;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at a non-digit, so "12a" leaves ptr short of end and fails. Overflow gives an
  // error, and "-3" parses but is rejected by the sign test; each case returns -1.
  if (error != std::errc() || ptr != end || value < 0) return -1;
  return value;
}

bool IsValidTime(const THms& time, int minimumSeconds) {
  if (time.Hours < 0 || time.Hours > 255) return false;
  if (time.Minutes < 0 || time.Minutes > 59) return false;
  if (time.Seconds < 0 || time.Seconds > 59) return false;
  // With minimum 9, the interval 0:00:10 is valid and 0:00:09 is not. With minimum 10, the
  // duration needs 0:00:11. Any nonzero hour or minute accepts every second from 0 to 59.
  if (time.Hours == 0 && time.Minutes == 0) return time.Seconds > minimumSeconds;
  return true;
}

int StoredSeconds(const THms& time, int fallback) {
  const int total = time.TotalSeconds();
  // A total of 9 seconds, for example, stores the fallback instead.
  return total >= 10 ? total : fallback;
}

std::string NormalizeDailyTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view hourText = text.substr(0, colon);
  // Without a colon the minute text is empty, reads as -1 and becomes 0, so "7" gives "07:00".
  const std::string_view minuteText = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  int hour = ReadTimePart(hourText);
  int minute = ReadTimePart(minuteText);
  if (hour < 0 || hour > 23) hour = 0;
  if (minute < 0 || minute >= 60) minute = 0;
  return fmt::format("{:02}:{:02}", hour, minute);
}

int DeviceIdFormatOfChoice(int choice) { return choice == 0 || choice == 1 || choice == 3 ? choice : 2; }

int DeviceIdChoiceOfFormat(int format) { return format >= 0 && format <= 3 ? format : 2; }

TSettingsEdit ReadSettingsEdit(const TProgSettings& settings) {
  TSettingsEdit edit;
  const int language = settings.LanNumber();
  // An index of -1 makes CheckSettingsEdit flag the language, forcing the user to choose one.
  edit.LanguageIndex = language >= 0 && language < settings.LanguageCount() ? language : -1;
  edit.ShowScanDialog = settings.ShowScanDialog();

  edit.Interval = IntervalForDisplay(settings.Interval());
  edit.Duration = DurationForDisplay(settings.Duration());
  edit.End = settings.DurationFlag() ? TRecordingEnd::AfterDuration : TRecordingEnd::UserStops;
  edit.NewFileActive = settings.NewFileActive();
  edit.NewFileTime = NormalizeDailyTime(settings.NewFileTime());
  // A stored folder that no longer exists appears empty, which stands for the default data folder.
  edit.DataDirectory = FolderExists(settings.DataDirectory()) ? settings.DataDirectory() : std::string();
  edit.AutoStart = settings.AutoStart();

  edit.DeviceIdChoice = DeviceIdChoiceOfFormat(settings.DeviceIdFormat());
  edit.ContValuesInteger = settings.ContValuesInteger();
  edit.TempValuesFahrenheit = settings.TempValuesFahrenheit();
  edit.HideFlowErrors = settings.HideFlowErrors();
  edit.ShowComments = settings.ShowComments();
  return edit;
}

TSettingsCheck CheckSettingsEdit(const TSettingsEdit& edit, int languageCount) {
  TSettingsCheck check;
  check.LanguageValid = edit.LanguageIndex >= 0 && edit.LanguageIndex < languageCount;
  check.IntervalValid = IsValidTime(edit.Interval, kIntervalMinimumSeconds);
  if (edit.End == TRecordingEnd::AfterDuration) {
    check.DurationValid = IsValidTime(edit.Duration, kDurationMinimumSeconds) &&
                          edit.Duration.TotalSeconds() > edit.Interval.TotalSeconds();
  }
  return check;
}

void StoreSettingsEdit(const TSettingsEdit& edit, TProgSettings& settings) {
  // SetLanNumber ignores an index outside the language list, so an unchecked -1 leaves the
  // language unchanged.
  settings.SetLanNumber(edit.LanguageIndex);
  settings.SetShowScanDialog(edit.ShowScanDialog);

  settings.SetInterval(StoredSeconds(edit.Interval, kIntervalFallbackSeconds));
  settings.SetDuration(StoredSeconds(edit.Duration, kDurationFallbackSeconds));
  settings.SetDurationFlag(edit.End == TRecordingEnd::AfterDuration);
  settings.SetNewFileActive(edit.NewFileActive);
  settings.SetNewFileTime(NormalizeDailyTime(edit.NewFileTime));
  settings.SetDataDirectory(FolderExists(edit.DataDirectory) ? edit.DataDirectory : std::string());
  settings.SetAutoStart(edit.AutoStart);

  settings.SetDeviceIdFormat(DeviceIdFormatOfChoice(edit.DeviceIdChoice));
  settings.SetContValuesInteger(edit.ContValuesInteger);
  settings.SetTempValuesFahrenheit(edit.TempValuesFahrenheit);
  settings.SetHideFlowErrors(edit.HideFlowErrors);
  settings.SetShowComments(edit.ShowComments);
}

}  // namespace quorta::settings
