#pragma once
// SHA-256 of bytes and of files (OpenSSL's libcrypto), as lower-case
// hexadecimal text.

#include <optional>
#include <string>
#include <string_view>

namespace quorta::inline core {

std::string Sha256Hex(std::string_view bytes);
// Read in blocks; no value when the file cannot be read.
std::optional<std::string> FileSha256Hex(const std::string& path);
// Compares two hexadecimal digests ignoring case.
bool SameSha256(std::string_view a, std::string_view b);

}  // namespace quorta::core
