// A disk that fills up under a data file: a small tmpfs of the test process's
// own. A line cut short leaves nothing of itself behind; a save that cannot
// be completed leaves no file under the chosen name and the page's file as
// it was; a rewrite that does not fit says why and keeps the changes for the
// next one. And the reason given for a write-protected file.

#include "tests/datafiles/DataFileTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "datafiles/DataFileStream.h"
#include "datafiles/FileThreads.h"
#include "platform/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::FixturePath;
namespace fs = std::filesystem;

constexpr std::size_t kDiskKilobytes = 256;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  }

  testing::ProgramFolder program;
  testsupport::SmallDisk disk{program.DataFile("small"), kDiskKilobytes};
};

TEST_F(FullDisk, ALineCutShortLeavesTheFileAsItWasAndLaterLinesAreRefused) {
  const std::string path = disk.File("rec.dat");
  auto stream = TDataFileStream::Create(path);
  ASSERT_NE(stream, nullptr);
  const std::string first(3000, 'a');
  ASSERT_TRUE(stream->Append(first + "\r\n"));
  ASSERT_TRUE(stream->Flush());
  disk.Fill();
  ASSERT_EQ(disk.FreeBytes(), 0u);
  // The rest of the file's page takes part of the next line, then the disk
  // is full.
  EXPECT_FALSE(stream->Append(std::string(3000, 'b') + "\r\n") && stream->Flush());
  EXPECT_EQ(fs::file_size(path), first.size() + 2);
  // The space comes back; the stream stays refused, as a writer that lost a
  // line must not go on as if it had not.
  disk.Release();
  EXPECT_FALSE(stream->Append("c\r\n") && stream->Flush());
  EXPECT_FALSE(stream->Close());
  EXPECT_EQ(testsupport::ReadTextFile(path), first + "\r\n");
}

TEST_F(FullDisk, ACopyingSaveThatDoesNotFitLeavesNoFileAndTheOpenFileWhole) {
  // The page's file lives elsewhere; its copy goes to the full disk.
  testing::LoadedFile file(*program.settings, FixturePath("own_tab.dat"));
  ASSERT_EQ(file.Read(), 0);
  const std::string before = testsupport::ReadTextFile(file.rec.FileName);
  disk.Fill();
  const std::string target = disk.File("copy.dat");
  EXPECT_NE(file.handler.SaveFileAs(file.rec, target), 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(testsupport::ReadTextFile(FixturePath("own_tab.dat")), before);
  TQuorta_Datafile::ReleaseFile(file.rec);
}

TEST_F(FullDisk, ARewriteThatDoesNotFitSaysWhyKeepsTheFileAndWritesTheChangesNextTime) {
  const std::string path = disk.File("page.dat");
  fs::copy_file(FixturePath("own_tab.dat"), path);
  const std::string before = testsupport::ReadTextFile(path);
  testing::LoadedFile file(*program.settings, path);
  ASSERT_EQ(file.Read(), 0);
  ASSERT_NE(file.rec.Stream, nullptr);
  const TQuorta_Datafile data;
  TCommentArray saved(1);
  const TCommentArray comments{"filter changed"};
  const TRowLines rowLines{file.rec.FirstDataLine};
  file.rec.Comment = "after the flush";
  disk.Fill();

  EXPECT_NE(data.RewriteFile(file.rec, file.devices, saved, comments, rowLines), 0);
  EXPECT_EQ(file.rec.Stream->LastError(), ENOSPC);
  EXPECT_EQ(testsupport::ReadTextFile(path), before);
  EXPECT_NE(file.rec.SavedComment, file.rec.Comment) << "the file does not hold the comment";
  EXPECT_EQ(saved[0], "") << "nor the row's comment";

  disk.Release();
  ASSERT_EQ(data.RewriteFile(file.rec, file.devices, saved, comments, rowLines), 0);
  EXPECT_EQ(file.rec.Stream->LastError(), 0);
  const std::string after = testsupport::ReadTextFile(path);
  EXPECT_NE(after.find("Comment\tafter the flush\r\n"), std::string::npos);
  EXPECT_NE(after.find("\tfilter changed\r\n"), std::string::npos);
  EXPECT_EQ(file.rec.SavedComment, file.rec.Comment);
  EXPECT_EQ(saved[0], "filter changed");
  TQuorta_Datafile::ReleaseFile(file.rec);
}

// A write-protected file without the user's consent: refused with the
// system's reason for it, the file as it was.
TEST(WriteProtectedFile, IsRefusedWithPermissionDenied) {
  testing::ProgramFolder program;
  const std::string path = program.DataFile("protected.dat");
  fs::copy_file(FixturePath("own_tab.dat"), path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = testsupport::ReadTextFile(path);
  testing::LoadedFile file(*program.settings, path);
  ASSERT_EQ(file.Read(), 0);
  ASSERT_NE(file.rec.Stream, nullptr);
  TCommentArray saved;
  file.rec.Comment = "not wanted";
  EXPECT_NE(TQuorta_Datafile().RewriteFile(file.rec, file.devices, saved, {}), 0);
  EXPECT_EQ(file.rec.Stream->LastError(), EACCES);
  EXPECT_EQ(testsupport::ReadTextFile(path), before);
  TQuorta_Datafile::ReleaseFile(file.rec);
}

TEST_F(FullDisk, ASaveThreadThatRunsOutOfSpaceFailsAndRemovesItsHalfFile) {
  TDeviceList devices;
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  TMeasDataHandler handler(*program.settings);
  constexpr int kRows = 20000;  // some 500 KB of lines: more than the disk holds
  handler.AllocateRows(kRows, 3);
  for (int row = 0; row < kRows; ++row) handler.SetShownValue(0, row, row);
  TFileDataRec rec;
  rec.FileName = program.DataFile("page.dat");
  rec.RecordCount = kRows;
  rec.HasTimeStamps = false;
  rec.ExportFileName = disk.File("saved.dat");
  TLoopDispatcher dispatcher;
  TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta", &dispatcher);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(60s));
  EXPECT_TRUE(thread.AbortRequested()) << "a save that did not fit is no success";
  EXPECT_FALSE(fs::exists(rec.ExportFileName));
  // Nothing of it is left taking the space.
  EXPECT_GT(disk.FreeBytes(), kDiskKilobytes * 1024 / 2);
}

}  // namespace
}  // namespace quorta
