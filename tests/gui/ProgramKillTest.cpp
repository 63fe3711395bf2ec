// The desktop program killed outright (SIGKILL, as at a power loss).
// While it records: the data file keeps every line written before the kill,
// at most its last line is cut, and both quorta-cli info and the program's
// own page open it, counting the data lines against the header's RecordCount
// and reporting the difference. Runs the real program, offscreen, on a
// private copy of its folder against the simulator; the program scans and
// records on its own (auto start).
// While it saves a large file (Save, Save as onto an existing file, also of
// data read from a CSV file): the target is the earlier file byte for byte or
// the complete new one, never a part. The save runs in quorta_save_file,
// which saves through the program's page as the File menu does.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <string_view>

#include "shell/ProjectFrame.h"
#include "tests/gui/ProgramFolder.h"
#include "tests/gui/ProjectFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace quorta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::OnlyDataFile;

// Lines of the file that are whole data lines: every field after date and
// time present, the line end written.
int CompleteDataLines(const std::string& text, bool& lastCut) {
  static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t\d\d:\d\d:\d\d(\t[^\t]*)+$)");
  lastCut = !text.empty() && !text.ends_with("\r\n");
  int complete = 0;
  std::size_t begin = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", begin)) {
    complete += std::regex_match(text.substr(begin, end - begin), kDataLine) ? 1 : 0;
    begin = end + 2;
  }
  return complete;
}

class ProgramKilled : public ::testing::Test, protected testing::ProjectFixture {
 protected:
  // Opens the file as the program opens a data file: a page on it, loaded by
  // the page's load thread. Returns the records read and the page's messages.
  std::optional<int> OpenInPage(const std::string& file, std::vector<std::string>& messages) {
    TProjectFrame* page = list->OpenFile(file, true);
    if (!page) return std::nullopt;
    const int id = page->PageId();
    if (!WaitUntil([&] { return list->FindPageByFile(file) < 0 || !page->IsBusy(); }, 60s)) return std::nullopt;
    if (list->FindPageByFile(file) < 0) return std::nullopt;
    messages = WaitLines(*page);
    const int records = page->Record().RecordCount;
    list->RemovePage(id);
    return records;
  }

  // The file a killed recording left: whole data lines up to at most a cut
  // last one, and quorta-cli info and a page read the same records from it,
  // each reporting the header's count of the start. Counts a file with lines.
  void CheckKilledRecording(const std::string& file, int& withLines) {
    SCOPED_TRACE(file);
    const std::string text = testsupport::ReadTextFile(file);
    if (text.empty()) return;  // killed between creating the file and writing its header
    bool lastCut = false;
    const int complete = CompleteDataLines(text, lastCut);
    EXPECT_EQ(complete, testing::DataLines(text) - (lastCut ? 1 : 0))
        << "a line before the last is no whole data line:\n"
        << text;
    EXPECT_EQ(testing::HeaderRecordCount(text), 0) << "the header is written at the start and at the end";
    withLines += complete > 0 ? 1 : 0;

    const auto info = testsupport::RunToExit(QUORTA_CLI_PATH, {"info", file}, 60s);
    ASSERT_EQ(info.exitCode, 0) << info.stderrText << "\n" << text;
    static const std::regex kRecords(R"((^|\n)records +(\d+)\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(info.stdoutText, match, kRecords)) << info.stdoutText;
    const int records = std::stoi(match[2]);
    EXPECT_TRUE(records == complete || (lastCut && records == complete + 1)) << info.stdoutText << text;
    if (records > 0) {
      EXPECT_NE(info.stderrText.find(std::to_string(records) + " / 0"), std::string::npos)
          << "the header still announces no records: " << info.stderrText;
    }

    std::vector<std::string> messages;
    const std::optional<int> pageRecords = OpenInPage(file, messages);
    ASSERT_TRUE(pageRecords.has_value()) << "the program opens the file";
    EXPECT_EQ(*pageRecords, records) << "page and info read the same records";
    if (records > 0) {
      const std::string note = Text(5111) + " " + std::to_string(records) + " / 0";
      EXPECT_NE(std::find(messages.begin(), messages.end(), note), messages.end())
          << "the page reports the count against the header: " << ::testing::PrintToString(messages);
    }
  }
};

TEST_F(ProgramKilled, KilledWhileRecordingTheFileKeepsEveryWrittenLineAndOpensEverywhere) {
  testsupport::SimProcess sim(
      testsupport::BusesConfig({testsupport::BusJson(3, {testsupport::ParticleCounterSensor('a', 4711)})}));
  // One program folder for every run: each start after a kill also takes
  // over the lock the killed program left behind.
  const testing::ProgramFolder folder(sim.ComportsIniPath());
  int withLines = 0;
  // The file of one kill is checked while the next program starts and scans
  // (seconds): the test's time goes mostly to the program's start-ups.
  std::string unchecked;
  const auto checkKilled = [&] {
    if (unchecked.empty()) return;
    CheckKilledRecording(unchecked, withLines);
    unchecked.clear();
  };
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    // Mostly around the start and the first line; twice around the second one.
    const auto delay =
        std::chrono::milliseconds(seed % 10 == 5 ? std::uniform_int_distribution<int>(9500, 10500)(random)
                                                 : std::uniform_int_distribution<int>(0, 2000)(random));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(delay.count()) + " ms after the file appeared");
    // A program that ended by itself before the kill (exit 0, seen in two
    // full runs out of many, always at seed 12, cause not found) is reported
    // and its seed run once more; a second such end fails the test.
    std::string data;
    std::optional<std::chrono::steady_clock::time_point> fileSeen;
    testsupport::ProcessRun run;
    for (int attempt = 1; attempt <= 2; ++attempt) {
      data = folder.File("Data" + std::to_string(seed) + "-" + std::to_string(attempt));
      folder.AutoStartRecordingInto(data);
      fileSeen.reset();
      run = testsupport::RunAndSignalWhen(
          folder.Program(), {},
          [&](const std::string&) {
            checkKilled();
            if (!fileSeen && !OnlyDataFile(data).empty()) fileSeen = std::chrono::steady_clock::now();
            return fileSeen && std::chrono::steady_clock::now() - *fileSeen >= delay;
          },
          SIGKILL, 60s);
      if (run.exitCode != 0 || attempt == 2) break;
      std::cerr << "seed " << seed << ": the program ended by itself (exit 0) before the kill; run again. Its "
                << "standard error:\n"
                << run.stderrText << "\n";
    }
    ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.stderrText;
    ASSERT_TRUE(fileSeen) << "the program started no recording: " << run.stderrText;
    unchecked = OnlyDataFile(data);
    ASSERT_FALSE(unchecked.empty()) << "one recording file";
  }
  checkKilled();
  EXPECT_GT(withLines, 0) << "some kills came after the first line";
}

// Enough records that a save takes a while (seconds in a sanitizer build).
constexpr int kLargeFileRecords = 100000;

// A data file of the program with many records whose header still counts
// none, as a recording leaves it that ended abruptly: a save brings the
// header up to date.
std::string LargeOwnFile() {
  const std::string fixture = testsupport::ReadTextFile(testing::FixturePath("own_tab.dat"));
  std::string text = fixture.substr(0, fixture.find("01.02.2009\t10:20:00"));
  const std::size_t count = text.find("RecordCount\t3");
  text.replace(count, 13, "RecordCount\t0");
  char line[128];
  for (int i = 0; i < kLargeFileRecords; ++i) {
    const int minutes = i;
    std::snprintf(line, sizeof line,
                  "%02d.%02d.2009\t%02d:%02d:00\t0.00\t%d.50\t23.10\t1.20\t0.00\t18.00\t16.00\t13.00\r\n",
                  minutes / 1440 % 28 + 1, minutes / 40320 % 12 + 1, minutes / 60 % 24, minutes % 60, 40 + i % 50);
    text += line;
  }
  return text;
}

// A logger's CSV file with many records: saved as a data file of the
// program by the page's save thread.
std::string LargeCsvFile() {
  const std::string fixture = testsupport::ReadTextFile(testing::FixturePath("logger.csv"));
  std::string text = fixture.substr(0, fixture.find("\r\n") + 2);
  char line[128];
  for (int i = 0; i < kLargeFileRecords; ++i) {
    std::snprintf(line, sizeof line, "%d,%02d/%02d/2009,%02d:%02d:00,%d,1600,0,1300,2320\r\n", i + 1, i / 1440 % 28 + 1,
                  i / 40320 % 12 + 1, i / 60 % 24, i % 60, 1800 + i % 100);
    text += line;
  }
  return text;
}

TEST(ProgramKilledWhileSaving, TheTargetIsTheEarlierFileOrTheWholeNewOneNeverAPart) {
  using Clock = std::chrono::steady_clock;
  testsupport::TempDir folder;
  const std::string ownFile = LargeOwnFile();
  const std::string csvFile = LargeCsvFile();
  const std::string earlierTarget = "an earlier file the user agreed to replace\r\n";
  const struct {
    const char* what;
    const char* mode;
    const std::string& source;
    const char* sourceName;
    bool intoTarget;  // else the source is its own target
    unsigned kills;
  } cases[] = {
      {"Save", "inplace", ownFile, "recorded.dat", false, 4},
      {"Save as onto an existing file", "as", ownFile, "recorded.dat", true, 3},
      {"Save as of CSV data onto an existing file", "as", csvFile, "logger.csv", true, 3},
  };
  unsigned seed = 0;
  int killedMidway = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = folder.File(c.sourceName);
    const std::string target = c.intoTarget ? folder.File("target.dat") : source;
    const std::string earlier = c.intoTarget ? earlierTarget : c.source;
    const auto restore = [&] {
      folder.Write(c.sourceName, c.source);
      if (c.intoTarget) folder.Write("target.dat", earlierTarget);
    };
    std::vector<std::string> args{c.mode, source};
    if (c.intoTarget) args.push_back(target);

    // The whole save once: the new file, and how long saving takes.
    restore();
    std::optional<Clock::time_point> savingSince;
    const auto whole = testsupport::RunAndSignalWhen(
        QUORTA_SAVE_TOOL_PATH, args,
        [&](const std::string& out) {
          if (out.find("SAVING\n") == std::string::npos) return false;
          savingSince = Clock::now();
          return true;
        },
        0, 300s);
    ASSERT_EQ(whole.exitCode, 0) << whole.stderrText;
    ASSERT_TRUE(savingSince);
    const auto saveTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *savingSince);
    const std::string saved = testsupport::ReadTextFile(target);
    ASSERT_NE(saved, earlier);
    EXPECT_EQ(testing::DataLines(saved), kLargeFileRecords);
    EXPECT_EQ(testing::HeaderRecordCount(saved), kLargeFileRecords);

    for (unsigned kill = 0; kill < c.kills; ++kill) {
      std::mt19937 random(++seed);
      const auto delay = std::chrono::milliseconds(
          std::uniform_int_distribution<long>(0, static_cast<long>(saveTime.count()))(random));
      SCOPED_TRACE("seed " + std::to_string(seed) + ", killed " + std::to_string(delay.count()) + " ms of " +
                   std::to_string(saveTime.count()) + " ms into the save");
      restore();
      std::optional<Clock::time_point> since;
      const auto run = testsupport::RunAndSignalWhen(
          QUORTA_SAVE_TOOL_PATH, args,
          [&](const std::string& out) {
            if (!since && out.find("SAVING\n") != std::string::npos) since = Clock::now();
            return since && Clock::now() - *since >= delay;
          },
          SIGKILL, 300s);
      ASSERT_TRUE(run.exitCode == 128 + SIGKILL || run.exitCode == 0) << run.stderrText;
      killedMidway += run.exitCode == 128 + SIGKILL ? 1 : 0;
      const std::string after = testsupport::ReadTextFile(target);
      EXPECT_TRUE(after == earlier || after == saved)
          << "a part of the new file: " << after.size() << " bytes, the earlier " << earlier.size() << ", the new "
          << saved.size();
      if (c.intoTarget) {
        EXPECT_TRUE(testsupport::ReadTextFile(source) == c.source) << "the source is left alone";
      }
      // What a killed save leaves beside the target is no data file.
      for (const auto& entry : fs::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == c.sourceName || name == "target.dat" || !name.ends_with(".dat")) << name;
      }
    }
    // A save after a killed one is whole and leaves nothing beside the target.
    const auto again = testsupport::RunToExit(QUORTA_SAVE_TOOL_PATH, args, 300s);
    ASSERT_EQ(again.exitCode, 0) << again.stderrText;
    EXPECT_EQ(testsupport::ReadTextFile(target), saved);
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == c.sourceName || name == "target.dat") << name << " left beside the target";
    }
    for (const auto& entry : fs::directory_iterator(folder.Path())) fs::remove(entry.path());
  }
  EXPECT_GE(killedMidway, 5) << "most kills came while saving";
}

}  // namespace
}  // namespace quorta
