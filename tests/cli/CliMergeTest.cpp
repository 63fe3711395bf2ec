// quorta-cli merge, info and convert on sensor log recordings, run as a
// process on private copies of the hand-made recordings.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::RunToExit;
using namespace std::chrono_literals;

namespace {

// Runs the program at QUORTA_CLI_PATH until it exits, using RunToExit's default timeout. The kill
// test below calls RunToExit itself so that it can pass a 120 s limit.
quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) { return RunToExit(QUORTA_CLI_PATH, args); }

// An own data file of one device with four channels and `rows` lines a
// second apart, starting `firstSecond` seconds after 1 March 2024 00:00:00.
std::string OwnFileText(int rows, int firstSecond) {
  // The header announces `rows` as RecordCount, so merging two of these files must give the sum.
  // The kill test checks for this as RecordCount 120000.
  std::string text =
      "Quorta Zirir V02.05 Data File\r\n\r\nStart\t01.03.2024 00:00:00\r\nRecordCount\t" + std::to_string(rows) +
      "\r\nInterval\t1.00\r\nDeviceCount\t1\r\n\r\nDevice\t0\r\nName\tWT2 1.10\r\nSerNumber\tAB1234\r\n"
      "MeasPoint\tTank 1\r\nPort\t3\r\nAddress\ta\r\nBaudrate\t9600\r\nProtocol\t0\r\nChannelCount\t4\r\n\r\n"
      "Channel\t0\t1\t2\t3\r\nLowerRange\t-32768\t0.00\t-20.00\t0.00\r\nUpperRange\t32767\t100.00\t120.00\t10.00\r\n"
      "Hidden\t1\t0\t0\t0\r\nUnit\t\t%\t\xB0"
      "C\tl/min\r\n\r\nComment\t\r\n\r\n*Data*\r\n"
      "Date\tTime\tState\tSatLevel\tTemp\tFlow\r\n";
  // snprintf never writes past these 96 bytes; a longer line would be cut short instead.
  char line[96];
  for (int row = 0; row < rows; ++row) {
    const int second = firstSecond + row;
    // Only the day moves past midnight; the month stays March. For example, second 100000 gives
    // day 2 at 03:46:40, because 100000 - 86400 = 13600 s.
    const int day = 1 + second / 86400;
    // Values vary with the row. For example, row 123 writes 23.26 in the fourth column (123 % 100
    // = 23, 123 % 97 = 26) and 3.50 in the fifth (123 % 40 = 3).
    std::snprintf(line, sizeof line, "%02d.03.2024\t%02d:%02d:%02d\t0.00\t%d.%02d\t%d.50\t1.25\r\n", day,
                  second / 3600 % 24, second / 60 % 60, second % 60, row % 100, row % 97, row % 40);
    text += line;
  }
  return text;
}

// Each test gets its own TempDir, so copies and merge outputs never touch the recordings under
// QUORTA_TEST_DATA_DIR.
class CliMerge : public ::testing::Test {
 protected:
  // Copy keeps the fixture's file name inside the temporary directory. std::filesystem::copy_file
  // with default options fails if the target already exists, so each fixture can be copied only
  // once per test.
  std::string Copy(const std::string& fixture) {
    const std::string path = dir.File(fixture);
    std::filesystem::copy_file(std::string(QUORTA_TEST_DATA_DIR) + "/" + fixture, path);
    return path;
  }
  quorta::testsupport::TempDir dir;
};

// The rows come out sorted by time stamp even though b is named before a. The merge comment lists
// the sources in the order they were given. Recordings without time stamps keep their given order
// and are numbered across both files.
TEST_F(CliMerge, TimeStampedFilesInTimeOrderAndUntimedAsGiven) {
  const std::string a = Copy("rec_a.qlrx");
  const std::string b = Copy("rec_b.qlrx");
  const std::string out = dir.File("merged.dat");
  const auto run = Cli({"merge", b, a, "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  // Five rows are the total of both recordings, matching the five lines convert prints below.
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
  // With --order given, the rows of `two` (2.10, 2.20, 2.30) come before those of `one`, and the
  // csv record numbers run 1 to 5 across the two files.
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
  // Refusals exit with 1 and print exactly "quorta-cli: " followed by the message. The second case
  // shows that --order given still demands that time rise from each file to the next.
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
    // Checked after every case, so no refused merge may leave a target file behind.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Usage errors exit with 2. Only a substring of their message is checked.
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

// The XML recording spans midnight. A recording cut short is read in part, with a note and exit
// code 0. A header cut before </Channels> is refused with exit code 1.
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
  // Dropping the last 3 bytes cuts into the final record, so info counts 2 of the 3 records and
  // reports the shortfall on stderr as a note.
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

// Power loss during a merge: killed at random moments (fixed seeds), the
// target named by --out holds either what it held before or the whole
// merged file, never a part of it.
TEST_F(CliMerge, KilledAtRandomMomentsTheTargetIsTheOldFileOrTheWholeMerge) {
  // The second file starts at second 100000, after the first file's last row at second 59999, so
  // the two do not overlap and the merge is accepted.
  const std::string first = dir.Write("first.dat", OwnFileText(60000, 0));
  const std::string second = dir.Write("second.dat", OwnFileText(60000, 100000));
  const std::string reference = dir.File("reference.dat");
  // The length of one full merge sets the range for the random kill delays below.
  const auto started = std::chrono::steady_clock::now();
  const auto whole = RunToExit(QUORTA_CLI_PATH, {"merge", first, second, "--out", reference}, 120s);
  const auto mergeTime =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(whole.exitCode, 0) << whole.stderrText;
  const std::string merged = dir.Read("reference.dat");
  ASSERT_NE(merged.find("RecordCount\t120000\r\n"), std::string::npos);

  // Each target starts with this text, so a kill before the merge replaces it must leave it
  // unchanged.
  const std::string old = "an earlier file that must survive\r\n";
  int keptOld = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 random(seed);
    // The delay is uniform from 0 to 110% of the measured merge time; for example, 2000 ms gives 0
    // to 2200 ms. Some runs may therefore finish before the kill, and the exitCode 0 branch
    // handles them.
    const auto delay =
        std::chrono::milliseconds(std::uniform_int_distribution<long long>(0, mergeTime.count() * 11 / 10)(random));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed " + std::to_string(delay.count()) + " ms after the start");
    const std::string target = dir.Write("target" + std::to_string(seed) + ".dat", old);
    const auto killedAt = std::chrono::steady_clock::now() + delay;
    const auto run = quorta::testsupport::RunAndSignalWhen(
        QUORTA_CLI_PATH, {"merge", first, second, "--out", target},
        [&](const std::string&) { return std::chrono::steady_clock::now() >= killedAt; }, SIGKILL, 120s);
    const std::string now = quorta::testsupport::ReadTextFile(target);
    if (run.exitCode == 0) {
      EXPECT_EQ(now, merged) << "the merge ended before the kill";
      continue;
    }
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.stderrText;
    // Any other content, such as a partly written merge, fails the test and prints the byte count.
    EXPECT_TRUE(now == old || now == merged) << "the target holds " << now.size() << " bytes of neither";
    keptOld += now == old ? 1 : 0;
  }
  // At least one kill must land before the target is replaced, or the old-file case was never
  // exercised.
  EXPECT_GT(keptOld, 0) << "some kills came before the merge was done";
}

}  // namespace
