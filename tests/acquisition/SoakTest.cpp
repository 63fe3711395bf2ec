// A long recording on simulated time: sixteen sensors on two serial buses at
// the shortest interval a recording allows, with a fault every simulated hour
// (a silent sensor, a damaged answer, a bus that drops away). The data file on
// disk must hold one line per interval with every value where it belongs and
// -1 only where a fault kept a sensor from answering; the process's resident
// memory (and, with the sanitizer, its allocated heap) is sampled every
// simulated hour and must stay flat (the sanitizer's leak check at exit covers
// leaks).
//
// QUORTA_SOAK_HOURS sets the simulated hours (default 24); scripts/soak.sh runs
// longer soaks by hand.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/MeasThread.h"
#include "acquisition/RecordingFile.h"
#include "acquisition/RecordingSession.h"
#include "acquisition/WallClock.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "platform/DateTime.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/NumberText.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "tests/acquisition/SoakBus.h"
#include "tests/devices/FullInfoText.h"
#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of allocated bytes (its interface header is
// not shipped with every compiler package).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

// AddressSanitizer holds freed memory back in a quarantine (256 MB by
// default) before reusing it, so in a run that frees steadily the resident
// size climbs for hours without any leak. A small quarantine still catches a
// use right after a free and lets the resident size show real growth. An
// ASAN_OPTIONS setting given at run time still wins.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace quorta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kSoakSensors;
using testing::TSoakFault;
using testing::TSoakFaultKind;

constexpr int kDefaultSoakHours = 24;
// Resident memory may grow this much from the end of the first hour to the end.
constexpr long kRssMarginBytes = 10L * 1024 * 1024;
// The heap the program holds may grow this much over the same time (the
// recording's arrays are allocated whole with its first measurement).
constexpr long kHeapMarginBytes = 1L * 1024 * 1024;
// After a dropped bus is back, a sensor's port is reopened at its next
// reconnect, at most this many failed intervals later.
constexpr int kRecoveryIntervals = 3;

int SoakHours() {
  const char* text = std::getenv("QUORTA_SOAK_HOURS");
  if (!text || !*text) return kDefaultSoakHours;
  char* end = nullptr;
  const long hours = std::strtol(text, &end, 10);
  return (*end == '\0' && hours > 0 && hours <= 10000) ? static_cast<int>(hours) : -1;
}

// The shortest whole-second interval a recording accepts.
int ShortestRecordingInterval() {
  for (int seconds = 1; seconds <= 3600; ++seconds) {
    if (RecordingIntervalValid(seconds)) return seconds;
  }
  return -1;
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// The bytes the program holds allocated, as the sanitizer counts them (freed
// memory in its quarantine not included); -1 in a build without it.
long LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return -1;
#endif
}

double Megabytes(long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Counts status texts instead of keeping them (a day brings hundreds of
// thousands); message boxes are kept, as none may appear.
class TCountingUserInterface final : public TUserInterface {
 public:
  int MessageBox(const TMessageBoxRequest& request) override {
    messages.push_back(request.text);
    return mrCancel;
  }
  void SystemErrorBox(const std::string& caption, const std::string& text) override {
    messages.push_back(caption + ": " + text);
  }
  void StatusText(int /*durationMs*/, int /*panel*/, const std::string& text) override {
    ++(text.empty() ? clearedStatus : shownStatus);
  }
  std::optional<std::string> AskFolder(const std::string& /*caption*/, const std::string& /*start*/) override {
    return std::nullopt;
  }

  std::vector<std::string> messages;
  long shownStatus = 0;
  long clearedStatus = 0;
};

std::unique_ptr<TQLXDevice> SoakSensor(int sensor) {
  auto lines = testing::QlxLines({testing::QlxChannelLines{.name = "Sat", .unit = "%", .decimals = "0"},
                                  testing::QlxChannelLines{.name = "Temp", .unit = "C", .decimals = "0"}});
  const std::string id = "WT2 " + std::to_string(1000 + sensor) + " 2.05";
  lines.insert(lines.begin(), id);
  return std::make_unique<TQLXDevice>(testing::SoakSensorPort(sensor),
                                      ParseQLXFullInfo(testing::JoinLines(lines)).Record, id, 9600,
                                      testing::SoakSensorAddress(sensor));
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
    fields.push_back(line.substr(begin, tab - begin));
    begin = tab + 1;
  }
  fields.push_back(line.substr(begin));
  return fields;
}

// "dd.mm.yyyy" and "hh:mm:ss" as a date and time.
std::optional<TDateTime> ParseStamp(const std::string& date, const std::string& time) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(date.c_str(), "%2d.%2d.%4d", &day, &month, &year) != 3) return std::nullopt;
  if (std::sscanf(time.c_str(), "%2d:%2d:%2d", &hour, &minute, &second) != 3) return std::nullopt;
  return TryEncodeDateTime(TDateTimeParts{year, month, day, hour, minute, second, 0});
}

// How a sensor's columns in one data line may look.
enum class TExpected {
  Values,          // its answer of that interval
  Silent,          // -1 in the state and both channels
  ValuesOrSilent,  // recovering after a dropped bus
};

TExpected ExpectedCells(const std::vector<TSoakFault>& faults, int sensor, std::int64_t interval) {
  TExpected expected = TExpected::Values;
  for (const TSoakFault& fault : faults) {
    if (fault.Covers(sensor, interval)) return TExpected::Silent;
    if (fault.Kind == TSoakFaultKind::BusDropped) {
      TSoakFault recovery = fault;
      recovery.FirstInterval += fault.Intervals;
      recovery.Intervals = kRecoveryIntervals;
      if (recovery.Covers(sensor, interval)) expected = TExpected::ValuesOrSilent;
    }
  }
  return expected;
}

struct TSilentCells {
  long All = 0;         // sensors' columns of -1 in a line
  long Recovering = 0;  // those of them after a dropped bus was back
};

// Checks that line n of the data part is the measurement at start + n
// intervals and that each sensor's columns hold what the bus answered then,
// or -1 where a fault silenced the sensor.
TSilentCells CheckDataLines(const std::vector<std::string>& dataLines, TDateTime start, int interval,
                            const std::vector<TSoakFault>& faults) {
  const std::size_t fieldCount = 2 + kSoakSensors * 3;  // date, time; state and two channels per sensor
  TSilentCells tally;
  int badLines = 0;  // reports stop after ten
  for (std::size_t i = 0; i < dataLines.size() && badLines < 10; ++i) {
    const auto n = static_cast<std::int64_t>(i);
    const std::vector<std::string> fields = SplitTabs(dataLines[i]);
    const std::optional<TDateTime> stamp =
        fields.size() == fieldCount ? ParseStamp(fields[0], fields[1]) : std::nullopt;
    if (!stamp || MilliSecondsBetween(*stamp, start) != n * interval * 1000 || *stamp < start) {
      ADD_FAILURE() << "line " << i << " is not the measurement at " << n * interval << " s: " << dataLines[i];
      ++badLines;
      continue;
    }
    for (int sensor = 0; sensor < kSoakSensors; ++sensor) {
      const std::string* cells = &fields[2 + static_cast<std::size_t>(sensor) * 3];
      const testing::TSoakValues values = testing::SoakSensorValues(sensor, n);
      const bool answered = cells[0] == FormatNumberText(testing::SoakStateCode(sensor)) &&
                            cells[1] == FormatNumberText(values.First) && cells[2] == FormatNumberText(values.Second);
      const bool silent = cells[0] == "-1.00" && cells[1] == "-1.00" && cells[2] == "-1.00";
      const TExpected expected = ExpectedCells(faults, sensor, n);
      const bool fits = expected == TExpected::Values   ? answered
                        : expected == TExpected::Silent ? silent
                                                        : answered || silent;
      if (!fits) {
        ADD_FAILURE() << "line " << i << ", sensor " << sensor << ": " << cells[0] << " " << cells[1] << " " << cells[2]
                      << (expected == TExpected::Silent ? " where a fault silenced it" : "");
        ++badLines;
      }
      tally.All += silent ? 1 : 0;
      tally.Recovering += (silent && expected == TExpected::ValuesOrSilent) ? 1 : 0;
    }
  }
  return tally;
}

TEST(Soak, SixteenSensorsAtTheShortestIntervalWithHourlyFaultsKeepEveryLineAndFlatMemory) {
  const int hours = SoakHours();
  ASSERT_GT(hours, 0) << "QUORTA_SOAK_HOURS must be a whole number of hours from 1 to 10000";
  const int interval = ShortestRecordingInterval();
  ASSERT_EQ(interval, 10) << "the shortest interval a recording accepts";
  const int perHour = 3600 / interval;
  const int measurements = hours * perHour;
  ASSERT_LE(measurements, kNewFileRecordCount)
      << "a longer soak would go on in a new file: at most " << kNewFileRecordCount / perHour << " hours";

  testsupport::TempDir dir;
  fs::create_directories(dir.File("INIFiles"));
  fs::create_directories(dir.File("Data"));
  fs::copy_file(std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/languages.txt", dir.File("INIFiles/languages.txt"));
  TCountingUserInterface ui;
  TProgSettings settings(TProgramPaths(dir.Path()), ui, ModelMatchesProfileFamily);
  ASSERT_TRUE(settings.LoadLanguages());
  settings.SetDataDirectory(dir.File("Data"));

  const TDateTime start = *TryEncodeDateTime(TDateTimeParts{2026, 12, 13, 0, 0, 0, 0});
  const std::vector<TSoakFault> faults = testing::HourlySoakFaults(hours, interval);
  TSimulatedClock clock(start);
  testing::TSoakBus bus(clock, start, interval, faults);
  TLoopDispatcher dispatcher;
  TDeviceList devices;
  for (int sensor = 0; sensor < kSoakSensors; ++sensor) devices.Add(SoakSensor(sensor));
  ASSERT_TRUE(PrepareMeasuring(devices, settings, bus));

  TMeasDataHandler handler(settings);
  TFileDataRec rec;
  TRecordingRequest request;
  request.IntervalSeconds = interval;
  request.CreatorTitle = settings.ProductTitle();
  std::vector<long> hourlyRss;
  std::vector<long> hourlyHeap;
  int unwritten = 0;
  int handedOver = 0;
  bool done = false;
  const auto wallStart = std::chrono::steady_clock::now();
  {
    TRecordingSession session(devices, handler, rec, TMeasEnvironment{&settings, &bus, &dispatcher, &clock});
    session.OnRecorded = [&](const TRecordedMeasurement& measurement) {
      handedOver = measurement.Count;
      if (!measurement.Written) ++unwritten;
      if (measurement.Count % perHour == 0) {
        hourlyRss.push_back(ResidentBytes());
        hourlyHeap.push_back(LiveHeapBytes());
      }
      if (measurement.Count >= measurements) done = true;
    };
    ASSERT_EQ(session.Start(request, start), TRecordingFileResult::Created);
    // A generous bound on real time, so that a stuck recording fails instead of hanging.
    const auto wallLimit = wallStart + std::chrono::seconds(120 + 20 * hours);
    while (!done && std::chrono::steady_clock::now() < wallLimit) dispatcher.WaitAndProcessMessages(100ms);
    ASSERT_TRUE(done) << "the recording stalled after " << handedOver << " of " << measurements << " measurements";
    EXPECT_EQ(session.Stop(), 0) << "the data file closes cleanly";
  }
  dispatcher.ProcessMessages();
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_EQ(unwritten, 0);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();

  // Every interval has its line, in order, with the values answered in it.
  const auto lines = testsupport::ReadFileLines(rec.FileName);
  const auto dataMark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(dataMark, lines.end());
  ASSERT_LT(dataMark + 1, lines.end()) << "the column line";
  const std::vector<std::string> dataLines(dataMark + 2, lines.end());
  ASSERT_GE(static_cast<int>(dataLines.size()), measurements);
  EXPECT_EQ(static_cast<int>(dataLines.size()), rec.RecordCount) << "one line per measurement, none doubled";
  const TSilentCells silent = CheckDataLines(dataLines, start, interval, faults);

  // Every fault silenced what it struck (a dropped bus all eight sensors on it).
  long faultCells = 0;
  for (const TSoakFault& fault : faults) {
    faultCells += fault.Intervals * (fault.Kind == TSoakFaultKind::BusDropped ? testing::kSoakSensorsPerBus : 1);
  }
  EXPECT_EQ(silent.All - silent.Recovering, faultCells);
  const testing::TSoakBus::TCounts counts = bus.Counts();
  EXPECT_EQ(counts.Requests, static_cast<std::int64_t>(dataLines.size()) * kSoakSensors)
      << "every sensor asked once per interval";
  EXPECT_GT(counts.RefusedOpens, 0) << "reconnects were tried while a bus was gone";
  EXPECT_EQ(ui.shownStatus, counts.Requests - counts.Answered) << "a status text for every unanswered request";

  // Resident memory after the first simulated hour against the end.
  ASSERT_EQ(static_cast<int>(hourlyRss.size()), hours);
  const long growth = hourlyRss.back() - hourlyRss.front();
  std::printf(
      "soak: %d simulated hours, %zu lines x %d sensors, %ld silent cells (%ld while recovering), "
      "%lld requests, %lld refused opens\n",
      hours, dataLines.size(), kSoakSensors, silent.All, silent.Recovering, static_cast<long long>(counts.Requests),
      static_cast<long long>(counts.RefusedOpens));
  std::printf("soak: resident memory after hour 1 %.1f MB, at the end %.1f MB (%+.2f MB); wall time %.1f s\n",
              Megabytes(hourlyRss.front()), Megabytes(hourlyRss.back()), Megabytes(growth), wallSeconds);
  if (hourlyHeap.front() >= 0) {
    std::printf("soak: allocated heap after hour 1 %.2f MB, at the end %.2f MB (%+.3f MB)\n",
                Megabytes(hourlyHeap.front()), Megabytes(hourlyHeap.back()),
                Megabytes(hourlyHeap.back() - hourlyHeap.front()));
    EXPECT_LT(hourlyHeap.back() - hourlyHeap.front(), kHeapMarginBytes)
        << "allocated heap grew from " << Megabytes(hourlyHeap.front()) << " MB to " << Megabytes(hourlyHeap.back())
        << " MB";
  }
  ::testing::Test::RecordProperty("rss_first_hour_kb", std::to_string(hourlyRss.front() / 1024));
  ::testing::Test::RecordProperty("rss_end_kb", std::to_string(hourlyRss.back() / 1024));
  EXPECT_LT(growth, kRssMarginBytes) << "resident memory grew from " << Megabytes(hourlyRss.front()) << " MB to "
                                     << Megabytes(hourlyRss.back()) << " MB";
}

}  // namespace
}  // namespace quorta
