// The serial port object on a pseudo-terminal: rates and modem lines, seen
// through its ioctl seam.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "serlink32/Com3Connector.h"
#include "serlink32/TermiosBaud.h"
#include "serlink32/V24Port.h"
#include "tests/support/CallCost.h"
#include "tests/support/TempDir.h"

namespace {

// The master side of a pseudo-terminal; the port opens its slave.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) slave_ = ::ptsname(master_);
  }
  ~PseudoTerminal() { CloseMaster(); }
  // The device goes away: the slave side hangs up.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& Slave() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};

struct IoctlCall {
  unsigned long request;
  int argument;
};

}  // namespace

TEST(V24Port, ModemLinesAreLoweredUnlessTheirHandshakeIsOn) {
  const struct {
    int mode;
    int lowered;
  } cases[] = {
      {0, TIOCM_DTR | TIOCM_RTS},  // what the library always uses
      {2, TIOCM_DTR},              // RTS belongs to the RTS/CTS handshake
      {3, TIOCM_RTS},              // DTR belongs to the DTR/DSR handshake
  };
  for (const auto& c : cases) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.Slave().empty());
    serlink::TV24Port port;
    std::vector<IoctlCall> calls;
    port.SetIoctl([&](int, unsigned long request, int* argument) {
      calls.push_back({request, argument != nullptr ? *argument : -1});
      return 0;
    });
    ASSERT_TRUE(port.Open(terminal.Slave(), 16384, 1024));
    EXPECT_TRUE(calls.empty()) << "opening alone sets nothing";
    ASSERT_TRUE(port.Configure(9600, c.mode));
    ASSERT_EQ(calls.size(), 1u) << c.mode;
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(TIOCMBIC)) << c.mode;
    EXPECT_EQ(calls[0].argument, c.lowered) << c.mode;
  }
}

TEST(V24Port, ARefusedModemLineCallDoesNotFailTheConfiguration) {
  PseudoTerminal terminal;
  serlink::TV24Port port;
  port.SetIoctl([](int, unsigned long, int*) {
    errno = ENOTTY;
    return -1;
  });
  ASSERT_TRUE(port.Open(terminal.Slave(), 16384, 1024));
  EXPECT_TRUE(port.Configure(9600, 0));
}

TEST(V24Port, AnyPositiveRateReachesTheDevice) {
  for (int baud : {300, 9600, 12345, 250000, 460800, 1000000}) {
    PseudoTerminal terminal;
    serlink::TV24Port port;
    ASSERT_TRUE(port.Open(terminal.Slave(), 16384, 1024));
    ASSERT_TRUE(port.Configure(baud, 0)) << baud << ": " << port.LastError();
    const int fd = ::open(terminal.Slave().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(serlink::BaudRateOf(fd), baud);
    ::close(fd);
  }
  for (int baud : {0, -1}) {
    PseudoTerminal terminal;
    serlink::TV24Port port;
    ASSERT_TRUE(port.Open(terminal.Slave(), 16384, 1024));
    EXPECT_FALSE(port.Configure(baud, 0)) << baud;
  }
}

TEST(V24Port, AHungUpTerminalIsNotReadableAndTheNextOpenStartsAfresh) {
  PseudoTerminal terminal;
  serlink::TV24Port port;
  ASSERT_TRUE(port.Open(terminal.Slave(), 16384, 1024));
  ASSERT_TRUE(port.Configure(9600, 0));
  EXPECT_EQ(port.WaitReadable(std::chrono::milliseconds(0)), serlink::WaitResult::Timeout);
  // poll() reports a hung-up terminal as readable too; reading it gives end of file at once.
  terminal.CloseMaster();
  EXPECT_EQ(port.WaitReadable(std::chrono::milliseconds(1000)), serlink::WaitResult::HungUp);

  PseudoTerminal again;
  ASSERT_TRUE(port.Open(again.Slave(), 16384, 1024));
  ASSERT_TRUE(port.Configure(9600, 0));
  EXPECT_EQ(port.WaitReadable(std::chrono::milliseconds(0)), serlink::WaitResult::Timeout);
}

// A device whose reads end (end of file) although poll() keeps calling it
// readable, as some adapters do when unplugged: the null device behaves so.
TEST(V24Port, ALineWhoseReadsEndIsHungUpAndTheByteWaitDoesNotSpinOnIt) {
  const char* path = "/dev/null";

  serlink::TV24Port port;
  ASSERT_TRUE(port.Open(path, 16384, 1024));
  EXPECT_EQ(port.WaitReadable(std::chrono::milliseconds(0)), serlink::WaitResult::Readable);
  std::uint8_t byte = 0;
  EXPECT_EQ(port.Read(&byte, 1), 0u);
  EXPECT_EQ(port.WaitReadable(std::chrono::milliseconds(1000)), serlink::WaitResult::HungUp);

  port.Close();

  // The byte wait of an exchange on a fresh line of that kind.
  auto line = std::make_unique<serlink::TV24Port>();
  ASSERT_TRUE(line->Open(path, 16384, 1024));
  serlink::TCom3Connector connector;
  connector.SetTimeout(1000);
  connector.AttachLine(0, std::move(line), 9600);
  std::optional<std::uint8_t> read;
  const auto cost = quorta::testsupport::MeasureCall([&] { read = connector.TryReadByte(); });
  EXPECT_FALSE(read.has_value());
  EXPECT_LT(cost.wall, std::chrono::milliseconds(500));
  EXPECT_LT(cost.cpu, std::chrono::milliseconds(200));
  EXPECT_FALSE(connector.IsOpen()) << "a hung-up line counts as closed";
}

TEST(V24Port, AFileOrFolderThatIsNoPortIsRefusedWithItsReason) {
  quorta::testsupport::TempDir dir;
  const std::string regular = dir.Write("frames.bin", "");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{regular, "not a serial port (a regular file)"}, {dir.Path(), "not a serial port (a folder)"}};
  for (const auto& c : cases) {
    serlink::TV24Port port;
    EXPECT_FALSE(port.Open(c.path, 16384, 1024)) << c.path;
    EXPECT_EQ(port.LastError(), c.path + ": " + c.reason);
  }
  EXPECT_EQ(quorta::testsupport::ReadTextFile(regular), "") << "nothing written into the file";
}
