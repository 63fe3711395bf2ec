// The rules of a new recording: interval and duration, the file record, the
// data folder and file name, and when a recording goes on in a new file; and
// a recording session from start to stop on a scripted bus and simulated time.

#include "tests/acquisition/AcquisitionFixture.h"
#include "datafiles/MeasDataHandler.h"
#include "acquisition/RecordingFile.h"
#include "acquisition/RecordingSession.h"
#include "acquisition/WallClock.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "tests/devices/FullInfoText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

namespace quorta {
namespace {

namespace fs = std::filesystem;

// This helper takes the full date, because the cases below cross midnight and the file name
// depends on the year.
TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  return *TryEncodeDateTime(TDateTimeParts{year, month, day, hour, minute, second, ms});
}

// This builds the two-channel sensor on COM3 that the session tests measure through the scripted
// "QLX COM3 b" link.
std::unique_ptr<TQLXDevice> WaterSensor() {
  auto lines = testing::QlxLines({testing::QlxChannelLines{.name = "Sat", .unit = "%", .decimals = "0"},
                                  testing::QlxChannelLines{.name = "Temp", .unit = "C", .decimals = "0"}},
                                 1, 1);
  lines.insert(lines.begin(), "WT2 0200 2.05");
  return std::make_unique<TQLXDevice>(3, ParseQLXFullInfo(testing::JoinLines(lines)).Record, "WT2 0200 2.05", 9600,
                                      'b');
}

TEST(RecordingFileName, IsTheStartTimeAsYearMonthDayHourMinute) {
  // Seconds are dropped, so 07:05:59 on 2026-12-13 gives "261213_0705.dat".
  EXPECT_EQ(RecordingFileName(At(2026, 12, 13, 7, 5, 59)), "261213_0705.dat");
  EXPECT_EQ(RecordingFileName(At(2009, 1, 2, 23, 59, 59, 999)), "090102_2359.dat");
  // Only the last two digits of the year are kept, so the year 2100 gives "00".
  EXPECT_EQ(RecordingFileName(At(2100, 2, 28, 0, 0, 0)), "000228_0000.dat");
}

TEST(RecordingLimits, IntervalAndDurationMustBeLongerThanNineSeconds) {
  EXPECT_FALSE(RecordingIntervalValid(9));
  // An interval must be whole seconds and at least 10; 9, 9.5, 10.5 and negative values are all
  // refused.
  EXPECT_FALSE(RecordingIntervalValid(9.5)) << "the measuring thread measures on whole seconds";
  EXPECT_FALSE(RecordingIntervalValid(10.5));
  EXPECT_TRUE(RecordingIntervalValid(10));
  EXPECT_FALSE(RecordingIntervalValid(-60));
  // A duration of 9 s is refused and one of 3600 s is accepted.
  EXPECT_FALSE(RecordingDurationValid(9));
  EXPECT_TRUE(RecordingDurationValid(3600));
}

TEST(DailyChangeTime, ReadsHoursAndMinutesOnly) {
  const struct {
    const char* text;
    std::optional<double> minutes;
  } cases[] = {
      {"00:00", 0},        {"23:59", 23 * 60 + 59}, {"7:30", 7 * 60 + 30}, {"24:00", std::nullopt},
      {"12:60", std::nullopt}, {"12-00", std::nullopt}, {"", std::nullopt}, {"1:2", std::nullopt},
      {"ab:cd", std::nullopt}, {"123:00", std::nullopt}, {"12:00 ", std::nullopt}, {":30", std::nullopt},
  };
  // The table accepts a one-digit hour. It rejects one-digit minutes, hour 24, minute 60, another
  // separator, letters, a three-digit hour, a trailing space and a missing hour.
  for (const auto& c : cases) {
    const std::optional<double> parsed = ParseDailyChangeTime(c.text);
    ASSERT_EQ(parsed.has_value(), c.minutes.has_value()) << c.text;
    if (parsed) {
      // The parser returns a fraction of a day, scaled here to minutes: "7:30" gives 450 / 1440 =
      // 0.3125. The tolerance allows for inexact binary fractions.
      EXPECT_NEAR(*parsed * 24 * 60, *c.minutes, 1e-9) << c.text;
    }
  }
}

TEST(NewFileDue, AtTheRecordLimitOrWithinASecondOfTheDailyChange) {
  const TDateTime evening = At(2026, 12, 12, 23, 0, 0);
  // With the change at 00:00, 23:59:59.2 lies 0.8 s before it and is due, while 23:59:58.5 lies
  // 1.5 s before it and is not. A timer 5 s after midnight is still due because the recording
  // started the evening before; recordings started at 23:59:59.5 or after midnight are not due. An
  // unreadable time like "25:00" never triggers.
  const struct {
    const char* what;
    std::int32_t records;
    bool daily;
    const char* changeTime;
    TDateTime start;
    TDateTime now;
    bool due;
  } cases[] = {
      {"one record short of the limit", 65534, false, "00:00", evening, evening + 0.01, false},
      {"the limit", 65535, false, "00:00", evening, evening + 0.01, true},
      {"daily change off", 10, false, "00:00", evening, At(2026, 12, 12, 23, 59, 59, 500), false},
      {"0.8 s before the change", 10, true, "00:00", evening, At(2026, 12, 12, 23, 59, 59, 200), true},
      {"1.5 s before the change", 10, true, "00:00", evening, At(2026, 12, 12, 23, 59, 58, 500), false},
      {"a late timer after the change", 10, true, "00:00", evening, At(2026, 12, 13, 0, 0, 5), true},
      {"a change time later in the day", 10, true, "23:30", evening, At(2026, 12, 12, 23, 29, 59, 300), true},
      {"started in the change's last second", 10, true, "00:00", At(2026, 12, 12, 23, 59, 59, 500),
       At(2026, 12, 12, 23, 59, 59, 800), false},
      {"started right after the change", 10, true, "00:00", At(2026, 12, 13, 0, 0, 1), At(2026, 12, 13, 0, 0, 30),
       false},
      {"a change time that is no time", 10, true, "25:00", evening, At(2026, 12, 12, 23, 59, 59, 500), false},
  };
  // evening + 0.01 is 14.4 minutes later, far from any change time, so only the record count
  // decides the first two rows: 65534 records are not due and 65535 are.
  for (const auto& c : cases) {
    TFileDataRec rec;
    rec.RecordCount = c.records;
    rec.StartTime = c.start;
    EXPECT_EQ(NewFileDue(rec, TNewFileRule{c.daily, c.changeTime}, c.now), c.due) << c.what;
  }
}

class PrepareRecording : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  // The handler is built from the settings. The data folder is created and set before each test,
  // so the default request writes into it.
  PrepareRecording() : handler(Settings()) {
    devices.Add(WaterSensor());
    fs::create_directories(dir.File("Data"));
    Settings().SetDataDirectory(dir.File("Data"));
  }

  // Only the interval and the creator title are set; every other request field keeps its default.
  TRecordingRequest Request(double interval = 60) {
    TRecordingRequest request;
    request.IntervalSeconds = interval;
    request.CreatorTitle = Settings().ProductTitle();
    return request;
  }

  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& message : ui.messages) ids.push_back(message.textId);
    return ids;
  }

  static bool FolderIsEmpty(const std::string& folder) { return fs::is_empty(folder); }

  // The start time of 2026-12-13 07:05:00 maps to the file name "261213_0705.dat".
  const TDateTime start = At(2026, 12, 13, 7, 5, 0);
  TDeviceList devices;
  TMeasDataHandler handler;
  TFileDataRec rec;
};

TEST_F(PrepareRecording, CreatesTheFileInTheDataFolderAndFillsTheRecord) {
  TRecordingRequest request = Request(60);
  // SaveStates false is what leaves HasStates false below, while StatesLayout is still true.
  request.SaveStates = false;
  ASSERT_EQ(PrepareRecordingFile(rec, devices, handler, Settings(), request, start), TRecordingFileResult::Created);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(rec.FileName, (fs::path(dir.File("Data")) / "261213_0705.dat").string());
  EXPECT_TRUE(fs::exists(rec.FileName));
  // The interval is stored in milliseconds, so 60 s becomes 60000.
  EXPECT_EQ(rec.Interval, 60000);
  EXPECT_EQ(rec.RecordCount, 0);
  EXPECT_EQ(rec.StartTime, start);
  EXPECT_EQ(rec.LastTime, start);
  // Without the duration flag, the record holds kNoRecordingDuration.
  EXPECT_EQ(rec.RecordingDuration, kNoRecordingDuration);
  EXPECT_EQ(rec.FileKind, Settings().ProductTitle() + " Data File");
  EXPECT_EQ(rec.Text1, "varnel");
  EXPECT_TRUE(rec.HasTimeStamps);
  EXPECT_FALSE(rec.HasStates);
  EXPECT_TRUE(rec.StatesLayout);
  handler.CloseFile(rec, true);
}

TEST_F(PrepareRecording, RefusesShortIntervalsAndDurationsWithTheirMessages) {
  const struct {
    const char* what;
    double interval;
    bool durationFlag;
    double duration;
    TRecordingFileResult result;
    int message;
    std::int32_t storedDuration;
  } cases[] = {
      {"interval 9 s", 9, false, 0, TRecordingFileResult::InvalidInterval, 5018, 0},
      {"duration 9 s", 10, true, 9, TRecordingFileResult::InvalidDuration, 5027, 0},
      {"duration 9 s without the flag", 10, false, 9, TRecordingFileResult::Created, -1, kNoRecordingDuration},
      {"duration 3600 s", 10, true, 3600, TRecordingFileResult::Created, -1, 3600},
  };
  // Each case starts one minute later (1/1440 of a day) than the last, so every accepted case gets
  // its own file name.
  int minute = 0;
  for (const auto& c : cases) {
    ui.messages.clear();
    TFileDataRec caseRec;
    TRecordingRequest request = Request(c.interval);
    request.DurationFlag = c.durationFlag;
    request.DurationSeconds = c.duration;
    const TRecordingFileResult result =
        PrepareRecordingFile(caseRec, devices, handler, Settings(), request, start + ++minute / 1440.0);
    EXPECT_EQ(result, c.result) << c.what;
    // A refused request names its message and leaves the file name empty. An accepted request
    // stores kNoRecordingDuration without the flag and 3600 with it.
    if (c.message >= 0) {
      EXPECT_EQ(MessageIds(), std::vector<int>{c.message}) << c.what;
      EXPECT_TRUE(caseRec.FileName.empty()) << c.what;
    } else {
      EXPECT_TRUE(ui.messages.empty()) << c.what;
      EXPECT_EQ(caseRec.RecordingDuration, c.storedDuration) << c.what;
      handler.CloseFile(caseRec, true);
    }
  }
  // Only the two accepted recordings made files.
  int files = 0;
  // The refused cases at 07:06 and 07:07 leave nothing behind, so the files counted are those for
  // 07:08 and 07:09.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.File("Data"))) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(PrepareRecording, AMissingDataFolderIsAskedForAndCancellingGivesMessage5012) {
  Settings().SetDataDirectory(dir.File("gone"));
  // No folder answer is queued, so the question is treated as cancelled: the result is NoFolder
  // with message 5012, and the setting keeps the missing folder.
  ASSERT_EQ(PrepareRecordingFile(rec, devices, handler, Settings(), Request(), start), TRecordingFileResult::NoFolder);
  ASSERT_EQ(ui.folderQuestions.size(), 1u);
  EXPECT_EQ(ui.folderQuestions[0], Text(210));
  EXPECT_EQ(MessageIds(), std::vector<int>{5012});
  EXPECT_EQ(Settings().DataDirectory(), dir.File("gone"));

  // A picked folder is used and kept for the next recordings.
  ui.messages.clear();
  fs::create_directories(dir.File("Picked"));
  // The queued answer is what the next folder question returns.
  ui.folderAnswers.push_back(dir.File("Picked"));
  ASSERT_EQ(PrepareRecordingFile(rec, devices, handler, Settings(), Request(), start), TRecordingFileResult::Created);
  EXPECT_TRUE(ui.messages.empty());
  // The chosen folder replaces the data directory in the settings.
  EXPECT_EQ(Settings().DataDirectory(), dir.File("Picked"));
  EXPECT_EQ(fs::path(rec.FileName).parent_path(), fs::path(dir.File("Picked")));
  handler.CloseFile(rec, true);
}

TEST_F(PrepareRecording, ARecordingInTheSameMinuteLeavesTheFirstFileAlone) {
  const std::string first = (fs::path(dir.File("Data")) / "261213_0705.dat").string();
  {
    // A file named for 07:05 exists before the recording starts.
    std::ofstream out(first);
    out << "an earlier recording\n";
  }
  ASSERT_EQ(PrepareRecordingFile(rec, devices, handler, Settings(), Request(), start), TRecordingFileResult::Created);
  // The second file in the same minute gets "_2" before the extension instead of replacing the
  // first.
  EXPECT_EQ(rec.FileName, (fs::path(dir.File("Data")) / "261213_0705_2.dat").string());
  handler.CloseFile(rec, true);
  std::ifstream in(first);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "an earlier recording");
}

TEST_F(PrepareRecording, AFileThatCannotBeCreatedGivesMessage5011AndLeavesNothing) {
  TDeviceList none;  // no devices: no header can be written
  TMeasDataHandler emptyHandler(Settings());
  // Creation fails without devices, so the result is CreateFailed with message 5011.
  ASSERT_EQ(PrepareRecordingFile(rec, none, emptyHandler, Settings(), Request(), start),
            TRecordingFileResult::CreateFailed);
  EXPECT_EQ(MessageIds(), std::vector<int>{5011});
  EXPECT_TRUE(rec.FileName.empty());
  // No partly written file is left in the data folder.
  EXPECT_TRUE(FolderIsEmpty(dir.File("Data")));
}

TEST_F(PrepareRecording, TheRequestComesFromTheSettings) {
  Settings().SetInterval(30);
  Settings().SetDuration(7200);
  Settings().SetDurationFlag(true);
  // The request copies the interval, duration and flag from the settings and takes the product
  // title as its creator.
  const TRecordingRequest request = RecordingRequestFromSettings(Settings());
  EXPECT_EQ(request.IntervalSeconds, 30);
  EXPECT_TRUE(request.DurationFlag);
  EXPECT_EQ(request.DurationSeconds, 7200);
  EXPECT_EQ(request.CreatorTitle, Settings().ProductTitle());
}

// --- a recording session --------------------------------------------------------

class RecordingSessionRun : public PrepareRecording {
 protected:
  // The session clock starts at the file's start time of 07:05:00, and every measuring request
  // advances it by 300 ms.
  RecordingSessionRun() : clock(start) {
    links.SetMeasuring("QLX COM3 b", TLinkAnswer{"40\r30\r50\r21\rOK", 0, 0, 0, 0});
    links.OnMeasure = [this](const std::string&) { clock.Advance(std::chrono::milliseconds(300)); };
  }

  // These are the same raw pointers as in the fixture above, so the session's thread must stop
  // before the fixture is destroyed.
  TMeasEnvironment Environment() { return TMeasEnvironment{&Settings(), &links, &dispatcher, &clock}; }

  // Runs the session until it has handed over `count` measurements.
  void RunUntil(TRecordingSession& session, int count) {
    // stop is set on the main thread when the count-th measurement arrives, and the loop below
    // checks it between dispatcher turns.
    session.OnRecorded = [&, count](const TRecordedMeasurement& measurement) {
      recorded.push_back(measurement);
      if (measurement.Count >= count) stop = true;
    };
    // The loop runs at most 600 turns of up to 100 ms each, about one minute of real time.
    for (int turns = 0; !stop && turns < 600; ++turns) dispatcher.WaitAndProcessMessages(std::chrono::milliseconds(100));
    ASSERT_TRUE(stop) << "the session handed over " << recorded.size() << " measurements";
  }

  TLoopDispatcher dispatcher;
  testing::TScriptedLinks links;
  TSimulatedClock clock;
  std::vector<TRecordedMeasurement> recorded;
  bool stop = false;
};

TEST_F(RecordingSessionRun, AppendsEveryMeasurementAndClosesTheFileWithTheFinalRecord) {
  TRecordingSession session(devices, handler, rec, Environment());
  ASSERT_EQ(session.Start(Request(10), start), TRecordingFileResult::Created);
  EXPECT_TRUE(session.Running());
  RunUntil(session, 3);
  // 0 means the file was closed with its final header written; the full-disk test expects a
  // non-zero value when that write fails.
  EXPECT_EQ(session.Stop(), 0);
  EXPECT_FALSE(session.Running());
  ASSERT_GE(recorded.size(), 3u);
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    // The counts run consecutively from 1, and each measurement is marked written.
    EXPECT_EQ(recorded[i].Count, static_cast<int>(i) + 1);
    EXPECT_TRUE(recorded[i].Written);
    EXPECT_FALSE(recorded[i].DurationElapsed) << "no duration was asked for";
  }
  // Measurements handed over while the thread ended are stored too.
  const auto lines = testsupport::ReadFileLines(rec.FileName);
  // The header's RecordCount line must match the final count kept in the record.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "RecordCount\t" + std::to_string(rec.RecordCount)), lines.end());
  const auto dataMark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(dataMark, lines.end());
  // For example, with 3 records the file ends with "*Data*", the column line and three data lines,
  // so end - mark - 2 is 3.
  EXPECT_EQ(lines.end() - dataMark - 2, rec.RecordCount) << "the mark, the column line, one line per record";
}

TEST_F(RecordingSessionRun, ADurationThatHasPassedIsReportedWithTheMeasurement) {
  TRecordingRequest request = Request(10);
  request.DurationFlag = true;
  request.DurationSeconds = 60;
  TRecordingSession session(devices, handler, rec, Environment());
  ASSERT_EQ(session.Start(request, start), TRecordingFileResult::Created);
  // 59 s after the start lies inside the 60 s duration and 61 s lies past it; dividing by
  // kSecondsPerDay turns seconds into fractions of a day.
  EXPECT_FALSE(session.DurationElapsed(start + 59.0 / kSecondsPerDay));
  EXPECT_TRUE(session.DurationElapsed(start + 61.0 / kSecondsPerDay));
  // Measurements every 10 s, each request 300 ms: the seventh, at 60.3 s, is past the minute.
  RunUntil(session, 7);
  session.Stop();
  ASSERT_GE(recorded.size(), 7u);
  // Measurements 1 to 6, at 0 to 50 s plus the request time, all fall within the minute.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(recorded[i].DurationElapsed) << "measurement " << i + 1;
  EXPECT_TRUE(recorded[6].DurationElapsed);
}

TEST_F(RecordingSessionRun, ANewFileIsDueAtTheDailyChangeTimeOfTheSettings) {
  Settings().SetNewFileActive(true);
  Settings().SetNewFileTime("07:30");
  TRecordingSession session(devices, handler, rec, Environment());
  ASSERT_EQ(session.Start(Request(10), start), TRecordingFileResult::Created);
  // 07:15 is 15 minutes before the 07:30 change time, so no new file is due.
  EXPECT_FALSE(session.NewFileDue(start + 10.0 / (24 * 60)));
  // 07:29:59.5 is half a second before the change, inside the one-second window.
  EXPECT_TRUE(session.NewFileDue(At(2026, 12, 13, 7, 29, 59, 500)));
  session.Stop();
}

TEST_F(RecordingSessionRun, AStartThatFailsLeavesNoThreadAndShowsItsMessage) {
  TRecordingSession session(devices, handler, rec, Environment());
  // Interval 9 is refused before any thread is created, and message 5018 is shown.
  EXPECT_EQ(session.Start(Request(9), start), TRecordingFileResult::InvalidInterval);
  EXPECT_FALSE(session.Running());
  EXPECT_EQ(MessageIds(), std::vector<int>{5018});
  // Stopping a session that never started still returns 0.
  EXPECT_EQ(session.Stop(), 0);
}

// --- a full disk ------------------------------------------------------------------

TEST_F(RecordingSessionRun, AFullDiskEndsTheWritingWithEveryWrittenLineWhole) {
  testsupport::SmallDisk disk(dir.File("Small"), 256);
  // When the small disk cannot be mounted, the test is skipped and the reason is reported.
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  TRecordingRequest request = Request(10);
  // The request's folder overrides the data directory, so the file is created on the small disk.
  request.Folder = disk.Folder();
  TRecordingSession session(devices, handler, rec, Environment());
  ASSERT_EQ(session.Start(request, start), TRecordingFileResult::Created);
  // The file's last page still has room; the lines fill it, then the disk
  // refuses the next one.
  disk.Fill();
  // This handler replaces the one RunUntil sets, so the run stops at the first measurement that
  // could not be written.
  session.OnRecorded = [&](const TRecordedMeasurement& measurement) {
    recorded.push_back(measurement);
    if (!measurement.Written) stop = true;
  };
  for (int turns = 0; !stop && turns < 600; ++turns) dispatcher.WaitAndProcessMessages(std::chrono::milliseconds(100));
  ASSERT_TRUE(stop) << "every one of " << recorded.size() << " lines was written";
  const std::string fileName = rec.FileName;
  // The final header cannot be written either: the stop reports it.
  EXPECT_NE(session.Stop(), 0);
  const auto written = std::count_if(recorded.begin(), recorded.end(), [](const auto& m) { return m.Written; });
  ASSERT_GT(written, 0);
  // All written measurements must come first, so none may be written after the first failure.
  for (std::size_t i = 0; i < static_cast<std::size_t>(written); ++i) EXPECT_TRUE(recorded[i].Written) << i;

  // Every line handed over as written is in the file, whole, and nothing else.
  const std::string bytes = testsupport::ReadTextFile(fileName);
  ASSERT_GE(bytes.size(), 2u);
  // The file ends in CRLF, which means the last written line is complete.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const auto lines = testsupport::ReadFileLines(fileName);
  const auto dataMark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(dataMark, lines.end());
  const std::vector<std::string> dataLines(dataMark + 2, lines.end());
  ASSERT_EQ(static_cast<long>(dataLines.size()), written);
  // Date, time, the state and the two channels.
  for (const auto& line : dataLines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;

  // With the space back, the file opens with the records it holds.
  disk.Release();
  TFileDataRec reopened;
  reopened.FileName = fileName;
  TDeviceList readDevices;
  TFileLines fileLines;
  TMeasDataHandler reader(Settings());
  // Reading and loading each return 0 on success, and the record count comes from the data lines
  // actually found.
  ASSERT_EQ(reader.ReadFile(reopened, readDevices, fileLines), 0);
  ASSERT_EQ(reader.LoadData(reopened, readDevices, fileLines), 0);
  EXPECT_EQ(reopened.RecordCount, written);
  // The header's count was never written: the load says so.
  EXPECT_EQ(reader.LoadNote(), Text(5111) + " " + std::to_string(written) + " / 0");
  // The reopened file is released through the data file class.
  TQuorta_Datafile::ReleaseFile(reopened);
}

}  // namespace
}  // namespace quorta
