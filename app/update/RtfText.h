#pragma once
// Licence texts come as plain text or as RTF. An RTF text is shown formatted:
// this turns the common part of RTF (paragraphs, line breaks, tabs, bold,
// italic, underline, escaped and Unicode characters) into simple HTML. Font,
// colour and style tables, pictures and other destinations are left out.

#include <string>
#include <string_view>

namespace quorta::inline core {

// True when the first five characters, upper-cased, begin with "{\RTF".
bool IsRtfText(std::string_view text);

// HTML (UTF-8) for an RTF text; unknown control words are skipped, and
// unbalanced groups end the text without an error.
std::string RtfToHtml(std::string_view rtf);

}  // namespace quorta::core
