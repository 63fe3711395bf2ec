#pragma once
// Text and number routines shared by the link libraries. None of them throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon {

inline constexpr char kFieldSeparator = '\r';
// Byte 182 stands in for the carriage return in texts handed to the libraries.
inline constexpr char kAltFieldSeparator = static_cast<char>(182);

// Removes leading and trailing blanks and control characters (bytes up to 32):
// the one trim of the libraries, the simulator and the program.
std::string_view Trim(std::string_view text);
std::string TrimCopy(std::string_view text);

// Equal when ASCII letters are compared without case; every other byte (the
// UTF-8 or Windows-1252 forms of "µ" or "°" among them) must be identical.
// The way Windows-INI files, settings and device names compare.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Removes every blank (byte 32) from the text.
std::string WithoutBlanks(std::string_view text);

// Replaces every byte 182 by a carriage return.
std::string NormaliseSeparators(std::string_view text);

// Splits at carriage returns (or byte 182). A trailing separator does not make
// an extra empty field; empty fields in between are kept.
std::vector<std::string> SplitFields(std::string_view text);

// Decimal integers with an optional sign; surrounding blanks are ignored.
// Anything else (empty text, trailing characters, overflow) gives no value.
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);

// Appends the text and a carriage return.
void AppendField(std::string& out, std::string_view field);
void AppendField(std::string& out, std::int64_t value);

// Writes an export's out-parameter when the caller gave one.
template <typename T>
void SetIfGiven(T* out, T value) {
  if (out != nullptr) *out = value;
}

// Two upper-case hex digits.
std::string HexByte(std::uint8_t value);

}  // namespace linkcommon
