// Port table, open failures and the library's fixed texts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/serlink32/ScriptedPeer.h"
#include "serlink32/serlink32.h"

using namespace serlink_test;

namespace {

// Reads a whole file into a string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PortTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAllPorts_QLX(); }
  // The library writes its log into the peer's folder, as ScriptedPeer sets through
  // QUORTA_LINK_LOG.
  std::string LinkLog() const { return ReadFile(peer_.Folder() / "link.log"); }
  // Appends a COMn=path line to the peer's ini file, so the library finds further port numbers.
  void MapCom(int com, const std::string& path) {
    std::ofstream(peer_.Folder() / "comports.ini", std::ios::app) << "COM" << com << "=" << path << "\n";
  }

  // The peer maps COM 4 to its pseudo-terminal.
  ScriptedPeer peer_{4};
};

}  // namespace

TEST_F(PortTest, NumbersOutsideTheTable) {
  // 0 and 256 lie outside the port table: the queries answer 0, closing reports no error and
  // opening gives 8.
  EXPECT_EQ(IsPortOpened_QLX(0), 0);
  EXPECT_EQ(IsPortOpened_QLX(256), 0);
  std::int32_t err = -1;
  ClosePort_QLX(0, &err);
  EXPECT_EQ(err, 0);
  OpenPortExt_QLX(300, 9600, &err);
  EXPECT_EQ(err, 8);
  EXPECT_EQ(IsPortOpened_QLX(300), 0);
  OpenPort_QLX(0, &err);
  EXPECT_EQ(err, 8);
}

TEST_F(PortTest, PortHeldByAnotherProgram) {
  const int holder = ::open(peer_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  // An exclusive flock held on another descriptor makes the library's open fail with 8.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  std::int32_t err = -1;
  OpenPortExt_QLX(4, 9600, &err);
  EXPECT_EQ(err, 8);
  EXPECT_EQ(IsPortOpened_QLX(4), 0) << "the entry exists but its port is not open";
  const std::string log = LinkLog();
  EXPECT_NE(log.find("Did not open com port"), std::string::npos);
  EXPECT_NE(log.find("held by another process"), std::string::npos);
  EXPECT_NE(log.find("(COM 4: ERROR 8)"), std::string::npos);
  ClosePort_QLX(4, &err);
  EXPECT_EQ(err, 0);
  ::close(holder);
  // Once released, the port opens.
  OpenPortExt_QLX(4, 9600, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_QLX(4), 1);
}

TEST_F(PortTest, MissingDeviceAndUnmappedNumber) {
  // A mapped path that does not exist and a number with no mapping both fail with 8, each with its
  // own log text.
  MapCom(5, "/dev/does-not-exist-quorta");
  std::int32_t err = -1;
  OpenPortExt_QLX(5, 9600, &err);
  EXPECT_EQ(err, 8);
  EXPECT_NE(LinkLog().find("/dev/does-not-exist-quorta: No such file or directory"), std::string::npos);

  OpenPortExt_QLX(200, 9600, &err);
  EXPECT_EQ(err, 8);
  EXPECT_NE(LinkLog().find("COM200 is not mapped"), std::string::npos);

  // A device call on such a port reports the blocked port and sends nothing.
  SearchBusDevice_QLX(5, 'a', &err);
  EXPECT_EQ(err, 8);
  EXPECT_EQ(GetDeviceChannelCount_QLX(5, 'a', &err), -1);
  EXPECT_EQ(err, 2) << "the channel count reports any failure as a receive error";
}

TEST_F(PortTest, NotADeviceThatTakesTerminalSettings) {
  // /dev/null opens but rejects terminal settings, so the failure comes from the init step.
  MapCom(6, "/dev/null");
  std::int32_t err = -1;
  OpenPortExt_QLX(6, 9600, &err);
  EXPECT_EQ(err, 8);
  EXPECT_NE(LinkLog().find("Did not init com port"), std::string::npos);
  EXPECT_EQ(IsPortOpened_QLX(6), 0);
}

TEST_F(PortTest, AnyPositiveBaudRateOpensOthersDoNot) {
  std::int32_t err = -1;
  // Zero and negative rates are refused with 8 and leave the port closed.
  for (int baud : {0, -9600}) {
    OpenPortExt_QLX(4, baud, &err);
    EXPECT_EQ(err, 8) << baud;
    EXPECT_EQ(IsPortOpened_QLX(4), 0) << baud;
  }
  // Rates between the fixed speed constants (a scan setting is a free number).
  for (int baud : {12345, 250000, 9600}) {
    OpenPortExt_QLX(4, baud, &err);
    EXPECT_EQ(err, 0) << baud;
    EXPECT_EQ(IsPortOpened_QLX(4), 1) << baud;
  }
}

TEST_F(PortTest, NoPermission) {
  // An empty file with every permission removed is mapped as COM 9, so opening it fails for lack
  // of permission.
  const auto path = peer_.Folder() / "locked-device";
  std::ofstream(path) << "";
  std::filesystem::permissions(path, std::filesystem::perms::none);
  MapCom(9, path.string());
  // Root opens every device: then the call runs in a child that has given up root.
  std::filesystem::permissions(peer_.Folder(), std::filesystem::perms::all);
  std::filesystem::permissions(peer_.Folder() / "comports.ini", std::filesystem::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit 100 marks a failed drop of privileges; otherwise the error code becomes the exit status
    // the parent checks.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    std::int32_t err = -1;
    OpenPortExt_QLX(9, 9600, &err);
    ::_exit(err);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 8);
  // The log explains the refusal and names the dialout group.
  EXPECT_NE(LinkLog().find("Permission denied"), std::string::npos);
  EXPECT_NE(LinkLog().find("dialout"), std::string::npos);
}

TEST_F(PortTest, DefaultRateIsTheSlowOneForOrdinaryPorts) {
  std::int32_t err = -1;
  // OpenPort without a rate opens at 9600, as the log line shows.
  OpenPort_QLX(4, &err);
  EXPECT_EQ(err, 0);
  EXPECT_NE(LinkLog().find(" OPEN PORT: COM 4, 9600"), std::string::npos);
}

TEST(SerlinkTexts, VersionsAndErrorTexts) {
  EXPECT_DOUBLE_EQ(GetDLLVersion_QLX(), 1.86);
  EXPECT_EQ(GetDLLVersionInt_QLX(), 186);
  EXPECT_STREQ(GetDLLVersionText_QLX(), "V01.86 20.09.2024");
  // A known code without a text, such as 24, gives only its number; codes outside the table, such
  // as -1 and 50, give the protocol error text.
  EXPECT_STREQ(GetErrorStateText_QLX(7), "7: invalid checksum");
  EXPECT_STREQ(GetErrorStateText_QLX(24), "24: ");
  EXPECT_STREQ(GetErrorStateText_QLX(-1), "11: protocol error");
  EXPECT_STREQ(GetErrorStateText_QLX(50), "11: protocol error");
}
