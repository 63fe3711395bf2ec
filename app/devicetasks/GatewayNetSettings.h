#pragma once
// A network gateway's own Ethernet settings (IP address, net mask, default
// gateway) as the settings windows edit them: the settings text the gateway
// reads and writes (one decimal number per line, each line ended by a
// carriage return), the checks before writing, and the two calls that follow
// an edit: writing the new settings, or putting the gateway back into
// throughput mode (reading its settings switched that off).

#include "devicetasks/DeviceLogCalls.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline core {

// Text ids of the gateway settings messages.
inline constexpr int kTextGatewaySettingsFailed = 3411;   // could not be read or written
inline constexpr int kTextGatewaySettingsWritten = 3412;
inline constexpr int kTextAddressUnchangedOrInvalid = 3413;
inline constexpr int kTextSearchAgain = 3414;
inline constexpr int kTextInvalidAddresses = 3421;

// The port the address window checks a gateway address with (the scan's KTP port).
inline constexpr int kGatewayCheckPort = 5000;

struct TGatewayEthernet {
  std::string IpAddress;
  std::string NetMask;
  std::string DefaultGateway;
  bool operator==(const TGatewayEthernet&) const = default;
};

// The three addresses of a settings text: lines 1-4 joined by "." give the IP
// address, 5-8 the net mask, 9-12 the default gateway; a further whole group
// of four replaces the default gateway, a trailing part group is ignored.
// Nothing when the text holds 10 line ends or fewer (the gateway did not
// answer, or it does not offer its settings).
std::optional<TGatewayEthernet> ParseGatewaySettings(std::string_view text);

// The settings text of the three addresses: every "." becomes a line end and
// each address is ended by one.
std::string GatewaySettingsText(const TGatewayEthernet& settings);

// A gateway address the address window accepts: the address with ":" and
// the port 5000 is a valid scan address.
bool IsValidGatewayAddress(std::string_view ip);

// What OK of the settings window says of the edited addresses: 0 to write
// them; kTextAddressUnchangedOrInvalid when they are the values read;
// kTextInvalidAddresses when one of them is not a valid address.
int CheckGatewaySettings(const TGatewayEthernet& edited, const TGatewayEthernet& read);

// On a connection of its own to the gateway at its current address: writes
// the settings text and, when that succeeded, switches throughput mode on
// again. False when the connection or the write failed.
bool WriteGatewaySettings(const std::string& ip, const std::string& settingsText, int port = kGatewayQlxPort);

// On a connection of its own: switches the gateway's throughput mode on.
// False when the connection or the switch failed.
bool RestoreGatewayThroughput(const std::string& ip, int port = kGatewayQlxPort);

}  // namespace quorta::core
