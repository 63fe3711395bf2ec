#pragma once
// Pure decoders of the KTP exports besides the log formats and the parameter
// lists (those are linkcommon's LogCodec and DeviceParams, shared with the
// serial library): the hex lines a whole KTP log part is kept in between calls.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcplink {

// Upper-case hex pairs, each followed by a carriage return, and back.
std::string HexLine(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> HexLineBytes(std::string_view line);

}  // namespace tcplink
