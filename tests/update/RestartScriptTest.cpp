/*
 * Tests the install side of an update. MakeInstallPlan names folders beside the program folder,
 * and UnpackUpdate extracts an archive into NewFolder alone and refuses it when the program is
 * missing or not executable. WriteRestartScript writes a shell script that waits for a given
 * process to end. The script then swaps the new folder in, keeps the old one as .previous, carries
 * the user files over, starts the new program and logs numbered steps. The calls must come in that
 * order: unpack, write the script, then run it with /bin/sh.
 */
#include "update/UpdateInstall.h"

#include "tests/support/TempDir.h"
#include "tests/update/UpdateFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorta::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadTextFile;

// An installed program V1 in a folder whose name needs quoting, with user data.
class InstalledProgram : public ::testing::Test {
 protected:
  // The installed V02.05R03 has settings and recorded data. The V02.06R01 release is packed with
  // an empty Data folder of its own, so the swap test shows the installed data still survives.
  void SetUp() override {
    WriteFakeProgram(dir, kFolder, "V02.05R03");
    dir.Write(kFolder + "/INIFiles/Quorta.ini", "[Program]\nfirstStart=1\n");
    dir.Write(kFolder + "/Data/260101_0800.dat", "recorded data");
    WriteFakeProgram(dir, "release", "V02.06R01");
    fs::create_directories(dir.File("release/Data"));
    archive = PackFolder(dir, "release", "update.tar.gz");
    // PackFolder returns an empty path when tar fails.
    ASSERT_FALSE(archive.empty());
    plan = MakeInstallPlan(TProgramPaths(dir.File(kFolder)), "Quorta");
    fs::create_directories(plan.UpdateFolder);
  }

  std::string Installed(const std::string& name) const { return dir.File(kFolder + "/" + name); }

  // The apostrophe and spaces force every path in the script to be shell quoted.
  const std::string kFolder = "Quorta it's mine";
  testsupport::TempDir dir;
  std::string archive;
  TUpdateInstallPlan plan;
};

TEST_F(InstalledProgram, PlanPutsTheNewFolderBesideTheProgramFolder) {
  EXPECT_EQ(plan.ProgramFolder, dir.File(kFolder));
  EXPECT_EQ(plan.NewFolder, dir.File(kFolder) + ".new");
  EXPECT_EQ(plan.PreviousFolder, dir.File(kFolder) + ".previous");
  EXPECT_EQ(plan.ScriptFile, Installed("restart.sh"));
  EXPECT_EQ(plan.LogFile, Installed("INIFiles/Update/webupdate.log"));
  EXPECT_TRUE(plan.CarryUserFiles);
  EXPECT_FALSE(TUpdateInstallPlan(MakeInstallPlan(TProgramPaths(dir.File(kFolder), dir.File("xdg")), "Quorta"))
                   .CarryUserFiles);
}

TEST_F(InstalledProgram, UnpackingFillsOnlyTheNewFolder) {
  // A leftover file from an earlier attempt must not survive unpacking.
  dir.Write(kFolder + ".new/stale.txt", "from an earlier attempt");
  ASSERT_EQ(UnpackUpdate(archive, plan), TUnpackResult::Ok);
  EXPECT_EQ(ReadTextFile(plan.NewFolder + "/INIFiles/version.txt"), "V02.06R01\n");
  EXPECT_FALSE(fs::exists(plan.NewFolder + "/stale.txt"));
  EXPECT_EQ(ReadTextFile(Installed("INIFiles/version.txt")), "V02.05R03\n");
}

TEST_F(InstalledProgram, BadArchivesLeaveNoNewFolder) {
  // noexec has its program with mode 0644, and noprogram has a version file but no program; both
  // count as ProgramMissing.
  WriteFakeProgram(dir, "noexec", "V02.06R01", false);
  dir.Write("noprogram/INIFiles/version.txt", "V02.06R01\n");
  // The truncated case keeps only the first half of the good archive's bytes.
  const std::string full = ReadTextFile(archive);
  const struct {
    std::string Archive;
    TUnpackResult Expected;
  } cases[] = {
      {dir.Write("garbage.tar.gz", "this is no archive"), TUnpackResult::UnpackFailed},
      {dir.Write("truncated.tar.gz", full.substr(0, full.size() / 2)), TUnpackResult::UnpackFailed},
      {dir.File("missing.tar.gz"), TUnpackResult::UnpackFailed},
      {PackFolder(dir, "noprogram", "noprogram.tar.gz"), TUnpackResult::ProgramMissing},
      {PackFolder(dir, "noexec", "noexec.tar.gz"), TUnpackResult::ProgramMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnpackUpdate(c.Archive, plan), c.Expected) << c.Archive;
    // Each failed unpack must remove whatever it had written into NewFolder.
    EXPECT_FALSE(fs::exists(plan.NewFolder)) << c.Archive;
  }
  EXPECT_EQ(ReadTextFile(Installed("INIFiles/version.txt")), "V02.05R03\n");
}

TEST_F(InstalledProgram, RestartScriptSwapsTheFoldersKeepsUserDataAndStartsTheNewProgram) {
  ASSERT_EQ(UnpackUpdate(archive, plan), TUnpackResult::Ok);
  // EndedProcessId is already reaped, so the script's wait for it ends at once.
  ASSERT_TRUE(WriteRestartScript(plan, EndedProcessId()));
  EXPECT_NE(fs::status(plan.ScriptFile).permissions() & fs::perms::owner_exec, fs::perms::none);

  // The script path contains the apostrophe, so it goes through ShellQuoted.
  const int status = std::system(("/bin/sh " + ShellQuoted(plan.ScriptFile)).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(ReadTextFile(Installed("INIFiles/version.txt")), "V02.06R01\n");
  EXPECT_EQ(ReadTextFile(plan.PreviousFolder + "/INIFiles/version.txt"), "V02.05R03\n");
  EXPECT_FALSE(fs::exists(plan.NewFolder));
  EXPECT_EQ(ReadTextFile(Installed("Data/260101_0800.dat")), "recorded data");
  EXPECT_EQ(ReadTextFile(Installed("INIFiles/Quorta.ini")), "[Program]\nfirstStart=1\n");
  // The fake program writes started.txt relative to its working directory, so finding it here
  // shows it was started inside the program folder. WaitForFile polls for up to 20 s.
  ASSERT_TRUE(WaitForFile(Installed("started.txt")));
  EXPECT_EQ(ReadTextFile(Installed("started.txt")), "V02.06R01\n");
  EXPECT_FALSE(fs::exists(plan.ScriptFile));
  // The script removes itself and leaves no copy in the old folder.
  EXPECT_FALSE(fs::exists(plan.PreviousFolder + "/restart.sh"));

  const std::string log = ReadTextFile(plan.PreviousFolder + "/INIFiles/Update/webupdate.log");
  std::size_t at = 0;
  // Each step is searched from the last match, so the steps must appear in this order: 984 is
  // logged before 983.
  for (const char* step : {"[980] Wait for close application", "[981] Application closed",
                           "[982] Update application file: Quorta", "[984] Restart application...",
                           "[983] Erase template files..."}) {
    const std::size_t found = log.find(step, at);
    EXPECT_NE(found, std::string::npos) << step << " in\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(log.find(" (Status:0) (Error:0)"), std::string::npos);
}

TEST_F(InstalledProgram, ProgramThatDoesNotCloseLeavesEverythingAsItWas) {
  ASSERT_EQ(UnpackUpdate(archive, plan), TUnpackResult::Ok);
  // The sleep process never ends by itself, and 1 is passed as the script's third argument, so the
  // script must give up with exit status 1.
  const pid_t running = Spawn({"sleep", "60"});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(WriteRestartScript(plan, running, 1));
  const int status = std::system(("/bin/sh " + ShellQuoted(plan.ScriptFile)).c_str());
  // The sleep is killed and reaped before the asserts, so a failed assert leaves no stray process.
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadTextFile(Installed("INIFiles/version.txt")), "V02.05R03\n");
  // With no swap there is no .previous, and the log stays at plan.LogFile.
  EXPECT_FALSE(fs::exists(plan.PreviousFolder));
  EXPECT_FALSE(fs::exists(Installed("started.txt")));
  EXPECT_NE(ReadTextFile(plan.LogFile).find("[985] Application did not close"), std::string::npos);
}

TEST_F(InstalledProgram, NewFolderWithoutProgramIsNotSwappedIn) {
  // The script checks again: a new folder that lost its program is refused.
  ASSERT_EQ(UnpackUpdate(archive, plan), TUnpackResult::Ok);
  // The program is removed after a good unpack, so only the script's own check can refuse the
  // swap.
  fs::remove(plan.NewFolder + "/Quorta");
  ASSERT_TRUE(WriteRestartScript(plan, EndedProcessId()));
  const int status = std::system(("/bin/sh " + ShellQuoted(plan.ScriptFile)).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadTextFile(Installed("INIFiles/version.txt")), "V02.05R03\n");
  EXPECT_TRUE(fs::exists(Installed("Quorta")));
}

TEST(ShellQuoting, QuotesSurviveTheShell) {
  EXPECT_EQ(ShellQuoted("plain"), "'plain'");
  // Inside single quotes $ and backticks stay literal; each ' becomes '\'' to close, escape and
  // reopen the quoting.
  EXPECT_EQ(ShellQuoted("it's $HOME `x`"), "'it'\\''s $HOME `x`'");
}

}  // namespace
}  // namespace quorta::testing
