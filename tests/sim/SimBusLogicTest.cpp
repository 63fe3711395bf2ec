// The bus logic without a pseudo-terminal: who answers, how faults and
// collisions look, how the transmitter paces bytes, and the control lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/BusDispatcher.h"
#include "sim/ControlCommand.h"
#include "sim/PacedTransmitter.h"
#include "linkcommon/QlxFrame.h"
#include "sim/SimConfig.h"

namespace quorta::sim {
namespace {

namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using testing::ElementsAre;

// The first byte of an answer, 0 for an empty one (so a comparison fails instead of crashing).
std::uint8_t FirstByte(const Bytes& data) { return data.empty() ? 0 : data.front(); }

// The request is built already marked with a good check byte, as the decoder marks a well-formed
// frame.
qlx::Frame Request(std::uint8_t destination, std::uint8_t command, Bytes data = {}) {
  return qlx::Frame{destination, command, std::move(data), true};
}

// Decodes everything sent in reply to one request.
std::vector<qlx::Frame> Decode(const std::vector<Outgoing>& replies) {
  // One decoder is fed all replies in turn, so a frame spread over several outgoing packets still
  // comes out whole.
  qlx::FrameDecoder decoder;
  std::vector<qlx::Frame> frames;
  for (const auto& reply : replies)
    for (auto& frame : decoder.Feed(reply.bytes)) frames.push_back(std::move(frame));
  return frames;
}

// One bus on COM 1 carries three sensors: a, b, and the gateway g with four throughput ports and a
// late delay of 1500 ms.
class SimBusDispatch : public testing::Test {
 protected:
  SimBusDispatch()
      : dispatcher_(ParseConfig(R"({"buses": [{"com": 1, "sensors": [
            {"address": "a", "identity": "PX52 1.24"},
            {"address": "b", "identity": "WT2 2.05"},
            {"address": "g", "identity": "GW-D-9 2.31", "throughputPorts": 4, "lateMs": 1500}]}]})")
                        .buses[0]
                        .sensors,
                    5, now_) {}

  std::vector<Outgoing> Ask(std::uint8_t destination, std::uint8_t command, Bytes data = {}) {
    return dispatcher_.OnRequest(Request(destination, command, std::move(data)), now_);
  }

  // now_ is declared before dispatcher_, so it is set before the constructor hands it to the
  // dispatcher. Members are built in declaration order.
  const SimClock::time_point now_ = SimClock::now();
  BusDispatcher dispatcher_;
};

// The answer leaves at once, comes from the master address, and carries the identity text ended by
// a zero byte. A destination with no sensor gets no answer.
TEST_F(SimBusDispatch, TheSensorAtTheDestinationAnswersFromTheMasterAddress) {
  const auto replies = Ask('b', qlx::cmdIdentity);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].notBefore, now_);
  EXPECT_EQ(replies[0].bytes, qlx::EncodeFrame(qlx::kMasterAddress, qlx::cmdIdentity,
                                               Bytes{'W', 'T', '2', ' ', '2', '.', '0', '5', 0}));
  EXPECT_TRUE(Ask('z', qlx::cmdIdentity).empty());
}

// A request with a bad check byte, or one addressed to the master address, gets no answer.
TEST_F(SimBusDispatch, RequestsWithABadCheckByteOrFromTheMasterAddressAreIgnored) {
  auto broken = Request('a', qlx::cmdIdentity);
  broken.checksumOk = false;
  EXPECT_TRUE(dispatcher_.OnRequest(broken, now_).empty());
  EXPECT_TRUE(Ask(qlx::kMasterAddress, qlx::cmdIdentity).empty());
}

TEST_F(SimBusDispatch, AnyDeviceAddressCollidesWhenSeveralAnswer) {
  // All three sensors answer the identity request, and their overlapping bytes decode as a single
  // frame that fails its check.
  const auto collided = Decode(Ask(qlx::kAnyDevice, qlx::cmdIdentity));
  ASSERT_EQ(collided.size(), 1u);
  EXPECT_FALSE(collided[0].checksumOk);

  // Only the gateway knows command 19, so it alone answers.
  const auto gateway = Decode(Ask(qlx::kAnyDevice, qlx::cmdThroughputMode));
  ASSERT_EQ(gateway.size(), 1u);
  EXPECT_TRUE(gateway[0].checksumOk);
  // The answer data is the gateway's configured number of throughput ports, 4.
  EXPECT_THAT(gateway[0].data, ElementsAre(4));

  // Silent sensors take no part: with one left, its answer is clean.
  ASSERT_TRUE(dispatcher_.SetFault('a', Fault::silent));
  ASSERT_TRUE(dispatcher_.SetFault('g', Fault::silent));
  const auto single = Decode(Ask(qlx::kAnyDevice, qlx::cmdIdentity));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_TRUE(single[0].checksumOk);
  EXPECT_EQ(FirstByte(single[0].data), 'W');
}

// SetFault returns false for an address with no sensor. Each fault replaces the one before it on
// that sensor.
TEST_F(SimBusDispatch, FaultsShapeTheAnswer) {
  ASSERT_TRUE(dispatcher_.SetFault('a', Fault::silent));
  EXPECT_TRUE(Ask('a', qlx::cmdIdentity).empty());

  ASSERT_TRUE(dispatcher_.SetFault('a', Fault::badChecksum));
  const auto broken = Decode(Ask('a', qlx::cmdIdentity));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_FALSE(broken[0].checksumOk);
  // The frame is still sent whole, with the first byte of the PX52 identity, and only its check
  // byte is wrong.
  EXPECT_EQ(FirstByte(broken[0].data), 'P');

  ASSERT_TRUE(dispatcher_.SetFault('g', Fault::late));
  const auto late = Ask('g', qlx::cmdIdentity);
  ASSERT_EQ(late.size(), 1u);
  // The late fault delays the answer by the sensor's lateMs, 1500 ms. The answer itself still
  // decodes.
  EXPECT_EQ(late[0].notBefore, now_ + milliseconds(1500));
  EXPECT_EQ(Decode(late).size(), 1u);

  ASSERT_TRUE(dispatcher_.SetFault('b', Fault::garbage));
  // The garbage changes from call to call, so fifty tries check that every answer is non-empty and
  // never holds a start byte a decoder could lock on to.
  for (int i = 0; i < 50; ++i) {
    const auto garbage = Ask('b', qlx::cmdIdentity);
    ASSERT_EQ(garbage.size(), 1u);
    EXPECT_FALSE(garbage[0].bytes.empty());
    EXPECT_THAT(garbage[0].bytes, testing::Not(testing::Contains(qlx::kStx)));
  }

  ASSERT_TRUE(dispatcher_.SetFault('b', Fault::none));
  EXPECT_TRUE(Decode(Ask('b', qlx::cmdIdentity)).at(0).checksumOk);
  EXPECT_FALSE(dispatcher_.SetFault('q', Fault::silent));
}

// The answer to the address change carries the new address 'm'. From then on 'a' stays silent and
// 'm' answers.
TEST_F(SimBusDispatch, ANewBusAddressTakesEffectOnTheBus) {
  const auto moved = Decode(Ask('a', qlx::cmdBusAddress, {'m'}));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_THAT(moved[0].data, ElementsAre('m'));
  EXPECT_TRUE(Ask('a', qlx::cmdIdentity).empty());
  EXPECT_EQ(Decode(Ask('m', qlx::cmdIdentity)).size(), 1u);
}

using Clock = PacedTransmitter::Clock;

// A rate of 0 turns pacing off. Every due packet comes out in one call in enqueue order, after
// which the queue is idle and nothing is due.
TEST(SimPacedTransmitter, WithoutPacingPacketsLeaveAtOnceInOrder) {
  PacedTransmitter transmitter(0);
  const auto t0 = Clock::now();
  transmitter.Enqueue({1, 2, 3}, t0);  // an echo
  transmitter.Enqueue({4, 5}, t0);     // the answer after it
  EXPECT_THAT(transmitter.DueBytes(t0), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_TRUE(transmitter.Idle());
  EXPECT_EQ(transmitter.NextDue(), std::nullopt);
}

// At 10 bits per byte, 9600 baud gives 1.0417 ms per byte. At 5.3 ms the bytes due at 1.04, 2.08,
// 3.13, 4.17 and 5.21 ms are out, giving 5 bytes. At 20 ms the last four bytes of the first packet
// and then the 9 follow, for 11 bytes in all.
TEST(SimPacedTransmitter, BytesLeaveAtTenBitsPerByte) {
  PacedTransmitter transmitter(9600);  // 1.0417 ms per byte
  const auto t0 = Clock::now();
  transmitter.Enqueue(Bytes(10, 7), t0);
  transmitter.Enqueue({9}, t0);
  EXPECT_EQ(transmitter.DueBytes(t0).size(), 1u);
  ASSERT_TRUE(transmitter.NextDue().has_value());
  EXPECT_GT(*transmitter.NextDue(), t0);
  EXPECT_EQ(transmitter.DueBytes(t0 + std::chrono::microseconds(5300)).size(), 5u);  // bytes 2..6
  const auto rest = transmitter.DueBytes(t0 + milliseconds(20));
  EXPECT_THAT(rest, ElementsAre(7, 7, 7, 7, 9));
  EXPECT_TRUE(transmitter.Idle());
}

// Packets leave by due time rather than by enqueue order, so the packet added second goes first.
// The late packet is then the next due time and comes out at exactly 1500 ms, not at 1499.
TEST(SimPacedTransmitter, ALateAnswerDoesNotHoldBackOneDueEarlier) {
  PacedTransmitter transmitter(0);
  const auto t0 = Clock::now();
  transmitter.Enqueue({1}, t0 + milliseconds(1500));
  transmitter.Enqueue({2}, t0);
  EXPECT_THAT(transmitter.DueBytes(t0), ElementsAre(2));
  EXPECT_EQ(transmitter.NextDue(), t0 + milliseconds(1500));
  EXPECT_TRUE(transmitter.DueBytes(t0 + milliseconds(1499)).empty());
  EXPECT_THAT(transmitter.DueBytes(t0 + milliseconds(1500)), ElementsAre(1));
}

// The result is a variant: one command type per verb, or BadCommand with a reason. The COM port
// may carry a "COM" prefix and must be 1 to 255. The address may be a character or a number, and
// extra blanks are ignored. The TCP port must be at most 65535.
TEST(SimControlCommand, ParsesEveryCommandAndExplainsBadLines) {
  const auto fault = ParseControlLine("fault 3 a badchecksum");
  ASSERT_TRUE(std::holds_alternative<FaultCommand>(fault));
  EXPECT_EQ(std::get<FaultCommand>(fault).com, 3);
  EXPECT_EQ(std::get<FaultCommand>(fault).address, 'a');
  EXPECT_EQ(std::get<FaultCommand>(fault).fault, Fault::badChecksum);

  const auto numeric = ParseControlLine("  fault COM12   200 none ");
  ASSERT_TRUE(std::holds_alternative<FaultCommand>(numeric));
  EXPECT_EQ(std::get<FaultCommand>(numeric).com, 12);
  EXPECT_EQ(std::get<FaultCommand>(numeric).address, 200);

  const auto drop = ParseControlLine("drop 255");
  ASSERT_TRUE(std::holds_alternative<DropCommand>(drop));
  EXPECT_EQ(std::get<DropCommand>(drop).com, 255);
  const auto back = ParseControlLine("back COM3");
  ASSERT_TRUE(std::holds_alternative<BackCommand>(back));
  EXPECT_EQ(std::get<BackCommand>(back).com, 3);
  EXPECT_TRUE(std::holds_alternative<QuitCommand>(ParseControlLine("quit")));
  const auto throughput = ParseControlLine("throughput 49322");
  ASSERT_TRUE(std::holds_alternative<ThroughputQuery>(throughput));
  EXPECT_EQ(std::get<ThroughputQuery>(throughput).port, 49322);

  const std::pair<const char*, const char*> bad[] = {
      {"", "empty command"},
      {"hello", "unknown command: hello"},
      {"quit now", "usage: quit"},
      {"drop", "usage: drop <com>"},
      {"drop 0", "not a COM port number: 0"},
      {"drop 256", "not a COM port number: 256"},
      {"back", "usage: back <com>"},
      {"back 3 4", "usage: back <com>"},
      {"back COMx", "not a COM port number: COMx"},
      {"fault 3 a", "usage: fault"},
      {"fault x a silent", "not a COM port number: x"},
      {"fault 3 + silent", "not a bus address: +"},
      {"fault 3 43 silent", "not a bus address: 43"},
      {"fault 3 a broken", "unknown fault: broken"},
      {"throughput", "usage: throughput <tcp port>"},
      {"throughput 70000", "not a TCP port: 70000"},
  };
  // Each bad line must parse as BadCommand, and its reason must contain the expected text.
  for (const auto& [line, reason] : bad) {
    const auto parsed = ParseControlLine(line);
    ASSERT_TRUE(std::holds_alternative<BadCommand>(parsed)) << line;
    EXPECT_THAT(std::get<BadCommand>(parsed).reason, testing::HasSubstr(reason)) << line;
  }
}

}  // namespace
}  // namespace quorta::sim
