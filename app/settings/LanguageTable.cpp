/*
 * Parses the tab-separated languages file into a table of texts indexed by numeric id and language
 * column. Load reads the file and hands the text to LoadFromText, which walks the lines twice with
 * ForEachLine. The first pass takes the column count from the first line holding a TAB; the second
 * stores each id's fields. lineOfId_ maps an id to its row in lines_, so Text needs only two
 * vector lookups.
 */
#include "settings/LanguageTable.h"

#include "platform/FileRead.h"
#include "linkcommon/Cp1252.h"
#include "platform/NumberText.h"
#include "linkcommon/LinkText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorta::inline settings {
namespace {

// Calls fn for every line; a line ends at LF, CR LF or a lone CR.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(start, end - start));
    // A CR directly followed by LF is one line end; without this step a CR LF file would yield an
    // empty line after every line. A final line end produces no trailing empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

}  // namespace

const char* LanguageLoadMessage(TLanguageLoadResult result) {
  switch (result) {
    case TLanguageLoadResult::NotFound: return "Languages file not found!";
    case TLanguageLoadResult::Corrupt: return "Languages file is corrupt!";
    case TLanguageLoadResult::NoAccess: return "No access to languages file!";
    case TLanguageLoadResult::Loaded: break;
  }
  // Loaded has no message, so the caller gets an empty string.
  return "";
}

void TLanguageTable::Clear() {
  columnCount_ = 0;
  lineOfId_.clear();
  lines_.clear();
}

TLanguageLoadResult TLanguageTable::Load(const std::string& path, int languageIndex) {
  // Clearing first leaves the table empty when the read fails, as the header promises for every
  // result other than Loaded.
  Clear();
  std::string text;
  switch (ReadWholeFile(path, text)) {
    case TReadResult::NotFound: return TLanguageLoadResult::NotFound;
    case TReadResult::NoAccess: return TLanguageLoadResult::NoAccess;
    case TReadResult::Ok: break;
  }
  return LoadFromText(text, languageIndex);
}

TLanguageLoadResult TLanguageTable::LoadFromText(std::string_view text, int languageIndex) {
  Clear();
  // Skips a UTF-8 byte-order mark so it does not stick to the first id.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::size_t columnCount = 0;
  bool found = false;
  // Only the first line holding a TAB counts, and its number of TABs is the number of language
  // columns: "1\tDeutsch\tEnglish" gives 2.
  ForEachLine(text, [&](std::string_view line) {
    if (found || line.find('\t') == std::string_view::npos) return;
    found = true;
    columnCount = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
  });
  // Fewer than two columns, or a languageIndex not below the count (index 2 with 2 columns), marks
  // the file corrupt. columnCount_ then stays 0 from Clear.
  if (columnCount < 2 || static_cast<long long>(columnCount) <= languageIndex) return TLanguageLoadResult::Corrupt;

  columnCount_ = columnCount;
  ForEachLine(text, [&](std::string_view line) {
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) return;
    const auto id = ParseIntegerText(linkcommon::Trim(line.substr(0, firstTab)));
    // Lines without a numeric id in 0..99999, such as headers, are skipped silently.
    if (!id || *id < 0 || *id >= kTextIdCount) return;
    // The whole line is converted before it is split, and the TAB is looked up again in the
    // converted text because conversion can shift byte offsets.
    const std::string utf8Line = linkcommon::AnyTextToUtf8(line);
    std::string_view rest = std::string_view(utf8Line).substr(utf8Line.find('\t') + 1);
    const auto idIndex = static_cast<std::size_t>(*id);
    // The index grows only up to the largest id seen, and new slots get -1 (no row).
    if (idIndex >= lineOfId_.size()) lineOfId_.resize(idIndex + 1, -1);
    std::int32_t& lineIndex = lineOfId_[idIndex];
    if (lineIndex < 0) {
      lineIndex = static_cast<std::int32_t>(lines_.size());
      lines_.emplace_back();
    }
    // A later line of the same id replaces the fields it holds.
    std::vector<std::string>& fields = lines_[static_cast<std::size_t>(lineIndex)];
    // For "5\tHallo\tHello" with 2 columns, field 0 is "Hallo" and field 1 is "Hello"; then no TAB
    // is left and the loop stops. TABs beyond columnCount columns are ignored, and fields a later
    // line omits keep their earlier values.
    for (std::size_t column = 0; column < columnCount; ++column) {
      // Every field ends at the next TAB; the last one at the end of the line.
      const std::size_t tab = rest.find('\t');
      const std::string_view field = rest.substr(0, tab);
      if (fields.size() <= column) fields.resize(column + 1);
      fields[column] = std::string(linkcommon::Trim(field));
      if (tab == std::string_view::npos) break;
      rest.remove_prefix(tab + 1);
    }
  });
  return TLanguageLoadResult::Loaded;
}

const std::string& TLanguageTable::Text(int column, int id) const {
  static const std::string kEmpty;
  // A negative or too large column or id, or an id beyond the index, yields the static empty
  // string, whose reference stays valid.
  if (column < 0 || column >= ColumnCount() || id < 0 || static_cast<std::size_t>(id) >= lineOfId_.size()) return kEmpty;
  const std::int32_t line = lineOfId_[static_cast<std::size_t>(id)];
  if (line < 0) return kEmpty;
  const std::vector<std::string>& fields = lines_[static_cast<std::size_t>(line)];
  // A row shorter than the column count reads as empty in its missing columns.
  return static_cast<std::size_t>(column) < fields.size() ? fields[static_cast<std::size_t>(column)] : kEmpty;
}

int TLanguageTable::FilledIdCount() const {
  // Counts rows, and each row belongs to exactly one id, so ids whose fields are all empty are
  // left out.
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [](const std::vector<std::string>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const std::string& field) { return !field.empty(); });
  }));
}

}  // namespace quorta::settings
