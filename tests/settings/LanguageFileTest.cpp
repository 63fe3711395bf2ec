// Checks the shipped languages file against the program's sources: every text
// id that the code uses must have an English and a German text.
//
// The code names text ids in three ways, which this test recognises:
//   GetText(1234)            a text fetched by its id
//   MsgBox(1234, ...)        a message box by text id
//   ...TextIds[] = {1, 2}    an array whose name ends in "TextIds"
// Ids computed at run time must be listed in such an array.

#include "settings/LanguageTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace quorta {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QUORTA_SOURCE_DIR;
const fs::path kLanguagesFile = kSourceDir / "dist" / "INIFiles" / "languages.txt";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text id -> the first file that uses it.
std::map<int, std::string> CollectTextIdsOfTheCode() {
  static const std::regex kCall(R"((?:\bGetText|\bMsgBox)\s*\(\s*(\d+)\s*[,)])");
  static const std::regex kArray(R"(\w*TextIds\s*\[\s*\w*\s*\]\s*=\s*\{([^}]*)\})");
  static const std::regex kNumber(R"(\d+)");
  std::map<int, std::string> ids;
  for (const char* folder : {"app", "cli"}) {
    if (!fs::is_directory(kSourceDir / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      const std::string text = ReadFile(entry.path());
      const std::string where = fs::relative(entry.path(), kSourceDir).string();
      for (std::sregex_iterator it(text.begin(), text.end(), kCall), end; it != end; ++it) {
        ids.emplace(std::stoi((*it)[1].str()), where);
      }
      for (std::sregex_iterator it(text.begin(), text.end(), kArray), end; it != end; ++it) {
        const std::string list = (*it)[1].str();
        for (std::sregex_iterator n(list.begin(), list.end(), kNumber); n != end; ++n) {
          ids.emplace(std::stoi(n->str()), where);
        }
      }
    }
  }
  return ids;
}

TEST(LanguageFile, EveryTextIdOfTheCodeHasAnEnglishAndAGermanText) {
  TLanguageTable table;
  ASSERT_EQ(table.Load(kLanguagesFile.string(), 0), TLanguageLoadResult::Loaded) << kLanguagesFile;
  ASSERT_EQ(table.ColumnCount(), 2);
  const auto ids = CollectTextIdsOfTheCode();
  EXPECT_TRUE(ids.count(11000)) << "the message-box button ids must be found in the code";
  for (const auto& [id, where] : ids) {
    EXPECT_FALSE(table.Text(0, id).empty()) << "text id " << id << " (used in " << where << ") has no English text";
    EXPECT_FALSE(table.Text(1, id).empty()) << "text id " << id << " (used in " << where << ") has no German text";
  }
}

TEST(LanguageFile, EveryLineIsWellFormed) {
  const std::string text = ReadFile(kLanguagesFile);
  std::istringstream lines(text);
  std::string line;
  std::set<int> seen;
  int idLines = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\t') == std::string::npos) continue;
    ++idLines;
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    EXPECT_EQ(line.find('\t', second + 1), std::string::npos) << "more than two texts: " << line;
    const int id = std::stoi(line.substr(0, first));
    EXPECT_TRUE(seen.insert(id).second) << "id " << id << " appears twice";
    EXPECT_GT(second - first, 1u) << "empty English text: " << line;
    EXPECT_GT(line.size() - second, 1u) << "empty German text: " << line;
  }
  EXPECT_GT(idLines, 400);
  TLanguageTable table;
  ASSERT_EQ(table.LoadFromText(text, 1), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.Text(0, 1), "English");
  EXPECT_EQ(table.Text(1, 1), "Deutsch");
  EXPECT_EQ(table.FilledIdCount(), idLines);
}

}  // namespace
}  // namespace quorta
