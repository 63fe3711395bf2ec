/*
 * Runs the built command-line program as a child process and checks its output and exit code in
 * several areas: the class computed for particle counts, usage errors, the port list read from a
 * comports.ini named by an environment variable, the help of each subcommand, and the start from a
 * copied program folder. Every case goes through RunToExit, so each one starts a fresh process
 * with its own arguments and nothing carries over between runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::RunToExit;

namespace {

// Wraps RunToExit with the built program's path, so each case passes only its arguments.
quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) { return RunToExit(QUORTA_CLI_PATH, args); }

}  // namespace

// Each count prints one line: the class with two decimals, a tab, then the whole class. The whole
// class rounds up, so 32000 gives 7.00 and 7, while 32001, just above it, still prints 7.00 but
// gives 8. The SAE case "1000,5" yields a single line, so the comma is read inside one count and
// does not split it into two.
TEST(CliClasses, FractionalAndRoundedClassPerCount) {
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"classes", "nas", "--row", "1", "300", "32000", "32001"}, "0.26\t1\n7.00\t7\n7.00\t8\n"},
      {{"classes", "iso", "300", "2500"}, "8.26\t9\n11.32\t12\n"},
      {{"classes", "SAE", "--row", "b", "1000,5"}, "1.71\t2\n"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.stdoutText, c.out) << c.args[1];
  }
}

// Every usage error exits with 2 and names its reason on stderr. A run with no arguments at all
// gets the same message as an unknown subcommand.
TEST(CliClasses, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"classes", "nas", "300"}, "--row is needed for nas"},
      {{"classes", "iso", "--row", "2", "300"}, "--row has no meaning for iso"},
      {{"classes", "nas", "--row", "6", "300"}, "--row must be 0..5"},
      {{"classes", "nas", "--row", "1", "lots"}, "not a particle count: \"lots\""},
      {{"classes", "xyz", "300"}, "xyz"},
      {{"frobnicate"}, "A subcommand is required"},
      {{}, "A subcommand is required"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
}

TEST(CliPorts, ListsTheComportsIniEntries) {
  quorta::testsupport::TempDir dir;
  const std::string ini = dir.File("comports.ini");
  const std::string regular = dir.Write("not-a-tty", "plain bytes");
  // COM7 names a device that exists, COM8 a path that does not, COM9 a regular file and COM10 the
  // temporary folder itself, so each kind of entry is listed once.
  std::ofstream(ini) << "[Ports]\nCOM7=/dev/null\nCOM8=/dev/quorta-missing\nCOM9=" << regular
                     << "\nCOM10=" << dir.Path() << "\n";
  ::setenv("QUORTA_COMPORTS_INI", ini.c_str(), 1);
  // The variable is set only around these two runs and removed before the checks.
  const auto text = Cli({"ports"});
  const auto json = Cli({"ports", "--json"});
  ::unsetenv("QUORTA_COMPORTS_INI");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.stdoutText.find("COM7    /dev/null"), std::string::npos) << text.stdoutText;
  EXPECT_NE(text.stdoutText.find("/dev/quorta-missing      -            missing  (comports.ini)"), std::string::npos)
      << text.stdoutText;
  // In the JSON output the keys appear in alphabetical order; /dev/null counts as present with an
  // empty driver.
  EXPECT_NE(json.stdoutText.find(R"({"device":"/dev/null","driver":"","port":7,"present":true,"source":"comports.ini"})"),
            std::string::npos)
      << json.stdoutText;
  // A regular file or a folder named by mistake is no port: not present, and said why.
  EXPECT_NE(text.stdoutText.find("not a serial port (a regular file)  (comports.ini)"), std::string::npos)
      << text.stdoutText;
  EXPECT_NE(text.stdoutText.find("not a serial port (a folder)  (comports.ini)"), std::string::npos) << text.stdoutText;
  EXPECT_NE(json.stdoutText.find(R"("notAPort":"a folder","port":10,"present":false)"), std::string::npos)
      << json.stdoutText;
}

TEST(CliHelp, EveryCommandHasHelp) {
  for (const char* command : {"ports", "scan", "record", "info", "convert", "classes", "merge"}) {
    const auto run = Cli({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_NE(run.stdoutText.find("Usage"), std::string::npos) << command;
  }
}

// The program finds its link libraries in INIFiles beside it and nowhere
// else: a copy of the folder runs, and a missing library stops the start
// with the loader's message naming it.
TEST(CliLibraries, TheProgramFolderRunsWhereItIsCopiedAndAMissingLibraryStopsTheStart) {
  namespace fs = std::filesystem;
  const fs::path built(QUORTA_CLI_PATH);
  const char* libraries[] = {"libserlink32.so", "libtcplink32.so", "libfieldbus32.so"};
  // The first pass names no library, so all three are copied and the program must run normally;
  // each later pass leaves out the named library.
  for (const char* missing : {"", "libserlink32.so", "libtcplink32.so", "libfieldbus32.so"}) {
    quorta::testsupport::TempDir folder;
    fs::create_directory(fs::path(folder.Path()) / "INIFiles");
    const fs::path program = fs::path(folder.Path()) / built.filename();
    fs::copy_file(built, program);
    for (const char* library : libraries) {
      if (std::string(library) != missing)
        fs::copy_file(built.parent_path() / "INIFiles" / library, fs::path(folder.Path()) / "INIFiles" / library);
    }
    // A classes run needs no device, so it only shows whether the program starts.
    const auto run = RunToExit(program.string(), {"classes", "iso", "300"});
    if (*missing == 0) {
      EXPECT_EQ(run.exitCode, 0) << run.stderrText;
      EXPECT_EQ(run.stdoutText, "8.26\t9\n");
    } else {
      // The test expects exit 127 and the left-out library's name on stderr.
      EXPECT_EQ(run.exitCode, 127) << missing;
      EXPECT_NE(run.stderrText.find(missing), std::string::npos) << run.stderrText;
    }
  }
}
