// quorta-cli convert --shown: the values as the program shows them, with the
// display options of Quorta.ini overridden per run by --option KEY=VALUE.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::RunToExit;

namespace {

// Runs the built program with RunToExit's default timeout.
quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) { return RunToExit(QUORTA_CLI_PATH, args); }

// Copies a data file from QUORTA_TEST_DATA_DIR into the test's own temporary folder and returns
// the copy's path, so every conversion reads a copy.
class CliConvertShown : public ::testing::Test {
 protected:
  std::string Copy(const std::string& fixture) {
    const std::string path = dir.File(fixture);
    std::filesystem::copy_file(std::string(QUORTA_TEST_DATA_DIR) + "/" + fixture, path);
    return path;
  }
  quorta::testsupport::TempDir dir;
};

// The Fahrenheit column follows from the stored Celsius values: 23.10 × 1.8 + 32 = 73.58, and
// 23.20 gives 73.76. The column name changes from [°C] to [°F] along with them, and missing values
// stay -1.00 either way.
TEST_F(CliConvertShown, ComputedChannelsChangeValuesAndColumnNames) {
  const std::string temperatures = Copy("own_tab.dat");
  const std::string particles = Copy("own_particles.dat");
  // In the cumulative case the second row sums from the largest size down: 2, then 10 + 2 = 12,
  // 100 + 12 = 112, 400 + 112 = 512. In the first row the largest size is missing (-1.00), so the
  // pass stops and the other counts stay as stored. Without --to the output is tab separated with
  // no header row, while CSV rows end in CR LF.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"convert", temperatures, "--to", "csv", "--shown", "--option", "tempValuesFahrenheit=1", "--option",
        "contValuesInteger=0"},
       "date,time,WT2 1.10 SatLevel [%],WT2 1.10 Temp [°F],WT2 1.10 Flow [l/min],PX52 2.05 ISO 4µm,"
       "PX52 2.05 ISO 6µm,PX52 2.05 ISO 14µm,comment\r\n"
       "01.02.2009,10:20:00,45.50,73.58,1.20,18.00,16.00,13.00,\r\n"
       "01.02.2009,10:21:00,46.00,73.76,1.25,-1.00,-1.00,-1.00,sensor restarted\r\n"
       "01.02.2009,10:22:00,46.50,73.94,1.30,19.00,17.00,14.00,\r\n"},
      // Without --shown the stored values, whatever the options.
      {{"convert", temperatures, "--to", "csv"},
       "date,time,WT2 1.10 SatLevel [%],WT2 1.10 Temp [°C],WT2 1.10 Flow [l/min],PX52 2.05 ISO 4µm,"
       "PX52 2.05 ISO 6µm,PX52 2.05 ISO 14µm,comment\r\n"
       "01.02.2009,10:20:00,45.50,23.10,1.20,18.00,16.00,13.00,\r\n"
       "01.02.2009,10:21:00,46.00,23.20,1.25,-1.00,-1.00,-1.00,sensor restarted\r\n"
       "01.02.2009,10:22:00,46.50,23.30,1.30,19.00,17.00,14.00,\r\n"},
      // Cumulative counts: the pass from the largest size stops at a missing count.
      {{"convert", particles, "--shown", "--option", "DMBMeasDataFormat=1", "--to", "csv"},
       "date,time,LU41 1.0 >2µm,LU41 1.0 >5µm,LU41 1.0 >15µm,LU41 1.0 >25µm,comment\r\n"
       "01.02.2009,10:20:00,400.00,100.00,10.00,-1.00,\r\n"
       "01.02.2009,10:21:00,512.00,112.00,12.00,2.00,\r\n"},
      {{"convert", particles, "--shown", "--option", "DMBMeasDataFormat=0"},
       "01.02.2009\t10:20:00\t400.00\t100.00\t10.00\t-1.00\t\t\n"
       "01.02.2009\t10:21:00\t400.00\t100.00\t10.00\t2.00\t\t\n"},
      {{"convert", temperatures, "--to", "json", "--shown", "--option", "TEMPVALUESFAHRENHEIT=true"},
       R"({"PX52 2.05 ISO 14µm":"13.00","PX52 2.05 ISO 4µm":"18.00","PX52 2.05 ISO 6µm":"16.00",)"
       R"("WT2 1.10 Flow [l/min]":"1.20","WT2 1.10 SatLevel [%]":"45.50","WT2 1.10 Temp [°F]":"73.58",)"
       R"("comment":"","date":"01.02.2009","time":"10:20:00"})"
       "\n"},
  };
  for (const auto& c : cases) {
    // args[3] is the format only where --to follows the file; in the other cases it is "--option".
    // Paired with the last argument, it still tells every case apart.
    SCOPED_TRACE(c.args[3] + " " + c.args.back());
    const auto run = Cli(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    // Only the JSON case has "json" at args[3], and only its first line is compared: one object
    // with its keys in alphabetical order. Its option key in capitals and the value "true" are
    // both accepted.
    if (c.args[3] == "json") {
      EXPECT_EQ(run.stdoutText.substr(0, run.stdoutText.find('\n') + 1), c.output);
    } else {
      EXPECT_EQ(run.stdoutText, c.output);
    }
  }
}

// Each bad option exits with 2, prints the reason on stderr and nothing on stdout. An --option
// without --shown is refused as well.
TEST_F(CliConvertShown, BadOptionsExitTwoWithTheReason) {
  const std::string file = Copy("own_tab.dat");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"convert", file, "--shown", "--option", "TempInFahrenheit=1"}, "unknown option TempInFahrenheit"},
      {{"convert", file, "--shown", "--option", "DMBMeasDataFormat=7"}, "takes a whole number from 0 to 3"},
      {{"convert", file, "--shown", "--option", "tempValuesFahrenheit"}, "an option is KEY=VALUE"},
      {{"convert", file, "--option", "tempValuesFahrenheit=1"}, "--option needs --shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stdoutText, "");
  }
}

}  // namespace
