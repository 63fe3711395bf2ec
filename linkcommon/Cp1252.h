#pragma once
// Conversion between UTF-8 (the program's inner text form) and Windows-1252
// (the 8-bit form of the link libraries, device texts and data files), for the
// program, the link libraries and the simulator alike.
//
// Every one of the 256 bytes has a UTF-8 form: the five bytes that
// Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, so that any byte string survives
// Cp1252ToUtf8 followed by Utf8ToCp1252 unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace linkcommon {

// Reads every byte as a Windows-1252 character.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters without a Windows-1252 form, and bytes that are not part of a
// valid UTF-8 sequence, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Only what Windows-1252 really assigns: nothing when the text is not valid
// UTF-8 or holds a character without a Windows-1252 byte (the five C1
// controls that stand in for the unassigned bytes included). For texts that
// must reach a device unchanged, such as the simulator's configuration.
std::optional<std::string> Utf8ToCp1252Exact(std::string_view utf8);

// Text from outside whose encoding is not known: valid UTF-8 stays as it is,
// anything else is read as Windows-1252.
std::string AnyTextToUtf8(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace linkcommon
