/*
 * Converts between dotted IPv4 texts and 32-bit numbers. Each part is shifted in from the right,
 * so the first part ends up in the top byte. IpTextToAddress turns any parse failure into 0, and
 * AddressToIpText reverses the packing.
 */
#include "devices/IpAddress.h"

#include "linkcommon/LinkText.h"

namespace quorta::inline devices {

std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text) {
  text = linkcommon::Trim(text);
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
      // Checking after each digit rejects "256" at its third digit, and it keeps value from
      // overflowing however many leading zeros come first.
      if (value > 255) return std::nullopt;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    address = (address << 8) | value;
  }
  // Trailing text such as a fifth part or ":80" rejects the whole address.
  if (!text.empty()) return std::nullopt;
  return address;
}

std::uint32_t IpTextToAddress(std::string_view text) { return ParseDottedIPv4(text).value_or(0); }

std::string AddressToIpText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace quorta::devices
