// quorta-cli merge, info and convert on sensor log recordings, run as a
// process on private copies of the hand-made recordings.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::RunToExit;

namespace {

quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) { return RunToExit(QUORTA_CLI_PATH, args); }

class CliMerge : public ::testing::Test {
 protected:
  std::string Copy(const std::string& fixture) {
    const std::string path = dir.File(fixture);
    std::filesystem::copy_file(std::string(QUORTA_TEST_DATA_DIR) + "/" + fixture, path);
    return path;
  }
  quorta::testsupport::TempDir dir;
};

TEST_F(CliMerge, TimeStampedFilesInTimeOrderAndUntimedAsGiven) {
  const std::string a = Copy("rec_a.qlrx");
  const std::string b = Copy("rec_b.qlrx");
  const std::string out = dir.File("merged.dat");
  const auto run = Cli({"merge", b, a, "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(run.stdoutText, "merged 2 files into " + out + " (5 rows)\n");
  const auto converted = Cli({"convert", out});
  ASSERT_EQ(converted.exitCode, 0) << converted.stderrText;
  EXPECT_EQ(converted.stdoutText,
            "01.03.2024\t10:00:00\t10.00\t21.50\t\t\n01.03.2024\t10:00:10\t10.50\t21.75\t\t\n"
            "01.03.2024\t10:00:20\t11.00\t22.00\t\t\n01.03.2024\t11:00:00\t20.00\t23.00\t\t\n"
            "01.03.2024\t11:00:10\t20.50\t23.25\t\t\n");
  const auto info = Cli({"info", out});
  EXPECT_NE(info.stdoutText.find("comment   Merged from: rec_b.qlrx, rec_a.qlrx"), std::string::npos)
      << info.stdoutText;

  const std::string one = Copy("rec_nostamp_1.qlr");
  const std::string two = Copy("rec_nostamp_2.qlr");
  const std::string numbered = dir.File("numbered.dat");
  ASSERT_EQ(Cli({"merge", two, one, "--out", numbered, "--order", "given"}).exitCode, 0);
  const auto rows = Cli({"convert", numbered, "--to", "csv"});
  EXPECT_EQ(rows.stdoutText, "record,QS100-4711 Saturation [%],comment\r\n1,2.10,\r\n2,2.20,\r\n3,2.30,\r\n"
                             "4,1.10,\r\n5,1.20,\r\n");
}

TEST_F(CliMerge, RefusalsExitOneWithTheMessage) {
  const std::string a = Copy("rec_a.qlrx");
  const std::string b = Copy("rec_b.qlrx");
  const std::string overlap = Copy("rec_overlap.qlrx");
  const std::string unit = Copy("rec_unit.qlrx");
  const std::string out = dir.File("out.dat");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"merge", a, overlap, "--out", out}, "This file overlaps in time with the file before it:\n" + overlap + "\n"},
      {{"merge", b, a, "--out", out, "--order", "given"},
       "This file overlaps in time with the file before it:\n" + a + "\n"},
      {{"merge", a, unit, "--out", out},
       "These files do not match the first file (channels, units or time stamps differ):\n" + unit + "\n"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.message;
    EXPECT_EQ(run.stderrText, "quorta-cli: " + c.message);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  const struct {
    std::vector<std::string> args;
    std::string message;
  } usage[] = {
      {{"merge", a, "--out", out}, "at least two files"},
      {{"merge", a, b, "--out", b}, "must not be one of the files to merge"},
      {{"merge", a, b, "--out", out, "--order", "size"}, "--order"},
  };
  for (const auto& c : usage) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
  // The source named as target is untouched.
  EXPECT_EQ(quorta::testsupport::ReadTextFile(b),
            quorta::testsupport::ReadTextFile(std::string(QUORTA_TEST_DATA_DIR) + "/rec_b.qlrx"));
}

TEST_F(CliMerge, InfoReadsRecordingsAndNamesWhatIsWrong) {
  const std::string sub = Copy("rec_subtimes.qlr");
  const auto info = Cli({"info", sub});
  ASSERT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find("kind      XML recording"), std::string::npos) << info.stdoutText;
  EXPECT_NE(info.stdoutText.find("records   3\nfirst     05.05.2024 23:59:58\nlast      06.05.2024 00:00:00"),
            std::string::npos)
      << info.stdoutText;
  EXPECT_NE(info.stdoutText.find("          Pressure       bar"), std::string::npos) << info.stdoutText;

  Copy("rec_a.qlrx");
  const std::string whole = dir.Read("rec_a.qlrx");
  const std::string cut = dir.Write("cut.qlrx", whole.substr(0, whole.size() - 3));
  const auto shorter = Cli({"info", cut});
  ASSERT_EQ(shorter.exitCode, 0) << shorter.stderrText;
  EXPECT_NE(shorter.stdoutText.find("records   2\n"), std::string::npos) << shorter.stdoutText;
  EXPECT_EQ(shorter.stderrText,
            "note: " + cut + ": The file ends before all of its records; records read: 2 / 3\n");

  const std::string broken = dir.Write("broken.qlrx", whole.substr(0, whole.find("</Channels>")));
  const auto refused = Cli({"info", broken});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.stderrText, "quorta-cli: The file could not be read: " + broken +
                                    " (the XML header is not complete (no closing root tag))\n");
}

}  // namespace
