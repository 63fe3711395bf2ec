// Peers that misbehave: endless streams, oversized frames, broken Base64,
// a close in mid-frame, silence. Each request ends with its error code within
// its time-outs, and the library's buffers stay bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "tcplink32/tcplink32.h"
#include "tests/support/CallCost.h"
#include "tests/tcplink32/KtpDevice.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace tcptest;
using quorta::testsupport::MeasureCall;
namespace ktp = linkcommon::ktp;

namespace {

constexpr const char* kHost = "127.0.0.1";

struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

// Writes the same text again and again until the other side goes (at most 60 s).
void Stream(PeerLink& link, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    link.Write(text);
    if (link.WaitClosed(1ms)) return;
  }
}

std::string WithCheck(const std::string& checked) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", ktp::Crc32(checked));
  return "[" + checked + "]" + digits + "#\n";
}

// A sensor 'a' behind a gateway that answers its state, or stays silent while told to.
int ServeStateUnless(PeerLink& link, const std::atomic<bool>& silent) {
  return ServeQlx(
      link,
      [&](std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t>) -> std::optional<Bytes> {
        if (silent || address != 'a' || command != 1) return std::nullopt;
        return Bytes{0, 0x34, 0x12, 'O', 'K', 0};
      },
      20s);
}

// The whole answer of a QLXTCP request may take three byte time-outs (2 s) and 5 s more.
constexpr auto kQlxTcpAnswerLimit = 11s;

}  // namespace

TEST(BadPeer, EndlessStreamWithoutFrameStartFailsTheKtpRequest) {
  LoopbackPeer peer([](PeerLink& link) { Stream(link, std::string(4096, 'x')); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KTP(kHost, peer.Port(), &err), "");
  EXPECT_EQ(err, 32);
}

TEST(BadPeer, EndlessTextAnswerIsCutAt1024Characters) {
  LoopbackPeer peer([](PeerLink& link) {
    link.ReadText(3s, 50ms);
    Stream(link, std::string(4096, 'y'));
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  const std::string answer = Transmit_TimeOut_ASCII(kHost, peer.Port(), 3000, "GO", &err);
  EXPECT_EQ(answer, std::string(1024, 'y'));
  EXPECT_EQ(err, 0);
}

TEST(BadPeer, OversizedFramesAndBrokenBase64AreRefused) {
  const std::vector<std::pair<std::string, std::string>> answers{
      {"20 KB frame", WithCheck("t15000c15000v1:" + std::string(20000, 'A'))},
      {"endless frame", "[" + std::string(30000, 'A')},
      {"data length not a multiple of 4", WithCheck("t2c2v1:QQ")},
      {"zero bytes and garbage only", std::string(64, '\0') + "]]]" + "#\n"},
  };
  for (const auto& [name, answer] : answers) {
    LoopbackPeer peer([&](PeerLink& link) {
      while (link.ReadKtpFrame(2s)) link.Write(answer);
    });
    ClosedAfterwards cleanup;
    std::int32_t err = -1;
    EXPECT_STREQ(SearchOneDevice_KTP(kHost, peer.Port(), &err), "") << name;
    EXPECT_EQ(err, 32) << name;
  }
}

TEST(BadPeer, ACloseInMidFrameFailsAtOnce) {
  LoopbackPeer peer([](PeerLink& link) {
    if (link.ReadKtpFrame()) link.Write("[m0t40c20v1:QUJD");
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KTP(kHost, peer.Port(), &err), "");
  EXPECT_EQ(err, 32);
  // QLX over TCP: the connection is reset after half an answer
  LoopbackPeer qlxPeer([](PeerLink& link) {
    if (link.ReadQlxRequest()) link.Write(Bytes{0x02, 0x08, 0x2A});
    link.Reset();
  });
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, qlxPeer.Port(), 'a', &err), "");
  EXPECT_EQ(err, 32);
}

TEST(BadPeer, AKtpPeerThatNeverAnswers) {
  LoopbackPeer peer([](PeerLink& link) { link.WaitClosed(30s); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_EQ(GetBusAddress_KTP(kHost, peer.Port(), &err), 0);
  EXPECT_EQ(err, 32);
}

TEST(BadPeer, AQlxGatewayThatNeverAnswers) {
  LoopbackPeer peer([](PeerLink& link) { link.WaitClosed(30s); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_EQ(GetBusAddress_QLXTCP(kHost, peer.Port(), 'a', &err), 0);
  EXPECT_EQ(err, 32);
}

TEST(BadPeer, ABusyConnectorRefusesNoTextExchange) {
  // after a failed QLX exchange (state 2) the idle gate refuses text exchanges
  LoopbackPeer peer([](PeerLink& link) {
    if (link.ReadQlxRequest()) link.Write(Bytes{0x05});
    link.ReadText(3s, 50ms);
    link.Write("late");
    link.WaitClosed(5s);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, peer.Port(), 'a', &err), "");
  EXPECT_EQ(err, 32);
  EXPECT_STREQ(Transmit_ASCII(kHost, peer.Port(), "ping", &err), "");
  EXPECT_EQ(err, 34);
}

TEST(BadPeer, APeerThatDripsItsAnswerIsCutOffByTheFrameDeadline) {
  std::atomic<int> dripped{0};
  LoopbackPeer peer([&](PeerLink& link) {
    link.ReadText(3s, 50ms);  // the timed text exchange that sets a 200 ms read time-out
    if (!link.ReadQlxRequest()) return;
    link.Write(Bytes{0x02, 0xFF, 0x2A, 0x00});
    while (dripped < 300 && !link.WaitClosed(100ms)) {
      link.Write(Bytes{0x41});
      ++dripped;
    }
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  Transmit_TimeOut_ASCII(kHost, peer.Port(), 200, "T", &err);
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, peer.Port(), 'a', &err), "");
  EXPECT_EQ(err, 32);
  CloseAllConnections_KTP();
  // Each byte came well within the read time-out; the whole answer (255 more
  // bytes) never arrived because the frame deadline gave up first.
  EXPECT_LT(dripped, 255);
}

// A recording keeps its connection open; a gateway that stops answering costs
// each request its time-out (sleeping, not spinning), and once it answers again
// the same connection serves the next request.
TEST(BadPeer, AGatewayFallingSilentFailsWithinTheTimeOutAndTheKeptConnectionServesAgain) {
  std::atomic<bool> silent{true};
  LoopbackPeer peer([&](PeerLink& link) { ServeStateUnless(link, silent); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = 0, code = 0;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  ASSERT_EQ(err, 0);
  const auto cost = MeasureCall([&] { GetDeviceState_QLXTCP(kHost, peer.Port(), 'a', &state, &code, &err); });
  EXPECT_EQ(err, 32);
  EXPECT_LT(cost.wall, kQlxTcpAnswerLimit);
  EXPECT_LT(cost.cpu * 5, cost.wall) << "the wait burns the processor: " << cost.cpu.count() << " ms of "
                                     << cost.wall.count() << " ms";

  silent = false;
  EXPECT_STREQ(GetDeviceState_QLXTCP(kHost, peer.Port(), 'a', &state, &code, &err), "OK");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(code, 0x1234);
  EXPECT_EQ(peer.Accepted(), 1) << "the kept connection served again";
}

// A gateway that resets the connection in the middle of an answer: the request
// fails at once, and the next one connects anew and is answered.
TEST(BadPeer, AResetInMidAnswerFailsAtOnceAndTheNextRequestConnectsAnew) {
  const std::atomic<bool> silent{false};
  int sessions = 0;  // the peer's thread alone counts them
  LoopbackPeer peer([&](PeerLink& link) {
    if (++sessions > 1) {
      ServeStateUnless(link, silent);
      return;
    }
    if (link.ReadQlxRequest()) link.Write(Bytes{0x02, 0x08, 0x2A, 0x01});
    link.Reset();
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = 0, code = 0;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  ASSERT_EQ(err, 0);
  const auto cost = MeasureCall([&] { GetDeviceState_QLXTCP(kHost, peer.Port(), 'a', &state, &code, &err); });
  EXPECT_EQ(err, 32);
  EXPECT_LT(cost.wall, 2s) << "a reset is no reason to wait for the time-out";
  EXPECT_LT(cost.cpu, 500ms);

  EXPECT_STREQ(GetDeviceState_QLXTCP(kHost, peer.Port(), 'a', &state, &code, &err), "OK");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(peer.Accepted(), 2);
}
