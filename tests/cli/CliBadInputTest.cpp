// quorta-cli at the edges a user reaches: scan settings with hostile values,
// COM ports naming files that are no ports, a data folder that cannot be
// written, read-only data files, file names beyond ASCII and a 4 GB file that
// is no data file. Each ends with a clear message (or works), never a hang,
// and nothing already written changes.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::ReadTextFile;
using quorta::testsupport::RunToExit;
using quorta::testsupport::SimProcess;
using quorta::testsupport::TempDir;

namespace {

// The expected messages below spell "COM3" literally, so they depend on this value.
constexpr int kCom = 3;

// The 120-second limit turns a hanging command into a failed run instead of a blocked test.
quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) {
  return RunToExit(QUORTA_CLI_PATH, args, std::chrono::seconds(120));
}

std::string CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name) {
  const std::string path = dir.File(name);
  // With default options copy_file throws if the target already exists, so each name may be used
  // once per test.
  std::filesystem::copy_file(std::string(QUORTA_TEST_DATA_DIR) + "/" + fixture, path);
  return path;
}

class CliBadInput : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary folder and a simulated bus on COM3 carrying one particle
  // counter at address 'a'. The environment variable points the command-line tool at the
  // simulator's port list.
  CliBadInput()
      : sim_(quorta::testsupport::BusesConfig(
            {quorta::testsupport::BusJson(kCom, {quorta::testsupport::ParticleCounterSensor('a')})})) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
    // Address 97 is 'a', the counter's address, so this scan.ini finds the one sensor.
    std::ofstream(ScanIni()) << "[COM" << kCom << "]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=97\n";
  }
  // The variable is unset so that the port list does not carry over into other tests.
  ~CliBadInput() override { ::unsetenv("QUORTA_COMPORTS_INI"); }

  std::string ScanIni() const { return dir_.File("scan.ini"); }

  TempDir dir_;
  SimProcess sim_;
};

TEST_F(CliBadInput, HostileScanSettingsAreRefusedOrFallBackToSafeValues) {
  struct Case {
    const char* what;
    std::string ini;
    int exitCode;
    const char* message;  // on stdout when the scan works, else on stderr
  };
  const std::string com = "[COM" + std::to_string(kCom) + "]\n";
  // A negative address or one beyond 32 bits falls back to any address, shown as "+" in the
  // result. A baud rate that is too high or not a number still finds the sensor, while a negative
  // one keeps the port from opening.
  const Case cases[] = {
      {"negative mode", com + "Mode=-1\nAddress=97\n", 1, "COM3, Mode=-1: not a scan mode"},
      {"huge mode", com + "Mode=99999999999999999999\nAddress=97\n", 1,
       "COM3, Mode=99999999999999999999: not a scan mode"},
      {"mode not a number", com + "Mode=all\nAddress=97\n", 1, "COM3, Mode=all: not a scan mode"},
      {"negative baud rate", com + "Mode=1\nBaudrate=-9600\nAddress=97\n", 1, "not reachable: COM3 cannot be opened"},
      {"huge baud rate", com + "Mode=1\nBaudrate=99999999999999\nAddress=97\n", 0, "  at COM3:a"},
      {"baud rate not a number", com + "Mode=1\nBaudrate=fast\nAddress=97\n", 0, "  at COM3:a"},
      {"negative address: any address", com + "Mode=1\nAddress=-97\n", 0, "  at COM3:+"},
      {"address beyond 32 bits: any address", com + "Mode=1\nAddress=99999999999\n", 0, "  at COM3:+"},
      {"address not a bus address", com + "Mode=1\nAddress=4000000000\n", 1,
       "COM3, Address=4000000000: outside the bus"},
      {"address below the bus", com + "Mode=1\nAddress=96\n", 1, "COM3, Address=96: outside the bus"},
      {"fieldbus address beyond 31", com + "Mode=1\nProtocol=1\nAddress=32\n", 1,
       "COM3, Address=32: outside the bus (1 to 31"},
      {"network port out of range", "[127.0.0.1]\nMode=1\nProtocol=4\nPort=99999\n", 1,
       "127.0.0.1, Port=99999: not a TCP port number"},
      {"network port negative", "[127.0.0.1]\nMode=1\nProtocol=4\nPort=-1\n", 1,
       "127.0.0.1, Port=-1: not a TCP port number"},
      {"network mode not a mode", "[127.0.0.1]\nMode=7\nProtocol=4\nPort=5000\n", 1,
       "127.0.0.1, Mode=7: not a scan mode"},
      {"address not an IP", "[999.1.1.1]\nMode=1\nProtocol=4\nPort=5000\n", 1, "no device found"},
      {"a thousand unknown ports",
       [] {
         // Builds a thousand sections, COM1000 to COM1999, none of them in the port list, so the
         // scan ends with "no device found".
         std::string text;
         for (int port = 1000; port < 2000; ++port) text += "[COM" + std::to_string(port) + "]\nMode=2\n";
         return text;
       }(),
       1, "no device found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = dir_.Write("hostile.ini", c.ini);
    const auto run = Cli({"scan", "--scan-ini", ini});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
    // The expected message is searched on stdout when the case expects success and on stderr
    // otherwise.
    const std::string& text = c.exitCode == 0 ? run.stdoutText : run.stderrText;
    EXPECT_NE(text.find(c.message), std::string::npos) << run.stdoutText << run.stderrText;
  }
}

TEST_F(CliBadInput, ComPortsNamingAFileOrAFolderAreNoPorts) {
  const std::string regular = dir_.Write("not-a-tty", "");
  const std::string folder = dir_.File("Data");
  std::filesystem::create_directory(folder);
  // The simulator's port list is extended with COM9 mapped to a regular file and COM10 mapped to a
  // folder.
  const std::string ini =
      dir_.Write("comports.ini", ReadTextFile(sim_.ComportsIniPath()) + "COM9=" + regular + "\nCOM10=" + folder + "\n");
  ::setenv("QUORTA_COMPORTS_INI", ini.c_str(), 1);
  const std::string scanIni = dir_.Write("ports.ini", "[COM9]\nMode=1\nAddress=97\n[COM10]\nMode=2\n");
  const auto scan = Cli({"scan", "--scan-ini", scanIni});
  EXPECT_EQ(scan.exitCode, 1);
  // The scan reports each port as missing and names what the path actually is.
  EXPECT_NE(scan.stderrText.find("port missing: COM9: " + regular + " is not a serial port (a regular file)"),
            std::string::npos)
      << scan.stderrText;
  EXPECT_NE(scan.stderrText.find("port missing: COM10: " + folder + " is not a serial port (a folder)"),
            std::string::npos)
      << scan.stderrText;

  // Named directly, the port is opened by the link library, which refuses it.
  for (const char* port : {"9", "10"}) {
    SCOPED_TRACE(port);
    const auto download =
        Cli({"logs", "download", "--log", "1", "--port", port, "--address", "a", "--out", dir_.File("log.dat")});
    // A direct download bypasses the scan's port check, so the failure comes from the link library
    // and shows as exit code 4.
    EXPECT_EQ(download.exitCode, 4) << download.stderrText;
    EXPECT_NE(download.stderrText.find("no sensor answers at COM"), std::string::npos) << download.stderrText;
  }
  // Neither the regular file nor the output path may have been touched by the refused opens.
  EXPECT_EQ(ReadTextFile(regular), "") << "nothing was written into the file";
  EXPECT_FALSE(std::filesystem::exists(dir_.File("log.dat")));

  // The real port is still found beside them.
  const auto real = Cli({"scan", "--scan-ini", ScanIni()});
  EXPECT_EQ(real.exitCode, 0) << real.stderrText;
}

TEST_F(CliBadInput, ADataFolderThatCannotBeWrittenRefusesTheRecordingAndNamesIt) {
  // Below a regular file no folder can exist, for root too.
  const std::string regular = dir_.Write("plain", "x");
  const auto below =
      Cli({"record", "--interval", "10", "--count", "1", "--scan-ini", ScanIni(), "--data-dir", regular + "/Data"});
  // Exit code 2 with "no such folder" is expected here, unlike the read-only case below, which
  // exits 1.
  EXPECT_EQ(below.exitCode, 2);
  EXPECT_NE(below.stderrText.find("no such folder: " + regular + "/Data"), std::string::npos) << below.stderrText;

  // A folder on a read-only file system: the recording refuses at its start.
  quorta::testsupport::SmallDisk disk(dir_.File("small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for a read-only folder: " << disk.Reason();
  // Remounting needs the right privileges, so the test is skipped rather than failed when the
  // remount is refused.
  if (::mount(nullptr, disk.Folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "the small disk cannot be made read-only: " << std::strerror(errno);
  const auto refused =
      Cli({"record", "--interval", "10", "--count", "1", "--scan-ini", ScanIni(), "--data-dir", disk.Folder()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.stderrText.find("the recording could not start in " + disk.Folder()), std::string::npos)
      << refused.stderrText;
  EXPECT_NE(refused.stderrText.find("Read-only file system"), std::string::npos) << refused.stderrText;
  // The refused start must leave no file behind in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(disk.Folder()));
}

TEST_F(CliBadInput, FileNamesBeyondAsciiAreRecordedReadAndMerged) {
  // The names mix umlauts, ß, µ, °, an en dash, Ø and € to cover recording, info, conversion and
  // merging.
  const std::string recorded = dir_.File("Messung Größe µm 5°C – Tank Ø.dat");
  const auto record = Cli({"record", "--interval", "10", "--count", "1", "--scan-ini", ScanIni(), "--out", recorded});
  ASSERT_EQ(record.exitCode, 0) << record.stderrText;
  const auto info = Cli({"info", recorded});
  EXPECT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find("records   1\n"), std::string::npos) << info.stdoutText;
  const auto converted = Cli({"convert", recorded, "--to", "csv", "--out", dir_.File("Größe.csv")});
  EXPECT_EQ(converted.exitCode, 0) << converted.stderrText;
  // The CSV output must use CRLF line ends.
  EXPECT_NE(ReadTextFile(dir_.File("Größe.csv")).find("\r\n"), std::string::npos);

  const std::string first = CopyFixture(dir_, "rec_a.qlrx", "Lauf ä.qlrx");
  const std::string second = CopyFixture(dir_, "rec_b.qlrx", "Lauf ß.qlrx");
  const std::string merged = dir_.File("Gesamt €.dat");
  // The files are passed in the order second, first, and info must list their names in that same
  // order.
  const auto merge = Cli({"merge", second, first, "--out", merged});
  ASSERT_EQ(merge.exitCode, 0) << merge.stderrText;
  EXPECT_EQ(merge.stdoutText, "merged 2 files into " + merged + " (5 rows)\n");
  const auto mergedInfo = Cli({"info", merged});
  EXPECT_NE(mergedInfo.stdoutText.find("Merged from: Lauf ß.qlrx, Lauf ä.qlrx"), std::string::npos)
      << mergedInfo.stdoutText;
}

TEST_F(CliBadInput, ReadOnlyDataFilesAreReadAndNeverChanged) {
  const std::string file = CopyFixture(dir_, "own_tab.dat", "protected.dat");
  const std::string before = ReadTextFile(file);
  // Read permission only, for owner, group and others, so no one may write the file.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const auto info = Cli({"info", file});
  EXPECT_EQ(info.exitCode, 0) << info.stderrText;
  const auto converted = Cli({"convert", file});
  EXPECT_EQ(converted.exitCode, 0) << converted.stderrText;
  EXPECT_FALSE(converted.stdoutText.empty());
  const std::string other = CopyFixture(dir_, "own_tab.dat", "other.dat");
  // The merge targets the read-only file; it must fail with a message and leave the content byte
  // for byte as it was.
  const auto merge = Cli({"merge", other, CopyFixture(dir_, "own_tab.dat", "third.dat"), "--out", file});
  EXPECT_NE(merge.exitCode, 0);
  EXPECT_FALSE(merge.stderrText.empty());
  EXPECT_EQ(ReadTextFile(file), before);
}

// A conversion that cannot be written whole (a full disk) fails and leaves
// an earlier file of the target's name as it was, with nothing beside it.
TEST_F(CliBadInput, AConversionOnAFullDiskKeepsTheEarlierFile) {
  quorta::testsupport::SmallDisk disk(dir_.File("small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  const std::string data = CopyFixture(dir_, "own_tab.dat", "long.dat");
  // For each format, an earlier file is written, the disk is filled, and the conversion must fail
  // with exit 1, leaving the earlier text and no ".~part" file beside it. After Release the same
  // conversion must succeed and write more than the earlier text.
  for (const char* format : {"csv", "tsv", "json", "semicolon-csv", "xml", "xlsx"}) {
    const std::string target = disk.File(std::string("out.") + format);
    std::ofstream(target) << "the earlier file";
    disk.Fill();
    const auto converted = Cli({"convert", data, "--to", format, "--out", target});
    EXPECT_EQ(converted.exitCode, 1) << format << ": " << converted.stderrText;
    EXPECT_EQ(ReadTextFile(target), "the earlier file") << format;
    EXPECT_FALSE(std::filesystem::exists(target + ".~part")) << format;
    disk.Release();
    const auto written = Cli({"convert", data, "--to", format, "--out", target});
    EXPECT_EQ(written.exitCode, 0) << format << ": " << written.stderrText;
    EXPECT_GT(ReadTextFile(target).size(), std::string("the earlier file").size()) << format;
    // The target is removed so that each format starts from the same free space.
    std::filesystem::remove(target);
  }
}

TEST_F(CliBadInput, AFourGigabyteSparseFileIsNoDataFile) {
  const std::string sparse = dir_.File("huge.dat");
  { std::ofstream create(sparse, std::ios::binary); }
  std::error_code error;
  // Shifting 4 left by 30 gives 4294967296 bytes; the file is extended with zero bytes instead of
  // real data.
  std::filesystem::resize_file(sparse, std::uintmax_t{4} << 30, error);
  if (error) GTEST_SKIP() << "no sparse 4 GB file here: " << error.message();
  const std::string other = CopyFixture(dir_, "rec_a.qlrx", "a.qlrx");
  const struct {
    std::vector<std::string> args;
  } cases[] = {{{"info", sparse}}, {{"convert", sparse}}, {{"merge", other, sparse, "--out", dir_.File("m.dat")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    // Each command must exit 1 and name the offending file on stderr.
    EXPECT_NE(run.stderrText.find(sparse), std::string::npos) << run.stderrText;
  }
  // A merge that failed must not leave a partial output file.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("m.dat")));
}

}  // namespace
