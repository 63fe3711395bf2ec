#pragma once
// Dotted IPv4 texts and the 32-bit numbers the network devices are addressed
// by (first dotted number in the most significant byte).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline devices {

// Exactly four decimal numbers 0..255 separated by '.', leading zeros allowed
// ("192.168.001.010"); blanks around the whole text are ignored.
std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text);

// 0 for a text that is not a dotted IPv4 address.
std::uint32_t IpTextToAddress(std::string_view text);

std::string AddressToIpText(std::uint32_t address);

}  // namespace quorta::devices
