#include "update/RtfText.h"

#include "linkcommon/Cp1252.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorta::inline core {

namespace {

// One copy per open group: '{' pushes it and '}' pops it, so a \b inside a group ends with that
// group.
struct TRtfState {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Skip = false;  // inside a destination that shows nothing
  int UnicodeSkip = 1;  // characters after \uN that stand in for it
};

// UTF-8 encoding: one byte below 0x80, otherwise two, three or four bytes; for example, 0x20AC
// gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Escapes the four characters that HTML would read as markup; everything else is written as UTF-8.
void AppendEscaped(std::string& out, std::uint32_t code) {
  switch (code) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    default: AppendUtf8(out, code);
  }
}

bool IsDestinationWithoutText(std::string_view word) {
  for (std::string_view skipped : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                   "headerl", "headerr", "footerl", "footerr", "listtable", "listoverridetable",
                                   "generator", "rsidtbl", "latentstyles", "themedata", "datastore", "xmlnstbl"})
    if (word == skipped) return true;
  return false;
}

class TRtfConverter {
 public:
  explicit TRtfConverter(std::string_view rtf) : rtf_(rtf) {}

  std::string Convert() {
    std::vector<TRtfState> stack;
    TRtfState state;
    std::string text;  // the paragraph's characters with their markup
    int pendingSkip = 0;
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_];
      if (c == '{') {
        ++pos_;
        stack.push_back(state);
        // "{\*\destination ...}": a destination this reader does not know.
        if (rtf_.substr(pos_, 2) == "\\*") {
          state.Skip = true;
          pos_ += 2;
        }
        continue;
      }
      if (c == '}') {
        ++pos_;
        // A '}' with no matching '{' ends the conversion, and what has been read so far is kept.
        if (stack.empty()) break;
        // Closes or reopens tags before the state changes back; for example, leaving a bold group
        // writes </b>.
        SetFormat(text, state, stack.back());
        state = stack.back();
        stack.pop_back();
        continue;
      }
      // Raw line breaks carry no meaning in RTF; only \par and \line produce a break.
      if (c == '\r' || c == '\n') {
        ++pos_;
        continue;
      }
      if (c != '\\') {
        ++pos_;
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        // Bytes below 0x80 are taken as they are, and higher ones as Windows-1252.
        if (!state.Skip) AppendEscaped(text, static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                                               : Cp1252ToCode(static_cast<unsigned char>(c)));
        continue;
      }
      ++pos_;
      if (pos_ >= rtf_.size()) break;
      const char next = rtf_[pos_];
      if (next == '\\' || next == '{' || next == '}') {
        ++pos_;
        if (pendingSkip > 0) {
          --pendingSkip;
        } else if (!state.Skip) {
          text.push_back(next);
        }
        continue;
      }
      if (next == '\'') {
        ++pos_;
        // When the two hex digits are missing, nothing is consumed and those characters are read
        // as plain text afterwards; for example, \'e9 gives byte 0xE9.
        const std::optional<int> byte = HexByte();
        if (pendingSkip > 0) {
          --pendingSkip;
        } else if (byte && !state.Skip) {
          AppendEscaped(text, Cp1252ToCode(static_cast<unsigned char>(*byte)));
        }
        continue;
      }
      // Control symbols other than \~ (non-breaking space) are dropped, for example \- or \_.
      if (!std::isalpha(static_cast<unsigned char>(next))) {
        ++pos_;
        if (next == '~' && !state.Skip) text += "&nbsp;";
        continue;
      }
      std::string word;
      while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_]))) word.push_back(rtf_[pos_++]);
      std::optional<long> parameter;
      bool negative = false;
      if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
        negative = true;
        ++pos_;
      }
      if (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
        long value = 0;
        while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
          // Digits past the cap are still consumed but no longer added, so a huge parameter cannot
          // overflow long.
          if (value < 100000000) value = value * 10 + (rtf_[pos_] - '0');
          ++pos_;
        }
        parameter = negative ? -value : value;
      }
      if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

      // The state before the word is kept so that SetFormat writes only the tags this word turned
      // on or off.
      const TRtfState before = state;
      if (IsDestinationWithoutText(word)) {
        state.Skip = true;
      } else if (word == "par" || word == "line") {
        if (!state.Skip) text += "<br>";
      } else if (word == "tab") {
        if (!state.Skip) text += "&emsp;";
      } else if (word == "b") {
        state.Bold = parameter.value_or(1) != 0;
      } else if (word == "i") {
        state.Italic = parameter.value_or(1) != 0;
      } else if (word == "ul") {
        state.Underline = parameter.value_or(1) != 0;
      } else if (word == "ulnone") {
        state.Underline = false;
      } else if (word == "plain") {
        state.Bold = state.Italic = state.Underline = false;
      } else if (word == "uc") {
        state.UnicodeSkip = static_cast<int>(std::max(0L, parameter.value_or(1)));
      } else if (word == "u" && parameter) {
        long code = *parameter;
        if (code < 0) code += 65536;
        if (!state.Skip && code > 0 && code < 0x110000) AppendEscaped(text, static_cast<std::uint32_t>(code));
        pendingSkip = state.UnicodeSkip;
        continue;
      } else if (word == "emdash" || word == "endash") {
        if (!state.Skip) AppendUtf8(text, word == "emdash" ? 0x2014 : 0x2013);
      } else if (word == "bullet") {
        if (!state.Skip) AppendUtf8(text, 0x2022);
      }
      SetFormat(text, before, state);
      // Any other control word ends the fallback count.
      pendingSkip = 0;
    }
    CloseAll(text, state);
    return "<html><body>" + text + "</body></html>";
  }

 private:
  std::optional<int> HexByte() {
    // Needs two characters left; pos_ moves only when both are hex digits.
    if (pos_ + 2 > rtf_.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      const char h = rtf_[pos_ + static_cast<std::size_t>(i)];
      if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
    }
    pos_ += 2;
    return value;
  }

  // Round-trips the byte through the Windows-1252 to UTF-8 converter and decodes the one- to
  // three-byte result; an empty or longer result gives '?'.
  static std::uint32_t Cp1252ToCode(unsigned char byte) {
    const std::string utf8 = linkcommon::Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
    // Decode the one character back into its code point.
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])); };
    if (utf8.empty()) return '?';
    if (b(0) < 0x80) return b(0);
    if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (utf8.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return '?';
  }

  // Opens and closes the inline tags for a change of format.
  static void SetFormat(std::string& out, const TRtfState& from, const TRtfState& to) {
    // Closes tags in the order u, i, b and opens them in the order b, i, u.
    if (from.Underline && !to.Underline) out += "</u>";
    if (from.Italic && !to.Italic) out += "</i>";
    if (from.Bold && !to.Bold) out += "</b>";
    if (!from.Bold && to.Bold) out += "<b>";
    if (!from.Italic && to.Italic) out += "<i>";
    if (!from.Underline && to.Underline) out += "<u>";
  }

  static void CloseAll(std::string& out, const TRtfState& state) { SetFormat(out, state, TRtfState{}); }

  std::string_view rtf_;
  std::size_t pos_ = 0;
};

}  // namespace

bool IsRtfText(std::string_view text) {
  std::string head;
  // Matches "{\rtf1" in any case; text shorter than five characters cannot match.
  for (const char c : text.substr(0, 5)) head.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return head.starts_with("{\\RTF");
}

std::string RtfToHtml(std::string_view rtf) { return TRtfConverter(rtf).Convert(); }

}  // namespace quorta::core
