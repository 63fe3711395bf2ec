#include "tcplink32/HostKey.h"

#include <algorithm>

#include "linkcommon/LinkText.h"

namespace tcplink {

std::uint32_t HostKey(std::string_view host) {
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

}  // namespace tcplink
