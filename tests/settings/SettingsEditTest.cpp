// The rules of the settings window without a window: how stored values are
// shown, which times pass the check, what OK stores, the daily time field.

#include "settings/SettingsEdit.h"

#include "platform/IniFile.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using quorta::testing::SettingsFixture;

// The stored seconds are split into hours, minutes and seconds, so 3725 = 3600 + 120 + 5 shows as
// 1:02:05. A stored value of zero or less shows one minute in both fields. From 1 to 9 seconds
// only the duration shows one minute, while the interval shows the seconds as stored.
TEST(SettingsEditRules, StoredTimesAreShownSplitWithTheirDisplayFallbacks) {
  struct Case {
    int stored;
    THms interval;
    THms duration;
  };
  const Case cases[] = {
      {0, {0, 1, 0}, {0, 1, 0}},        // nothing stored: one minute each
      {-5, {0, 1, 0}, {0, 1, 0}},
      {9, {0, 0, 9}, {0, 1, 0}},        // below 10 s only the duration falls back
      {10, {0, 0, 10}, {0, 0, 10}},
      {3725, {1, 2, 5}, {1, 2, 5}},
      {90000, {25, 0, 0}, {25, 0, 0}},  // hours run past a day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntervalForDisplay(c.stored), c.interval) << c.stored;
    EXPECT_EQ(DurationForDisplay(c.stored), c.duration) << c.stored;
  }
}

// ReadTimePart accepts only unsigned digits with optional surrounding blanks. Empty text, letters,
// a sign, a decimal point or an out-of-range number all give -1.
TEST(SettingsEditRules, TimePartsReadAsNumbersOrMinusOne) {
  EXPECT_EQ(ReadTimePart("17"), 17);
  EXPECT_EQ(ReadTimePart(" 7 "), 7);
  EXPECT_EQ(ReadTimePart("0"), 0);
  for (const char* bad : {"", " ", "x", "1x", "-3", "1.5", "99999999999"}) EXPECT_EQ(ReadTimePart(bad), -1) << bad;
}

// A time is valid only if its hours are 0 to 255, its minutes and seconds are 0 to 59, no part is
// -1, and its total reaches the minimum. At these edges, 10 s passes as an interval but a duration
// needs 11 s.
TEST(SettingsEditRules, TimeValidityAtItsEdges) {
  struct Case {
    THms time;
    int minimum;
    bool valid;
  };
  const Case cases[] = {
      {{0, 0, 9}, kIntervalMinimumSeconds, false},  // interval 9 s refused
      {{0, 0, 10}, kIntervalMinimumSeconds, true},  // 10 s accepted
      {{0, 1, 0}, kIntervalMinimumSeconds, true},   // 1 min accepted
      {{0, 0, 10}, kDurationMinimumSeconds, false}, // duration 10 s refused
      {{0, 0, 11}, kDurationMinimumSeconds, true},  // 11 s accepted
      {{0, 1, 0}, kDurationMinimumSeconds, true},
      {{255, 59, 59}, kDurationMinimumSeconds, true},
      {{256, 0, 0}, kDurationMinimumSeconds, false},
      {{0, 60, 0}, kIntervalMinimumSeconds, false},
      {{0, 1, 60}, kIntervalMinimumSeconds, false},
      {{-1, 1, 0}, kIntervalMinimumSeconds, false},  // an unreadable part
      {{0, -1, 30}, kIntervalMinimumSeconds, false},
      {{1, 0, 0}, kIntervalMinimumSeconds, true},    // a whole hour needs no seconds
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidTime(c.time, c.minimum), c.valid)
        << c.time.Hours << ":" << c.time.Minutes << ":" << c.time.Seconds << " min " << c.minimum;
}

// The total is hours * 3600 + minutes * 60 + seconds, so 2:30:15 stores 9015. A total below 10 s
// stores the given fallback instead: 60 for the interval and 600 for the duration.
TEST(SettingsEditRules, StoredSecondsFallBackBelowTenSeconds) {
  EXPECT_EQ(StoredSeconds({0, 0, 10}, kIntervalFallbackSeconds), 10);
  EXPECT_EQ(StoredSeconds({2, 30, 15}, kIntervalFallbackSeconds), 9015);
  EXPECT_EQ(StoredSeconds({0, 0, 9}, kIntervalFallbackSeconds), 60);
  EXPECT_EQ(StoredSeconds({0, 0, 0}, kDurationFallbackSeconds), 600);
}

// The hour and the minute are checked on their own: an hour over 23 or a minute over 59 becomes 00
// without touching the other part. A missing or unreadable part also becomes 00, and single digits
// are padded, so "7:5" becomes "07:05".
TEST(SettingsEditRules, DailyTimeFieldIsRewrittenAsTwoDigitHourAndMinute) {
  const std::pair<const char*, const char*> cases[] = {
      {"25:70", "00:00"}, {"23:59", "23:59"}, {"24:00", "00:00"}, {"07:60", "07:00"}, {"7:5", "07:05"},
      {"ab:cd", "00:00"}, {"", "00:00"},      {"12", "12:00"},    {":30", "00:30"},   {"  :  ", "00:00"},
  };
  for (const auto& [typed, shown] : cases) EXPECT_EQ(NormalizeDailyTime(typed), shown) << typed;
}

// Choices 0, 1 and 3 map to the same format. Any other choice, including 2 itself, gives format 2.
// In the other direction, formats 0 to 3 map to the same choice and anything else gives choice 2.
TEST(SettingsEditRules, DeviceNameFormatChoices) {
  for (int choice : {0, 1, 3}) EXPECT_EQ(DeviceIdFormatOfChoice(choice), choice);
  for (int choice : {-1, 2, 4}) EXPECT_EQ(DeviceIdFormatOfChoice(choice), 2);
  for (int format : {0, 1, 2, 3}) EXPECT_EQ(DeviceIdChoiceOfFormat(format), format);
  for (int format : {-1, 4, 99}) EXPECT_EQ(DeviceIdChoiceOfFormat(format), 2);
}

// CheckSettingsEdit is called with a language count of 2, so only indexes 0 and 1 pass. The
// duration is checked only when the recording ends after the duration. It must then be a valid
// time of at least its minimum and strictly longer than the interval, so 5 min against 5 min
// fails.
TEST(SettingsEditRules, TheCheckNamesEveryFaultAndTheStopButtonsDecideWhetherTheDurationCounts) {
  struct Case {
    const char* name;
    TSettingsEdit edit;
    bool language, interval, duration;
  };
  // Builds an edit with only the four fields the check looks at. The other fields keep their
  // default values.
  const auto edit = [](int language, THms interval, TRecordingEnd end, THms duration) {
    TSettingsEdit e;
    e.LanguageIndex = language;
    e.Interval = interval;
    e.End = end;
    e.Duration = duration;
    return e;
  };
  using E = TRecordingEnd;
  const Case cases[] = {
      {"all good", edit(1, {0, 0, 10}, E::AfterDuration, {0, 0, 11}), true, true, true},
      {"no language", edit(-1, {0, 1, 0}, E::UserStops, {0, 1, 0}), false, true, true},
      {"language beyond the list", edit(2, {0, 1, 0}, E::UserStops, {0, 1, 0}), false, true, true},
      {"interval 9 s", edit(0, {0, 0, 9}, E::UserStops, {0, 1, 0}), true, false, true},
      {"duration 10 s", edit(0, {0, 0, 10}, E::AfterDuration, {0, 0, 10}), true, true, false},
      {"duration equal to the interval", edit(0, {0, 5, 0}, E::AfterDuration, {0, 5, 0}), true, true, false},
      {"duration shorter than the interval", edit(0, {1, 0, 0}, E::AfterDuration, {0, 30, 0}), true, true, false},
      {"user stops: duration not checked", edit(0, {0, 5, 0}, E::UserStops, {0, 0, 0}), true, true, true},
      {"user stops: a bad duration is no fault", edit(0, {0, 0, 10}, E::UserStops, {300, 99, 99}), true, true, true},
  };
  for (const Case& c : cases) {
    // Valid() is true only when all three parts pass.
    const TSettingsCheck check = CheckSettingsEdit(c.edit, 2);
    EXPECT_EQ(check.LanguageValid, c.language) << c.name;
    EXPECT_EQ(check.IntervalValid, c.interval) << c.name;
    EXPECT_EQ(check.DurationValid, c.duration) << c.name;
    EXPECT_EQ(check.Valid(), c.language && c.interval && c.duration) << c.name;
  }
}

// Runs the read and store round trip on real files from the settings fixture.
class SettingsEditStore : public ::testing::Test, public SettingsFixture {};

TEST_F(SettingsEditStore, ReadShowsTheSettingsAndStoreWritesEveryKey) {
  const std::string data = folder.File("recordings");
  fs::create_directories(data);
  folder.Write("INIFiles/Quorta.ini",
               "[Program]\nshowScanDialog=0\nautoStart=1\nDeviceIdFormat=7\ncontValuesInteger=1\n"
               "[Measurement]\ninterval=0\nduration=5\ndurationFlag=1\nnewFileActive=1\nnewFileTime=25:70\n"
               "dataDirectory=" + data + "\n[Languages]\nlanNumber=1\n");
  TProgSettings& s = Create();
  // Languages are loaded first because the check below needs LanguageCount().
  s.LoadLanguages();
  const TSettingsEdit shown = ReadSettingsEdit(s);
  EXPECT_EQ(shown.LanguageIndex, 1);
  EXPECT_FALSE(shown.ShowScanDialog);
  // interval=0 and duration=5 both show as one minute, and durationFlag=1 shows as AfterDuration.
  EXPECT_EQ(shown.Interval, (THms{0, 1, 0}));
  EXPECT_EQ(shown.Duration, (THms{0, 1, 0}));
  EXPECT_EQ(shown.End, TRecordingEnd::AfterDuration);
  EXPECT_TRUE(shown.NewFileActive);
  // The stored daily time 25:70 is shown normalized.
  EXPECT_EQ(shown.NewFileTime, "00:00");
  EXPECT_EQ(shown.DataDirectory, data);
  EXPECT_TRUE(shown.AutoStart);
  // DeviceIdFormat=7 is outside 0 to 3, so the choice shown is 2.
  EXPECT_EQ(shown.DeviceIdChoice, 2);
  EXPECT_TRUE(shown.ContValuesInteger);

  TSettingsEdit edit = shown;
  edit.LanguageIndex = 0;
  edit.ShowScanDialog = true;
  edit.Interval = {0, 0, 30};
  // The duration is stored even though UserStops leaves it unchecked: 2 h gives 7200 s after the
  // restart, and the duration flag is cleared.
  edit.Duration = {2, 0, 0};
  edit.End = TRecordingEnd::UserStops;
  edit.NewFileActive = false;
  edit.NewFileTime = "06:15";
  edit.AutoStart = false;
  edit.DeviceIdChoice = 3;
  edit.ContValuesInteger = false;
  edit.TempValuesFahrenheit = true;
  edit.HideFlowErrors = true;
  edit.ShowComments = true;
  ASSERT_TRUE(CheckSettingsEdit(edit, s.LanguageCount()).Valid());
  StoreSettingsEdit(edit, s);

  TProgSettings& again = Restart();
  again.LoadLanguages();
  EXPECT_EQ(again.LanNumber(), 0);
  EXPECT_TRUE(again.ShowScanDialog());
  EXPECT_EQ(again.Interval(), 30);
  EXPECT_EQ(again.Duration(), 7200);
  EXPECT_FALSE(again.DurationFlag());
  EXPECT_FALSE(again.NewFileActive());
  EXPECT_EQ(again.NewFileTime(), "06:15");
  // The data folder was left as read and exists, so the same path is stored back.
  EXPECT_EQ(again.DataDirectory(), data);
  EXPECT_FALSE(again.AutoStart());
  EXPECT_EQ(again.DeviceIdFormat(), 3);
  EXPECT_FALSE(again.ContValuesInteger());
  EXPECT_TRUE(again.TempValuesFahrenheit());
  EXPECT_TRUE(again.HideFlowErrors());
  EXPECT_TRUE(again.ShowComments());
  EXPECT_EQ(ReadSettingsEdit(again).DeviceIdChoice, 3);
}

// ReadSettingsEdit shows a stored folder that no longer exists as an empty path. StoreSettingsEdit
// also writes an empty path when the edit names a missing folder, so DataFolder() falls back to
// the default.
TEST_F(SettingsEditStore, AMissingDataFolderIsShownAndStoredEmptySoTheDefaultApplies) {
  const std::string gone = folder.File("gone");
  folder.Write("INIFiles/Quorta.ini", "[Measurement]\ndataDirectory=" + gone + "\n");
  TProgSettings& s = Create();
  EXPECT_EQ(ReadSettingsEdit(s).DataDirectory, "");
  TSettingsEdit edit = ReadSettingsEdit(s);
  edit.DataDirectory = gone;
  StoreSettingsEdit(edit, s);
  EXPECT_EQ(s.DataDirectory(), "");
  EXPECT_EQ(TIniFile(Ini()).ReadString("Measurement", "dataDirectory", "x"), "");
  EXPECT_EQ(s.DataFolder(), s.Paths().DefaultDataFolder());
}

// The default interval of 60 s is shown as one minute and stored back as 60. The zero duration is
// below 10 s and stores its fallback of 600.
TEST_F(SettingsEditStore, TimesBelowTenSecondsStoreTheirFallbacks) {
  TProgSettings& s = Create();
  TSettingsEdit edit = ReadSettingsEdit(s);
  edit.Duration = {0, 0, 0};  // not checked: the user stops the recording
  StoreSettingsEdit(edit, s);
  EXPECT_EQ(s.Duration(), 600);
  EXPECT_EQ(s.Interval(), 60);
}

}  // namespace
}  // namespace quorta
