// The PXTCP settings dialog tables and the mapping of pages onto device
// parameters, driven by a parameter store that answers read ("9 …") and write
// ("8 …") commands as the devices do.

#include <gtest/gtest.h>

#include <map>

#include "linkcommon/LinkText.h"
#include "tcplink32/PxTcpDialog.h"
#include "tcplink32/PxTcpProtocol.h"

namespace px = tcplink::pxtcp;

namespace {

// Numbered parameters answering the dialog's commands; every command is logged.
class TParameterStore {
 public:
  // Values are keyed by parameter number. A text value keeps its quotes, so it is copied into "9"
  // answers as the devices send it.
  std::map<int, std::string> values;  // a text value keeps its quotes
  std::vector<std::string> log;
  // When set, each "8" command is still echoed but its value is not stored, so the read-back shows
  // the old value or none.
  bool refuseWrites = false;

  // The exchange captures the store through this, so the store must outlive every exchange it
  // hands out.
  px::TExchange Exchange() {
    return [this](const std::string& command) -> std::optional<std::string> {
      log.push_back(command);
      // The trailing blank lets TakeWord find a separator after the last word, since TakeWord
      // returns nothing when no blank is left.
      std::string rest = command + " ";
      const std::string code = px::TakeWord(rest);
      if (code == "9") {
        std::string answer = "9";
        // Each parameter is answered with its number and value, and an unknown one with an empty
        // value. With 8=60, 32=1 and 99=3, "9 8 32 99" gives "9 8 60 32 1 99 3" plus CR LF.
        // std::stoi throws on a word that is not a number.
        for (std::string p = px::TakeWord(rest); !p.empty(); p = px::TakeWord(rest))
          answer += " " + p + " " + (values.count(std::stoi(p)) ? values[std::stoi(p)] : "");
        return answer + "\r\n";
      }
      if (code == "8") {
        const int parameter = std::stoi(px::TakeWord(rest));
        // "8 p v" or "8 p length "text"": a text is kept with its quotes, without its length.
        const auto quote = rest.find('"');
        // For "8 105 4 "Tank"" the rest after the parameter is "4 "Tank" ", so the value is taken
        // from the first quote and trimmed to the quoted "Tank". For "8 25 10" the value is the
        // trimmed rest, "10".
        const std::string value = quote == std::string::npos ? std::string(linkcommon::Trim(rest)) : rest.substr(quote);
        if (!refuseWrites) values[parameter] = std::string(linkcommon::Trim(value));
        // A write is answered by echoing the command, without CR LF.
        return command;
      }
      // Any other command gets "? " in front of it, which the terminal test reads back.
      return "? " + command;
    };
  }
};

std::vector<std::string> Commands(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> found;
  // rfind at position 0 can only match at the start, so this keeps the entries that begin with the
  // prefix.
  for (const auto& entry : log)
    if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
  return found;
}

// Each value becomes its low byte, then its high byte, with every field ended by CR. {100, 900}
// gives "100\r0\r132\r3", since 900 = 3·256 + 132.
std::string Bytes16(const std::vector<int>& values) {
  std::string text;
  for (const int v : values) {
    if (!text.empty()) text += "\r";
    text += std::to_string(v & 0xFF) + "\r" + std::to_string((v >> 8) & 0xFF);
  }
  return text;
}

const px::TDialogDevice kLu41 = px::DialogDeviceOf("LU41 V2.10");
const px::TDialogDevice kPx51 = px::DialogDeviceOf("PX51 V4.05");

}  // namespace

// Versions are counted in hundredths, so "2.10" gives 210 and "1.5" gives 150. A model outside the
// families gets family none and an empty member but keeps its version.
TEST(PxTcpDialog, FamiliesAndVersionsOfIdentities) {
  struct Case {
    std::string identity;
    px::TFamily family;
    std::string member;
    int version;
  };
  const std::vector<Case> cases{{"LU41 V2.10", px::TFamily::lu4, "LU41", 210},
                                {"OQC 1.00", px::TFamily::lu4, "LU42", 100},
                                {"LU 6111 1.5", px::TFamily::lu6, "LU6111", 150},
                                {"LU62 V3.01", px::TFamily::lu6, "LU62", 301},
                                {"PX52 V2.49", px::TFamily::px5, "PX52", 249},
                                {"OQD 4.10", px::TFamily::px5, "PX52", 410},
                                {"WT2 1.00", px::TFamily::none, "", 100}};
  for (const auto& c : cases) {
    const auto device = px::DialogDeviceOf(c.identity);
    EXPECT_EQ(device.family, c.family) << c.identity;
    EXPECT_EQ(device.member, c.member) << c.identity;
    EXPECT_EQ(device.version, c.version) << c.identity;
  }
}

// Language 0 is English and 1 is German. For text 151, language 2 gives nothing, while the limit
// texts fall back to German. Numbers outside the table give an empty text, and the limit texts are
// HTML with escaped angle brackets.
TEST(PxTcpDialog, TextsInBothLanguagesAndTheLimitMessages) {
  EXPECT_EQ(px::DialogText(151, 0), "Could not set parameter! Please retry command.");
  EXPECT_EQ(px::DialogText(151, 1), "Parameter konnte nicht gesetzt werden! Bitte Befehl wiederholen.");
  EXPECT_EQ(px::DialogText(151, 2), "");
  EXPECT_EQ(px::DialogText(215, 0), "Measuring point 14");
  EXPECT_EQ(px::DialogText(12, 1), "Zur\xFC" "ck");
  EXPECT_EQ(px::DialogText(612, 0), "1-10mm\xB2/s");
  EXPECT_EQ(px::DialogText(99, 0), "");
  EXPECT_EQ(px::DialogText(800, 0), "");
  EXPECT_EQ(px::DialogText(-1, 0), "");
  EXPECT_EQ(px::DialogText(153, 0),
            "<br><b>Invalid limits. Please check settings:</b><br><br>lower limits &lt; upper limits<br><br>");
  EXPECT_EQ(px::DialogText(152, 0),
            "<br><b>Invalid limits. Please check settings:</b><br><br>C0 &gt; C1 &gt; C2 (lower limits),<br>"
            "C0 &gt; C1 &gt; C2 (upper limits),<br>lower limits &lt; upper limits<br><br>");
  EXPECT_NE(px::DialogText(154, 2).find("Ung&uuml;ltige Grenzwerte"), std::string::npos) << "German for any other language";
  EXPECT_NE(px::DialogText(155, 1).find("untere Grenze &lt; obere Grenze"), std::string::npos);
}

TEST(PxTcpDialog, ListsOfPagesAndOptions) {
  px::TDialogState state;
  // The list is pairs of low and high byte: 0 is 0,0; 1440 = 5·256 + 160 is 160,5; and 60 is 60,0.
  EXPECT_EQ(px::RangeList(kLu41, 2, state), "0\r0\r160\r5\r60\r0") << "averaging interval 0 to 1440, 60";
  EXPECT_EQ(px::OptionList(kLu41, 0, state), "0\r15\r0\r0");
  EXPECT_EQ(px::OptionList(kPx51, 0, state), "254\r0\r0\r0");
  EXPECT_EQ(px::OptionList(kPx51, 3, state), "0\r0");
  // The analog option list depends on state.analogMode, which must be set before asking.
  const std::vector<std::pair<int, std::string>> analog{{0, "0\r240\r0"}, {1, "0\r192\r0"}, {2, "0\r48\r0"}};
  for (const auto& [mode, list] : analog) {
    state.analogMode = mode;
    EXPECT_EQ(px::OptionList(kPx51, 65, state), list) << mode;
  }
  // The relay option list depends on state.relayChannel in the same way.
  const std::vector<std::pair<int, std::string>> relay{{0, "122\r7\r0\r0"}, {5, "246\r6\r0\r0"}, {6, "238\r5\r0\r0"},
                                                       {3, "222\r3\r0\r0"}, {7, "66\r0\r0\r0"}, {8, "98\r4\r0\r0"},
                                                       {4, "122\r7\r0\r0"}};
  for (const auto& [channel, list] : relay) {
    state.relayChannel = channel;
    EXPECT_EQ(px::OptionList(kPx51, 'H', state), list) << channel;
  }
  state.relayChannel = 10;
  EXPECT_EQ(px::OptionList(kPx51, 'H', state), "0\r0") << "section 82 has no string of its own";

  // The LU memory page: title, three inputs (two drop-down lists with their items), the send links.
  const auto memory = linkcommon::SplitFields(px::ElementList(kLu41, 2, state));
  ASSERT_GE(memory.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(memory.begin(), memory.begin() + 8),
            (std::vector<std::string>{"92", "0", "0", "1", "201", "0", "14", "20"}));
  const auto settings = linkcommon::SplitFields(px::ElementList(kLu41, 0, state));
  // The page has twelve elements of four fields each.
  EXPECT_EQ(settings.size(), 12u * 4) << "the title and eleven links, as the option masks count";
  EXPECT_EQ(px::ElementList(px::DialogDeviceOf("LU66 1.00"), 1, state), "") << "an LU66 has no element lists";
  EXPECT_NE(px::OptionList(px::DialogDeviceOf("LU66 1.00"), 1, state), "");
  EXPECT_EQ(px::ElementList(px::DialogDeviceOf("WT2 1.00"), 0, state), "");
  EXPECT_EQ(px::OptionList(px::DialogDeviceOf("WT2 1.00"), 0, state), "");
}

TEST(PxTcpDialog, ReadingTheMemoryPageOfAnLuDevice) {
  TParameterStore device;
  device.values = {{8, "60"}, {32, "1"}, {99, "3"}};
  px::TDialogState state;
  // One read command fetches all three parameters. The list gives 99, then 8 as the two bytes
  // 60,0, then 32.
  EXPECT_EQ(px::ReadSection(kLu41, 2, state, device.Exchange()), "3\r60\r0\r1");
  EXPECT_EQ(device.log, std::vector<std::string>{"9 8 32 99"});
  device.values.erase(32);
  // With parameter 32 missing, its answer value is empty and the whole list is refused.
  EXPECT_EQ(px::ReadSection(kLu41, 2, state, device.Exchange()), "") << "a missing value leaves the list empty";
}

TEST(PxTcpDialog, RelayChannelTenReadsTheLedCurrentLimits) {
  TParameterStore device;
  device.values = {{14, "1"}, {15, "10"}, {12, "100"}, {13, "900"}};
  px::TDialogState state;
  // Reading page 70 returns parameters 14 and 15 and keeps 15, here 10, as the relay channel.
  EXPECT_EQ(px::ReadSection(kPx51, 70, state, device.Exchange()), "1\r10");
  EXPECT_EQ(state.relayChannel, 10);
  // With relay channel 10, page 'H' maps onto section 82.
  EXPECT_EQ(px::MapSection(kPx51, 'H', state, false), 82);
  // Section 82 reads parameters 12 and 13 as 16-bit values, so 100 and 900 become
  // "100\r0\r132\r3".
  EXPECT_EQ(px::ReadSection(kPx51, 'H', state, device.Exchange()), Bytes16({100, 900}));
  EXPECT_EQ(device.log.back(), "9 12 13");
}

TEST(PxTcpDialog, M4LimitsFollowTheStandardFlag) {
  struct Case {
    bool standard;
    std::vector<int> values;  // lower C0..C2, upper C0..C2
    int result;
  };
  // With the standard flag, the lower limits and the upper limits must each fall from C0 to C2,
  // and each lower must be below its upper. Without the flag only lower below upper is checked:
  // 10, 12, 6 passes, but a lower C2 of 13 over the upper 12 does not.
  const std::vector<Case> cases{{true, {10, 8, 6, 20, 15, 12}, px::kWritten},
                                {true, {10, 12, 6, 20, 15, 12}, px::kLimitsNotFalling},
                                {false, {10, 12, 6, 20, 15, 12}, px::kWritten},
                                {false, {10, 8, 13, 20, 15, 12}, px::kLowerNotBelowUpper}};
  for (const auto& c : cases) {
    TParameterStore device;
    px::TDialogState state;
    state.m4Standard = c.standard;
    EXPECT_EQ(px::WriteSection(kLu41, 43, Bytes16(c.values), state, device.Exchange()), c.result);
    const auto writes = Commands(device.log, "8 ");
    // A refused list is rejected before anything is sent.
    EXPECT_EQ(writes.size(), c.result == px::kWritten ? 6u : 0u) << "refused values are not sent";
    if (c.result == px::kWritten) {
      // Lower C0 is parameter 25, and after the writes the six parameters 25 to 30 are read back
      // in one command.
      EXPECT_EQ(writes.front(), "8 25 " + std::to_string(c.values.front()));
      EXPECT_EQ(device.log.back(), "9 25 26 27 28 29 30") << "read back";
    }
  }
}

TEST(PxTcpDialog, WritesThatDoNotTakeOrValuesMissing) {
  TParameterStore device;
  device.refuseWrites = true;
  px::TDialogState state;
  // 10 below 20 passes the check and is sent, but the store refuses it, so the read-back shows the
  // value did not take.
  EXPECT_EQ(px::WriteSection(kLu41, 45, Bytes16({10, 20}), state, device.Exchange()), px::kNotTaken);
  // 20 over 10 is refused before sending.
  EXPECT_EQ(px::WriteSection(kLu41, 45, Bytes16({20, 10}), state, device.Exchange()), px::kLowerNotBelowUpperOne);
  // A list with only one value, or with a word that is not a number, is an invalid parameter.
  EXPECT_EQ(px::WriteSection(kLu41, 45, "10\r0", state, device.Exchange()), px::kInvalidParameter);
  EXPECT_EQ(px::WriteSection(kLu41, 45, "10\r0\rx\r0", state, device.Exchange()), px::kInvalidParameter);
}

TEST(PxTcpDialog, DesignationsAreWrittenAsQuotedTexts) {
  TParameterStore device;
  px::TDialogState state;
  // This builds twenty-one zeros separated by CR: every odd position of the 41 characters becomes
  // CR.
  std::string empty(21 * 2 - 1, '0');
  for (std::size_t i = 1; i < empty.size(); i += 2) empty[i] = '\r';
  EXPECT_EQ(px::WriteSection(kLu41, 15, empty, state, device.Exchange()), px::kWritten);
  // An all-zero designation is written as two blanks with the length 2.
  EXPECT_EQ(device.log.back(), "8 105 2 \"  \"");
  // The character codes up to the first zero make the text, and its length 4 goes before the
  // quoted text.
  EXPECT_EQ(px::WriteSection(kLu41, 15, "84\r97\r110\r107\r0\r0", state, device.Exchange()), px::kWritten);
  EXPECT_EQ(device.log.back(), "8 105 4 \"Tank\"");
  // Reading back gives the same codes again, followed by zeros.
  EXPECT_EQ(px::ReadSection(kLu41, 15, state, device.Exchange()).substr(0, 16), "84\r97\r110\r107\r0\r");
}

TEST(PxTcpDialog, TerminalKeepsTheLastCommandAndAnswer) {
  TParameterStore device;
  px::TDialogState state;
  std::string data = "49\r54";  // "16"
  // The command field holds 64 codes, and zeros fill it after "16".
  for (int i = 2; i < 64; ++i) data += "\r0";
  EXPECT_EQ(px::WriteSection(kPx51, 53, data, state, device.Exchange()), px::kWritten);
  // The command text is sent as it is, with nothing added.
  EXPECT_EQ(device.log, std::vector<std::string>{"16"});
  // The store answers a command that is neither "9" nor "8" with "? " in front of it.
  EXPECT_EQ(state.terminalAnswer, "? 16");
  const auto fields = linkcommon::SplitFields(px::ReadSection(kPx51, 53, state, device.Exchange()));
  // The fields are the 64 of the command, then the 185 of the answer.
  ASSERT_EQ(fields.size(), 64u + 185u);
  EXPECT_EQ(fields[0], "49");
  // 63 is the character code of '?'.
  EXPECT_EQ(fields[64], "63") << "the answer starts with '?'";
}

TEST(PxTcpDialog, DateAndTimeOfAnLuDevice) {
  px::TDialogState state;
  px::TExchange clock = [](const std::string& command) -> std::optional<std::string> {
    // Only the clock read "10" is answered with a date; any other command is echoed.
    if (command == "10") return std::string("10 02.01.2000 01:02\r\n");
    return command;
  };
  // 1 day after 2000-01-01 is 86400 s; 01:02 is 3720 s
  EXPECT_EQ(px::ReadSection(kLu41, 35, state, clock), "128\r81\r1\r0\r136\r14\r0\r0");
  std::vector<std::string> sent;
  px::TExchange recorder = [&](const std::string& command) -> std::optional<std::string> {
    sent.push_back(command);
    return command;
  };
  EXPECT_EQ(px::WriteSection(kLu41, 35, "128\r81\r1\r0\r136\r14\r0\r0", state, recorder), px::kWritten);
  // Writing the same bytes sends one command "7" with the date and time as text.
  EXPECT_EQ(sent, std::vector<std::string>{"7 02.01.2000 01:02"});
}
