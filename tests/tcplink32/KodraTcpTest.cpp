// KODRA commands over TCP and gateway addressing over Modbus TCP against a
// scripted peer on a loopback socket: the bytes on the wire, the answers'
// layouts and every check that turns a bad answer into an error code.

#include <gtest/gtest.h>

#include "linkcommon/KodraNumber.h"
#include "linkcommon/KodraTcpFrame.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "tcplink32/tcplink32.h"

using namespace tcptest;
namespace kodra = linkcommon::kodra;
namespace kodratcp = linkcommon::kodratcp;

namespace {

constexpr const char* kHost = "127.0.0.1";

struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

kodra::Frame RequestFrame(const Bytes& request) {
  return kodra::DecodeFrame(std::span(request).subspan(kodratcp::kTcpHeaderSize)).value_or(kodra::Frame{});
}

// The answer a device gives to `request` with this payload.
Bytes Reply(const Bytes& request, Bytes payload) {
  auto frame = RequestFrame(request);
  return kodratcp::EncodeAnswer(
      kodra::Frame{kodra::kMasterAddress, frame.first, frame.function, frame.subCode, frame.sequence, std::move(payload)});
}

// A peer that answers every KODRA request with the handler's payload.
LoopbackPeer KodraPeer(std::function<std::optional<Bytes>(const kodra::Frame&)> payload) {
  return LoopbackPeer([payload](PeerLink& link) {
    ServeRaw(link, false, [&](const Bytes& request) -> std::optional<Bytes> {
      const auto answer = payload(RequestFrame(request));
      if (!answer) return std::nullopt;
      return Reply(request, *answer);
    });
  });
}

}  // namespace

TEST(KodraTcp, ChannelReadsSendTheDocumentedFrameAndReadBytesThreeToFive) {
  ClosedAfterwards closer;
  auto peer = KodraPeer([](const kodra::Frame& f) { return Bytes{f.payload[0], 0, 0, 0x10, 0x27, 0x01}; });
  std::int32_t err = -1;
  EXPECT_EQ(GetElapsedTime_ms_KODRA_TCP(kHost, peer.Port(), 2, &err), 0x012710);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(GetMeasMode_KODRA_TCP(kHost, peer.Port(), 1, &err), 0x012710);
  EXPECT_EQ(GetMeasState_KODRA_TCP(kHost, peer.Port(), 1, &err), 0x012710);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], Hex(kodratcp::EncodeRequest(65, 3, 0, 9, Bytes{2, 0, 0})));
  EXPECT_EQ(log[1], Hex(kodratcp::EncodeRequest(80, 3, 0, 9, Bytes{1, 0, 0})));
  EXPECT_EQ(log[2], Hex(kodratcp::EncodeRequest(84, 3, 0, 9, Bytes{1, 0, 0})));
}

TEST(KodraTcp, MeasuringValuesDropTheFirstFiveAndBadSelectorsSendNothing) {
  ClosedAfterwards closer;
  auto peer = KodraPeer([](const kodra::Frame&) { return kodra::EncodeNumbers({10, 20, 30, 40, 50, 1.0, 3.0, 0.5}); });
  std::int32_t err = -1;
  EXPECT_STREQ(GetMeasuringValues_KODRA_TCP(kHost, peer.Port(), 1, 0, 2, &err), "1 3 0.5");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetMeasuringValuesAndState_KODRA_TCP(kHost, peer.Port(), 0, 1, 0, &err), "10 20 30 40 50 1 3 0.5 ");
  EXPECT_STREQ(GetPartLog_KODRA_TCP(kHost, peer.Port(), 1, 1, 7, 9, &err), "1 3 0.5");
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], Hex(kodratcp::EncodeRequest(66, 3, 0, 15, Bytes{1, 0, 0, 0, 0, 0, 2, 0, 0})));
  EXPECT_EQ(log[2], Hex(kodratcp::EncodeRequest(67, 3, 0, 18, Bytes{1, 0, 0, 1, 0, 0, 7, 0, 0, 9, 0, 0})));

  struct Refused {
    const char* name;
    std::function<const char*(std::int32_t*)> call;
  };
  const std::vector<Refused> refused{
      {"d = 3", [&](std::int32_t* e) { return GetMeasuringValues_KODRA_TCP(kHost, peer.Port(), 0, 0, 3, e); }},
      {"b = 2", [&](std::int32_t* e) { return GetMeasuringValuesAndState_KODRA_TCP(kHost, peer.Port(), 2, 0, 0, e); }},
      {"s2 = 2", [&](std::int32_t* e) { return GetPartLog_KODRA_TCP(kHost, peer.Port(), 0, 2, 0, 0, e); }},
  };
  const int accepted = peer.Accepted();
  for (const auto& c : refused) {
    err = -1;
    EXPECT_STREQ(c.call(&err), "") << c.name;
    EXPECT_EQ(err, 21) << c.name;
  }
  EXPECT_EQ(peer.Accepted(), accepted) << "refused selectors open no connection";
  EXPECT_EQ(peer.Log().size(), 3u);
}

TEST(KodraTcp, SetIoutWithAnEchoingDeviceHoldsForOutputZeroOnly) {
  ClosedAfterwards closer;
  auto peer = KodraPeer([](const kodra::Frame& f) { return f.payload; });
  std::int32_t err = -1;
  double current = 12.5;
  EXPECT_EQ(SetIOUT_KODRA_TCP(kHost, peer.Port(), 0, &current, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_DOUBLE_EQ(current, 12.5) << "read back from the echo";
  current = 4.0;
  EXPECT_EQ(SetIOUT_KODRA_TCP(kHost, peer.Port(), 1, &current, &err), 0);
  EXPECT_EQ(err, 38) << "byte 0 of the KODRA number of 1.0 is 0, not 1";
  EXPECT_DOUBLE_EQ(current, 4.0);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], Hex(kodratcp::EncodeRequest(116, 65, 0, 14, Bytes{0, 0, 0x40, 0x80, 0, 0, 0x40, 0x82})));
}

TEST(KodraTcp, NumberAnswersAndTheirChecks) {
  ClosedAfterwards closer;
  // Digital input 1 and flow channel 1 answer 00 00 80 7F (1.0) first, then their values.
  auto peer = KodraPeer([](const kodra::Frame& f) -> std::optional<Bytes> {
    const double asked = kodra::DecodeNumber(f.payload);
    switch (f.function) {
      case kodra::fnGetDin: {
        Bytes answer{0x00, 0x00, 0x80, 0x7F};
        if (asked != 1.0) answer = kodra::EncodeNumbers({asked + 1});
        const auto rest = kodra::EncodeNumbers({7, 300, 3.0, 0.25});
        answer.insert(answer.end(), rest.begin(), rest.end());
        return answer;
      }
      case kodra::fnCtrlCurrentFlow: return Bytes{0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0xC0, 0x80};
      case kodra::fnGetMeasParam: return kodra::EncodeNumbers({asked, 100, 2, 65536});
      default: return f.payload;
    }
  });
  std::int32_t err = -1;
  double value1 = 0, value2 = 0;
  std::int32_t count1 = 0, count2 = 0;
  EXPECT_EQ(GetDIN_KODRA_TCP(kHost, peer.Port(), 1, &value1, &value2, &count1, &count2, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(count1, 7);
  EXPECT_EQ(count2, 300);
  EXPECT_DOUBLE_EQ(value1, 3.0);
  EXPECT_DOUBLE_EQ(value2, 0.25);
  EXPECT_EQ(GetDIN_KODRA_TCP(kHost, peer.Port(), 2, &value1, &value2, &count1, &count2, &err), 0);
  EXPECT_EQ(err, 38);
  double flow = 0;
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA_TCP(kHost, peer.Port(), 1, &flow, &err), 1);
  EXPECT_DOUBLE_EQ(flow, 3.0);
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA_TCP(kHost, peer.Port(), 0, &flow, &err), 0);
  EXPECT_EQ(err, 38);
  std::int32_t p1 = 0, p2 = 0, p3 = 0;
  EXPECT_EQ(GetMeasParam_KODRA_TCP(kHost, peer.Port(), 4, &p1, &p2, &p3, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p1, 100);
  EXPECT_EQ(p2, 2);
  EXPECT_EQ(p3, 65536);
  EXPECT_EQ(SetMeasParam_KODRA_TCP(kHost, peer.Port(), 4, 100, 2, 3, &err), 1);
  EXPECT_EQ(SetDOUT_KODRA_TCP(kHost, peer.Port(), 1, 1, 0.5, 2.0, &err), 1);
  const auto log = peer.Log();
  EXPECT_EQ(log.back(), Hex(kodratcp::EncodeRequest(114, 65, 0, 22, kodra::EncodeNumbers({1, 1, 0.5, 2.0}))));
}

TEST(KodraTcp, LoopBackSearchIpSettingsAndDefaultParameters) {
  ClosedAfterwards closer;
  bool echo = true;
  auto peer = KodraPeer([&echo](const kodra::Frame& f) -> std::optional<Bytes> {
    switch (f.function) {
      case kodra::fnLoopBack: return echo ? f.payload : Bytes{1, 2, 3};
      case kodra::fnSearch: return Bytes{'K', 'D', '-', '7', 0, 'x'};
      case kodra::fnGetIpPara: return Bytes{192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1};
      case kodra::fnSetDefPara: return echo ? f.payload : Bytes(9, 0);
      default: return f.payload;
    }
  });
  std::int32_t err = -1;
  EXPECT_EQ(LoopBack_KODRA_TCP(kHost, peer.Port(), &err), 1);
  EXPECT_STREQ(SearchOneDevice_KODRA_TCP(kHost, peer.Port(), &err), "KD-7");
  EXPECT_STREQ(GetIpPara_KODRA_TCP(kHost, peer.Port(), &err), "192.168.1.50 255.255.255.0 192.168.1.1 ");
  EXPECT_EQ(SetIpPara_KODRA_TCP(kHost, peer.Port(), "10.0.0.7 255.0.0.0 10.0.x.1", &err), 1);
  EXPECT_EQ(SetDefPara_KODRA_TCP(kHost, peer.Port(), 5, &err), 1);
  EXPECT_EQ(err, 0);
  echo = false;
  EXPECT_EQ(LoopBack_KODRA_TCP(kHost, peer.Port(), &err), 0x030201) << "the bytes that came back";
  EXPECT_EQ(SetDefPara_KODRA_TCP(kHost, peer.Port(), 1, &err), 0);
  EXPECT_EQ(err, 0) << "a refused restore is no error";
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0], Hex(kodratcp::EncodeRequest(254, 1, 0, 9, Bytes{0x5A, 0xA5, 0})));
  EXPECT_EQ(log[3], Hex(kodratcp::EncodeRequest(144, 1, 0, 18, Bytes{10, 0, 0, 7, 255, 0, 0, 0, 10, 0, 0, 1})));
  EXPECT_EQ(log[4], Hex(kodratcp::EncodeRequest(111, 3, 0, 15, Bytes{0x44, 0x45, 0x46, 0, 0, 0, 0x44, 0x45, 0x46})));
}

TEST(KodraTcp, ShortAnswersAndBrokenFramesGiveTheirCodes) {
  ClosedAfterwards closer;
  enum class Shape { shortPayload, badCrc16, badSum, wrongStart, silent };
  Shape shape = Shape::shortPayload;
  auto peer = LoopbackPeer([&shape](PeerLink& link) {
    ServeRaw(link, false, [&](const Bytes& request) -> std::optional<Bytes> {
      Bytes answer = Reply(request, shape == Shape::shortPayload ? Bytes{} : Bytes(24, 0));
      switch (shape) {
        case Shape::badCrc16: answer[8] ^= 0xFF; break;
        case Shape::badSum: answer[answer.size() - 2] ^= 0xFF; break;
        case Shape::wrongStart: answer[0] = 0x0D; break;
        case Shape::silent: return std::nullopt;
        case Shape::shortPayload: break;
      }
      return answer;
    });
  });
  const int port = peer.Port();
  struct Call {
    const char* name;
    std::function<std::int32_t(std::int32_t*)> run;
    int shortCode;
    int brokenCode;
  };
  double d = 0;
  std::int32_t i = 0;
  const std::vector<Call> calls{
      {"loop-back", [&](std::int32_t* e) { return LoopBack_KODRA_TCP(kHost, port, e); }, 32, 32},
      {"elapsed", [&](std::int32_t* e) { return GetElapsedTime_ms_KODRA_TCP(kHost, port, 0, e); }, 32, 32},
      {"din", [&](std::int32_t* e) { return GetDIN_KODRA_TCP(kHost, port, 0, &d, &d, &i, &i, e); }, 32, 32},
      {"iout", [&](std::int32_t* e) { return SetIOUT_KODRA_TCP(kHost, port, 0, &d, e); }, 32, 32},
      {"meas param", [&](std::int32_t* e) { return GetMeasParam_KODRA_TCP(kHost, port, 0, &i, &i, &i, e); }, 21, 32},
      {"start", [&](std::int32_t* e) { return StartMeasuring_KODRA_TCP(kHost, port, 0, e); }, 0, 32},
      {"values", [&](std::int32_t* e) { return GetMeasuringValues_KODRA_TCP(kHost, port, 0, 0, 0, e)[0] == 0 ? 0 : 1; },
       21, 21},
  };
  for (Shape s : {Shape::shortPayload, Shape::badCrc16, Shape::badSum, Shape::wrongStart, Shape::silent}) {
    shape = s;
    for (const auto& call : calls) {
      std::int32_t err = -1;
      const std::int32_t result = call.run(&err);
      const int expected = s == Shape::shortPayload ? call.shortCode : call.brokenCode;
      EXPECT_EQ(err, expected) << call.name << " shape " << static_cast<int>(s);
      if (expected != 0) {
        EXPECT_EQ(result, 0) << call.name << " shape " << static_cast<int>(s);
      }
    }
  }
}

// ---- Modbus TCP ----

namespace {

// A gateway that answers each request with the PDU the handler returns, under
// the request's transaction id and unit unless the handler's bytes say otherwise.
LoopbackPeer ModbusPeer(std::function<Bytes(const Bytes& request)> answer) {
  return LoopbackPeer([answer](PeerLink& link) { ServeRaw(link, true, answer); });
}

Bytes Mbap(const Bytes& request, const Bytes& pdu, int unitShift = 0, int idShift = 0) {
  const auto id = static_cast<std::uint16_t>(((request[0] << 8) | request[1]) + idShift);
  return linkcommon::modbus::EncodeAnswer(id, static_cast<std::uint8_t>(request[6] + unitShift), pdu);
}

}  // namespace

TEST(ModbusTcp, RegisterAnswerGivesTheAddressesAndAdvancesTheCounter) {
  ClosedAfterwards closer;
  auto peer = ModbusPeer([](const Bytes& r) { return Mbap(r, Bytes{0x03, 0x04, 0x00, 0x05, 0x00, 0x07}); });
  std::int32_t counter = 0x0102;
  std::int32_t err = -1;
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, peer.Port(), &counter, &err), "5\r7");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(counter, 0x0103);
  ASSERT_EQ(peer.Log().size(), 1u);
  EXPECT_EQ(peer.Log()[0], Hex(Bytes{0x01, 0x02, 0, 0, 0, 6, 1, 3, 0, 0, 0, 2}));
}

TEST(ModbusTcp, WritesSendTheDocumentedBytes) {
  ClosedAfterwards closer;
  auto peer = ModbusPeer([](const Bytes& r) { return Mbap(r, Bytes(r.begin() + 7, r.begin() + 12)); });
  std::int32_t counter = 7;
  std::int32_t err = -1;
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, peer.Port(), 3, 250, &counter, &err), 1);
  EXPECT_EQ(SetGWD9DeviceAddress_ModbusTCP(kHost, peer.Port(), 9, &counter, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(counter, 9);
  const auto log = peer.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], Hex(Bytes{0, 7, 0, 0, 0, 11, 1, 16, 0, 0, 0, 2, 4, 0, 3, 0, 250}));
  EXPECT_EQ(log[1], Hex(Bytes{0, 8, 0, 0, 0, 9, 1, 6, 0, 0, 0, 1, 2, 0, 9}));
}

TEST(ModbusTcp, BadAnswersGiveACodeAndLeaveTheCounter) {
  ClosedAfterwards closer;
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes&)> answer;
    int writeCode;
    int readCode;
  };
  const std::vector<Case> cases{
      {"exception", [](const Bytes& r) { return Mbap(r, Bytes{static_cast<std::uint8_t>(r[7] | 0x80), 0x02}); }, 29, 29},
      {"short", [](const Bytes& r) { return Mbap(r, Bytes{r[7], 0x00, 0x00}); }, 29, 32},
      {"no PDU", [](const Bytes& r) { return Mbap(r, Bytes{}); }, 29, 32},
      {"other transaction", [](const Bytes& r) { return Mbap(r, Bytes{r[7], 4, 0, 5, 0, 7}, 0, 1); }, 32, 32},
      {"other unit", [](const Bytes& r) { return Mbap(r, Bytes{r[7], 4, 0, 5, 0, 7}, 1); }, 32, 32},
      {"length 0", [](const Bytes& r) { return Bytes{r[0], r[1], 0, 0, 0, 0, 1}; }, 32, 32},
      {"length too long", [](const Bytes& r) { return Bytes{r[0], r[1], 0, 0, 0x01, 0x00, 1, r[7]}; }, 32, 32},
      {"protocol 1", [](const Bytes& r) { return Bytes{r[0], r[1], 0, 1, 0, 3, 1, r[7], 0}; }, 32, 32},
      {"silent", [](const Bytes&) { return Bytes{}; }, 32, 32},
  };
  for (const auto& c : cases) {
    auto peer = ModbusPeer(c.answer);
    std::int32_t counter = 40;
    std::int32_t err = -1;
    EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, peer.Port(), 1, 2, &counter, &err), 0) << c.name;
    EXPECT_EQ(err, c.writeCode) << c.name;
    err = -1;
    EXPECT_EQ(SetGWD9DeviceAddress_ModbusTCP(kHost, peer.Port(), 1, &counter, &err), 0) << c.name;
    EXPECT_EQ(err, c.writeCode) << c.name;
    err = -1;
    EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, peer.Port(), &counter, &err), "") << c.name;
    EXPECT_EQ(err, c.readCode) << c.name;
    EXPECT_EQ(counter, 40) << c.name;
  }
}
