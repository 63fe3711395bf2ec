#pragma once
// The IPv4 key of a host text: exactly three '.', four parts read as decimal
// integers (a part that is not a number reads as 0), each cut to its low 8
// bits. 0 marks an invalid host. Names are not resolved.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tcplink {

// Only for matching connection-table slots; never an address to connect to.
std::uint32_t HostKey(std::string_view host);

// A dotted IPv4 address as a connect takes it: four decimal parts of 0 to 255
// (leading zeros allowed). Nothing for any other text.
std::optional<std::uint32_t> DottedIpv4Address(std::string_view host);

// True for digits around exactly three dots: a text meant as a dotted address,
// never to be looked up as a name even when it is not a valid one.
bool IsDottedQuadText(std::string_view host);

}  // namespace tcplink
