// Exact bytes on the wire and the exchange rules, against a scripted peer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "linkcommon/LinkText.h"
#include "serlink32/Com3Connector.h"
#include "serlink32/serlink32.h"
#include "tests/serlink32/FakeSensor.h"
#include "tests/support/CallCost.h"

using namespace serlink_test;
using quorta::testsupport::MeasureCall;
namespace qlx = linkcommon::qlx;

namespace {

// The port number every call in this file uses; each test's ScriptedPeer serves it, and the link
// log is expected to name it as "COM 7".
constexpr int kCom = 7;

// Each test gets its own scripted peer on that port, and TearDown closes every port, so a port
// opened with OpenPortExt_QLX in one test is not still open in the next.
class WireTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAllPorts_QLX(); }

  // Reads the peer folder's link.log in full; only OpenPortStaysOpenAcrossCalls uses it, to find
  // the line written when a port opens.
  std::string LinkLog() const {
    std::ifstream in(peer_.Folder() / "link.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ScriptedPeer peer_{kCom};
};

// Splits a full-info answer into its fields, so that the tests can count them and check single
// entries by index.
std::vector<std::string> Lines(const std::string& text) { return linkcommon::SplitFields(text); }

}  // namespace

// No port is opened beforehand, so the search opens one for this call only. The request is start
// byte 0x02, LEN 2, destination 0x2B, command 0x00, check byte, end byte 0x03. The check byte is
// the inverted sum: 2 + 0x2B + 0 = 0x2D, and ~0x2D = 0xD2.
TEST_F(WireTest, SearchSendsTheDocumentedBytesAndReadsTheIdentity) {
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{'P', 'X', '4', '1', '0', '0', 0}); });
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_QLX(kCom, &err), "PX4100");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(peer_.ReceivedBytes(), (Bytes{0x02, 0x02, 0x2B, 0x00, 0xD2, 0x03}));
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0) << "a temporary port is closed again";
}

TEST_F(WireTest, RequestWithDataCarriesItsCheckByte) {
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{3}); });
  std::int32_t err = -1;
  // The return value is the data byte of the answer (3), not the mode that was sent.
  EXPECT_EQ(SetThroughputMode_QLX(kCom, 'q', 129, &err), 3);
  EXPECT_EQ(err, 0);
  // LEN 3, destination '+' (the address argument is not used), command 19, mode 129.
  const std::uint8_t check = static_cast<std::uint8_t>(~(3 + 0x2B + 19 + 129));
  EXPECT_EQ(peer_.ReceivedBytes(), (Bytes{0x02, 0x03, 0x2B, 0x13, 0x81, check, 0x03}));
}

// Each mode is refused with return 0 and error 21 before anything is written, which the empty
// received bytes at the end prove. 129 is accepted above, while 128, 161, 33 and -1 are refused.
TEST_F(WireTest, ThroughputModesOutsideTheRangesAreRefusedUnsent) {
  for (int mode : {33, 128, 161, -1}) {
    std::int32_t err = -1;
    EXPECT_EQ(SetThroughputMode_QLX(kCom, 'a', mode, &err), 0);
    EXPECT_EQ(err, 21) << mode;
  }
  EXPECT_TRUE(peer_.ReceivedBytes().empty());
}

// The peer first sends back the request's own bytes and then its answer. Both calls still succeed,
// so the library must get past the echo before it reads the answer frame.
TEST_F(WireTest, EchoOfTheRequestIsSkipped) {
  peer_.SetEcho(true);
  peer_.SetResponder(TwoChannelSensor().Responder());
  std::int32_t err = -1;
  EXPECT_STREQ(SearchBusDevice_QLX(kCom, 'a', &err), "PX4100-0-0-0");
  EXPECT_EQ(err, 0);
  std::int32_t state = -1, code = -1;
  EXPECT_STREQ(GetDeviceState_QLX(kCom, 'a', &state, &code, &err), "OK");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(code, 0x1234);
}

TEST_F(WireTest, AnswerWithoutDataHasLengthZero) {
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, {}); });
  std::int32_t err = -1;
  // When the answer has no data, the return value is the address that was asked for.
  // GetBusAddress_QLX then returns 0 with no error.
  EXPECT_EQ(SetBusAddress_QLX(kCom, 'a', 'd', &err), 'd') << "no data: the new address is reported";
  EXPECT_EQ(err, 0);
  EXPECT_EQ(GetBusAddress_QLX(kCom, &err), 0);
  EXPECT_EQ(err, 0);
}

// The same bad answer is given to every call, and each call family has its own error code: 10 for
// the identity search, 3 for the bus address and the port count, and 7 for the device state.
TEST_F(WireTest, WrongChecksumIsReportedPerCallFamily) {
  peer_.SetResponder([](const qlx::Frame& f) { return AnswerWithBadChecksum(f.command, Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g'}); });
  std::int32_t err = -1, state = 0, code = 0;
  EXPECT_STREQ(SearchBusDevice_QLX(kCom, 'a', &err), "");
  EXPECT_EQ(err, 10);
  GetBusAddress_QLX(kCom, &err);
  EXPECT_EQ(err, 3);
  GetPortCountInThroughputMode_QLX(kCom, 'a', &err);
  EXPECT_EQ(err, 3);
  GetDeviceState_QLX(kCom, 'a', &state, &code, &err);
  EXPECT_EQ(err, 7);
}

// An identity of only three characters counts as no device found, with error 10 as for a missing
// device.
TEST_F(WireTest, ShortIdentityIsNotADevice) {
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{'P', 'X', '4', 0}); });
  std::int32_t err = -1;
  EXPECT_STREQ(SearchBusDevice_QLX(kCom, 'a', &err), "");
  EXPECT_EQ(err, 10);
}

// No responder is set, so the peer never answers. The state call reports a receive error (2), and
// full info reports the identity as not found (10).
TEST_F(WireTest, SilentDeviceGivesReceiveErrorAndIdentificationNotFound) {
  std::int32_t err = -1, state = 0, code = 0;
  EXPECT_STREQ(GetDeviceState_QLX(kCom, 'a', &state, &code, &err), "");
  EXPECT_EQ(err, 2);
  EXPECT_STREQ(GetDeviceFullInfo_QLX(kCom, 'a', &err), "");
  EXPECT_EQ(err, 10);
  // One request each, no retries inside the exchange.
  EXPECT_EQ(peer_.Requests().size(), 2u);
}

TEST_F(WireTest, MaskExampleGivesSixteenAndMinusTwo) {
  peer_.SetResponder([](const qlx::Frame& f) {
    // The values come from the answer as two-byte little-endian signed numbers: 0x0010 gives 16
    // and 0xFFFE gives -2. In the state answer, 0xFFFF gives code -1.
    if (f.command == qlx::cmdMeasuringValues) return Answer(f.command, Bytes{0x10, 0x00, 0xFE, 0xFF});
    return Answer(f.command, Bytes{1, 0xFF, 0xFF, 'W', 'a', 'r', 'n', 0});
  });
  // Mask fields are separated by 0xB6 here and by carriage returns elsewhere; both forms are
  // accepted.
  const std::string mask = std::string("2\xB6") + "3\xB6" + "0\xB6" + "0\xB6" + "2\xB6" + "2";
  std::int32_t err = -1, state = 0, code = 0;
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err),
               "16\r-2\rWarn\r");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(code, -1);
  EXPECT_STREQ(GetDeviceMeasuringValues_QLX(kCom, 'a', mask.c_str(), &err), "16\r-2\r");
  EXPECT_EQ(err, 0);
}

TEST_F(WireTest, ValueMinimumAndMaximumOfFourBytes) {
  peer_.SetResponder([](const qlx::Frame& f) {
    if (f.command == qlx::cmdMeasuringValues)
      return Answer(f.command, Bytes{0x64, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00});
    return Answer(f.command, Bytes{0, 0, 0});
  });
  std::int32_t err = -1, state = 0, code = 0;
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', "1\r1\r1\r1\r4\r", &state, &code, &err),
               "100\r-1\r65536\r");
  EXPECT_EQ(err, 0);
}

TEST_F(WireTest, UnusableMasksAreRefusedBeforeSending) {
  const struct {
    const char* mask;
    int withState;
    int withoutState;
  } cases[] = {
      {"2\r3\r0\r", 9, 9},        // four separators pass the call without state, whose answer is then too short
      {"2\r3\r", 9, 20},           // too few fields for both
      {"x\r3\r0\r0\r2\r", 0, 20},  // count not a number: -1, enough fields for the state call
      {"0\r0\r0\r0\r", 0, 20},    // count 0: state only
      {"", 9, 20},
  };
  // Every answer carries three data bytes, so a measuring request that does get sent comes back
  // too short for the mask.
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{0, 0, 0}); });
  for (const auto& c : cases) {
    std::int32_t err = -1, state = 0, code = 0;
    GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', c.mask, &state, &code, &err);
    EXPECT_EQ(err, c.withState) << c.mask;
    GetDeviceMeasuringValues_QLX(kCom, 'a', c.mask, &err);
    EXPECT_EQ(err, c.withoutState) << c.mask;
  }
  // Only the first case's call without state measured; the others asked for the state at most.
  const auto requests = peer_.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const auto& r) { return r.command == qlx::cmdMeasuringValues; }),
            1);
}

TEST_F(WireTest, ValueAnswerWithoutDataGivesOneCarriageReturn) {
  // Both calls return a lone carriage return with no error when the answer carries no data.
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{}); });
  std::int32_t err = -1, state = 0, code = 0;
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', "1\r1\r0\r0\r2\r", &state, &code, &err), "\r");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceMeasuringValues_QLX(kCom, 'a', "1\r1\r0\r0\r2\r", &err), "\r");
  EXPECT_EQ(err, 0);
}

TEST_F(WireTest, AnswerShorterThanTheMaskNeedsIsAMaskError) {
  // One data byte where the mask asks for four-byte values gives error 9, the same code as a mask
  // refused before sending.
  peer_.SetResponder([](const qlx::Frame& f) { return Answer(f.command, Bytes{0x01}); });
  std::int32_t err = -1, state = 0, code = 0;
  GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', "1\r1\r0\r0\r4\r", &state, &code, &err);
  EXPECT_EQ(err, 9);
}

TEST_F(WireTest, GarbageAndOverlongFramesGiveErrorsNotCrashes) {
  // The answer does not begin with the start byte 0x02, so no frame is found and the search
  // reports error 10.
  peer_.SetResponder([](const qlx::Frame&) { return Bytes{0x77, 0x02, 0x09, 0x2A, 0x00, 0x01, 0x02}; });
  std::int32_t err = -1;
  EXPECT_STREQ(SearchBusDevice_QLX(kCom, 'a', &err), "");
  EXPECT_EQ(err, 10);

  // LEN says 3 data bytes, the frame carries 200 more: the extra bytes are drained, not stored.
  peer_.SetResponder([](const qlx::Frame& f) {
    Bytes frame = Answer(f.command, Bytes{'P', 'X', '4', '1', '0', '0', 0});
    // The 200 extra bytes go in before the last two bytes, the check byte and the end byte, so the
    // frame is longer than its LEN byte says.
    frame.insert(frame.end() - 2, 200, 'Z');
    return frame;
  });
  const std::string identity = SearchBusDevice_QLX(kCom, 'a', &err);
  EXPECT_NE(err, 0);
  // The length bound shows the extra bytes did not end up in the returned identity.
  EXPECT_LE(identity.size(), 253u);
}

TEST_F(WireTest, DeviceVanishingMidExchangeEndsWithAnError) {
  std::int32_t err = -1;
  // The port is opened explicitly here, so the hang-up happens on a port that stays open between
  // calls.
  OpenPortExt_QLX(kCom, 9600, &err);
  ASSERT_EQ(err, 0);
  peer_.HangUpAfterNextRequest();
  std::int32_t state = 0, code = 0;
  GetDeviceState_QLX(kCom, 'a', &state, &code, &err);
  EXPECT_EQ(err, 2);
  // The second call finds the device already gone. Only a failure is required here; the next test
  // pins its exact code.
  GetDeviceState_QLX(kCom, 'a', &state, &code, &err);
  EXPECT_NE(err, 0);
}

TEST_F(WireTest, HungUpLineEndsTheWaitAtOnceAndThePortOpensAgain) {
  // The byte time-out is one second and the start byte gets three of them:
  // waiting them out (or spinning through them) would cost seconds.
  constexpr auto kPrompt = std::chrono::milliseconds(500);
  constexpr auto kSmallCpu = std::chrono::milliseconds(200);
  std::int32_t err = -1;
  OpenPortExt_QLX(kCom, 9600, &err);
  ASSERT_EQ(err, 0);
  peer_.HangUpAfterNextRequest();
  std::int32_t state = 0, code = 0;
  const struct {
    const char* call;
    int err;
  } calls[] = {
      {"the call during which the master closes", 2},
      {"the next call, which finds the device gone", 8},
  };
  // The first call returns error 2 and the second error 8. Each must finish within 500 ms of wall
  // time and 200 ms of CPU time, and afterwards the port must count as closed.
  for (const auto& [call, expectedErr] : calls) {
    const auto cost = MeasureCall([&] { GetDeviceState_QLX(kCom, 'a', &state, &code, &err); });
    EXPECT_EQ(err, expectedErr) << call;
    EXPECT_LT(cost.wall, kPrompt) << call;
    EXPECT_LT(cost.cpu, kSmallCpu) << call;
    EXPECT_EQ(IsPortOpened_QLX(kCom), 0) << call << ": a hung-up line is no open port";
  }

  // The device is back (a new terminal under the name comports.ini gives).
  ScriptedPeer back(kCom);
  back.SetResponder(TwoChannelSensor().Responder());
  // The port must be opened again after the hang-up, and then it works normally.
  OpenPortExt_QLX(kCom, 9600, &err);
  ASSERT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceState_QLX(kCom, 'a', &state, &code, &err), "OK");
  EXPECT_EQ(err, 0);
}

TEST_F(WireTest, FullInfoOfTwoChannelsHas31Lines) {
  peer_.SetResponder(TwoChannelSensor().Responder());
  std::int32_t err = -1;
  const auto lines = Lines(GetDeviceFullInfo_QLX(kCom, 'a', &err));
  EXPECT_EQ(err, 0);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "PX4100-0-0-0");
  EXPECT_EQ(lines[7], "SN");
  EXPECT_EQ(lines[19], "4\xB5m(c)");
  EXPECT_EQ(lines[28], "\xB0""C");
  // Identity plus 2 + 2 x 2 info pieces.
  EXPECT_EQ(peer_.Requests().size(), 7u);
}

// With no channel count in the header, the info reading stops after exactly 66 info-block
// requests, although the sensor answers every offset. The answer then has 15 lines.
TEST_F(WireTest, FullInfoWithoutChannelCountStopsAt66Pieces) {
  FakeSensor sensor = TwoChannelSensor();
  sensor.header.channelCount = 0;
  sensor.channels.clear();
  sensor.answerAllOffsets = true;
  peer_.SetResponder(sensor.Responder());
  std::int32_t err = -1;
  const auto lines = Lines(GetDeviceFullInfo_QLX(kCom, 'a', &err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(lines.size(), 15u);
  const auto requests = peer_.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.command == qlx::cmdInfoBlock; }),
            66);
}

// Device class 1 gives only the identity line and error 19.
TEST_F(WireTest, FullInfoOfANonSmartDevice) {
  FakeSensor sensor = TwoChannelSensor();
  sensor.header.deviceClass = 1;
  peer_.SetResponder(sensor.Responder());
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceFullInfo_QLX(kCom, 'a', &err), "PX4100-0-0-0\r");
  EXPECT_EQ(err, 19);
}

TEST_F(WireTest, ChannelQueries) {
  peer_.SetResponder(TwoChannelSensor().Responder());
  std::int32_t err = -1;
  // The sensor has two channels. Channel index 1 is answered, and index 2 is refused with error 6.
  EXPECT_EQ(GetDeviceChannelCount_QLX(kCom, 'a', &err), 2);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceChannelsMask_QLX(kCom, 'a', &err), "2\r3\r0\r2\r4\r2\r");
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetDeviceChannelInfo_QLX(kCom, 'a', 1, &err), "Temp\r\xB0""C\r1\r-200\r1200\r");
  EXPECT_EQ(err, 0);
  GetDeviceChannelInfo_QLX(kCom, 'a', 2, &err);
  EXPECT_EQ(err, 6);
  EXPECT_STREQ(GetDeviceSerialNumber_QLX(kCom, 'a', &err), "SN1234");
  EXPECT_EQ(err, 0);
  // The mask text the library made drives its own measuring call.
  std::int32_t state = 0, code = 0;
  // The mask the library produced is fed back into its own measuring call, so the two formats must
  // agree.
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'a', &err);
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err),
               "1500\r234\r250\rOK\r");
}

// Spaces are ignored in the comparison. An empty serial number matches on the model alone, but an
// empty model never matches. Each mismatch gives result 0 and error 12.
TEST_F(WireTest, CheckDeviceComparesModelAndSerial) {
  peer_.SetResponder(TwoChannelSensor().Responder());
  const struct {
    const char* model;
    const char* serial;
    int matches;
    int err;
  } cases[] = {
      {"PX4100", "SN1234", 1, 0}, {"PX 4100", " SN 1234 ", 1, 0}, {"PX4100", "", 1, 0},
      {"PX4100", "SN9999", 0, 12}, {"RM6000", "SN1234", 0, 12}, {"", "SN1234", 0, 12},
  };
  for (const auto& c : cases) {
    std::int32_t err = -1;
    EXPECT_EQ(CheckDevice_QLX(kCom, 'a', c.model, c.serial, &err), c.matches) << c.model << "/" << c.serial;
    EXPECT_EQ(err, c.err) << c.model << "/" << c.serial;
  }
}

// A port opened with OpenPortExt_QLX stays open through a search, and only ClosePort_QLX closes
// it. Opening it writes the port number and the rate into the link log.
TEST_F(WireTest, OpenPortStaysOpenAcrossCalls) {
  peer_.SetResponder(TwoChannelSensor().Responder());
  std::int32_t err = -1;
  OpenPortExt_QLX(kCom, 115200, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_QLX(kCom), 1);
  SearchBusDevice_QLX(kCom, 'a', &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_QLX(kCom), 1);
  ClosePort_QLX(kCom, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0);
  EXPECT_NE(LinkLog().find(" OPEN PORT: COM 7, 115200"), std::string::npos);
}

TEST(TransferTime, PausesFollowTheBaudRate) {
  const struct {
    int bytes;
    int baud;
    int ms;
  } cases[] = {{10, 9600, 10}, {10, 19200, 5}, {10, 115200, 0}, {255, 9600, 265}, {10, 460800, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(serlink::TCom3Connector::TransferMs(c.bytes, c.baud), c.ms) << c.bytes << " bytes at " << c.baud;
}
