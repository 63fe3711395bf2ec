/*
 * Turns host texts into 32-bit IPv4 values: a lenient key for table matching, a strict parse for
 * connecting, and a shape test. Both parsers need exactly three dots and take four parts, each the
 * text before the next dot, packing them high byte first.
 */
#include "tcplink32/HostKey.h"

#include <algorithm>

#include "linkcommon/LinkText.h"

namespace tcplink {

std::uint32_t HostKey(std::string_view host) {
  // Example: "10.0.300.x" keeps 300's low byte 44 and reads "x" as 0, giving 0x0A002C00.
  if (std::count(host.begin(), host.end(), '.') != 3) return 0;
  std::uint32_t key = 0;
  for (int part = 0; part < 4; ++part) {
    const auto dot = host.find('.');
    const auto text = host.substr(0, dot);
    const auto value = linkcommon::ParseInt64(text).value_or(0);
    key = (key << 8) | static_cast<std::uint32_t>(value & 0xFF);
    host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  }
  return key;
}

std::optional<std::uint32_t> DottedIpv4Address(std::string_view host) {
  if (std::count(host.begin(), host.end(), '.') != 3) return std::nullopt;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const auto dot = host.find('.');
    const auto text = host.substr(0, dot);
    // An empty part, more than three digits or any non-digit rejects the whole text, so "1..2.3"
    // gives nothing.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 255) return std::nullopt;
    address = (address << 8) | value;
    host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  }
  return address;
}

bool IsDottedQuadText(std::string_view host) {
  return std::count(host.begin(), host.end(), '.') == 3 &&
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace tcplink
