// The desktop program killed outright (SIGKILL, as at a power loss) while it
// records: the data file keeps every line written before the kill, at most
// its last line is cut, and both quorta-cli info and the program's own page
// open it, counting the data lines against the header's RecordCount and
// reporting the difference. Runs the real program, offscreen, on a private
// copy of its folder against the simulator; the program scans and records on
// its own (auto start).

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>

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
    const std::string data = folder.File("Data" + std::to_string(seed));
    folder.AutoStartRecordingInto(data);
    std::optional<std::chrono::steady_clock::time_point> fileSeen;
    const auto run = testsupport::RunAndSignalWhen(
        folder.Program(), {},
        [&](const std::string&) {
          checkKilled();
          if (!fileSeen && !OnlyDataFile(data).empty()) fileSeen = std::chrono::steady_clock::now();
          return fileSeen && std::chrono::steady_clock::now() - *fileSeen >= delay;
        },
        SIGKILL, 60s);
    ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.stderrText;
    ASSERT_TRUE(fileSeen) << "the program started no recording: " << run.stderrText;
    unchecked = OnlyDataFile(data);
    ASSERT_FALSE(unchecked.empty()) << "one recording file";
  }
  checkKilled();
  EXPECT_GT(withLines, 0) << "some kills came after the first line";
}

}  // namespace
}  // namespace quorta
