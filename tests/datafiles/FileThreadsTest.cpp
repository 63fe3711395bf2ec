// Loading and saving in file threads: results handed to the main thread,
// progress, and aborts.

#include "tests/datafiles/DataFileTestSupport.h"
#include "datafiles/FileThreads.h"
#include "datafiles/FileJob.h"
#include "platform/MainThreadDispatcher.h"
#include "datafiles/MeasDataHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::FixturePath;

class FileThreadsTest : public ::testing::Test {
 protected:
  // The handler's constructor reads program.settings, so program must stay declared above handler;
  // members are built in declaration order.
  FileThreadsTest() : handler(*program.settings) {}

  // Sets the record's file name to a fixture and reads the file through the handler into rec,
  // devices and lines, requiring a zero result.
  void ReadFixture(const char* name) {
    rec.FileName = FixturePath(name);
    ASSERT_EQ(handler.ReadFile(rec, devices, lines), 0);
  }

  // Event loop for the main thread, passed to every thread so the thread's callbacks are delivered
  // through it.
  TLoopDispatcher dispatcher;
  testing::ProgramFolder program;
  TMeasDataHandler handler;
  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
};

TEST_F(FileThreadsTest, LoadThreadFillsTheHandlerAndReportsOnTheMainThread) {
  ReadFixture("own_tab.dat");
  // The third argument comes back from PageIndex(), checked as 2 below; the others stay at 0 in
  // every other test.
  TLoadFileThread thread(handler, 0, 2, devices, &lines, rec, &dispatcher);
  // Recorded so each callback can check that it ran on the test's thread and not on the worker.
  const auto mainThread = std::this_thread::get_id();
  int loadedCount = -1;
  bool finished = false;
  thread.OnRecordLoaded = [&](const TFileDataRec& loaded) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    loadedCount = loaded.RecordCount;
  };
  thread.OnFinishWork = [&] {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    finished = true;
  };
  // Before Start the work progress is still below 100, so the later check for 100 shows that the
  // run moved it.
  EXPECT_LT(thread.GetWorkProgress(), 100);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
  EXPECT_EQ(thread.Progress(), 100);
  EXPECT_EQ(thread.GetWorkProgress(), 100);
  EXPECT_EQ(thread.PageIndex(), 2);
  // The fixture holds three data rows, so the loaded record reports 3 and the handler shows 3
  // rows.
  EXPECT_EQ(loadedCount, 3);
  EXPECT_TRUE(finished);
  EXPECT_EQ(handler.RowCount(), 3);
  EXPECT_EQ(handler.ShownValue(0, 0), 45.5);
  TQuorta_Datafile::ReleaseFile(rec);
}

TEST_F(FileThreadsTest, AbortedLoadSkipsTheFinish) {
  ReadFixture("own_tab.dat");
  TLoadFileThread thread(handler, 0, 0, devices, &lines, rec, &dispatcher);
  bool finished = false;
  thread.OnFinishWork = [&] { finished = true; };
  // Aborting before Start marks the handler at once and jumps its load progress to 100. The thread
  // still ends with the done value, but OnFinishWork is never called.
  thread.Abort();
  EXPECT_TRUE(handler.Aborted());
  EXPECT_EQ(handler.LoadProgress(), 100);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
  EXPECT_FALSE(finished);
  TQuorta_Datafile::ReleaseFile(rec);
}

// A step that throws still ends the thread with the done value, as a
// failure, so the page's timer sees the end without an abort.
TEST_F(FileThreadsTest, ExceptionInTheWorkEndsTheThreadAsAFailure) {
  ReadFixture("own_tab.dat");
  enum class Step { Load, Finish, Save };
  // All three cases share one fixture and handler, so each turn first clears the abort flag and
  // the throwing callback the turn before left behind.
  for (const Step step : {Step::Load, Step::Finish, Step::Save}) {
    SCOPED_TRACE(static_cast<int>(step));
    handler.SetAborted(false);
    handler.OnProgressMessage = nullptr;
    // Only the load case throws from the handler's progress message; the finish and save cases
    // throw from the thread's own callbacks.
    if (step == Step::Load) handler.OnProgressMessage = [](const std::string&, int) { throw std::runtime_error("disk gone"); };
    std::unique_ptr<TAbstractFileThread> thread;
    bool finished = false;
    if (step == Step::Save) {
      // The rows of the load before, as the page's record would count them.
      rec.RecordCount = handler.RowCount();
      // At least one row is needed so a line is written and the throwing OnLineWritten runs.
      ASSERT_GT(rec.RecordCount, 0);
      rec.ExportFileName = program.DataFile("thrown.dat");
      auto save = std::make_unique<TSaveFileThread>(handler, 0, 0, devices, rec, "Quorta", &dispatcher);
      save->OnLineWritten = [](std::size_t, std::size_t) { throw std::runtime_error("disk gone"); };
      thread = std::move(save);
    } else {
      auto load = std::make_unique<TLoadFileThread>(handler, 0, 0, devices, &lines, rec, &dispatcher);
      load->OnFinishWork = [&finished, step] {
        if (step == Step::Finish) throw std::runtime_error("disk gone");
        finished = true;
      };
      thread = std::move(load);
    }
    thread->Start();
    ASSERT_TRUE(thread->WaitFor(20s));
    EXPECT_EQ(thread->ReturnValue(), kFileThreadDone);
    EXPECT_EQ(thread->Progress(), 100);
    // A failed step shows as an abort request with the exception text in WorkError, while
    // FatalError stays empty.
    EXPECT_TRUE(thread->AbortRequested());
    EXPECT_EQ(thread->WorkError(), "disk gone");
    EXPECT_EQ(thread->FatalError(), "");
    // No case sets finished: the load throws before the finish, the finish throws before the
    // assignment, and the save has no finish callback.
    EXPECT_FALSE(finished);
  }
  handler.OnProgressMessage = nullptr;
  TQuorta_Datafile::ReleaseFile(rec);
}

// A page's file job tells a complete run, the user's abort and a failed
// step apart, whatever the thread's own return value says.
TEST_F(FileThreadsTest, AFileJobReportsSuccessAbortOrFailure) {
  ReadFixture("own_tab.dat");
  const struct {
    const char* what;
    bool abortByUser;
    bool failStep;
    TFileJobOutcome outcome;
  } cases[] = {
      {"complete", false, false, TFileJobOutcome::Succeeded},
      {"aborted by the user", true, false, TFileJobOutcome::Aborted},
      {"a step failed", false, true, TFileJobOutcome::Failed},
  };
  // Each case either runs clean, is aborted by the user, or has the progress message throw; the
  // job's outcome must say which.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    handler.OnProgressMessage = nullptr;
    if (c.failStep) handler.OnProgressMessage = [](const std::string&, int) { throw std::runtime_error("disk gone"); };
    auto thread = std::make_unique<TLoadFileThread>(handler, 0, 0, devices, &lines, rec, &dispatcher);
    if (c.abortByUser) thread->Abort();
    // The job takes ownership of the thread. The user's abort is made on the thread before the
    // hand-over and again through the job.
    TFileJob<TLoadFileThread> job(std::move(thread), handler);
    if (c.abortByUser) job.Abort();
    // Pumps the main loop in 100 ms turns, at most 200 of them, so a hung job fails after about 20
    // seconds, the same limit WaitFor uses elsewhere.
    for (int turns = 0; !job.Done() && turns < 200; ++turns) dispatcher.WaitAndProcessMessages(100ms);
    EXPECT_TRUE(job.Done());
    EXPECT_EQ(job.Finish(), c.outcome);
    // A failed step must leave the handler's abort flag false even though the thread requested an
    // abort.
    EXPECT_EQ(handler.Aborted(), c.abortByUser) << "only the user's abort marks the handler";
  }
  handler.OnProgressMessage = nullptr;
  TQuorta_Datafile::ReleaseFile(rec);
}

TEST_F(FileThreadsTest, SaveWritesTheShownValuesWithoutStateColumns) {
  ReadFixture("own_tab.dat");
  // Loads the rows into the handler. Binding the devices after this is what lets the shown values
  // be set per channel.
  ASSERT_EQ(handler.LoadData(rec, devices, lines), 0);
  handler.BindDevices(&devices, rec, false);
  // A computed channel converted the temperatures.
  for (int row = 0; row < 3; ++row) handler.SetShownValue(1, row, handler.StoredValue(1, row) * 1.8 + 32);
  // The comment on row 2 appears at the end of the third data line; row 1's -1.00 values and its
  // comment come from the fixture.
  handler.SetComment(2, "checked", false);
  rec.ExportFileName = program.DataFile("saved.dat");
  TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta Zirir V02.05", &dispatcher);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  EXPECT_FALSE(thread.AbortRequested());
  EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
  EXPECT_EQ(thread.GetWorkProgress(), 100);
  // The page's own file was given up for the save.
  EXPECT_EQ(rec.Stream->IsOpen(), false);
  // The new file is closed again.
  EXPECT_NE(TDataFileStream::Open(rec.ExportFileName), nullptr);

  const auto saved = testing::FileLines(rec.ExportFileName);
  ASSERT_EQ(saved.size(), 27u + 3u);
  EXPECT_EQ(saved[15], "ChannelCount\t3\t3");
  EXPECT_EQ(saved[26], "Date\tTime\tSatLevel\tTemp\tFlow\tISO 4µm\tISO 6µm\tISO 14µm");
  // The Temp column is the converted value: 23.1 * 1.8 + 32 = 73.58.
  EXPECT_EQ(saved[27], "01.02.2009\t10:20:00\t45.50\t73.58\t1.20\t18.00\t16.00\t13.00");
  EXPECT_EQ(saved[28], "01.02.2009\t10:21:00\t46.00\t73.76\t1.25\t-1.00\t-1.00\t-1.00\tsensor restarted");
  EXPECT_EQ(saved[29], "01.02.2009\t10:22:00\t46.50\t73.94\t1.30\t19.00\t17.00\t14.00\tchecked");
  // The converted values became the stored ones.
  EXPECT_DOUBLE_EQ(handler.StoredValue(1, 0), 23.1 * 1.8 + 32);
}

TEST_F(FileThreadsTest, SaveAbortedHalfWayLeavesHeaderAndTheLinesWritten) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  constexpr int kRows = 1000;
  handler.AllocateRows(kRows, 3);
  // Only channel 0 gets values, so the other two columns are written as 0.00.
  for (int row = 0; row < kRows; ++row) handler.SetShownValue(0, row, row);
  rec.FileName = program.DataFile("page.dat");
  rec.RecordCount = kRows;
  // Without time stamps the first column is a running number from 1, so row 499 is numbered 500.
  rec.HasTimeStamps = false;
  rec.ExportFileName = program.DataFile("half.dat");
  TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta", &dispatcher);
  std::vector<int> progress;
  thread.OnLineWritten = [&](std::size_t written, std::size_t total) {
    EXPECT_EQ(total, static_cast<std::size_t>(kRows));
    if (written == kRows / 2) {
      progress.push_back(thread.GetWorkProgress());
      thread.Abort();
    }
  };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  EXPECT_TRUE(thread.AbortRequested());
  EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
  // The progress recorded half-way through is 55.
  EXPECT_THAT(progress, ::testing::ElementsAre(55));
  const auto written = testing::FileLines(rec.ExportFileName);
  // The header is kept, followed by the 500 lines written before the abort.
  ASSERT_EQ(written.size(), 27u + kRows / 2);
  EXPECT_EQ(written[26], "No.\tSatLevel\tTemp\tFlow");
  EXPECT_EQ(written.back(), "500\t499.00\t0.00\t0.00");
}

// A file the user agreed to replace gives way only to the whole new file: an
// abort half-way leaves it as it was, and nothing beside it.
TEST_F(FileThreadsTest, SaveOntoAFileToReplaceReplacesItOnlyWhenComplete) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  constexpr int kRows = 1000;
  handler.AllocateRows(kRows, 3);
  for (int row = 0; row < kRows; ++row) handler.SetShownValue(0, row, row);
  rec.FileName = program.DataFile("page.dat");
  rec.RecordCount = kRows;
  rec.HasTimeStamps = false;
  rec.ExportFileName = program.folder.Write("earlier.dat", "earlier\r\n");
  // The aborted run goes first: the complete run replaces the earlier file, so in the opposite
  // order the aborted run's check would find the new file.
  for (const bool abortHalfWay : {true, false}) {
    SCOPED_TRACE(abortHalfWay ? "aborted" : "complete");
    TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta", &dispatcher, TExistingTarget::Replace);
    thread.OnLineWritten = [&](std::size_t written, std::size_t) {
      // Checked for every written line: the target keeps its old content until the save completes.
      EXPECT_EQ(testsupport::ReadTextFile(rec.ExportFileName), "earlier\r\n") << "replaced before the end";
      if (abortHalfWay && written == kRows / 2) thread.Abort();
    };
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(20s));
    EXPECT_EQ(thread.AbortRequested(), abortHalfWay);
    const auto written = testing::FileLines(rec.ExportFileName);
    if (abortHalfWay) {
      EXPECT_EQ(written, std::vector<std::string>{"earlier"});
    } else {
      ASSERT_EQ(written.size(), 27u + kRows);
      EXPECT_EQ(written.back(), "1000\t999.00\t0.00\t0.00");
    }
    // Whether complete or aborted, no file with the .~new suffix is left next to the target.
    EXPECT_FALSE(std::filesystem::exists(rec.ExportFileName + ".~new"));
  }
}

TEST_F(FileThreadsTest, SaveToAFolderThatCannotHoldTheFileFails) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  handler.AllocateRows(2, 3);
  rec.FileName = program.DataFile("page.dat");
  // None of the folders in this path exist, so the target cannot be created.
  rec.ExportFileName = program.DataFile("no/such/folder/x.dat");
  TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta", &dispatcher);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  // Failing to create the file shows as an abort request, while the thread still returns the done
  // value.
  EXPECT_TRUE(thread.AbortRequested());
  EXPECT_EQ(thread.ReturnValue(), kFileThreadDone);
}

}  // namespace
}  // namespace quorta
