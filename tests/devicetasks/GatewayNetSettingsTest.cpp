// The gateway settings text and the checks of the settings windows, without a
// gateway: how a text read becomes three addresses and back, which addresses
// the address window accepts, and what OK of the settings window refuses.

#include "devicetasks/GatewayNetSettings.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Twelve CR-ended lines, one per address byte: IP address, net mask and default gateway, in that
// order.
constexpr const char* kRead = "192\r168\r1\r50\r255\r255\r255\r0\r192\r168\r1\r1\r";
const TGatewayEthernet kReadSettings{"192.168.1.50", "255.255.255.0", "192.168.1.1"};

TEST(GatewaySettingsText, CutsIntoThreeAddressesOfFourLines) {
  const struct {
    const char* name;
    std::string text;
    std::optional<TGatewayEthernet> expected;
  } cases[] = {
      {"twelve lines", kRead, kReadSettings},
      {"the gateway's two extra bytes are not an address", std::string(kRead) + "0\r1\r", kReadSettings},
      {"a further whole group replaces the default gateway", std::string(kRead) + "10\r0\r0\r254\r",
       TGatewayEthernet{"192.168.1.50", "255.255.255.0", "10.0.0.254"}},
      {"no last line end", "10\r0\r0\r2\r255\r0\r0\r0\r10\r0\r0\r1",
       TGatewayEthernet{"10.0.0.2", "255.0.0.0", "10.0.0.1"}},
      {"nothing read", "", std::nullopt},
      {"ten line ends are too few", "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r", std::nullopt},
      {"a short answer of an old gateway", "0\r", std::nullopt},
  };
  // Fewer than twelve numbers, or nothing at all, give no settings. Two extra lines are ignored,
  // four more replace the gateway, and eleven line ends suffice when the last number stands
  // without one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseGatewaySettings(c.text), c.expected);
  }
}

TEST(GatewaySettingsText, AddressesBecomeOneLinePerNumber) {
  // Writing is the reverse of reading, so a round trip gives back the same three addresses.
  EXPECT_EQ(GatewaySettingsText(kReadSettings), kRead);
  EXPECT_EQ(ParseGatewaySettings(GatewaySettingsText(kReadSettings)), kReadSettings);
  // What the user typed is written as typed; the checks come before.
  EXPECT_EQ(GatewaySettingsText({"10.0.0.2", "255.255.255", ""}), "10\r0\r0\r2\r255\r255\r255\r\r");
}

TEST(GatewayAddress, MustMakeAValidScanAddressWithPort5000) {
  const std::pair<const char*, bool> cases[] = {
      {"192.168.0.30", true}, {"10.0.0.1", true},        {"127.77.1.2", true}, {"192.168.0", false},
      {"192.168.0.300", false}, {"", false},             {"0.0.0.1", false},   {"gateway", false},
      {"192.168.0.30:5000", false},
  };
  // Accepted addresses are four dot-separated numbers from 0 to 255 without a port. A first number
  // of 0, three parts, a part over 255 or letters are refused; a first number of 127 is not.
  for (const auto& [ip, valid] : cases) EXPECT_EQ(IsValidGatewayAddress(ip), valid) << ip;
}

TEST(GatewaySettingsCheck, UnchangedThenInvalidAreRefused) {
  const struct {
    const char* name;
    TGatewayEthernet edited;
    int expected;
  } cases[] = {
      {"unchanged", kReadSettings, kTextAddressUnchangedOrInvalid},
      {"new IP address", {"192.168.1.60", "255.255.255.0", "192.168.1.1"}, 0},
      {"new net mask and gateway", {"192.168.1.50", "255.255.0.0", "192.168.0.1"}, 0},
      {"three-part net mask", {"192.168.1.50", "255.255.255", "192.168.1.1"}, kTextInvalidAddresses},
      {"IP address out of range", {"192.168.1.256", "255.255.255.0", "192.168.1.1"}, kTextInvalidAddresses},
      {"empty default gateway", {"192.168.1.50", "255.255.255.0", ""}, kTextInvalidAddresses},
      {"letters", {"192.168.1.x", "255.255.255.0", "192.168.1.1"}, kTextInvalidAddresses},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0 means the edited settings may be written; otherwise the result is the number of the text
    // to show. Identical settings give kTextAddressUnchangedOrInvalid. Any address that is not
    // four numbers of 0 to 255, an empty one included, gives kTextInvalidAddresses.
    EXPECT_EQ(CheckGatewaySettings(c.edited, kReadSettings), c.expected);
  }
}

}  // namespace
}  // namespace quorta
