// QLX frames over TCP against a scripted gateway: request bytes on the wire,
// answers decoded as the serial twins do, and the differences of the TCP family.

#include <gtest/gtest.h>

#include <map>

#include "tests/tcplink32/KtpDevice.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "linkcommon/QlxTcpFrame.h"
#include "tcplink32/tcplink32.h"

using namespace tcptest;

namespace {

constexpr const char* kHost = "127.0.0.1";

// Guard whose destructor closes every open connection, so a test cannot leave one behind, even
// when an ASSERT returns early. Declared after the peer, it is destroyed first, so connections
// close while the peer still exists.
struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

// Encodes the request with the same encoder the library uses and hexes it, so expected requests
// compare directly with the hex strings in peer.Log().
std::string RequestHex(std::uint8_t address, std::uint8_t command, const Bytes& data) {
  return Hex(linkcommon::qlxtcp::EncodeRequest(address, command, data));
}

// A sensor 'a' with the two-channel info block, values, state and two logs' directory.
std::optional<Bytes> Sensor(std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t> data) {
  // Every other address gets std::nullopt, so only 'a' produces an answer from this handler.
  if (address != 'a') return std::nullopt;
  // Static, so the info block is built once and shared by every later call.
  static const Bytes block = TwoChannelInfoBlock();
  switch (command) {
    // Command 0 gives the identity: the text stops at the zero byte, so the trailing 'z' never
    // shows and SearchOneDevice yields "WT2 QLX".
    case 0: return Bytes{'W', 'T', '2', ' ', 'Q', 'L', 'X', 0, 'z'};
    // State answer: the state byte 1, then 0xFE 0xFF read little-endian as the signed 16-bit
    // 0xFFFE, which is the code -2 the test expects, then the zero-terminated text "Warn".
    case 1: return Bytes{1, 0xFE, 0xFF, 'W', 'a', 'r', 'n', 0};
    case 2: {
      // The piece offset is the little-endian 16-bit number in the first two data bytes, e.g.
      // {0x10, 0x00} gives 16. Each piece is 16 bytes, so offset + 16 must stay within the block;
      // an offset at or past its end gets an empty piece.
      const std::size_t offset = data[0] | (data[1] << 8);
      if (offset >= block.size()) return Bytes{};
      return Bytes(block.begin() + static_cast<std::ptrdiff_t>(offset),
                   block.begin() + static_cast<std::ptrdiff_t>(offset + 16));
    }
    // Four little-endian 16-bit values: 0x03E8 = 1000, 0x0010 = 16, 0x0020 = 32 and 0x0001 = 1,
    // which the tests read back as "1000\r16\r32\r1\r".
    case 3: return Bytes{0xE8, 0x03, 0x10, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Erase answers 1 only for log 7. The erase test shows that answer becomes err 42, and 0
    // becomes err 0.
    case 8: return Bytes{data[0] == 7 ? std::uint8_t{1} : std::uint8_t{0}};
    case 11: return Bytes{0x00};
    // Command 19 echoes the first data byte, so an accepted port comes back as the result. With no
    // data it answers 4, the port count.
    case 19: return Bytes{data.empty() ? std::uint8_t{4} : data[0]};
    // Acknowledges the gateway Ethernet write with a single zero byte.
    case 0xA0: return Bytes{0};
    default: return Bytes{};
  }
}

void ServeSensor(PeerLink& link) {
  ServeQlx(link, [](std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t> data) {
    // Requests to '+' are answered as if sent to 'a', so gateway commands reuse the sensor's
    // replies.
    return Sensor(address == '+' ? 'a' : address, command, data);
  });
}

}  // namespace

// Ports 33, 128, 161 and -1 are refused with err 31 and never sent. 130, 0 and 32 are accepted and
// returned. The log therefore holds only the three accepted sets, the disable and the count.
TEST(QlxTcp, ThroughputModeRangeAndTheBytesSent) {
  LoopbackPeer peer(ServeSensor);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  struct Case {
    int port;
    int result;
    int err;
  } cases[] = {{33, 0, 31}, {128, 0, 31}, {161, 0, 31}, {-1, 0, 31}, {130, 130, 0}, {0, 0, 0}, {32, 32, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetThroughputMode_QLXTCP(kHost, peer.Port(), '+', c.port, &err), c.result) << c.port;
    EXPECT_EQ(err, c.err) << c.port;
  }
  EXPECT_EQ(DisableThroughputMode_QLXTCP(kHost, peer.Port(), '+', &err), 0);
  EXPECT_EQ(GetPortCountInThroughputMode_QLXTCP(kHost, peer.Port(), '+', &err), 4);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], RequestHex('+', 19, {130}));
  // The disable call goes out as command 19 with the single data byte 0.
  EXPECT_EQ(log[3], RequestHex('+', 19, {0}));
  // The port count query is command 19 with no data, which the sensor answers with 4.
  EXPECT_EQ(log[4], RequestHex('+', 19, {}));
}

TEST(QlxTcp, ListsEndWithACarriageReturn) {
  LoopbackPeer peer(ServeSensor);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // No OpenConnection_KTP first: the call still succeeds. The single answer byte 0 becomes the
  // list "0\r".
  EXPECT_STREQ(GetElementList_QLXTCP(kHost, peer.Port(), 'a', 3, &err), "0\r");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(peer.Log().at(0), RequestHex('a', 11, {3}));
}

TEST(QlxTcp, EraseReturnsTheLogNumberAndErrorTellsARefusal) {
  LoopbackPeer peer(ServeSensor);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  // Both erase calls return the log number they were given, whatever the answer was; only err
  // tells the refused log 7 (42) from the erased log 8 (0).
  EXPECT_EQ(EraseDeviceLog_QLXTCP(kHost, peer.Port(), 'a', 7, &err), 7);
  EXPECT_EQ(err, 42);
  EXPECT_EQ(EraseDeviceLog_QLXTCP(kHost, peer.Port(), 'a', 8, &err), 8);
  EXPECT_EQ(err, 0);
}

TEST(QlxTcp, GatewayEthernetSettingsAlwaysSendFourteenDataBytes) {
  LoopbackPeer peer(ServeSensor);
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  // 1, 0, then the twelve numbers of address, net mask and gateway: missing ones are 0, extra ones dropped.
  EXPECT_EQ(SetGWA5Ethernet_QLXTCP(kHost, peer.Port(), "192\r168\r1\r300", &err), 1);
  EXPECT_EQ(err, 0);
  // Fourteen numbers: only the first twelve fit after the leading 1, 0, so 77 and 88 never reach
  // the wire.
  const std::string full = "10\r0\r0\r2\r255\r255\r255\r0\r10\r0\r0\r1\r77\r88\r";
  EXPECT_EQ(SetGWA5Ethernet_QLXTCP(kHost, peer.Port(), full.c_str(), &err), 1);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], RequestHex('+', 0xA0, {1, 0, 192, 168, 1, 44, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log[1], RequestHex('+', 0xA0, {1, 0, 10, 0, 0, 2, 255, 255, 255, 0, 10, 0, 0, 1}));
}

TEST(QlxTcp, RangeChecksRefuseBeforeConnecting) {
  // Nothing listens on this port: a request that tried to connect would report 32.
  int port = 0;
  {
    // The peer is destroyed at the end of the block, so its port is left with no listener.
    LoopbackPeer gone([](PeerLink&) {});
    port = gone.Port();
  }
  ClosedAfterwards cleanup;
  // err 31 rather than 32 shows that each refused port is rejected before any connection is tried.
  for (int gatewayPort : {33, 128, 161, -1}) {
    std::int32_t err = -1;
    EXPECT_EQ(SetThroughputMode_QLXTCP(kHost, port, '+', gatewayPort, &err), 0);
    EXPECT_EQ(err, 31) << gatewayPort;
  }
  std::int32_t err = -1;
  EXPECT_EQ(SetThroughputMode_QLXTCP(kHost, port, '+', 1, &err), 0);
  EXPECT_EQ(err, 32) << "an accepted port is sent, and here nobody listens";
}

TEST(QlxTcp, EmptyValueAnswersAsTheSerialTwin) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeQlx(link, [](std::uint8_t, std::uint8_t command, std::span<const std::uint8_t>) -> std::optional<Bytes> {
      // An empty value answer: there are no values to report.
      if (command == 3) return Bytes{};
      if (command == 1) return Bytes{1, 0, 0, 'O', 'K', 0};
      return std::nullopt;
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = -1, code = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  // No values: no state is asked for, and the text is the one carriage return.
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLXTCP(kHost, peer.Port(), 'a', "1\r1\r0\r0\r2\r", &state, &code,
                                                       &err),
               "\r");
  EXPECT_EQ(err, 0);
  // The values-only call gives an empty string, not a lone carriage return.
  EXPECT_STREQ(GetDeviceMeasuringValues_QLXTCP(kHost, peer.Port(), 'a', "1\r1\r0\r0\r2\r", &err), "");
  EXPECT_EQ(err, 0);
  const auto log = peer.Log();
  // Two requests, both command 3: neither call asked for the state with command 1.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], RequestHex('a', 3, {}));
  EXPECT_EQ(log[1], RequestHex('a', 3, {}));
}

TEST(QlxTcp, ChannelInfoWithoutAChannelCountReports38) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeQlx(link, [](std::uint8_t, std::uint8_t, std::span<const std::uint8_t>) -> std::optional<Bytes> {
      return Bytes{};  // an info block piece without data: no channel count
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // An empty info block piece gives no channel count, so the call returns "" with err 38 rather
  // than trying a connection.
  EXPECT_STREQ(GetDeviceChannelInfo_QLXTCP(kHost, peer.Port(), 'a', 0, &err), "");
  EXPECT_EQ(err, 38);
}

TEST(QlxTcp, FullInfoStateAndValuesAsTheSerialTwins) {
  LoopbackPeer peer(ServeSensor);
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = -1, code = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  const std::string info = GetDeviceFullInfo_QLXTCP(kHost, peer.Port(), 'a', &err);
  EXPECT_EQ(err, 0);
  // 31 fields: the identity, 14 header fields and 8 for each of the two channels.
  EXPECT_EQ(std::count(info.begin(), info.end(), '\r'), 31);
  EXPECT_EQ(info.rfind("WT2 QLX\r2\r20\r", 0), 0u);
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, peer.Port(), 'a', &err), "WT2 QLX");
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLXTCP(kHost, peer.Port(), 'a', "2\r3\r1\r1\r2\r4", &state, &code,
                                                       &err),
               "1000\r16\r32\r1\rWarn\r");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(code, -2);
  // A mask shorter than the six-field form is refused with err 36.
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLXTCP(kHost, peer.Port(), 'a', "2\r3\r1", &state, &code, &err), "");
  EXPECT_EQ(err, 36);
  EXPECT_STREQ(GetDeviceChannelInfo_QLXTCP(kHost, peer.Port(), 'a', 0, &err), "Temp\rC\r1\r0\r100\r");
  // Channel 2 does not exist on a two-channel sensor, so the result is "" with err 38.
  EXPECT_STREQ(GetDeviceChannelInfo_QLXTCP(kHost, peer.Port(), 'a', 2, &err), "");
  EXPECT_EQ(err, 38);
  // The mask comes back with a carriage return after each of its six fields.
  EXPECT_STREQ(GetDeviceChannelsMask_QLXTCP(kHost, peer.Port(), 'a', &err), "2\r3\r1\r1\r2\r4\r");
  EXPECT_EQ(GetDeviceChannelCount_QLXTCP(kHost, peer.Port(), 'a', &err), 2);
}

TEST(QlxTcp, ASilentOrNonSmartSensor) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeQlx(link, [](std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t>) -> std::optional<Bytes> {
      // No zero terminator here: the whole answer is the identity.
      if (address == 'b' && command == 0) return Bytes{'O', 'L', 'D', ' ', 'O', 'N', 'E'};
      // An info block of ones: the full info holds only the identity line, and err is 39.
      if (address == 'b' && command == 2) return Bytes(16, 1);
      return std::nullopt;
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetDeviceFullInfo_QLXTCP(kHost, peer.Port(), 'b', &err), "OLD ONE\r");
  EXPECT_EQ(err, 39);
}

TEST(QlxTcp, LogDirectoryArrivesInBlocksOfFiftyAndThirtyEight) {
  Bytes directory;
  for (const std::uint8_t log : {std::uint8_t{1}, std::uint8_t{2}}) {
    // Each directory entry is 44 bytes: the log number, three zero bytes and its name, padded with
    // zeros.
    Bytes entry{log, 0, 0, 0, 'L', 'o', 'g', static_cast<std::uint8_t>('0' + log)};
    entry.resize(44, 0);
    directory.insert(directory.end(), entry.begin(), entry.end());
  }
  LoopbackPeer peer([&](PeerLink& link) {
    ServeQlx(link, [&](std::uint8_t, std::uint8_t command, std::span<const std::uint8_t> data) -> std::optional<Bytes> {
      if (command == 2) return Bytes{1, 0x08, 0, 0};
      if (command == 4) return Bytes{2};
      if (command == 5) {
        const std::size_t position = data[0];
        // The first read gets 50 bytes, one whole entry plus the first 6 bytes of the second. Only
        // the low byte of the position is looked at, which is enough for 0 and 50.
        if (position == 0) return Bytes(directory.begin(), directory.begin() + 50);
        if (position == 50) return Bytes(directory.begin() + 50, directory.end());
        return Bytes{};
      }
      return std::nullopt;
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, position = 0;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetDeviceLogDirectoryBlock_QLXTCP(kHost, peer.Port(), 'a', &position, &err), "1\r0\rLog1\r0\r0\r");
  EXPECT_EQ(err, 0);
  // The position moves by the bytes received: 0 + 50 = 50, then 50 + 38 = 88.
  EXPECT_EQ(position, 50);
  EXPECT_STREQ(GetDeviceLogDirectoryBlock_QLXTCP(kHost, peer.Port(), 'a', &position, &err), "2\r0\rLog2\r0\r0\r");
  EXPECT_EQ(position, 88);
  EXPECT_STREQ(GetDeviceLogDirectoryBlock_QLXTCP(kHost, peer.Port(), 'a', &position, &err), "");
  // A read at 88 gets an empty answer, which ends the directory with err 44.
  EXPECT_EQ(err, 44);
  // The third request is the first directory read: command 5 with position 0 as four data bytes.
  // Two other requests go before it.
  EXPECT_EQ(peer.Log().at(2), RequestHex('a', 5, {0, 0, 0, 0}));
}

TEST(QlxTcp, LogsNotSupported) {
  struct Case {
    Bytes info;
    int err;
  } cases[] = {{{1, 0x00}, 47}, {{0, 0x08}, 46}};
  for (const auto& c : cases) {
    LoopbackPeer peer([&](PeerLink& link) {
      ServeQlx(link, [&](std::uint8_t, std::uint8_t, std::span<const std::uint8_t>) { return std::optional(c.info); });
    });
    ClosedAfterwards cleanup;
    std::int32_t err = -1;
    EXPECT_EQ(RequestDeviceLogDirectory_QLXTCP(kHost, peer.Port(), 'a', &err), 0);
    EXPECT_EQ(err, c.err);
  }
}

TEST(QlxTcp, AnAnswerWithoutItsMarkFails) {
  LoopbackPeer peer([](PeerLink& link) {
    while (auto request = link.ReadQlxRequest()) {
      // Echoes the request's command byte (index 3) in an answer that would otherwise be accepted.
      auto answer = linkcommon::qlxtcp::EncodeAnswer((*request)[3], Bytes{'W', 'T', '2', 'X', 'Y', 'Z'});
      // Overwrites the byte at index 2, the mark this test is about.
      answer[2] = 0x2B;
      answer[answer.size() - 2] = static_cast<std::uint8_t>(answer[answer.size() - 2] - 1);  // checksum right again
      link.Write(answer);
    }
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_QLXTCP(kHost, peer.Port(), 'a', &err), "");
  // A malformed answer reports 32, the same code as a failed connection.
  EXPECT_EQ(err, 32);
}
