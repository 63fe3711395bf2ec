// PXTCP requests against scripted peers that misbehave: silence, an answer
// that never ends, garbage with zero bytes, a close in mid-answer, a status
// exchange that fails after the values. Each request ends with its code
// within the read time-outs, and nothing is sent that the request must not send.

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "tests/tcplink32/LoopbackPeer.h"
#include "tcplink32/tcplink32.h"

using namespace tcptest;

namespace {

constexpr const char* kHost = "127.0.0.1";
// The answer the scripted peers give to the identification command "109": the code and three
// quoted fields, ended by CR LF. The protocol tests describe a PX51 at V3.99 as five channels
// without additional ones.
const std::string kIdentity = R"(109 "PX51" "S" "V3.99")" "\r\n";

// Its destructor closes every KTP connection. Declared after the peer, it runs before the peer is
// destroyed, so a connection left by a failed request is gone before the next case starts its own
// peer.
struct ClosedAfterwards {
  ~ClosedAfterwards() { CloseAllConnections_KTP(); }
};

// Answers each command from the table; a command without an answer ends the session.
void Answer(PeerLink& link, const std::map<std::string, std::string>& answers) {
  // An empty read stops the loop in the same way as a command without an answer.
  for (std::string command = link.ReadText(3s, 30ms); !command.empty(); command = link.ReadText(3s, 30ms)) {
    const auto it = answers.find(command);
    // Returning without writing leaves the command unanswered and ends the session.
    if (it == answers.end()) return;
    link.Write(it->second);
  }
}

// Writes the text again and again until the other side goes (at most 60 s).
void Stream(PeerLink& link, const std::string& text) {
  // The deadline bounds the test if the client never goes away.
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    link.Write(text);
    // The short wait between writes notices a close without slowing the stream much.
    if (link.WaitClosed(1ms)) return;
  }
}

}  // namespace

TEST(PxTcpBadPeer, BrokenIdentificationAnswers) {
  struct Case {
    std::string name;
    std::function<void(PeerLink&)> session;
  };
  const std::vector<Case> cases{
      {"silence", [](PeerLink& link) { link.WaitClosed(30s); }},
      {"endless talk",
       [](PeerLink& link) {
         // The request is read first, so the stream only begins after the client has sent it.
         link.ReadText(3s, 30ms);
         // Quote characters with no line end, repeated until the client leaves.
         Stream(link, std::string(4096, '"'));
       }},
      {"garbage with zero bytes",
       [](PeerLink& link) {
         link.ReadText(3s, 30ms);
         link.Write(Bytes{0x00, 0xFF, '"', 0x00, 0x01, '"', 0x7F, 0xB5, 0x00});
         link.WaitClosed(5s);
       }},
      {"close in mid-answer",
       [](PeerLink& link) {
         link.ReadText(3s, 30ms);
         // Returning after a partial answer ends the session in mid-answer.
         link.Write(R"(109 "PX51" "S)");
       }},
      {"reset in mid-answer",
       [](PeerLink& link) {
         link.ReadText(3s, 30ms);
         link.Write(R"(109 "PX51" "S" "V)");
         // The partial answer is followed by a reset instead of an orderly close.
         link.Reset();
       }},
      {"one character", [](PeerLink& link) {
         link.ReadText(3s, 30ms);
         link.Write("x");
         link.WaitClosed(5s);
       }},
  };
  for (const auto& c : cases) {
    // A new peer for each case gives each case its own port and session.
    LoopbackPeer peer(c.session);
    ClosedAfterwards cleanup;
    // Starting at -1 makes sure the request itself writes the code.
    std::int32_t err = -1;
    EXPECT_STREQ(GetDeviceFullInfo_PXTCP(kHost, peer.Port(), 0, &err), "") << c.name;
    EXPECT_EQ(err, 35) << c.name;
    // This is checked for every case, including the reset and the endless stream.
    EXPECT_EQ(IsConnectionOpened_KTP(kHost, peer.Port()), 0) << c.name << ": the request closed what it opened";
  }
}

// Each write is "11 " plus 600 times "7 ", which is 1203 characters, and more writes follow. The
// request reads the five values of a PX51 V3.99 and scales the fifth, the flow, by 100, so 7 gives
// 700, with code 0.
TEST(PxTcpBadPeer, AnEndlessValuesAnswerIsCutAt1024Characters) {
  LoopbackPeer peer([](PeerLink& link) {
    // Any first command other than the identification ends the session.
    if (link.ReadText(3s, 30ms) != "109") return;
    link.Write(kIdentity);
    if (link.ReadText(3s, 30ms) != "11") return;
    std::string digits;
    for (int i = 0; i < 600; ++i) digits += "7 ";
    Stream(link, "11 " + digits);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  EXPECT_STREQ(GetDeviceMeasuringValues_PXTCP(kHost, peer.Port(), 0, &err), "7\r7\r7\r7\r700\r");
  EXPECT_EQ(err, 0);
}

TEST(PxTcpBadPeer, AStatusThatFailsAfterTheValuesKeepsTheValues) {
  LoopbackPeer peer([](PeerLink& link) {
    // There is no answer for the status command "16", so the session ends as soon as it is asked.
    Answer(link, {{"109", kIdentity}, {"11", "11 1 2 3 4 5.5\r\n"}});
    link.WaitClosed(5s);
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // Start values that must come back unchanged, because the status exchange fails.
  std::int32_t code = -7;
  std::uint32_t number = 9;
  // The flow word 5.5 is scaled by 100 to 550.
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_PXTCP(kHost, peer.Port(), 0, "", &code, &number, &err),
               "1\r2\r3\r4\r550\r");
  EXPECT_EQ(err, 34) << "the status exchange brought nothing";
  EXPECT_EQ(code, -7);
  EXPECT_EQ(number, 9u);
}

// Both answers are refused with code 35, although the pure conversion in the protocol tests reads
// missing words as 0.
TEST(PxTcpBadPeer, ValuesAnswersThatDoNotFit) {
  const std::vector<std::pair<std::string, std::string>> answers{
      {"fewer blanks than channels", "11 1 2 3\r\n"},
      {"nothing but a word", "11\r\n"},
  };
  for (const auto& [name, answer] : answers) {
    // The lambda holds a reference to the answer, which lives in the vector for the whole loop.
    LoopbackPeer peer([&](PeerLink& link) { Answer(link, {{"109", kIdentity}, {"11", answer}}); });
    ClosedAfterwards cleanup;
    std::int32_t err = -1;
    EXPECT_STREQ(GetDeviceMeasuringValues_PXTCP(kHost, peer.Port(), 0, &err), "") << name;
    EXPECT_EQ(err, 35) << name;
  }
}

// In the status answer "3 4 1" the first two words are the error word and the state word. The
// error word has two bits set, so the state word 4 decides, giving number 3 and code 3. Its text
// is appended after the five zero values.
TEST(PxTcpBadPeer, AStatusAnswerWithTwoErrorBitsTakesTheStateWord) {
  LoopbackPeer peer([](PeerLink& link) {
    Answer(link, {{"109", kIdentity}, {"11", "11 0 0 0 0 0\r\n"}, {"16", "3 4 1\r\n"}});
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  std::int32_t code = -1;
  std::uint32_t number = 0;
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_PXTCP(kHost, peer.Port(), 0, "", &code, &number, &err),
               "0\r0\r0\r0\r0\r3: battery voltage too low\r");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(code, 3);
}

TEST(PxTcpBadPeer, AMaskWithElevenChannelsSendsNothing) {
  LoopbackPeer peer([](PeerLink& link) { Answer(link, {{"109", kIdentity}}); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // The connection is opened beforehand, so it survives the refused request and the next request
  // reuses it.
  OpenConnection_KTP(kHost, peer.Port(), &err);
  ASSERT_EQ(err, 0);
  std::int32_t code = -1;
  std::uint32_t number = 0;
  // The mask holds the identity line, a channel count of 11 and eleven decimals lines.
  std::string mask = "PX51 V4.05\r11";
  for (int i = 0; i < 11; ++i) mask += "\r0";
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_PXTCP(kHost, peer.Port(), 0, mask.c_str(), &code, &number, &err), "");
  EXPECT_EQ(err, 32);
  // The next request on the same connection is the first thing the peer reads.
  EXPECT_STREQ(SearchOneDevice_PXTCP(kHost, peer.Port(), &err), "PX51 V3.99");
  // Closing before reading the log lets the peer's session end.
  CloseAllConnections_KTP();
  std::vector<std::string> commands;
  // Empty log entries are left out before comparing.
  for (const auto& entry : peer.Log())
    if (!entry.empty()) commands.push_back(entry);
  // Only the search's "109" was logged, so the refused mask request wrote nothing.
  EXPECT_EQ(commands, std::vector<std::string>{"109"});
}

TEST(PxTcpBadPeer, FirmwareQuestionsThatFailLeaveTheBaseChannels) {
  // V4.10: "9 66" is asked; a one-character answer is an exchange error that the identification keeps.
  LoopbackPeer peer([](PeerLink& link) {
    // This identification has no CR LF and is still accepted. "9 5 6 7" is answered, and "9 66"
    // gets a single character.
    Answer(link, {{"109", R"(109 "PX51" "S" "V4.10")"}, {"9 5 6 7", R"(9 5 "1" 6 "2" 7 "3")"}, {"9 66", "x"}});
  });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  GetDeviceFullInfo_PXTCP(kHost, peer.Port(), 0, &err);
  EXPECT_EQ(err, 34);
  std::vector<std::string> commands;
  for (const auto& entry : peer.Log())
    if (!entry.empty()) commands.push_back(entry);
  // No command follows the failed "9 66", so no further firmware question is asked.
  EXPECT_EQ(commands, (std::vector<std::string>{"109", "9 5 6 7", "9 66"}));
}

TEST(PxTcpBadPeer, SetBusAddressReportsAnAddressThatDidNotTake) {
  // The write "8 33 9" is echoed, but the read-back "9 33" gives 4.
  LoopbackPeer peer([](PeerLink& link) { Answer(link, {{"8 33 9", "8 33 9"}, {"9 33", "9 33 4\r\n"}}); });
  ClosedAfterwards cleanup;
  std::int32_t err = -1;
  // The request returns the address it read back, 4, and reports code 32 because it differs from
  // the 9 that was asked for.
  EXPECT_EQ(SetBusAddress_PXTCP(kHost, peer.Port(), 9, &err), 4);
  EXPECT_EQ(err, 32);
}
