// The export thread on a loaded data file: the kind by extension, all data
// or the grid's columns and rows, pictures drawn on the main thread, abort
// and failure.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "datafiles/ExportFileThread.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/datafiles/DataFileTestSupport.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/support/SmallDisk.h"

namespace quorta {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ReadExport;

// The fixture loads the own_tab.dat fixture once per test. program is declared before file, so
// program.settings exists when file is constructed.
class ExportThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp ends the test before its body runs.
    ASSERT_EQ(file.Read(), 0);
    ASSERT_EQ(file.Load(), 0);
  }

  // Runs an export of `channels` and `rows` into `target` to its end.
  std::unique_ptr<TExportFileThread> Export(const std::string& target, std::vector<int> channels,
                                            std::optional<std::vector<int>> rows = std::nullopt) {
    // The record is copied so that setting ExportFileName does not change the loaded file's
    // record.
    TFileDataRec rec = file.rec;
    rec.ExportFileName = target;
    TExportJob job;
    job.Channels = std::move(channels);
    job.Rows = std::move(rows);
    auto thread = std::make_unique<TExportFileThread>(file.handler, 0, 1, file.devices, rec, job, &dispatcher);
    // Messages are collected in order, and every one of them must be of kind 0.
    thread->OnMessage = [this](const std::string& text, int kind) {
      messages.push_back(text);
      EXPECT_EQ(kind, 0);
    };
    // The tests expect this counter to be 1 after a successful export and 0 after an abort or a
    // failure.
    thread->OnFinishWork = [this] { ++finished; };
    // The thread is returned unstarted, so a caller can set callbacks or call Abort before Run.
    return thread;
  }
  void Run(TExportFileThread& thread) {
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(60s));
    // The thread returns kFileThreadDone in every case, including abort and failure; callers check
    // AbortRequested for the outcome.
    EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
  }

  TLoopDispatcher dispatcher;
  testing::ProgramFolder program;
  testing::LoadedFile file{*program.settings, testing::FixturePath("own_tab.dat")};
  std::vector<std::string> messages;
  int finished = 0;
};

TEST_F(ExportThreadTest, AllDataGoesToTheKindOfTheExtension) {
  const json titles = {"Date", "Time", "SatLevel, [%]", "Temp, [\xC2\xB0" "C]", "Flow, [l/min]",
                       "ISO 4\xC2\xB5m", "ISO 6\xC2\xB5m", "ISO 14\xC2\xB5m", "Comment"};
  const struct {
    const char* name;
    const char* reader;
    json secondRow;
  } cases[] = {
      {"Data.CSV", "csv", {"01.02.2009", "10:21:00", "46.00", "23.20", "1.25", "-1.00", "-1.00", "-1.00", "sensor restarted"}},
      {"Data.html", "html", {"01.02.2009", "10:21:00", "46.00", "23.20", "1.25", "-1.00", "-1.00", "-1.00", "sensor restarted"}},
      {"Data.rtf", "rtf", {"01.02.2009", "10:21:00", "46.00", "23.20", "1.25", "-1.00", "-1.00", "-1.00", "sensor restarted"}},
      {"Data.txt", "xlsx", {"date:2009-02-01", "time:10:21:00", 46, 23.2, 1.25, -1, -1, -1, "sensor restarted"}},
  };
  for (const auto& c : cases) {
    // Both collectors are reset so that each case counts only its own messages and finish calls.
    messages.clear();
    finished = 0;
    const std::string target = program.DataFile(c.name);
    auto thread = Export(target, file.handler.ExportChannels(true));
    Run(*thread);
    EXPECT_FALSE(thread->AbortRequested()) << thread->WorkError();
    EXPECT_EQ(thread->Progress(), 100);
    // The fixture holds three records; the count of 4 checked below also includes the header row.
    EXPECT_EQ(thread->RowsWritten(), 3);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Exporting the data...", "Writing " + target}));
    const json read = ReadExport(c.reader, target);
    ASSERT_EQ(read["sheets"][0]["count"], 4) << c.name;
    EXPECT_EQ(read["sheets"][0]["rows"][0], titles) << c.name;
    // rows[2] is the second record, the one that carries a comment.
    EXPECT_EQ(read["sheets"][0]["rows"][2], c.secondRow) << c.name;
  }
}

TEST_F(ExportThreadTest, CurrentViewTakesTheGridsColumnsAndRowsInItsOrder) {
  const std::string target = program.DataFile("view.csv");
  // Channels {5, 0} and rows {2, 0} appear in exactly that order. Date, Time and Comment are
  // written as well, though no channel names them.
  auto thread = Export(target, {5, 0}, std::vector<int>{2, 0});
  Run(*thread);
  ASSERT_FALSE(thread->AbortRequested()) << thread->WorkError();
  EXPECT_EQ(ReadExport("csv", target)["sheets"][0]["rows"],
            json({{"Date", "Time", "ISO 14\xC2\xB5m", "SatLevel, [%]", "Comment"},
                  {"01.02.2009", "10:22:00", "14.00", "46.50", ""},
                  {"01.02.2009", "10:20:00", "13.00", "45.50", ""}}));
}

TEST_F(ExportThreadTest, AbortAndFailureLeaveNoFile) {
  const std::string aborted = program.DataFile("aborted.xml");
  auto thread = Export(aborted, file.handler.ExportChannels(true));
  // Abort is called before Start: no finish callback follows and no file is created.
  thread->Abort();
  Run(*thread);
  EXPECT_TRUE(thread->AbortRequested());
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(std::filesystem::exists(aborted));

  const std::string unwritable = program.DataFile("no/such/folder/x.xlsx");
  // The handler is shared with the aborted export, so its abort flag is cleared before the next
  // export runs.
  file.handler.SetAborted(false);
  auto failing = Export(unwritable, file.handler.ExportChannels(true));
  Run(*failing);
  EXPECT_TRUE(failing->AbortRequested());
  EXPECT_NE(failing->WorkError().find("cannot create"), std::string::npos) << failing->WorkError();
  EXPECT_EQ(finished, 0);
}

// A full disk fails the export with its reason; an earlier file of that
// name (here the .rtf and .xlsx ones) stays byte for byte, and nothing is
// left beside it.
TEST_F(ExportThreadTest, AFullDiskFailsTheExportWithItsReasonAndLeavesNoFile) {
  // The test is skipped, not failed, where no small disk can be mounted.
  testsupport::SmallDisk disk(program.DataFile("small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  const std::string earlier = "an earlier export\r\n";
  for (const char* name : {"full.rtf", "full.xlsx"}) {
    // These files are written before the disk is filled, so only the .rtf and .xlsx targets
    // already exist.
    std::ofstream(disk.File(name), std::ios::binary) << earlier;
  }
  // Filling the disk makes every export below fail while writing.
  disk.Fill();
  for (const char* name : {"full.csv", "full.html", "full.rtf", "full.xml", "full.xlsx"}) {
    file.handler.SetAborted(false);
    const std::string target = disk.File(name);
    const bool hadFile = std::filesystem::exists(target);
    auto thread = Export(target, file.handler.ExportChannels(true));
    Run(*thread);
    EXPECT_TRUE(thread->AbortRequested()) << name;
    // The writers of text files name the system's reason; the workbook
    // library its own.
    EXPECT_FALSE(thread->WorkError().empty()) << name;
    // The system's "No space left on device" text is checked for the text formats only, since the
    // workbook library reports its own message.
    if (!std::string_view(name).ends_with(".xlsx")) {
      EXPECT_NE(thread->WorkError().find("No space left on device"), std::string::npos) << thread->WorkError();
    }
    if (hadFile) {
      EXPECT_EQ(testsupport::ReadTextFile(target), earlier) << name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(target)) << name;
    }
    // No side file named with the .~part suffix may remain, whether or not the export had an
    // earlier file to keep.
    EXPECT_FALSE(std::filesystem::exists(target + ".~part")) << name;
  }
  EXPECT_EQ(finished, 0);
}

// An aborted export over an earlier file leaves that file; a complete one
// replaces it.
TEST_F(ExportThreadTest, AnExportReplacesAnEarlierFileOnlyWhenComplete) {
  const std::string target = program.folder.Write("earlier.csv", "an earlier export");
  auto aborted = Export(target, file.handler.ExportChannels(true));
  // The export is aborted before it starts, while the target already holds the earlier text.
  aborted->Abort();
  Run(*aborted);
  EXPECT_TRUE(aborted->AbortRequested());
  EXPECT_EQ(testsupport::ReadTextFile(target), "an earlier export");
  EXPECT_FALSE(std::filesystem::exists(target + ".~part"));

  // The handler's abort flag is cleared so that the second export can run to completion.
  file.handler.SetAborted(false);
  auto complete = Export(target, file.handler.ExportChannels(true));
  Run(*complete);
  ASSERT_FALSE(complete->AbortRequested()) << complete->WorkError();
  EXPECT_EQ(ReadExport("csv", target)["sheets"][0]["rows"][0][0], "Date");
  EXPECT_FALSE(std::filesystem::exists(target + ".~part"));
}

// The renderer gets the target with an earlier picture still in place: it
// replaces it only with a complete one.
TEST_F(ExportThreadTest, PictureIsDrawnOnTheMainThreadBesideAnyOldFile) {
  // The test thread's id, compared inside the callback.
  const auto mainThread = std::this_thread::get_id();
  // The renderer is run once reporting success and once reporting failure.
  for (const bool drawn : {true, false}) {
    // The old picture is rewritten on each pass, so the callback sees "old picture" both times.
    const std::string target = program.folder.Write("chart.GIF", "old picture");
    // The GIF extension, in upper case, selects the picture kind even with no channels.
    auto thread = Export(target, {});
    EXPECT_EQ(thread->Kind(), TExportKind::Picture);
    std::string asked;
    // The renderer must be called on the test's thread and must find the old file still in place
    // at the target.
    thread->OnRenderPicture = [&](const std::string& name) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      EXPECT_EQ(testsupport::ReadTextFile(name), "old picture");
      asked = name;
      // Returning false makes the export end as aborted.
      return drawn;
    };
    Run(*thread);
    EXPECT_EQ(asked, target);
    EXPECT_EQ(thread->AbortRequested(), !drawn);
  }
}

}  // namespace
}  // namespace quorta
