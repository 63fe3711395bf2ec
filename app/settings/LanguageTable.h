#pragma once
// The table of numbered texts: one column per language, text ids 0..99999,
// read from the languages file (UTF-8, one line per id: the id, then one text
// per language, separated by TAB).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline settings {

inline constexpr int kTextIdCount = 100000;

enum class TLanguageLoadResult { Loaded, NotFound, Corrupt, NoAccess };

class TLanguageTable {
 public:
  // Loads the file; the table is left empty unless the result is Loaded.
  //  - NotFound: the file does not exist;
  //  - Corrupt: the first line holding a TAB has fewer than two TABs, or no
  //    more columns than languageIndex;
  //  - NoAccess: the file exists but cannot be read.
  // Lines may end in LF, CR LF or CR; a UTF-8 byte-order mark is skipped, and
  // a line that is not valid UTF-8 is read as Windows-1252.
  TLanguageLoadResult Load(const std::string& path, int languageIndex);

  // Reads from text already in memory (the rules of Load after reading).
  TLanguageLoadResult LoadFromText(std::string_view text, int languageIndex);

  int ColumnCount() const { return static_cast<int>(columnCount_); }

  // The text of the id in the column; empty for an id or column out of range
  // and for an id without a text.
  const std::string& Text(int column, int id) const;

  // Number of ids that have a text in at least one column.
  int FilledIdCount() const;

  void Clear();

 private:
  std::size_t columnCount_ = 0;
  // Each id's line in lines_, -1 for an id without one; only as long as the
  // largest id read, so that a file of a few thousand texts stays small.
  std::vector<std::int32_t> lineOfId_;
  // The fields of each id's line, only as many as the line holds: a first
  // line of a million TABs must not cost a million columns of every id.
  std::vector<std::vector<std::string>> lines_;
};

// The message of a failed load, in English (the texts themselves are what
// failed): "Languages file not found!", "Languages file is corrupt!",
// "No access to languages file!"; empty for Loaded.
const char* LanguageLoadMessage(TLanguageLoadResult result);

}  // namespace quorta::settings
