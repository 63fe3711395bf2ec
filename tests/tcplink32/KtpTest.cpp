// KTP transactions and device functions against a scripted loopback peer:
// exact frames on the wire, chunking, retries, and the decoding of answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/tcplink32/KtpDevice.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "linkcommon/QlxTcpFrame.h"
#include "tcplink32/tcplink32.h"

using namespace tcptest;
namespace ktp = linkcommon::ktp;

namespace {

constexpr const char* kHost = "127.0.0.1";

struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find('\r', start)) != std::string_view::npos) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(KtpWire, ARequestOf4500BytesGoesOutInThreeChunks) {
  Bytes seen;
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [&](std::int32_t service, std::span<const std::uint8_t> request) {
      EXPECT_EQ(service, 14);
      seen.assign(request.begin(), request.end());
      return Bytes{1, 0, 7, 0, 0x2A, 0x00};
    });
  });
  ClosedAfterwards cleanup;
  std::string values;
  for (int i = 0; i < 4494; ++i) values += std::to_string(i % 300) + "\r";
  std::int32_t err = -1;
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 7, values.c_str(), &err), 42);
  EXPECT_EQ(err, 0);
  const auto log = peer.Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("m14t4500c2000e2000v1:", 0), 0u) << log[0].substr(0, 40);
  EXPECT_EQ(log[1].rfind("m14t4500c2000o2000e2000v1:", 0), 0u) << log[1].substr(0, 40);
  EXPECT_EQ(log[2].rfind("m14t4500c500o4000e2000v1:", 0), 0u) << log[2].substr(0, 40);
  ASSERT_EQ(seen.size(), 4500u);
  EXPECT_EQ(seen[6 + 299], 299 & 0xFF);  // a value is sent as its low byte
  EXPECT_EQ(seen[6 + 4493], (4493 % 300) & 0xFF);
}

TEST(KtpWire, AnAnswerOf5000BytesArrivesInThePeersChunks) {
  Bytes log(5000);
  std::iota(log.begin(), log.end(), std::uint8_t{0});
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [&](std::int32_t, std::span<const std::uint8_t>) { return log; }, 1500);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, position = 0;
  std::string all;
  for (int call = 0; call < 2000 && err != 44; ++call) {
    all += GetDeviceLogDataBlock_KTP(kHost, peer.Port(), 3, "1\r0\r0\r0\r1\r", &position, &err);
    ASSERT_TRUE(err == 0 || err == 44) << err;
  }
  EXPECT_EQ(err, 44);
  EXPECT_EQ(position, 0);
  const auto lines = Lines(all);
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines[257], "1");
  const auto frames = peer.Log();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].rfind("m6t4c4e2000v1:", 0), 0u);
  EXPECT_EQ(frames[1].rfind("m6t4o4r1500e2000v1:]", 0), 0u) << frames[1];
  EXPECT_EQ(frames[2].rfind("m6t4o4r3000e2000v1:]", 0), 0u) << frames[2];
  EXPECT_EQ(frames[3].rfind("m6t4o4r4500e2000v1:]", 0), 0u) << frames[3];
}

TEST(KtpWire, TheNextRequestChunkIsCutToThePeersE) {
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [](std::int32_t, std::span<const std::uint8_t>) { return Bytes{1, 0, 1, 0, 0, 0}; }, 700);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, "1", &err), 0);  // learns the peer's e of 700
  std::string values;
  for (int i = 0; i < 1600; ++i) values += "1\r";
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, values.c_str(), &err), 0);
  EXPECT_EQ(err, 0);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].rfind("m14t1606c700e2000v1:", 0), 0u) << log[1].substr(0, 40);
  EXPECT_EQ(log[2].rfind("m14t1606c700o700e2000v1:", 0), 0u) << log[2].substr(0, 40);
  EXPECT_EQ(log[3].rfind("m14t1606c206o1400e2000v1:", 0), 0u) << log[3].substr(0, 40);
}

TEST(KtpRetries, FourFailedAnswerFramesSurviveTheFifthFails) {
  struct Fault {
    const char* name;
    std::function<std::string(const ktp::AnswerChunk&)> corrupt;
  };
  const std::vector<Fault> faults{
      {"bad check", [](const ktp::AnswerChunk& chunk) {
         std::string frame = ktp::EncodeFrame(chunk.codes, chunk.data);
         frame[frame.size() - 3] = frame[frame.size() - 3] == '0' ? '1' : '0';
         return frame;
       }},
      {"error code a", [](const ktp::AnswerChunk& chunk) {
         auto codes = chunk.codes;
         codes.a = 3;
         return ktp::EncodeFrame(codes, chunk.data);
       }},
      {"wrong offset", [](const ktp::AnswerChunk& chunk) {
         auto codes = chunk.codes;
         codes.o += 1;
         return ktp::EncodeFrame(codes, chunk.data);
       }},
      {"wrong service", [](const ktp::AnswerChunk& chunk) {
         auto codes = chunk.codes;
         codes.m = 9;
         return ktp::EncodeFrame(codes, chunk.data);
       }},
      {"space in the frame", [](const ktp::AnswerChunk& chunk) {
         std::string frame = ktp::EncodeFrame(chunk.codes, chunk.data);
         frame.insert(3, " ");
         return frame;
       }},
  };
  for (const auto& fault : faults) {
    for (int failing : {4, 5}) {
      LoopbackPeer peer([&](PeerLink& link) {
        KtpFault shaping{[&](int index, const ktp::AnswerChunk& chunk) -> std::optional<std::string> {
          if (index < failing) return fault.corrupt(chunk);
          return ktp::EncodeFrame(chunk.codes, chunk.data);
        }};
        ServeKtp(link, SimpleKtpDevice, 2000, shaping);
      });
      ClosedAfterwards cleanup;
      std::int32_t err = -1;
      const std::string identity = SearchOneDevice_KTP(kHost, peer.Port(), &err);
      if (failing == 4) {
        EXPECT_EQ(identity, "WT2 KTP 1.0") << fault.name;
        EXPECT_EQ(err, 0) << fault.name;
      } else {
        EXPECT_EQ(identity, "") << fault.name;
        EXPECT_EQ(err, 32) << fault.name;
      }
    }
  }
}

TEST(KtpRetries, AnAnswerWhoseTotalShrinksFails) {
  LoopbackPeer peer([&](PeerLink& link) {
    KtpFault shaping{[&](int index, const ktp::AnswerChunk& chunk) -> std::optional<std::string> {
      auto codes = chunk.codes;
      if (index > 0) codes.t -= 1;
      return ktp::EncodeFrame(codes, chunk.data);
    }};
    ServeKtp(link, [](std::int32_t, std::span<const std::uint8_t>) { return Bytes(3000, 1); }, 1000, shaping);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceLogHeader_KTP(kHost, peer.Port(), 1, &err), "");
  EXPECT_EQ(err, 32);
  EXPECT_EQ(peer.Log().size(), 6u);  // the first frame, then five refused answers
}

TEST(KtpDevice, MeasuringValuesAndStateDecodeByTheMasks) {
  LoopbackPeer peer([](PeerLink& link) { ServeKtp(link, SimpleKtpDevice); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = -1, code = -1;
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_KTP(kHost, peer.Port(), "2\r3\r1\r1\r2\r4", &state, &code, &err),
               "1000\r16\r32\r1\rOK");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 0);
  struct Case {
    const char* mask;
    int err;
  } cases[] = {{"2\r3\r1\r1", 36}, {"0\r3\r1\r1\r2\r", 32}, {"", 36}};
  for (const auto& c : cases) {
    EXPECT_STREQ(GetDeviceMeasuringValues_KTP(kHost, peer.Port(), c.mask, &err), "") << c.mask;
    EXPECT_EQ(err, c.err) << c.mask;
  }
}

TEST(KtpDevice, FullInfoChannelInfoMaskAndSerial) {
  LoopbackPeer peer([](PeerLink& link) { ServeKtp(link, SimpleKtpDevice); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  const std::string info = GetDeviceFullInfo_KTP(kHost, peer.Port(), &err);
  EXPECT_EQ(err, 0);
  const auto lines = Lines(info);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "WT2 KTP 1.0");
  EXPECT_EQ(lines[10], "2");
  EXPECT_EQ(lines[19], "Temp");
  EXPECT_EQ(GetDeviceChannelCount_KTP(kHost, peer.Port(), &err), 2);
  EXPECT_STREQ(GetDeviceChannelInfo_KTP(kHost, peer.Port(), 1, &err), "Flow\rC\r2\r0\r100\r");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceChannelInfo_KTP(kHost, peer.Port(), 2, &err), "");
  EXPECT_EQ(err, 38);
  EXPECT_STREQ(GetDeviceChannelsMask_KTP(kHost, peer.Port(), &err), "2\r3\r1\r1\r2\r4\r");
  EXPECT_STREQ(GetDeviceSerialNumber_KTP(kHost, peer.Port(), &err), "WT4665");
}

TEST(KtpDevice, FullInfoOfADeviceWithoutSmartInfoIsRefused) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) {
      if (service == 2) return Bytes(64, 1);
      return SimpleKtpDevice(service, request);
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceFullInfo_KTP(kHost, peer.Port(), &err), "");
  EXPECT_EQ(err, 37);
}

TEST(KtpDevice, TextsListsAndTheirEchoChecks) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) -> Bytes {
      if (service == 10) return Bytes{1, 0, request[4], request[5], 5, 0, 'H', 'e', 'l', 'l', 'o', 0, 'x'};
      if (service == 11 && request[2] == 4) return Bytes{1, 0, 4, 0, 3, 0, 255};
      if (service == 11) return Bytes{1, 0, 9, 0, 3};  // echoes another list
      return {};
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetDeviceText_KTP(kHost, peer.Port(), 300, 1, &err), "Hello");
  EXPECT_STREQ(GetDataList_KTP(kHost, peer.Port(), 4, &err), "3\r0\r255\r");
  EXPECT_STREQ(GetDataList_KTP(kHost, peer.Port(), 5, &err), "");
  const auto log = peer.Log();
  ASSERT_GE(log.size(), 1u);
  // u16 1, u16 language 1, u16 text 300
  EXPECT_EQ(log[0].rfind("m10t6c6e2000v1:AQABACwB]", 0), 0u) << log[0];
}

TEST(KtpDevice, EmptyDataListIsNotSent) {
  LoopbackPeer peer([](PeerLink& link) { ServeKtp(link, SimpleKtpDevice); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, "   ", &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, "", &err), 0);
  EXPECT_EQ(peer.Accepted(), 0);
}

TEST(KtpDevice, ThroughputOffSendsPlusAndReconnects) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t>) {
      return service == 19 ? Bytes{0} : Bytes{};
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_EQ(SetThroughputMode_KTP(kHost, peer.Port(), 0, 'x', &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetThroughputMode_KTP(kHost, peer.Port(), 1, 'A', &err), 0);
  EXPECT_EQ(err, 41);
  EXPECT_EQ(SetThroughputMode_KTP(kHost, peer.Port(), 3, 'c', &err), 3);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, peer.Port()), 1);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("m19t2c2e2000v1:ACs=]", 0), 0u) << log[0];  // 0x00 '+'
  EXPECT_EQ(log[1].rfind("m19t2c2e2000v1:A2M=]", 0), 0u) << log[1];  // 0x03 'c'
  EXPECT_EQ(peer.Accepted(), 2);
}

TEST(KtpDevice, LogHeaderOfExactlyTwentyBytes) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) {
      EXPECT_EQ(service, 6);
      EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{5, 0, 0, 0}));
      return Bytes{2, 1, 0, 1, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceLogHeader_KTP(kHost, peer.Port(), 5, &err), "2\r1\r0\r1\r10\r-1\r0\r0\r");
  EXPECT_EQ(err, 44);
}

TEST(KtpDevice, LogDataStartsOverAfterItFinished) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t, std::span<const std::uint8_t>) { return Bytes{1, 0, 0, 0, 2, 0, 0, 0, 9}; });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, position = 0;
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP(kHost, peer.Port(), 1, "1\r1\r0\r0\r2\r", &position, &err), "1\r2\r");
  EXPECT_EQ(err, 44);
  EXPECT_EQ(position, 0);
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP(kHost, peer.Port(), 1, "1\r1\r0\r0\r2\r", &position, &err), "1\r2\r");
  EXPECT_EQ(peer.Accepted(), 2);
  EXPECT_STREQ(GetDeviceLogDataBlock_KTP(kHost, peer.Port(), 1, "1\r1\r0\r", &position, &err), "");
  EXPECT_EQ(err, 36);
}

TEST(KtpDevice, DirectoryAndErase) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) -> Bytes {
      if (service == 4) {
        Bytes answer{1, 0, 3, 0, 1, 0};
        answer.insert(answer.end(), {'L', 'o', 'g'});
        answer.resize(2 + 4 + 32, 0);
        answer.insert(answer.end(), {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0});
        return answer;
      }
      if (service == 8 && request[2] == 7) return Bytes{1, 0, 1, 0, 1, 0};
      if (service == 8) return Bytes{2, 0, 2, 0, 0, 0, 0, 0};
      return {};
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetDeviceLogDirectory_KTP(kHost, peer.Port(), &err), "3\r1\rLog\r-1\r5\r");
  EXPECT_EQ(EraseDeviceLog_KTP(kHost, peer.Port(), 7, &err), 0);
  EXPECT_EQ(err, 42);
  EXPECT_EQ(EraseDeviceLogs_KTP(kHost, peer.Port(), 2, "4\r5", &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(EraseDeviceLogs_KTP(kHost, peer.Port(), 0, "4", &err), 0);
  EXPECT_EQ(err, 49);
}

TEST(KtpDevice, Rm6000ThroughTheGatewayAsQlxFrames) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) -> Bytes {
      EXPECT_EQ(service, 256);
      if (request.size() > 3 && request[3] == 0x72 && request[4] == 0) return Bytes{1, 0, 50, 0, 0xFF, 0xFF};
      return Bytes{0};
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetRM6000_Settings_KTP(kHost, peer.Port(), 'a', &err), "1\r0\r50\r-1\r");
  EXPECT_EQ(SetRM6000_Settings_KTP(kHost, peer.Port(), 'a', "3\r1\r300\r0", &err), 1);
  EXPECT_EQ(ResetRM6000_PartCounter_KTP(kHost, peer.Port(), '+', &err), 1);
  EXPECT_STREQ(GetRM6000_Settings_KTP(kHost, peer.Port(), 'A', &err), "");
  EXPECT_EQ(err, 41);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 3u);
  const auto frame = linkcommon::qlxtcp::EncodeRequest('a', 0x72, Bytes{1, 0, 0, 1, 5, 0, 1, 0});
  EXPECT_NE(log[1].find(":" + ktp::Base64Encode(frame) + "]"), std::string::npos) << log[1];
}

TEST(TextExchange, AnswerConnectionAndTransmitLog) {
  LoopbackPeer peer([](PeerLink& link) {
    while (true) {
      const std::string text = link.ReadText(2s, 50ms);
      if (text.empty()) return;
      if (text == "PING") link.Write("PONG");
      if (text.rfind("GET", 0) == 0) link.Write("<html>hello</html>tail");
    }
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(Transmit_ASCII(kHost, peer.Port(), "PING", &err), "PONG");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, peer.Port()), 1);  // the raw exchange leaves its connection open
  CloseAllConnections_KTP();
  EXPECT_STREQ(TransmitText(kHost, peer.Port(), "QUIET", &err), "");
  EXPECT_EQ(err, 34);
  EXPECT_EQ(IsConnectionOpened_KTP(kHost, peer.Port()), 0);
  const std::string log = GetLastLogText();
  EXPECT_NE(log.find(":" + std::to_string(peer.Port()) + " Cmd=[QUIET]\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 9), "\tAnsw=[] ");
  const std::string page = TransmitHTTPText(kHost, peer.Port(), "GET / HTTP/1.0\r\n\r\n", &err);
  EXPECT_EQ(page.rfind("<html>hello</html>", 0), 0u) << page;
}

TEST(KtpWire, AnAnswerFrameWithoutEBringsBackTheDefaultChunk) {
  LoopbackPeer peer([](PeerLink& link) {
    KtpFault fault;
    // The first answer offers e 700; every later one carries no e at all.
    fault.shape = [](int frame, const ktp::AnswerChunk& chunk) -> std::optional<std::string> {
      auto codes = chunk.codes;
      if (frame > 0) codes.e = 0;
      return ktp::EncodeFrame(codes, chunk.data);
    };
    ServeKtp(link, [](std::int32_t, std::span<const std::uint8_t>) { return Bytes{1, 0, 1, 0, 0, 0}; }, 700, fault);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, "1", &err), 0);  // e 700
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, "1", &err), 0);  // no e: back to 2000
  std::string values;
  for (int i = 0; i < 1600; ++i) values += "1\r";
  EXPECT_EQ(SetDataList_KTP(kHost, peer.Port(), 1, values.c_str(), &err), 0);
  EXPECT_EQ(err, 0);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].rfind("m14t1606c1606e2000v1:", 0), 0u) << log[2].substr(0, 40);
}

TEST(KtpRetries, AnswerFramesWithoutProgressAreCapped) {
  LoopbackPeer peer([](PeerLink& link) {
    KtpFault fault;
    // Always "100 answer bytes, none in this frame", at the offset asked for; silent after 500 frames.
    fault.shape = [](int frame, const ktp::AnswerChunk& chunk) -> std::optional<std::string> {
      if (frame >= 500) return std::nullopt;
      auto codes = chunk.codes;
      codes.t = 100;
      codes.c = 0;
      return ktp::EncodeFrame(codes, {});
    };
    ServeKtp(link, [](std::int32_t, std::span<const std::uint8_t>) { return Bytes(100, 7); }, 2000, fault, 500ms);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_EQ(GetBusAddress_KTP(kHost, peer.Port(), &err), 0);
  EXPECT_EQ(err, 32);
  // The first frame and 63 more without progress; the transaction ends there.
  EXPECT_EQ(peer.Log().size(), 64u);
}

TEST(KtpDevice, StateTextStandsAloneWhenNoValuesCome) {
  LoopbackPeer peer([](PeerLink& link) {
    ServeKtp(link, [](std::int32_t service, std::span<const std::uint8_t> request) {
      if (service == 3) return Bytes{};
      return SimpleKtpDevice(service, request);
    });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, state = -1, code = -1;
  OpenConnection_KTP(kHost, peer.Port(), &err);
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_KTP(kHost, peer.Port(), "2\r3\r1\r1\r2\r4", &state, &code, &err),
               "OK");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 0);
  // Without the state an empty value text stays a failure.
  EXPECT_STREQ(GetDeviceMeasuringValues_KTP(kHost, peer.Port(), "2\r3\r1\r1\r2\r4", &err), "");
  EXPECT_EQ(err, 32);
}

TEST(KtpDevice, LogDataSizesOtherThanOneTwoOrFourCountButReadNothing) {
  // Records of 4 + 3 + 2 bytes: time, a channel of size 3, a channel of size 2.
  const Bytes log{0x10, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0x05, 0x00,  //
                  0x20, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0x06, 0x00};
  LoopbackPeer peer([&](PeerLink& link) {
    ServeKtp(link, [&](std::int32_t, std::span<const std::uint8_t>) { return log; });
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1, position = 0;
  const std::string first = GetDeviceLogDataBlock_KTP(kHost, peer.Port(), 1, "2\r1\r0\r0\r3\r2\r", &position, &err);
  // Two records of 9 bytes, then the end: the size-3 channel writes 0 and
  // consumes nothing, so the size-2 channel reads the two bytes after the time.
  EXPECT_EQ(first, "16\r0\r-17494\r32\r0\r-17494\r");
  EXPECT_EQ(err, 44);
  EXPECT_EQ(position, 0);
}

TEST(KtpDevice, BadGatewayAddressCharactersAreRefusedBeforeConnecting) {
  const int port = FreeLoopbackPort();  // a request that tried to connect would report 32
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetRM6000_Settings_KTP(kHost, port, 'A', &err), "");
  EXPECT_EQ(err, 41);
  err = -1;
  EXPECT_EQ(SetRM6000_Settings_KTP(kHost, port, '*', "1\r1\r10\r10", &err), 0);
  EXPECT_EQ(err, 41);
  err = -1;
  EXPECT_EQ(ResetRM6000_PartCounter_KTP(kHost, port, 0, &err), 0);
  EXPECT_EQ(err, 41);
  EXPECT_EQ(ResetRM6000_PartCounter_KTP(kHost, port, 'a', &err), 0);
  EXPECT_EQ(err, 32) << "a good character is sent, and here nobody listens";
}
