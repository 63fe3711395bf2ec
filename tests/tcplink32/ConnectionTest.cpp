// The connection table and the connection rule against a scripted loopback peer.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "tcplink32/tcplink32.h"
#include "tests/tcplink32/KtpDevice.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace tcptest;

namespace {

// Every test leaves the library without connections, before its peer goes.
struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

// Each session answers with SimpleKtpDevice, whose device search answer the tests expect as WT2
// KTP 1.0.
void ServeDevice(PeerLink& link) { ServeKtp(link, SimpleKtpDevice); }

}  // namespace

TEST(Connection, HostsMatchByTheirIpv4ValueAndThePortIsIgnored) {
  LoopbackPeer peer(ServeDevice);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP("127.000.000.001", peer.Port(), &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", 49322), 1);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.2", peer.Port()), 0);
  CloseConnection_KTP("127.0.0.001", &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", peer.Port()), 0);
}

TEST(Connection, HostTextsWithKeyZeroAndBadPortsAreNeverOpen) {
  LoopbackPeer peer(ServeDevice);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
  ASSERT_EQ(err, 0);
  for (const char* host : {"127.0.1", "127.0.0.1.1", "0.0.0.0", "localhost", ""})
    EXPECT_EQ(IsConnectionOpened_KTP(host, peer.Port()), 0) << host;
  // Ports 0 and 65535 report closed, yet 65534, a port other than the peer's, finds the slot.
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", 0), 0);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", 65535), 0);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", 65534), 1);
}

TEST(Connection, ARequestOnAClosedHostLeavesNoSlotAndAnOpenedOneStays) {
  LoopbackPeer peer(ServeDevice);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KTP("127.0.0.1", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(err, 0);
  // Without an opened connection the search connects for itself and leaves no slot behind.
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", peer.Port()), 0);

  OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
  ASSERT_EQ(err, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(SearchOneDevice_KTP("127.0.0.1", peer.Port(), &err), "WT2 KTP 1.0");
    EXPECT_EQ(err, 0);
  }
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", peer.Port()), 1);
  EXPECT_EQ(peer.Accepted(), 2);  // one for the lone request, one kept open for three
}

TEST(Connection, APeerThatClosedIsFoundDeadAndReplaced) {
  int session = 0;
  LoopbackPeer peer([&](PeerLink& link) {
    if (++session == 1) return;  // the first connection is closed by the peer at once
    ServeDevice(link);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
  ASSERT_EQ(err, 0);
  // The close reaches this side a moment later; the check is repeated until it has.
  bool found = false;
  // At most 100 checks 20 ms apart, about 2 s, before the test gives up.
  for (int i = 0; i < 100 && !found; ++i) {
    found = IsConnectionOpened_KTP("127.0.0.1", peer.Port()) == 0;
    if (!found) usleep(20000);
  }
  EXPECT_TRUE(found);
  // The dead slot is replaced: this search is served by a second accepted connection.
  EXPECT_STREQ(SearchOneDevice_KTP("127.0.0.1", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(peer.Accepted(), 2);
}

TEST(Connection, AHostWithKeyZeroOpensForItselfAndLeavesNothing) {
  LoopbackPeer peer(ServeDevice);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KTP("localhost", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(err, 0);
  // Key zero keeps no slot, so the second search connects again: two accepts.
  EXPECT_STREQ(SearchOneDevice_KTP("localhost", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(peer.Accepted(), 2);
}

TEST(Connection, NobodyListeningGivesNoConnection) {
  ClosedAfterwards cleanup;
  const int port = FreeLoopbackPort();
  std::int32_t err = -1;
  OpenConnection_KTP("127.0.0.1", port, &err);
  EXPECT_EQ(err, 32);
  EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", port), 0);
  std::int32_t state = -1, code = -1;
  EXPECT_STREQ(GetDeviceState_KTP("127.0.0.1", port, &state, &code, &err), "");
  EXPECT_EQ(err, 32);
  EXPECT_STREQ(SearchOneDevice_QLXTCP("127.0.0.1", port, 'a', &err), "");
  EXPECT_EQ(err, 32);
  // Reset first, so the 0 below shows that closing a host without a slot writes err.
  err = -1;
  CloseConnection_KTP("127.0.0.1", &err);
  EXPECT_EQ(err, 0);
}

TEST(Connection, ErrorTextsAndVersion) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{-1, "35: protocol error"}, {50, "35: protocol error"}, {32, "32: no connection"},
               {25, "25: "},               {0, "0: no error"},        {44, "44: transmission finished"}};
  // Codes outside the known ones (-1 and 50) fall back to the protocol error text; 25 has only its
  // number and a colon.
  for (const auto& c : cases) EXPECT_STREQ(GetErrorStateText_KTP(c.code), c.text) << c.code;
  // The version number and its text must agree.
  EXPECT_DOUBLE_EQ(GetDLLVersion_KTP(), 1.96);
  EXPECT_STREQ(GetDLLVersionText_KTP(), "V01.96 20.09.2024");
}

TEST(Connection, AFullTableOpensNothingMoreAndANewHostGetsNoConnection) {
  LoopbackPeer peer([](PeerLink&) {});
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // 256 opens of one host fill the table; each must report success.
  for (int slot = 0; slot < 256; ++slot) {
    OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
    ASSERT_EQ(err, 0) << slot;
  }
  OpenConnection_KTP("127.0.0.2", peer.Port(), &err);
  EXPECT_EQ(err, 0);  // no slot left: nothing opened, nothing reported
  // Unlike a request on a closed host while room is left, this one cannot connect for itself and
  // fails with 32.
  EXPECT_STREQ(SearchOneDevice_KTP("127.0.0.2", peer.Port(), &err), "");
  EXPECT_EQ(err, 32);
}

TEST(Connection, BackgroundLogReadDeliversItsLinesWhenFinished) {
  Bytes log(40);
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<std::uint8_t>(i);
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [&](std::int32_t service, std::span<const std::uint8_t> request) {
      EXPECT_EQ(service, 6);
      EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{9, 0, 1, 0}));
      return log;
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP_New("127.0.0.1", peer.Port(), 9, 16, &err), "");
  EXPECT_EQ(err, 32);  // the background read needs an open connection
  OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
  // This first call only starts the background read: an empty answer with err 0.
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP_New("127.0.0.1", peer.Port(), 9, 16, &err), "");
  EXPECT_EQ(err, 0);
  std::string lines;
  // Polls up to 20 times until err is 44 (transmission finished); only the last answer holds the
  // lines.
  for (int call = 0; call < 20 && err != 44; ++call) lines = GetDeviceLogDataBlock_KTP_New("127.0.0.1", peer.Port(), 9, 16, &err);
  EXPECT_EQ(err, 44);
  // One hex pair and a CR per byte: 40 bytes give 40 CRs, starting with 00, 01, 02 and ending with
  // 27, the hex of 39.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\r'), 40);
  EXPECT_EQ(lines.substr(0, 9), "00\r01\r02\r");
  EXPECT_EQ(lines.substr(lines.size() - 3), "27\r");
}

TEST(Connection, AFailedOpenTakesNoOtherConnectionWithIt) {
  std::atomic<int> session{0};
  std::atomic<int> servedBy{0};
  LoopbackPeer peer([&](PeerLink& link) {
    const int number = ++session;
    ServeKtp(link, [&](std::int32_t service, std::span<const std::uint8_t> request) {
      // Records which session answered; atomic because the peer's thread writes it and the test
      // thread reads it.
      servedBy = number;
      return SimpleKtpDevice(service, request);
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP("localhost", peer.Port(), &err);  // a host with key 0
  ASSERT_EQ(err, 0);
  // A second key-zero open that fails must not take the first key-zero slot with it.
  OpenConnection_KTP("", FreeLoopbackPort(), &err);  // key 0 as well, and nobody there
  EXPECT_EQ(err, 32);
  // the kept connection (the lowest key-0 slot) still carries the request
  EXPECT_STREQ(SearchOneDevice_KTP("localhost", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(err, 0);
  // Session 1 answered, so the search made no new connection.
  EXPECT_EQ(servedBy, 1);
}

TEST(Connection, BackgroundLogReadRunsBesideOtherRequests) {
  // Built with ThreadSanitizer this shows whether the background read and the
  // requests of the calling thread share anything unguarded (the trace).
  Bytes log(30000);
  // Byte values are i * 7 cut to eight bits.
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<std::uint8_t>(i * 7);
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [&](std::int32_t, std::span<const std::uint8_t>) { return log; }, 500);
  });
  ClosedAfterwards cleanup;
  const int nobody = FreeLoopbackPort();
  std::int32_t err = -1;
  OpenConnection_KTP("127.0.0.1", peer.Port(), &err);
  ASSERT_EQ(err, 0);
  // Starts the background read of the 30000-byte log on the opened connection.
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP_New("127.0.0.1", peer.Port(), 2, 16, &err), "");
  EXPECT_EQ(err, 0);
  std::string lines;
  for (int call = 0; call < 200 && err != 44; ++call) {
    std::int32_t otherErr = -1, state = 0, code = 0;
    // Between polls, a request on another host with nobody listening runs on the calling thread
    // and fails each time with 32.
    EXPECT_STREQ(GetDeviceState_KTP("127.0.0.3", nobody, &state, &code, &otherErr), "");
    EXPECT_EQ(otherErr, 32);
    lines = GetDeviceLogDataBlock_KTP_New("127.0.0.1", peer.Port(), 2, 16, &err);
  }
  EXPECT_EQ(err, 44);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\r'), 30000) << "every byte is one hex pair";
}

TEST(Connection, AnInvalidDottedHostConnectsNowhere) {
  // Their 8-bit keys are those of 127.0.0.1, where the peer listens; the key only matches slots.
  LoopbackPeer peer(ServeDevice);
  ClosedAfterwards cleanup;
  for (const char* host : {"127.0.0.257", "383.0.0.1", "127.0.0.1000"}) {
    std::int32_t err = -1;
    OpenConnection_KTP(host, peer.Port(), &err);
    EXPECT_EQ(err, 32) << host;
    EXPECT_EQ(IsConnectionOpened_KTP("127.0.0.1", peer.Port()), 0) << host << " left no slot";
    EXPECT_STREQ(SearchOneDevice_KTP(host, peer.Port(), &err), "") << host;
    EXPECT_EQ(err, 32) << host;
  }
  std::int32_t err = -1;
  // The leading-zero form of the same address still connects, so only the out-of-range parts made
  // the others fail.
  EXPECT_STREQ(SearchOneDevice_KTP("127.000.000.001", peer.Port(), &err), "WT2 KTP 1.0");
  EXPECT_EQ(err, 0);
}

// The tests that start a simulator on several ports pick them first: the
// ports must differ (the system alone hands a just-closed port out again
// now and then, and the simulator refuses an address configured twice).
TEST(LoopbackPorts, EachPickIsANewPortThatCanBeBound) {
  std::vector<int> ports;
  // The 2000 picks are sorted so that equal ports would sit side by side; adjacent_find finding
  // none means all differ.
  for (int i = 0; i < 2000; ++i) ports.push_back(FreeLoopbackPort());
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // One more pick must still be free to bind on the loopback address.
  address.sin_port = htons(static_cast<std::uint16_t>(FreeLoopbackPort()));
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}
