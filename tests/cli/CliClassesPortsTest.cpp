#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SimProcess.h"
#include "TempDir.h"

using quorta::testsupport::RunToExit;

namespace {

quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) { return RunToExit(QUORTA_CLI_PATH, args); }

}  // namespace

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
  std::ofstream(ini) << "[Ports]\nCOM7=/dev/null\nCOM8=/dev/quorta-missing\n";
  ::setenv("QUORTA_COMPORTS_INI", ini.c_str(), 1);
  const auto text = Cli({"ports"});
  const auto json = Cli({"ports", "--json"});
  ::unsetenv("QUORTA_COMPORTS_INI");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.stdoutText.find("COM7    /dev/null"), std::string::npos) << text.stdoutText;
  EXPECT_NE(text.stdoutText.find("/dev/quorta-missing      -            missing  (comports.ini)"), std::string::npos)
      << text.stdoutText;
  EXPECT_NE(json.stdoutText.find(R"({"device":"/dev/null","driver":"","port":7,"present":true,"source":"comports.ini"})"),
            std::string::npos)
      << json.stdoutText;
}

TEST(CliHelp, EveryCommandHasHelp) {
  for (const char* command : {"ports", "scan", "record", "info", "convert", "classes"}) {
    const auto run = Cli({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_NE(run.stdoutText.find("Usage"), std::string::npos) << command;
  }
}
