/*
 * Picks the kind of an export from its file name and makes the names and separators that the
 * writers need. ExportKindOf and IsPictureFile compare the lowercased extension with fixed lists.
 * SheetName and CleanXmlName strip characters from a text so that it can serve as a sheet or
 * element name. TExportSeparators::FromEnvironment reads the decimal, date and time separators
 * from the user's locale. The functions keep no shared state.
 */
#include "datafiles/ExportFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace quorta::inline core {
namespace {

std::string LowerExtension(std::string_view fileName) {
  // The extension keeps its dot and is lowercased: "run.CSV" gives ".csv"; a name without a dot
  // gives "", which ExportKindOf maps to the spreadsheet.
  std::string extension = std::filesystem::path(std::string(fileName)).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Characters of a UTF-8 text (continuation bytes do not count).
std::size_t CharacterCount(std::string_view text) {
  // Counts the bytes that are not of the form 10xxxxxx: "µs" has three bytes and two characters.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Bytes from 0x80 up are accepted, so the multi-byte UTF-8 characters of a name pass through
// unchanged.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '.' || c == '-'; }

// The first character other than '%' and the letters of a strftime
// pattern's conversions: the separator between its fields.
char PatternSeparator(const char* pattern, char fallback) {
  if (!pattern) return fallback;
  for (const char* p = pattern; *p; ++p) {
    // A '%' and the letter after it are skipped together; a '%' at the very end is skipped alone,
    // so the loop stops at the terminator.
    if (*p == '%') {
      if (p[1]) ++p;
      continue;
    }
    // "%d/%m/%Y" gives '/' and "%H:%M:%S" gives ':'; a pattern made only of conversions, such as
    // "%x", gives the fallback.
    return *p;
  }
  return fallback;
}

}  // namespace

TExportKind ExportKindOf(std::string_view fileName) {
  // Pictures are tested first, so ".png" never reaches the text kinds.
  if (IsPictureFile(fileName)) return TExportKind::Picture;
  const std::string extension = LowerExtension(fileName);
  if (extension == ".rtf") return TExportKind::Rtf;
  if (extension == ".csv") return TExportKind::Csv;
  if (extension == ".xml") return TExportKind::Xml;
  if (extension == ".html" || extension == ".htm") return TExportKind::Html;
  return TExportKind::Spreadsheet;
}

bool IsPictureFile(std::string_view fileName) {
  static constexpr std::array<std::string_view, 6> kPictures = {".bmp", ".jpg", ".jpeg", ".gif", ".png", ".svg"};
  const std::string extension = LowerExtension(fileName);
  return std::find(kPictures.begin(), kPictures.end(), extension) != kPictures.end();
}

std::string SheetName(std::string_view targetFile, int sheetIndex) {
  // The characters of the rule, and the brackets, which no sheet name may hold either.
  static constexpr std::string_view kRemoved = "<>&\"'?:|\\/*.;[]";
  // The stem drops the folder and only the last extension: "/data/run 1.b.xlsx" gives "run 1.b",
  // and the dot is then removed, giving "run 1b".
  const std::string stem = std::filesystem::path(std::string(targetFile)).stem().string();
  std::string kept;
  for (const char c : stem) {
    if (kRemoved.find(c) == std::string_view::npos) kept.push_back(c);
  }
  std::string name(Trim(kept));
  if (name.empty()) name = "Sheet";
  const std::string number = std::to_string(sheetIndex + 1);
  // "run 1b" with sheet index 0 gives "run 1b_1". Characters are counted, not bytes, so a stem of
  // 29 characters or more gives "Sheet_1".
  if (CharacterCount(name) < 29) return name + "_" + number;
  return "Sheet_" + number;
}

std::string CleanXmlName(std::string_view text) {
  std::string name;
  // Characters are removed or replaced before the validity pass, so "Temp (°C)" becomes "Temp_°C",
  // in which the UTF-8 bytes of ° count as name characters.
  for (const char c : Trim(text)) {
    switch (c) {
      case '>': case '<': case '&': case '"': case '\'': case '(': case ')':
        break;
      case '-': case '+': case ' ':
        name.push_back('_');
        break;
      default:
        name.push_back(c);
    }
  }
  // The micro sign (UTF-8).
  for (std::size_t at = name.find("\xC2\xB5"); at != std::string::npos; at = name.find("\xC2\xB5", at))
    name.replace(at, 2, "m");
  // Other ASCII punctuation, such as ',', '/' or '%', becomes '_'.
  for (char& c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) c = '_';
  }
  // "1st value" has become "1st_value" and now gets "_1st_value"; an empty text gives "_".
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front()))) name.insert(name.begin(), '_');
  // "xml" in any case is reserved at the start of a name.
  if (name.size() >= 3 && std::tolower(static_cast<unsigned char>(name[0])) == 'x' &&
      std::tolower(static_cast<unsigned char>(name[1])) == 'm' && std::tolower(static_cast<unsigned char>(name[2])) == 'l')
    name.insert(name.begin(), '_');
  return name;
}

TExportSeparators TExportSeparators::FromEnvironment() {
  TExportSeparators separators;
  // Without a locale of the user's (the C or POSIX locale) the program's own
  // separators stay: C's month-first date pattern does not fit them.
  const auto userLocale = [](const char* category) {
    // LC_ALL, then the category, then LANG: the first set and non-empty variable decides, and a
    // variable set to "C", "POSIX" or "C.UTF-8" means no user locale.
    for (const char* name : {"LC_ALL", category, "LANG"}) {
      const char* value = std::getenv(name);
      if (value && *value) {
        const std::string_view locale(value);
        return !(locale == "C" || locale == "POSIX" || locale.starts_with("C."));
      }
    }
    return false;
  };
  // The locale is loaded when either category names a user locale; otherwise the defaults '.', '.'
  // and ':' are returned.
  if (!userLocale("LC_NUMERIC") && !userLocale("LC_TIME")) return separators;
  // The empty name makes newlocale take both categories from the environment; a failure keeps the
  // defaults.
  locale_t locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!locale) return separators;
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  // Only a one-byte radix character is taken; a multi-byte radix leaves '.'.
  if (radix && radix[0] && !radix[1]) separators.Decimal = radix[0];
  separators.Date = PatternSeparator(nl_langinfo_l(D_FMT, locale), separators.Date);
  separators.Time = PatternSeparator(nl_langinfo_l(T_FMT, locale), separators.Time);
  // The separators are single chars already copied out, so freeing the locale, which owns the
  // nl_langinfo_l strings, loses nothing.
  freelocale(locale);
  return separators;
}

}  // namespace quorta::core
