// The KODRA exports on a pseudo-terminal against a scripted counter: the frame
// on the wire, the answers' layouts, the trace line and the error codes.

#include <gtest/gtest.h>

#include <atomic>

#include "linkcommon/KodraNumber.h"
#include "serlink32/serlink32.h"
#include "tests/serlink32/ScriptedPeer.h"

using namespace serlink_test;
namespace kodra = linkcommon::kodra;

namespace {

// The COM number the ScriptedPeer maps to its pseudo-terminal; kAddress is the device address put
// into every request.
constexpr int kCom = 9;
constexpr std::uint8_t kAddress = 5;

class KodraTest : public ::testing::Test {
 protected:
  // Closing every port after each test leaves the library's port table empty for the next one.
  void TearDown() override { CloseAllPorts_QLX(); }
  // The peer answers with the request's function, sub-code and sequence byte, so only the payload
  // varies per test.
  void Answer(std::function<Bytes(const kodra::Frame&)> payload) {
    peer_.SetKodraResponder([payload](const kodra::Frame& request) {
      return KodraAnswer(request, request.first, payload(request));
    });
  }
  ScriptedPeer peer_{kCom};
};

}  // namespace

TEST_F(KodraTest, ChannelReadSendsItsFrameAndTracesTheResult) {
  // The first byte echoes the channel; bytes 3 to 5 hold 10000 little-endian (0x10, 0x27, 0x00).
  Answer([](const kodra::Frame& f) { return Bytes{f.payload[0], 0, 0, 0x10, 0x27, 0x00}; });
  std::int32_t err = -1;
  EXPECT_EQ(GetElapsedTime_ms_KODRA(kCom, kAddress, 2, &err), 10000);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(peer_.ReceivedBytes(), kodra::EncodeFrame(kodra::Frame{kAddress, 255, 65, 1, 0, {2, 0, 0}}));
  EXPECT_NE(peer_.LinkLog().find("GetElapsedTime_ms_KODRA\tfunc_answer=10000"), std::string::npos);
  // A KODRA call on a port not opened beforehand leaves it closed afterwards.
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0);
}

TEST_F(KodraTest, MeasuringValuesStartAtTheFourthByteAndDropFive) {
  Answer([](const kodra::Frame& f) {
    // The answer starts with three request bytes, followed by seven KODRA numbers. The export
    // reads from the fourth byte and drops five numbers, so the text lists only 1 and 3.
    Bytes answer{f.payload[0], f.payload[3], f.payload[6]};
    const auto values = kodra::EncodeNumbers({10, 20, 30, 40, 50, 1.0, 3.0});
    answer.insert(answer.end(), values.begin(), values.end());
    return answer;
  });
  std::int32_t err = -1;
  EXPECT_STREQ(GetMeasuringValues_KODRA(kCom, kAddress, 1, 0, 2, &err), "1 3");
  EXPECT_EQ(err, 0);
  ASSERT_EQ(peer_.ReceivedBytes(),
            kodra::EncodeFrame(kodra::Frame{kAddress, 255, 66, 3, 0, {1, 0, 0, 0, 0, 0, 2, 0, 0}}));
  peer_.ClearRecord();
  EXPECT_STREQ(GetMeasuringValues_KODRA(kCom, kAddress, 0, 0, 3, &err), "21: invalid param");
  EXPECT_EQ(err, 21);
  EXPECT_TRUE(peer_.ReceivedBytes().empty()) << "d = 3 sends nothing";
}

TEST_F(KodraTest, NumbersInAnswersAndTheEchoRuleOfTheCurrentOutput) {
  Answer([](const kodra::Frame& f) -> Bytes {
    switch (f.function) {
      case kodra::fnCtrlCurrentFlow: return {0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0xC0, 0x80};
      case kodra::fnGetMeasParam: return kodra::EncodeNumbers({kodra::DecodeNumber(f.payload), 12, 0, 7});
      // Every other function gets its own payload back, so SetIOUT and the IP calls see the echo
      // of what they sent.
      default: return f.payload;
    }
  });
  std::int32_t err = -1;
  double flow = 0;
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA(kCom, kAddress, 1, &flow, &err), 1);
  EXPECT_DOUBLE_EQ(flow, 3.0);
  EXPECT_EQ(SetIOUT_KODRA(kCom, kAddress, 0, 20.0, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetIOUT_KODRA(kCom, kAddress, 1, 20.0, &err), 0);
  EXPECT_EQ(err, 6) << "byte 0 of the KODRA number of 1.0 is 0, not 1";
  std::int32_t p1 = -1, p2 = -1, p3 = -1;
  // The first number of the answer echoes the requested parameter, and the three values follow it.
  EXPECT_EQ(GetMeasParam_KODRA(kCom, kAddress, 3, &p1, &p2, &p3, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>{p1, p2, p3}), (std::vector<std::int32_t>{12, 0, 7}));
  EXPECT_EQ(LoopBack_KODRA(kCom, kAddress, &err), 1);
  EXPECT_EQ(SetIpPara_KODRA(kCom, kAddress, "10.1.2.3 255.255.0.0 10.1.0.1", &err), 1);
  EXPECT_STREQ(GetIpPara_KODRA(kCom, kAddress, &err), "") << "the echo of an empty request is empty";
}

TEST_F(KodraTest, FailuresReportTheirCodesAndTheCounterAdvances) {
  std::int32_t err = -1;
  OpenPortExt_QLX(kCom, 115200, &err);
  ASSERT_EQ(err, 0);
  std::atomic<bool> silent = true;  // read by the peer's thread
  peer_.SetKodraResponder([&silent](const kodra::Frame& request) {
    if (silent) return Bytes{};
    Bytes answer = KodraAnswer(request, request.first, {9, 9, 9, 9, 9, 9});
    // Once silence ends, answers arrive with a spoiled second-to-last byte, which produces
    // checksum error 7.
    answer[answer.size() - 2] ^= 0xFF;
    return answer;
  });
  // While the peer is silent, each exchange times out with 2.
  EXPECT_EQ(StartMeasuring_KODRA(kCom, kAddress, 0, &err), 0);
  EXPECT_EQ(err, 2);
  EXPECT_STREQ(SearchOneDevice_KODRA(kCom, kAddress, &err), "2: receive error");
  silent = false;
  EXPECT_EQ(GetMeasState_KODRA(kCom, kAddress, 0, &err), 0);
  EXPECT_EQ(err, 7);
  std::vector<std::uint8_t> sequences;
  const Bytes received = peer_.ReceivedBytes();
  kodra::FrameDecoder decoder;
  // Decoding all the bytes the peer received shows one request per call, with sequence bytes 0, 1
  // and 2.
  for (const auto& frame : decoder.Feed(received)) sequences.push_back(frame.sequence);
  EXPECT_EQ(sequences, (std::vector<std::uint8_t>{0, 1, 2})) << "failed exchanges count too";
  // A port opened explicitly with OpenPortExt stays open across failed exchanges.
  EXPECT_EQ(IsPortOpened_QLX(kCom), 1);
}
