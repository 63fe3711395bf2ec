/*
 * Checks how TProgramPaths builds paths, picks the help file, seeds a writable tree, looks up the
 * XDG root, locates the running program and checks folders. Temporary trees come from TempFolder,
 * whose Path returns a filesystem path; this is why .string() is called wherever TProgramPaths or
 * FolderExists takes text. The environment test saves and restores XDG_DATA_HOME by hand and
 * leaves HOME untouched.
 */
#include "ProgramPathsUnit.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using quorta::testing::TempFolder;

TEST(ProgramPathsUnit, EveryPathLiesBelowTheProgramFolder) {
  const TProgramPaths paths("/opt/q");
  EXPECT_FALSE(paths.UsesSeparateWritableRoot());
  EXPECT_EQ(paths.IniFile(), "/opt/q/INIFiles/Quorta.ini");
  EXPECT_EQ(paths.LanguagesFile(), "/opt/q/INIFiles/languages.txt");
  EXPECT_EQ(paths.HistoryFile(), "/opt/q/INIFiles/history.txt");
  EXPECT_EQ(paths.DevicesFile(), "/opt/q/INIFiles/devices.txt");
  EXPECT_EQ(paths.ScanSettingsFile(), "/opt/q/INIFiles/scan.ini");
  EXPECT_EQ(paths.ComPortsFile(), "/opt/q/INIFiles/comports.ini");
  EXPECT_EQ(paths.ProfileFolder(), "/opt/q/INIFiles/Profile");
  EXPECT_EQ(paths.PxHelpFile(), "/opt/q/INIFiles/px_help.txt");
  EXPECT_EQ(paths.LuHelpFile(), "/opt/q/INIFiles/lu_help.txt");
  EXPECT_EQ(paths.UpdateFolder(), "/opt/q/INIFiles/Update");
  EXPECT_EQ(paths.UpdateLogFile(), "/opt/q/INIFiles/Update/webupdate.log");
  EXPECT_EQ(paths.DefaultDataFolder(), "/opt/q/Data");
  EXPECT_EQ(paths.DefaultExportFolder(), "/opt/q/Export");
  EXPECT_EQ(paths.HelpFile("deutsch"), "/opt/q/INIFiles/help/de/index.html");
  EXPECT_EQ(paths.HelpFile("DEUTSCH"), "/opt/q/INIFiles/help/de/index.html");
  EXPECT_EQ(paths.HelpFile("English"), "/opt/q/INIFiles/help/en/index.html");
  // A trailing space defeats the case-insensitive match, so English help is chosen.
  EXPECT_EQ(paths.HelpFile("Deutsch "), "/opt/q/INIFiles/help/en/index.html");
}

TEST(ProgramPathsUnit, SeparateWritableRootTakesTheWritableFilesOnly) {
  // Only the writable files move to the second root.
  const TProgramPaths paths("/usr/lib/quorta", "/home/u/.local/share/quorta");
  EXPECT_TRUE(paths.UsesSeparateWritableRoot());
  EXPECT_EQ(paths.IniFile(), "/home/u/.local/share/quorta/INIFiles/Quorta.ini");
  EXPECT_EQ(paths.ScanSettingsFile(), "/home/u/.local/share/quorta/INIFiles/scan.ini");
  EXPECT_EQ(paths.DefaultDataFolder(), "/home/u/.local/share/quorta/Data");
  EXPECT_EQ(paths.LanguagesFile(), "/usr/lib/quorta/INIFiles/languages.txt");
  EXPECT_EQ(paths.ProfileFolder(), "/usr/lib/quorta/INIFiles/Profile");
}

TEST(ProgramPathsUnit, SeedingCopiesMissingShippedFilesOnce) {
  TempFolder program;
  TempFolder writable;
  program.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=1\n");
  program.Write("INIFiles/languages.txt", "1\tEnglish\tDeutsch\n");
  writable.Write("INIFiles/scan.ini", "own");
  program.Write("INIFiles/scan.ini", "shipped");
  const TProgramPaths paths(program.Path().string(), writable.Path().string());
  // Copies only missing shipped files that belong on the writable side, and creates the default
  // folders.
  ASSERT_TRUE(paths.SeedWritableTree());
  EXPECT_EQ(writable.Read("INIFiles/Quorta.ini"), "[Program]\nfirstStart=1\n");
  EXPECT_EQ(writable.Read("INIFiles/scan.ini"), "own") << "an existing file is never replaced";
  // languages.txt is read-only data and is not copied.
  EXPECT_FALSE(fs::exists(writable.Path() / "INIFiles" / "languages.txt")) << "shipped-only files stay shipped";
  EXPECT_TRUE(FolderExists(paths.DefaultDataFolder()));
  EXPECT_TRUE(FolderExists(paths.DefaultExportFolder()));
}

TEST(ProgramPathsUnit, XdgRootFollowsTheEnvironment) {
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // The old value is copied first, because a pointer from getenv may not stay valid after setenv.
  const std::string savedData = oldData ? oldData : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(TProgramPaths::XdgWritableRoot(), "/x/data/quorta");
  ::setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  const char* home = std::getenv("HOME");
  // HOME is not changed here, so the fallback is checked only when the real HOME is absolute.
  if (home && fs::path(home).is_absolute()) {
    EXPECT_EQ(TProgramPaths::XdgWritableRoot(), (fs::path(home) / ".local/share/quorta").string());
  }
  // oldData is tested only for null; its text may be stale, so savedData is restored.
  if (oldData) {
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(ProgramPathsUnit, RunningProgramIsFoundFromTheExecutable) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // The test executable must sit in the folder that was found.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "quorta_platform_tests"));
  const TProgramPaths paths = TProgramPaths::ForRunningProgram();
  EXPECT_EQ(paths.ProgramFolder(), folder);
}

TEST(ProgramPathsUnit, FolderChecks) {
  TempFolder folder;
  const std::string file = folder.Write("plain.txt", "x");
  EXPECT_TRUE(FolderExists(folder.Path().string()));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_FALSE(FolderExists(folder.File("missing")));
  EXPECT_TRUE(FolderIsWritable(folder.Path().string()));
  // Root bypasses permission bits, so the check is skipped for it.
  if (::geteuid() != 0) {
    // TempFolder's destructor restores owner rights before removing the folder.
    fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(FolderIsWritable(folder.Path().string()));
  }
}

}  // namespace
}  // namespace quorta
