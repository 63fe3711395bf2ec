// The serial log exports against quorta-sim: directory, header and data read
// in blocks as the sensor sends them, erasing, and the same log read over the
// serial bus, a KTP gateway and a QLXTCP gateway giving the same texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "linkcommon/LinkText.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using quorta::testsupport::SimProcess;

namespace {

// COM4 and the two gateway hosts all come from the same logging configuration built in the
// fixture.
constexpr int kCom = 4;
constexpr const char* kKtpHost = quorta::testsupport::kLoggingKtpHost;
constexpr const char* kTcpHost = quorta::testsupport::kLoggingQlxTcpHost;
// The data part of log 1 "Tank A": time stamps, states, min/max, sizes 2 and 4.
constexpr const char* kTankALayout = "2\r1\r1\r1\r2\r4\r";

// Splits a text into its fields at the separators. The joined block texts are compared through
// this split.
std::vector<std::string> Lines(const std::string& text) { return linkcommon::SplitFields(text); }

// Calls a block export until err is not 0; every call's text in order.
std::vector<std::string> Transfer(const std::function<std::string(std::int32_t*, std::int32_t*)>& block,
                                  std::int32_t& err) {
  // The position starts at 0, and each block export advances it through its pointer.
  std::vector<std::string> texts;
  std::int32_t position = 0;
  err = 0;
  // The text of the final call, the one that set err, is also kept, so a directory of two entries
  // gives three texts. The cap of 1000 calls makes a transfer that never ends fail the test
  // instead of hanging it.
  for (int call = 0; call < 1000 && err == 0; ++call) texts.push_back(block(&position, &err));
  return texts;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& text : texts) all += text;
  return all;
}

class SimLogTest : public ::testing::Test {
 protected:
  // Both loopback ports are chosen before the simulator starts because its configuration embeds
  // them. This works only because ktpPort_ and qlxTcpPort_ are declared before sim_, since members
  // are initialized in declaration order.
  explicit SimLogTest(int blockSize = 253)
      : ktpPort_(tcptest::FreeLoopbackPort()),
        qlxTcpPort_(tcptest::FreeLoopbackPort()),
        sim_(quorta::testsupport::LoggingSystemConfig(kCom, ktpPort_, qlxTcpPort_, blockSize)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  // Both the serial ports and the KTP connections are closed, because the tests use both.
  ~SimLogTest() override {
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  int ktpPort_;
  int qlxTcpPort_;
  SimProcess sim_;
};

class SmallBlockLogTest : public SimLogTest {
 protected:
  // A block size of 50 instead of 253 makes the device split every transfer over several calls.
  SmallBlockLogTest() : SimLogTest(50) {}
};

}  // namespace

// Each directory entry arrives in its own call, and the third call returns an empty text together
// with err 15, which ends the transfer.
TEST_F(SmallBlockLogTest, DirectoryOfTwoEntriesComesAs50And38Bytes) {
  std::int32_t err = -1;
  const auto texts = Transfer(
      [](std::int32_t* position, std::int32_t* e) { return std::string(GetDeviceLogDirectoryBlock_QLX(kCom, 'a', position, e)); },
      err);
  EXPECT_EQ(err, 15);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "1\r2\rTank A\r30\r0\r");
  EXPECT_EQ(texts[1], "2\r2\rRun B\r12\r0\r");
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0) << "a block export closes the port it opened";
}

// The header is joined from all its blocks before it is split. Across 24 fields, a field may
// arrive partly in one block and partly in the next.
TEST_F(SmallBlockLogTest, HeaderOfTwoChannelsGivesTwentyFourLines) {
  std::int32_t err = -1;
  const auto header = Lines(Joined(Transfer(
      [](std::int32_t* position, std::int32_t* e) { return std::string(GetDeviceLogHeaderBlock_QLX(kCom, 'a', 1, position, e)); },
      err)));
  EXPECT_EQ(err, 15);
  ASSERT_EQ(header.size(), 24u);
  EXPECT_EQ((std::vector<std::string>(header.begin(), header.begin() + 8)),
            (std::vector<std::string>{"2", "1", "1", "1", "30", "600", "0", "0"}));
  EXPECT_EQ((std::vector<std::string>(header.begin() + 8, header.begin() + 16)),
            (std::vector<std::string>{"0", "10000", "0", "0", "Sat", "%", "2", "2"}));
  EXPECT_EQ(header[20], "Temp");
  EXPECT_EQ(header[23], "4");
}

// With 24-byte records, the first 50-byte block holds 48 bytes of records and leaves 2 over. Those
// 2 plus the next 50 make 52, which again completes two records, so each of the first two texts
// gives 16 lines.
TEST_F(SmallBlockLogTest, RecordsOfTheLayoutExampleAreEightLinesOfTwentyFourBytes) {
  std::int32_t err = -1;
  const auto texts = Transfer(
      [](std::int32_t* position, std::int32_t* e) {
        return std::string(GetDeviceLogDataBlock_QLX(kCom, 'a', 1, kTankALayout, position, e));
      },
      err);
  EXPECT_EQ(err, 15);
  const auto lines = Lines(Joined(texts));
  // The log holds 30 records, and this layout gives 8 lines for each record.
  ASSERT_EQ(lines.size(), 30u * 8u);
  // 50-byte blocks: the first completes two records of 24 bytes, the second two more.
  EXPECT_EQ(Lines(texts[0]).size(), 16u);
  EXPECT_EQ(Lines(texts[1]).size(), 16u);
  // Record 3: time 180 s, state 3, Sat 30 (max 35, min 25), Temp 31 (36, 26).
  EXPECT_EQ((std::vector<std::string>(lines.begin() + 24, lines.begin() + 32)),
            (std::vector<std::string>{"180", "3", "30", "35", "25", "31", "36", "26"}));
  // Record 0 starts at index 0, and its time stamp is 0.
  EXPECT_EQ(lines[0], "0") << "the first record is stamped 01.01.2000 00:00:00";
}

TEST_F(SimLogTest, RefusalsAndFailures) {
  std::int32_t err = -1;
  std::int32_t position = 0;
  // The directory request does not open the port itself.
  EXPECT_EQ(RequestDeviceLogDirectory_QLX(kCom, 'a', &err), 0);
  EXPECT_EQ(err, 2);
  OpenPort_QLX(kCom, &err);
  ASSERT_EQ(err, 0);
  // Once the port is open, the request returns 2, the same count as the two entries the directory
  // transfer gives.
  EXPECT_EQ(RequestDeviceLogDirectory_QLX(kCom, 'a', &err), 2);
  EXPECT_EQ(err, 0);
  struct Case {
    const char* what;
    std::function<std::string(std::int32_t*, std::int32_t*)> call;
    int err;
  };
  // In every case position is reset to 0 before the call, and a refused call must leave it at 0
  // with an empty text. Both bad layouts give err 20 and the unknown log 9 gives 17, without any
  // block being read.
  const Case cases[] = {
      {"layout with three separators",
       [](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogDataBlock_QLX(kCom, 'a', 1, "2\r1\r1\r", p, e)); }, 20},
      {"layout without channels",
       [](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogDataBlock_QLX(kCom, 'a', 1, "0\r1\r1\r1\r", p, e)); }, 20},
      {"unknown log",
       [](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogHeaderBlock_QLX(kCom, 'a', 9, p, e)); }, 17},
      {"nobody at the address",
       [](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogDirectoryBlock_QLX(kCom, 'q', p, e)); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    position = 0;
    EXPECT_EQ(c.call(&position, &err), "");
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(position, 0);
  }
  // A file transfer with an empty file name is refused with err 49.
  EXPECT_EQ(RequestFileTransfer_QLX(kCom, 'a', 1, "", &err), 0);
  EXPECT_EQ(err, 49);
}

TEST_F(SimLogTest, EraseReturnsOneWhateverHappened) {
  std::int32_t err = -1;
  // The return value stays 1 in every case, so only err tells the outcomes apart: 17 for log 7,
  // which is not there, and again for log 1 once it has been erased.
  EXPECT_EQ(EraseDeviceLog_QLX(kCom, 'a', 7, &err), 1);
  EXPECT_EQ(err, 17);
  EXPECT_EQ(EraseDeviceLog_QLX(kCom, 'a', 1, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(EraseDeviceLog_QLX(kCom, 'a', 1, &err), 1);
  EXPECT_EQ(err, 17) << "the log is gone";
  // After log 1 is erased, only "Run B" is left in the directory.
  const auto directory = Joined(Transfer(
      [](std::int32_t* position, std::int32_t* e) { return std::string(GetDeviceLogDirectoryBlock_QLX(kCom, 'a', position, e)); },
      err));
  EXPECT_EQ(err, 15);
  EXPECT_EQ(directory, "2\r2\rRun B\r12\r0\r");
}

TEST_F(SimLogTest, FileTransferAndWholeMemoryErase) {
  std::int32_t err = -1;
  EXPECT_EQ(RequestFileTransfer_QLX(kCom, 'a', 3, "firmware.bin", &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SendFilePart_QLX(kCom, 'a', "1\r2\r300\rx\r", &err), 1) << "four bytes: 1, 2, 44 (low byte of 300), 0";
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SendFilePart_QLX(kCom, 'a', "", &err), 0) << "an empty part is refused by the device";
  EXPECT_EQ(SendFilePart_QLX(kCom, 'q', "1\r", &err), 0);
  EXPECT_EQ(err, 2) << "nobody at the address";
  // After the whole memory is erased, the very first directory block is empty and gives err 16
  // instead of 15.
  EXPECT_EQ(EraseDK7700DeviceMemory_QLX(kCom, 'a', &err), 1);
  EXPECT_EQ(err, 0);
  std::int32_t position = 0;
  EXPECT_STREQ(GetDeviceLogDirectoryBlock_QLX(kCom, 'a', &position, &err), "");
  EXPECT_EQ(err, 16) << "no logs are left";
}

TEST_F(SimLogTest, OneLogGivesTheSameTextsOverSerialKtpAndQlxTcp) {
  std::int32_t err = -1;
  // The log number is chosen by comparing pointers, not string contents. This works because the
  // loop variable holds the same constant kTankALayout points to.
  for (const char* layout : {kTankALayout, "2\r0\r0\r0\r2\r4\r"}) {
    const int log = layout == kTankALayout ? 1 : 2;
    SCOPED_TRACE(log);
    const auto serialHeader = Joined(Transfer(
        [&](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogHeaderBlock_QLX(kCom, 'a', log, p, e)); }, err));
    EXPECT_EQ(err, 15);
    const auto serialData = Joined(Transfer(
        [&](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogDataBlock_QLX(kCom, 'a', log, layout, p, e)); },
        err));
    EXPECT_EQ(err, 15);

    // KTP returns the whole header in one call. Like the block transfers through both gateways, it
    // ends with err 44, while the serial transfers end with 15.
    const std::string ktpHeader = GetDeviceLogHeader_KTP(kKtpHost, ktpPort_, log, &err);
    EXPECT_EQ(err, 44);
    const auto ktpData = Joined(Transfer(
        [&](std::int32_t* p, std::int32_t* e) { return std::string(GetDeviceLogDataBlock_KTP(kKtpHost, ktpPort_, log, layout, p, e)); },
        err));
    EXPECT_EQ(err, 44);

    const auto tcpHeader = Joined(Transfer(
        [&](std::int32_t* p, std::int32_t* e) {
          return std::string(GetDeviceLogHeaderBlock_QLXTCP(kTcpHost, qlxTcpPort_, 'a', log, p, e));
        },
        err));
    EXPECT_EQ(err, 44);
    const auto tcpData = Joined(Transfer(
        [&](std::int32_t* p, std::int32_t* e) {
          return std::string(GetDeviceLogDataBlock_QLXTCP(kTcpHost, qlxTcpPort_, 'a', log, layout, p, e));
        },
        err));
    EXPECT_EQ(err, 44);

    EXPECT_EQ(Lines(serialHeader).size(), 24u);
    EXPECT_EQ(serialHeader, ktpHeader);
    EXPECT_EQ(serialHeader, tcpHeader);
    // Log 2 has 12 records, the count the directory gives for "Run B". Its second layout gives 2
    // lines per record.
    EXPECT_EQ(Lines(serialData).size(), log == 1 ? 30u * 8u : 12u * 2u);
    EXPECT_EQ(serialData, ktpData);
    EXPECT_EQ(serialData, tcpData);
  }
}
