/*
 * Checks TProgramPaths, which derives every file and folder from a program folder and an optional
 * writable root. With one folder, all paths sit below it. With a writable root, the settings, scan
 * settings and default folders move there, while shipped files such as the languages file and the
 * profile folder stay. SeedWritableTree and CreateDefaultFolders fill the writable side, and
 * ForProgramFolder picks the root by asking a writability callback, falling back to
 * XdgWritableRoot. Tests that touch the environment use ScopedEnv, and temporary trees come from
 * TempDir.
 */
#include "platform/ProgramPaths.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using quorta::testsupport::TempDir;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Remembers the old value, if any, before overwriting it.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Puts the old value back, or removes the variable if it was unset before, so each test leaves
  // the environment as it found it.
  ~ScopedEnv() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  // Empty when the variable was not set at construction.
  std::optional<std::string> saved_;
};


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
  // Only the word deutsch, in any case, selects de; everything else, even with a trailing space,
  // falls back to en.
  EXPECT_EQ(paths.HelpFile("deutsch"), "/opt/q/INIFiles/help/de/index.html");
  EXPECT_EQ(paths.HelpFile("DEUTSCH"), "/opt/q/INIFiles/help/de/index.html");
  EXPECT_EQ(paths.HelpFile("English"), "/opt/q/INIFiles/help/en/index.html");
  EXPECT_EQ(paths.HelpFile("Deutsch "), "/opt/q/INIFiles/help/en/index.html");
}

TEST(ProgramPathsUnit, SeparateWritableRootTakesTheWritableFilesOnly) {
  // The second argument is the writable root.
  const TProgramPaths paths("/usr/lib/quorta", "/home/u/.local/share/quorta");
  EXPECT_TRUE(paths.UsesSeparateWritableRoot());
  EXPECT_EQ(paths.IniFile(), "/home/u/.local/share/quorta/INIFiles/Quorta.ini");
  EXPECT_EQ(paths.ScanSettingsFile(), "/home/u/.local/share/quorta/INIFiles/scan.ini");
  EXPECT_EQ(paths.DefaultDataFolder(), "/home/u/.local/share/quorta/Data");
  // Read-only shipped files stay under the program folder.
  EXPECT_EQ(paths.LanguagesFile(), "/usr/lib/quorta/INIFiles/languages.txt");
  EXPECT_EQ(paths.ProfileFolder(), "/usr/lib/quorta/INIFiles/Profile");
}

TEST(ProgramPathsUnit, SeedingCopiesMissingShippedFilesOnce) {
  TempDir program;
  TempDir writable;
  program.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=1\n");
  program.Write("INIFiles/languages.txt", "1\tEnglish\tDeutsch\n");
  writable.Write("INIFiles/scan.ini", "own");
  // Both trees hold scan.ini, so the test can see which copy survives.
  program.Write("INIFiles/scan.ini", "shipped");
  const TProgramPaths paths(program.Path(), writable.Path());
  // Only files the writable side uses are copied, and only when missing; the call also makes the
  // default folders.
  ASSERT_TRUE(paths.SeedWritableTree());
  EXPECT_EQ(writable.Read("INIFiles/Quorta.ini"), "[Program]\nfirstStart=1\n");
  EXPECT_EQ(writable.Read("INIFiles/scan.ini"), "own") << "an existing file is never replaced";
  EXPECT_FALSE(fs::exists(fs::path(writable.Path()) / "INIFiles" / "languages.txt")) << "shipped-only files stay shipped";
  EXPECT_TRUE(FolderExists(paths.DefaultDataFolder()));
  EXPECT_TRUE(FolderExists(paths.DefaultExportFolder()));
}

TEST(ProgramPathsUnit, DefaultFoldersAreCreatedWhenMissingAndKeptWhenThere) {
  TempDir program;
  const TProgramPaths paths(program.Path());
  program.Write("Data/old.dat", "kept");
  // The existing Data folder keeps its content, and Export is created.
  ASSERT_TRUE(paths.CreateDefaultFolders());
  EXPECT_TRUE(FolderExists(paths.DefaultExportFolder()));
  EXPECT_EQ(program.Read("Data/old.dat"), "kept");
  ASSERT_TRUE(paths.CreateDefaultFolders()) << "a second call finds both";

  // A file where the folder should be: reported, and left alone.
  TempDir blocked;
  blocked.Write("Export", "not a folder");
  // A file named Export makes the call fail, but Data is still created next to it.
  EXPECT_FALSE(TProgramPaths(blocked.Path()).CreateDefaultFolders());
  EXPECT_EQ(blocked.Read("Export"), "not a folder");
  EXPECT_TRUE(FolderExists(blocked.File("Data")));
}

TEST(ProgramPathsUnit, XdgRootFollowsTheEnvironment) {
  {
    const ScopedEnv env("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(TProgramPaths::XdgWritableRoot(), "/x/data/quorta");
  }
  // ScopedEnv objects in one scope are destroyed in reverse order, so HOME and XDG_DATA_HOME
  // return to their earlier values step by step.
  const ScopedEnv relative("XDG_DATA_HOME", "relative/not/allowed");
  const ScopedEnv home("HOME", "/home/someone");
  // A relative XDG_DATA_HOME is ignored, and HOME/.local/share is used instead.
  EXPECT_EQ(TProgramPaths::XdgWritableRoot(), "/home/someone/.local/share/quorta");
  const ScopedEnv noHome("HOME", "");
  // With neither variable usable, the root is empty.
  EXPECT_EQ(TProgramPaths::XdgWritableRoot(), "");
}

TEST(ProgramPathsUnit, ReadOnlyProgramFolderMovesTheWritableFilesToXdg) {
  TempDir program;
  TempDir xdg;
  program.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=1\n");
  program.Write("INIFiles/languages.txt", "1\tEnglish\tDeutsch\n");
  const ScopedEnv env("XDG_DATA_HOME", xdg.Path());
  const std::string iniFiles = (fs::path(program.Path()) / "INIFiles").string();

  // FolderIsWritable is the real check; the fresh temporary folder passes it, so no separate root
  // is used.
  const TProgramPaths writable = TProgramPaths::ForProgramFolder(program.Path(), FolderIsWritable);
  EXPECT_FALSE(writable.UsesSeparateWritableRoot());

  // A system-wide install: the shipped INIFiles folder cannot be written.
  const auto readOnlyIniFiles = [&iniFiles](const std::string& path) { return path != iniFiles; };
  const TProgramPaths readOnly = TProgramPaths::ForProgramFolder(program.Path(), readOnlyIniFiles);
  ASSERT_TRUE(readOnly.UsesSeparateWritableRoot());
  // The settings move below XDG_DATA_HOME, the languages file stays with the program, and the new
  // root is seeded and given its default folders.
  EXPECT_EQ(readOnly.IniFile(), (fs::path(xdg.Path()) / "quorta/INIFiles/Quorta.ini").string());
  EXPECT_EQ(readOnly.LanguagesFile(), (fs::path(program.Path()) / "INIFiles/languages.txt").string());
  EXPECT_EQ(xdg.Read("quorta/INIFiles/Quorta.ini"), "[Program]\nfirstStart=1\n") << "seeded from the shipped file";
  EXPECT_TRUE(FolderExists(readOnly.DefaultDataFolder()));
  EXPECT_TRUE(FolderExists(readOnly.DefaultExportFolder()));

  const auto nothingWritable = [](const std::string&) { return false; };
  // With nothing writable, the separate root is still chosen.
  EXPECT_TRUE(TProgramPaths::ForProgramFolder(program.Path(), nothingWritable).UsesSeparateWritableRoot());
}

TEST(ProgramPathsUnit, RunningProgramIsFoundFromTheExecutable) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // The running test executable must be found inside the returned folder.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "quorta_platform_tests"));
  const TProgramPaths paths = TProgramPaths::ForRunningProgram();
  EXPECT_EQ(paths.ProgramFolder(), folder);
}

TEST(ProgramPathsUnit, FolderChecks) {
  TempDir folder;
  const std::string file = folder.Write("plain.txt", "x");
  EXPECT_TRUE(FolderExists(folder.Path()));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_FALSE(FolderExists(folder.File("missing")));
  EXPECT_TRUE(FolderIsWritable(folder.Path()));
  // Root ignores permission bits, so the read-only check runs only for other users.
  if (::geteuid() != 0) {
    fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(FolderIsWritable(folder.Path()));
  }
}

}  // namespace
}  // namespace quorta
