#pragma once
// Pure decoders of the KTP and QLXTCP exports besides the log formats (those
// are linkcommon's LogCodec, shared with the serial library): list texts and
// the hex lines a whole KTP log part is kept in between calls.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcplink {

// Every byte as an unsigned decimal line.
std::string ByteLines(std::span<const std::uint8_t> bytes);

// Upper-case hex pairs, each followed by a carriage return, and back.
std::string HexLine(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> HexLineBytes(std::string_view line);

}  // namespace tcplink
