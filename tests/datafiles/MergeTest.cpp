// Merging: the merge thread on the hand-made recordings, own data files and
// logging-unit CSV files, its refusals, and the merged file read back.

#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "datafiles/MergeFileData.h"
#include "datafiles/MergeFileThread.h"
#include "devices/AbstractDevice.h"
#include "devices/DeviceList.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/datafiles/DataFileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ProgramFolder;

// Language lines for the merge thread, each an id, a tab, the text and a last tab-separated field.
// The constructor appends them to kHandlerTexts, so the messages and statuses the tests compare
// come from here, such as "Done." for 2406 or "Merging failed." for 2407.
constexpr std::string_view kMergeTexts =
    "2300\tThese files do not match the first file:\tx\n"
    "2301\tThese files could not be opened or read:\tx\n"
    "2302\tThe merged file could not be written, or the files hold no channels.\tx\n"
    "2303\tMerging was cancelled.\tx\n"
    "2304\tThis file overlaps in time with the file before it:\tx\n"
    "2320\tMerged from:\tx\n"
    "2400\tOpening\tx\n2401\tReading\tx\n2402\tSorting\tx\n2403\tDevices\tx\n"
    "2404\tMerging\tx\n2405\tWriting\tx\n2406\tDone.\tx\n2407\tMerging failed.\tx\n";

// A program folder with the merge texts, and private copies of fixtures.
class MergeTest : public ::testing::Test {
 protected:
  // The languages file is written before LoadLanguages runs, so the settings read the handler
  // texts and the merge texts together.
  MergeTest() {
    program.folder.Write("INIFiles/languages.txt", std::string(testing::kHandlerTexts) + std::string(kMergeTexts));
    program.settings->LoadLanguages();
  }
  // Each test merges private copies in the program folder, so nothing a merge writes can touch the
  // source fixtures; overwrite_existing lets the same name be copied again.
  std::string Copy(const std::string& fixture) {
    const std::string path = program.folder.File(fixture);
    std::filesystem::copy_file(testing::SourceFixturePath(fixture), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // Runs a merge to its end; the statuses it showed are collected.
  int Merge(const std::vector<std::string>& files, const std::string& target,
            TMergeFileThread::TOrder order = TMergeFileThread::TOrder::Time, bool cancelFirst = false) {
    // The dispatcher is handed to the thread so that what it posts is run on this thread by the
    // pumping below.
    TMergeFileThread thread(*program.settings, files, target, order, &dispatcher);
    // A zero pause lets the thread go from file to file without waiting.
    thread.SetPauseBetweenFiles(0ms);
    thread.OnStatus = [this](const std::string& text) { statuses.push_back(text); };
    // Setting the result to mrCancelled before Start is how the cancel case asks for cancellation;
    // that case then expects mrCancelled and an untouched target.
    if (cancelFirst) thread.SetResult(mrCancelled);
    thread.Start();
    while (!thread.Finished()) dispatcher.WaitAndProcessMessages(50ms);
    // The loop above pumps the dispatcher in waits of up to 50 ms until the thread reports
    // finished. WaitFor then waits for the thread, and ProcessMessages runs whatever was posted
    // after the last wait, so statuses is complete.
    thread.WaitFor(10s);
    dispatcher.ProcessMessages();
    // Every run, refusals and cancellation included, must end with kMergeDone and full progress;
    // only the result code tells the outcomes apart.
    EXPECT_EQ(thread.ReturnValue(), kMergeDone);
    EXPECT_EQ(thread.TotalProgress(), 100);
    // The texts are copied into fields because the thread is destroyed when Merge returns.
    message = thread.MessageText();
    status = thread.StatusText();
    mergedName = thread.MergedFileName();
    return thread.Result();
  }
  // The merged file as the program opens it.
  void Open(const std::string& path) {
    // The file is kept in a field so that the references a test takes to its rec, devices and
    // handler stay valid; Read must succeed before Load.
    merged = std::make_unique<testing::LoadedFile>(*program.settings, path);
    ASSERT_EQ(merged->Read(), 0);
    ASSERT_EQ(merged->Load(), 0);
  }
  // A copy of a fixture with every `from` replaced by `to`.
  std::string Shifted(const std::string& fixture, const std::string& name, std::string_view from, std::string_view to) {
    // Every occurrence of from is replaced, for example each date 01.02.2009 by 02.02.2009, and
    // the changed text is written under name in the program folder, whose path is returned.
    std::string text = testsupport::ReadTextFile(testing::SourceFixturePath(fixture));
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), to);
    return program.folder.Write(name, text);
  }

  ProgramFolder program;
  TLoopDispatcher dispatcher;
  // Each status text shown, in order; Merge appends without clearing, so in a test with several
  // merges it spans every run.
  std::vector<std::string> statuses;
  std::string message, status, mergedName;
  std::unique_ptr<testing::LoadedFile> merged;
};

// Chosen as b then a, the time order puts a first: rows 0 to 2 are a's 10, 10.5 and 11, rows 3 and
// 4 are b's 20 and 20.5, and row 3 carries b's start, 11:00:00.
TEST_F(MergeTest, ReverseChosenRecordingsMergeInTimeOrder) {
  const std::string a = Copy("rec_a.qlrx");
  const std::string b = Copy("rec_b.qlrx");
  const std::string target = program.folder.File("merged.dat");
  ASSERT_EQ(Merge({b, a}, target), mrMerged) << message;
  EXPECT_EQ(mergedName, target);
  EXPECT_EQ(status, "Done.");
  // Opening (2400) is not among the statuses this run shows; the others follow in their numbered
  // order.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Reading", "Sorting", "Devices", "Merging", "Writing", "Done."}));
  // No .~merge file may be left beside the target after a merge.
  EXPECT_FALSE(std::filesystem::exists(target + ".~merge"));

  Open(target);
  const TFileDataRec& rec = merged->rec;
  const TDeviceList& devices = merged->devices;
  const TMeasDataHandler& handler = merged->handler;
  EXPECT_FALSE(rec.IsXmlFile);
  // The comment names the files in the order they were chosen.
  EXPECT_EQ(rec.Comment, "Merged from: rec_b.qlrx, rec_a.qlrx");
  EXPECT_EQ(FormatDateTimeText(rec.StartTime), "01.03.2024 10:00:00");
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "QS100-4711");
  ASSERT_EQ(handler.RowCount(), 5);
  ASSERT_EQ(handler.ChannelCount(), 2);
  const double saturation[] = {10, 10.5, 11, 20, 20.5};
  const double temperature[] = {21.5, 21.75, 22, 23, 23.25};
  for (int row = 0; row < 5; ++row) {
    EXPECT_DOUBLE_EQ(handler.StoredValue(0, row), saturation[row]) << row;
    EXPECT_DOUBLE_EQ(handler.StoredValue(1, row), temperature[row]) << row;
  }
  EXPECT_EQ(FormatDateTimeText(handler.StoredTime(3)), "01.03.2024 11:00:00");
  const auto lines = testing::FileLines(target);
  // Each written data line holds the date, the time and each value with two decimals.
  EXPECT_EQ(lines.back(), "01.03.2024\t11:00:10\t20.50\t23.25");
}

TEST_F(MergeTest, RefusalsNameTheFile) {
  const std::string a = Copy("rec_a.qlrx");
  const std::string b = Copy("rec_b.qlrx");
  const std::string overlap = Copy("rec_overlap.qlrx");
  const std::string unit = Copy("rec_unit.qlrx");
  const std::string missing = program.folder.File("missing.qlrx");
  const struct {
    std::vector<std::string> files;
    TMergeFileThread::TOrder order;
    int code;
    std::string message;
  } cases[] = {
      // The second file in time starts before the first one ends.
      {{overlap, a}, TMergeFileThread::TOrder::Time, mrOverlap,
       "This file overlaps in time with the file before it:\n" + overlap},
      // As given, b before a goes back in time.
      {{b, a}, TMergeFileThread::TOrder::Given, mrOverlap,
       "This file overlaps in time with the file before it:\n" + a},
      {{a, unit, b}, TMergeFileThread::TOrder::Time, mrMismatch, "These files do not match the first file:\n" + unit},
      {{a, missing}, TMergeFileThread::TOrder::Time, mrUnreadable,
       "These files could not be opened or read:\n" + missing},
      // Each rejection adds its file; the heading is the last one's.
      {{a, unit, missing}, TMergeFileThread::TOrder::Time, mrUnreadable,
       "These files could not be opened or read:\n" + unit + "\n" + missing},
  };
  // The target holds "kept" before the refusals, and every case checks that it still does.
  const std::string target = program.folder.Write("target.dat", "kept");
  for (const auto& c : cases) {
    EXPECT_EQ(Merge(c.files, target, c.order), c.code) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(status, "Merging failed.");
    EXPECT_TRUE(mergedName.empty());
    // A failed merge leaves the target as it was.
    EXPECT_EQ(testsupport::ReadTextFile(target), "kept");
  }
  EXPECT_EQ(Merge({a, b}, target, TMergeFileThread::TOrder::Time, true), mrCancelled);
  EXPECT_EQ(message, "Merging was cancelled.");
  // A cancelled merge ends with the status Done., not Merging failed., yet the target is still
  // left as it was.
  EXPECT_EQ(status, "Done.");
  EXPECT_EQ(testsupport::ReadTextFile(target), "kept");
}

// Files without time stamps keep the given order even under the time order: two's three rows come
// before one's two, and the index runs from 1 to 5 across both.
TEST_F(MergeTest, FilesWithoutTimeStampsKeepTheGivenOrder) {
  const std::string one = Copy("rec_nostamp_1.qlr");
  const std::string two = Copy("rec_nostamp_2.qlr");
  const std::string target = program.folder.File("numbered.dat");
  ASSERT_EQ(Merge({two, one}, target), mrMerged) << message;
  Open(target);
  const TFileDataRec& rec = merged->rec;
  const TMeasDataHandler& handler = merged->handler;
  EXPECT_FALSE(rec.HasTimeStamps);
  EXPECT_EQ(rec.Comment, "Merged from: rec_nostamp_2.qlr, rec_nostamp_1.qlr");
  ASSERT_EQ(handler.RowCount(), 5);
  const double values[] = {2.1, 2.2, 2.3, 1.1, 1.2};
  for (int row = 0; row < 5; ++row) {
    EXPECT_DOUBLE_EQ(handler.StoredIndex(row), row + 1);
    EXPECT_DOUBLE_EQ(handler.StoredValue(0, row), values[row]);
  }
  const auto lines = testing::FileLines(target);
  // FirstDataLine indexes the first data line of the written file, which holds the index, a tab
  // and the value with two decimals.
  EXPECT_EQ(lines[static_cast<std::size_t>(rec.FirstDataLine)], "1\t2.10");
  EXPECT_EQ(lines.back(), "5\t1.20");
}

TEST_F(MergeTest, OwnFilesAndLoggingUnitFilesMergeByTheirOwnRules) {
  // Own data file: a copy one day later joins the original.
  const std::string own = Copy("own_tab.dat");
  const std::string ownLater = Shifted("own_tab.dat", "own_later.dat", "01.02.2009", "02.02.2009");
  const std::string ownTarget = program.folder.File("own_merged.dat");
  // The later copy is chosen first, but the time order puts the original first. Row
  // single.RowCount() is therefore the copy's first row, one day (1.0 in TDateTime) after the
  // original's first.
  ASSERT_EQ(Merge({ownLater, own}, ownTarget), mrMerged) << message;
  Open(ownTarget);
  const TMeasDataHandler& handler = merged->handler;
  testing::LoadedFile original(*program.settings, own);
  ASSERT_EQ(original.Read(), 0);
  ASSERT_EQ(original.Load(), 0);
  const TMeasDataHandler& single = original.handler;
  ASSERT_GT(single.RowCount(), 0);
  ASSERT_EQ(handler.RowCount(), 2 * single.RowCount());
  // Every channel stays visible, also the first of the PX5 device.
  EXPECT_EQ(handler.ChannelCount(), single.ChannelCount());
  EXPECT_NEAR(handler.StoredTime(single.RowCount()), single.StoredTime(0) + 1, 1e-6);
  EXPECT_DOUBLE_EQ(handler.StoredValue(0, single.RowCount()), single.StoredValue(0, 0));

  // Logging-unit CSV files give rows by their comma rule: values in
  // hundredths, the unsettled first line dropped.
  const std::string csv = Copy("logger.csv");
  const std::string csvLater = Shifted("logger.csv", "logger_later.csv", "01/02/2009", "02/02/2009");
  const std::string csvTarget = program.folder.File("logger_merged.dat");
  ASSERT_EQ(Merge({csvLater, csv}, csvTarget), mrMerged) << message;
  Open(csvTarget);
  const TMeasDataHandler& csvMerged = merged->handler;
  // The two copies give three rows each: row 0 is the original's first kept row, and row 3 is the
  // later copy's first, one day on.
  ASSERT_EQ(csvMerged.RowCount(), 6);
  EXPECT_EQ(FormatDateTimeText(csvMerged.StoredTime(0)), "01.02.2009 10:21:00");
  EXPECT_EQ(FormatDateTimeText(csvMerged.StoredTime(3)), "02.02.2009 10:21:00");
  EXPECT_DOUBLE_EQ(csvMerged.StoredValue(0, 0), 18);
}

TEST(MergeFileData, CommentNamesTheFilesWithoutFolders) {
  // Folders are cut from absolute and bare names alike. The names follow the heading after one
  // space, in the order given, joined by a comma and a space.
  EXPECT_EQ(MergedFileComment("Merged from:", {"/a/b/one.dat", "two.qlr", "/x/three.csv"}),
            "Merged from: one.dat, two.qlr, three.csv");
}

}  // namespace
}  // namespace quorta
