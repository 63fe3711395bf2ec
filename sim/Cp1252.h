#pragma once
// The device side of the wire speaks Windows-1252: units such as "µm" and "°C"
// are one byte per character there, while the configuration file is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace quorta::sim {

// The Windows-1252 bytes of a UTF-8 text; nothing when the text is not valid
// UTF-8 or holds a character that Windows-1252 cannot show.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace quorta::sim
