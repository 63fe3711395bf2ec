/*
 * Checks how ComPortMap numbers serial ports, using a fake tty class folder and driver folders
 * built in a temporary directory, plus an optional ini that assigns COM numbers by hand. AddTty
 * makes one port folder with a device/driver link and an optional UART type file. Load takes the
 * ini path and that folder and yields entries of number, device path, driver and whether the ini
 * named them. ComPortsIniPath picks where the ini lives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linkcommon/ComPortMap.h"

namespace fs = std::filesystem;
using linkcommon::ComPortMap;

namespace {

// A fake /sys/class/tty and /dev in a temporary folder.
class ComPortMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the process and the test so runs and tests do not share a folder; leftovers from
    // an aborted run are removed first.
    root_ = fs::temp_directory_path() / ("comportmap-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys");
    fs::create_directories(root_ / "drivers" / "cp210x");
    fs::create_directories(root_ / "drivers" / "serial8250");
  }
  void TearDown() override { fs::remove_all(root_); }

  void AddTty(const std::string& name, const std::string& driver, const std::string& uartType = "") {
    const auto dir = root_ / "sys" / name;
    fs::create_directories(dir / "device");
    // The driver name reported for a port is read from this link, as the driver checks below show.
    fs::create_directory_symlink(root_ / "drivers" / driver, dir / "device" / "driver");
    if (!uartType.empty()) std::ofstream(dir / "type") << uartType << "\n";
  }

  std::string WriteIni(const std::string& text) {
    const auto path = root_ / "comports.ini";
    std::ofstream(path) << text;
    return path.string();
  }

  fs::path root_;
};

}  // namespace

TEST_F(ComPortMapTest, AutomaticNumberingInFixedBlocks) {
  AddTty("ttyS0", "serial8250", "4");
  AddTty("ttyS1", "serial8250", "0");  // no UART behind it
  AddTty("ttyUSB0", "cp210x");
  AddTty("ttyUSB2", "cp210x");
  AddTty("ttyACM1", "cp210x");
  fs::create_directories(root_ / "sys" / "tty0");  // not a serial port

  // An empty ini path means no ini. Numbers come in fixed blocks: ttyS0 gives 1 and ttyUSBn gives
  // 33+n, so ttyUSB2 is 35 with 34 left free, and ttyACM1 gives 98. ttyS1 with UART type 0 and
  // tty0 without a device are left out.
  const auto map = ComPortMap::Load("", (root_ / "sys").string());
  std::vector<std::pair<int, std::string>> got;
  for (const auto& e : map.Entries()) got.emplace_back(e.number, e.devicePath);
  const std::vector<std::pair<int, std::string>> expected{
      {1, "/dev/ttyS0"}, {33, "/dev/ttyUSB0"}, {35, "/dev/ttyUSB2"}, {98, "/dev/ttyACM1"}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(map.Find(33)->driver, "cp210x");
  EXPECT_TRUE(ComPortMap::IsFastBridgeDriver(map.Find(33)->driver));
  EXPECT_FALSE(ComPortMap::IsFastBridgeDriver(map.Find(1)->driver));
  EXPECT_EQ(map.Find(2), nullptr);
}

TEST_F(ComPortMapTest, IniEntriesWinAndAreNotNumberedTwice) {
  AddTty("ttyUSB0", "cp210x");
  AddTty("ttyUSB1", "cp210x");
  // Keys match regardless of case and surrounding spaces, and COM300 and COMx are dropped. COM3
  // names ttyUSB1, which still gets its driver from the fake folder, and COM33 takes the number
  // ttyUSB0 would have had, so ttyUSB0 gets none and two entries remain.
  const auto ini = WriteIni("; ports of the test bench\n[ports]\ncom3 = /dev/ttyUSB1\nCOM33=/dev/pts/7\nCOM300=/dev/x\nCOMx=/dev/y\n");
  const auto map = ComPortMap::Load(ini, (root_ / "sys").string());
  ASSERT_NE(map.Find(3), nullptr);
  EXPECT_EQ(map.Find(3)->devicePath, "/dev/ttyUSB1");
  EXPECT_TRUE(map.Find(3)->fromIniFile);
  EXPECT_EQ(map.Find(3)->driver, "cp210x");
  EXPECT_EQ(map.Find(33)->devicePath, "/dev/pts/7");  // the ini takes the number from ttyUSB0
  EXPECT_EQ(map.Find(34), nullptr);                   // ttyUSB1 is already COM3
  EXPECT_EQ(map.Entries().size(), 2u);
}

TEST_F(ComPortMapTest, MissingOrGarbageIniIsAnEmptyMap) {
  EXPECT_TRUE(ComPortMap::Load((root_ / "none.ini").string(), (root_ / "nosys").string()).Entries().empty());
  // The explicit length keeps the NUL byte in the file.
  const auto ini = WriteIni(std::string("\x00\xFF[[[\n=\n", 7));
  EXPECT_TRUE(ComPortMap::Load(ini, (root_ / "nosys").string()).Entries().empty());
}

TEST_F(ComPortMapTest, IniPathOverrideAndFolder) {
  ::setenv("QUORTA_COMPORTS_INI", "/tmp/x/comports.ini", 1);
  // The environment variable overrides the folder; once it is unset, the ini is comports.ini in
  // the given folder.
  EXPECT_EQ(linkcommon::ComPortsIniPath(root_.string()), "/tmp/x/comports.ini");
  ::unsetenv("QUORTA_COMPORTS_INI");
  EXPECT_EQ(linkcommon::ComPortsIniPath(root_.string()), (root_ / "comports.ini").string());
}
