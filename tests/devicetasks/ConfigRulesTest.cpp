// The configuration window's rules without the window: address and port
// lists, the RM6000 and RMNova parameter texts with their defaults and checks.

#include <gtest/gtest.h>

#include "devices/AbstractDevice.h"
#include "devicetasks/ConfigRules.h"

using namespace quorta;

TEST(ConfigRules, ThroughputPortsAreAToPAndQIsNone) {
  EXPECT_EQ(ThroughputPortOf(0), 1);
  EXPECT_EQ(ThroughputPortOf(15), 16);
  EXPECT_FALSE(ThroughputPortOf(16));  // Q
  EXPECT_FALSE(ThroughputPortOf(-1));
}

TEST(ConfigRules, AddressListsByProtocol) {
  struct TCase {
    int protocol;
    std::int32_t current;
    std::string first;
    int selected;
    std::int32_t selectedValue;
  } cases[] = {{pnQLX, 'd', "a", 3, 'd'},   {pnQLX, '+', "a", 0, 'a'}, {pnQLXTCP, 'z', "a", 25, 'z'},
               {pnDMB, 5, "1", 4, 5},       {pnPXTCP, 0, "1", 0, 1}};
  for (const auto& c : cases) {
    const auto choices = AddressChoicesOf(c.protocol, c.current);
    EXPECT_EQ(choices.Texts.front(), c.first);
    EXPECT_EQ(choices.Selected, c.selected);
    EXPECT_EQ(choices.Values[static_cast<std::size_t>(choices.Selected)], c.selectedValue);
  }
  EXPECT_EQ(AddressChoicesOf(pnQLX, 'a').Texts.size(), 26u);
  EXPECT_EQ(AddressChoicesOf(pnDMB, 1).Texts.size(), 31u);
}

TEST(ConfigRules, Rm6000TextReadsWithDefaultsAndChecksBeforeWriting) {
  const auto read = ReadRM6000Text("3\r1\r300\r0");
  EXPECT_EQ(RM6000Text(read), "0\r1\r5\r1\r");
  EXPECT_EQ(RM6000Text(ReadRM6000Text("1\r0\r150\r60\r")), "1\r0\r150\r60\r");
  EXPECT_EQ(RM6000Text(ReadRM6000Text("")), "0\r0\r5\r1\r");
  struct TCase {
    TRM6000Settings settings;
    std::optional<int> message;
  } cases[] = {{{0, 1, 200, 120}, std::nullopt}, {{2, 0, 10, 10}, 1326}, {{0, -1, 10, 10}, 1328},
               {{0, 0, 4, 10}, 1327},           {{0, 0, 201, 10}, 1327}, {{1, 1, 5, 121}, 1329}};
  for (const auto& c : cases) EXPECT_EQ(CheckRM6000(c.settings), c.message);
}

TEST(ConfigRules, RmNovaTextKeepsWhatIsInRangeAndDefaultsTheRest) {
  // display act, default, switch out, level, pulse, save time, 0, bus, IP, mask, gateway,
  // Modbus, period/limit A, B, C, alarm sum, pulse, baud, parity, stop bits, 0, protocol.
  const std::string text =
      "3\r2\r1\r1\r50\r600\r0\r97\r10\r0\r0\r7\r255\r255\r0\r0\r10\r0\r0\r1\r"
      "17\r60\r500\r12\r80\r9\r2000\r400\r3\r19200\r1\r2\r0\r1";
  const auto s = ReadRMNovaText(text);
  EXPECT_EQ(s.DisplayAct, 3);
  EXPECT_EQ(s.SaveTime, 600);
  EXPECT_EQ(s.Ip, (std::array<int, 4>{10, 0, 0, 7}));
  EXPECT_EQ(s.StopBits, 2);  // stop bits 2 are kept, the parity as read
  EXPECT_EQ(s.Parity, 1);
  EXPECT_EQ(s.BaudRate, 19200);
  EXPECT_EQ(s.Protocol, 1);
  // Display act is written as 0 or 1 only; the device's bus address goes in.
  EXPECT_EQ(RMNovaText(s, 'c'),
            "0\r2\r1\r1\r50\r600\r0\r99\r10\r0\r0\r7\r255\r255\r0\r0\r10\r0\r0\r1\r"
            "17\r60\r500\r12\r80\r9\r2000\r400\r3\r19200\r1\r2\r0\r1\r");
  const auto bad = ReadRMNovaText("99\r99\r9\r9\r1\r0\r0\r0\r300\r0\r0\r0\r");
  EXPECT_EQ(bad.DisplayAct, 0);
  EXPECT_EQ(bad.SwitchPulse, 7);
  EXPECT_EQ(bad.SaveTime, 60);
  EXPECT_EQ(bad.Ip[0], 192);
  EXPECT_EQ(bad.StopBits, 1);
  EXPECT_EQ(bad.BaudRate, 9600);
}
