// The test helpers that other tests build on: PtyPair, FrameReader and the
// failure path of SimProcess.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/FdIo.h"
#include "tests/support/FrameReader.h"
#include "tests/support/PtyPair.h"
#include "linkcommon/QlxFrame.h"
#include "tests/support/SimProcess.h"

namespace quorta::testsupport {
namespace {

namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;

TEST(SimSupportPtyPair, BytesTravelBothWaysUnchanged) {
  PtyPair pty;
  // OpenRawTty opens the slave side in raw mode, so no byte is translated on the way.
  UniqueFd client = OpenRawTty(pty.SlavePath());
  // Every byte value, including the ones a cooked terminal would translate.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  WriteBytes(client.Get(), all);
  // Waits up to 3 seconds for exactly all.size() bytes.
  EXPECT_EQ(pty.ReadMaster(all.size(), 3s), all);
  pty.WriteMaster(all);
  EXPECT_EQ(ReadBytes(client.Get(), all.size(), 3s), all);
}

TEST(SimSupportPtyPair, HangUpsAreSeenOnTheRightSide) {
  PtyPair pty;
  {
    // Opened and closed again at once, when the scope ends.
    UniqueFd first = OpenRawTty(pty.SlavePath());
  }
  // The pair holds the slave itself, so a client closing its end is no hang-up.
  EXPECT_FALSE(WaitForHangup(pty.MasterFd(), 300ms));
  UniqueFd client = OpenRawTty(pty.SlavePath());
  pty.CloseMaster();
  // Closing the master is reported as a hang-up on the client side.
  EXPECT_TRUE(WaitForHangup(client.Get(), 3s));

  PtyPair released;
  UniqueFd only = OpenRawTty(released.SlavePath());
  // After ReleaseSlave the pair no longer holds the slave, so closing the last client descriptor
  // hangs up the master.
  released.ReleaseSlave();
  only.Reset();
  EXPECT_TRUE(WaitForHangup(released.MasterFd(), 3s));
}

TEST(SimSupportFrameReader, AssemblesFramesFromPiecesAndKeepsEveryByte) {
  PtyPair pty;
  UniqueFd client = OpenRawTty(pty.SlavePath());
  FrameReader reader(client.Get());
  const Bytes frame = qlx::EncodeFrame(qlx::kMasterAddress, qlx::cmdIdentity, Bytes{'a', 'b', 'c'});
  // A stray 0x55 arrives first, then only 3 bytes of the frame. The reader must skip the junk and
  // wait on the partial frame, returning nullopt after 200 ms, then decode once the rest arrives.
  // BytesSeen still keeps the 0x55.
  pty.WriteMaster(Bytes{0x55});
  pty.WriteMaster(std::span(frame).first(3));
  EXPECT_EQ(reader.Next(200ms), std::nullopt);
  pty.WriteMaster(std::span(frame).subspan(3));
  const auto decoded = reader.Next(3s);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->checksumOk);
  EXPECT_THAT(decoded->data, testing::ElementsAre('a', 'b', 'c'));
  Bytes expectedSeen{0x55};
  expectedSeen.insert(expectedSeen.end(), frame.begin(), frame.end());
  EXPECT_EQ(reader.BytesSeen(), expectedSeen);
}

TEST(SimSupportSimProcess, AFailedStartReportsTheSimulatorsReason) {
  try {
    // The simulator rejects the address "A" and exits with code 2. The SimProcess constructor
    // throws with that exit code and the simulator's reason.
    SimProcess sim(R"({"buses": [{"com": 3, "sensors": [{"address": "A", "identity": "x"}]}]})");
    FAIL() << "started";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("exit code 2"));
    EXPECT_THAT(error.what(), testing::HasSubstr("is not a bus address"));
  }
}

TEST(SimSupportSimProcess, ControlLinesToAnEndedSimulatorFailWithAnException) {
  SimProcess sim(R"({"buses": [{"com": 3, "sensors": [{"address": "a", "identity": "PX52 1.00"}]}]})");
  // Stop returns the simulator's exit code, 0 here. A control line sent afterwards throws
  // runtime_error.
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_THROW(sim.Send("fault 3 a none"), std::runtime_error);
}

}  // namespace
}  // namespace quorta::testsupport
