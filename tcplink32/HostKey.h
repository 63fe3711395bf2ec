#pragma once
// The IPv4 key of a host text: exactly three '.', four parts read as decimal
// integers (a part that is not a number reads as 0), each cut to its low 8
// bits. 0 marks an invalid host. Names are not resolved.

#include <cstdint>
#include <string_view>

namespace tcplink {

std::uint32_t HostKey(std::string_view host);

}  // namespace tcplink
