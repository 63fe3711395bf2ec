/*
 * Exercises TLanguageTable both on text in memory and on files. The column count comes from the
 * first line that has a tab, and the chosen language index must be below it. Ids are trimmed, and
 * only ids from 0 to 99999 are kept; bad lines are skipped, not fatal. The tests also cover the
 * byte-order mark, three kinds of line ending, Windows-1252 text turned into UTF-8, very large or
 * hostile input, and the load results for missing or unreadable files together with their
 * messages.
 */
#include "settings/LanguageTable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorta {
namespace {

// A first tab line with a single text is refused even for language 0. A failed load leaves the
// column count at 0, and no tab at all, or empty text, is also Corrupt.
TEST(LanguageTableUnit, ColumnsComeFromTheFirstLineWithATab) {
  TLanguageTable table;
  EXPECT_EQ(table.LoadFromText("title line\n1\tEnglish\n", 0), TLanguageLoadResult::Corrupt);
  EXPECT_EQ(table.ColumnCount(), 0);
  EXPECT_EQ(table.LoadFromText("no tabs at all\n", 0), TLanguageLoadResult::Corrupt);
  EXPECT_EQ(table.LoadFromText("", 0), TLanguageLoadResult::Corrupt);
  ASSERT_EQ(table.LoadFromText("title\n1\tEnglish\tDeutsch\n2\ta\tb\tc\td\n", 0), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.ColumnCount(), 2);
  EXPECT_EQ(table.Text(1, 2), "b") << "fields beyond the columns are ignored";
  EXPECT_EQ(table.Text(2, 2), "");
}

// With two columns, index 2 is refused. A third column on the same first line makes index 2 valid.
TEST(LanguageTableUnit, LanguageIndexMustBeBelowTheColumnCount) {
  TLanguageTable table;
  EXPECT_EQ(table.LoadFromText("1\tEnglish\tDeutsch\n", 2), TLanguageLoadResult::Corrupt);
  EXPECT_EQ(table.LoadFromText("1\tEnglish\tDeutsch\n", 1), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.LoadFromText("1\tEnglish\tDeutsch\tFran\xC3\xA7" "ais\n", 2), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.ColumnCount(), 3);
}

// Ids and texts lose their surrounding spaces. Lines whose id is 100000, negative, not a number,
// empty or missing a tab are skipped without failing the load. A line with fewer texts than
// columns still fills the texts it has.
TEST(LanguageTableUnit, IdsAndFieldsAreTrimmed) {
  TLanguageTable table;
  ASSERT_EQ(table.LoadFromText("1\tEnglish\tDeutsch\n"
                               "  17  \t  first text  \t second text \n"
                               "100000\tout of range\tx\n"
                               "99999\tlast\tletzte\n"
                               "abc\tnot a number\tx\n"
                               "-5\tnegative\tx\n"
                               "18\tonly English\n"
                               "\tno id\tx\n"
                               "a line without tab\n",
                               0),
            TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.Text(0, 17), "first text");
  EXPECT_EQ(table.Text(1, 17), "second text");
  EXPECT_EQ(table.Text(0, 99999), "last");
  EXPECT_EQ(table.Text(0, 18), "only English");
  EXPECT_EQ(table.Text(1, 18), "");
  EXPECT_EQ(table.Text(0, -1), "");
  EXPECT_EQ(table.Text(0, 100000), "");
  EXPECT_EQ(table.FilledIdCount(), 4) << "ids 1, 17, 18 and 99999";
}

// The byte-order mark is dropped, so id 1 is still found. CR LF, a lone CR and LF each end a line.
// Windows-1252 bytes are turned into UTF-8: 0xFC 0xDF becomes C3 BC C3 9F, and 0xB5 becomes C2 B5.
// Valid UTF-8 passes through unchanged.
TEST(LanguageTableUnit, LineEndingsEncodingsAndByteOrderMark) {
  TLanguageTable table;
  ASSERT_EQ(table.LoadFromText("\xEF\xBB\xBF" "1\tEnglish\tDeutsch\r\n"
                               "2\tcr lf\tx\r\n"
                               "3\tlone cr\ty\r"
                               "4\tlf\tz\n"
                               "5\tGr\xFC\xDF" "e\t\xB5m\n"     // Windows-1252 bytes
                               "6\tGr\xC3\xBC\xC3\x9F" "e\tok\n",  // UTF-8
                               0),
            TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.Text(0, 1), "English");
  EXPECT_EQ(table.Text(1, 3), "y");
  EXPECT_EQ(table.Text(0, 4), "lf");
  EXPECT_EQ(table.Text(0, 5), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(table.Text(1, 5), "\xC2\xB5m");
  EXPECT_EQ(table.Text(0, 6), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(LanguageTableUnit, HugeAndHostileFiles) {
  std::string text = "1\tEnglish\tDeutsch\n";
  // 120000 ids are written, but only those up to 99999 are kept, so the filled count must equal
  // kTextIdCount.
  for (int id = 0; id < 120000; ++id) text += std::to_string(id) + "\ttext " + std::to_string(id) + "\tText\n";
  text += std::string(5000, '\t') + "\n";          // many TABs after the first TAB line: no effect on the count
  text += "99999999999999999999\tbig\tx\n";
  text += std::string("\0\0\t\0", 4) + "\n";
  TLanguageTable table;
  ASSERT_EQ(table.LoadFromText(text, 1), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.ColumnCount(), 2);
  EXPECT_EQ(table.Text(0, 99999), "text 99999");
  EXPECT_EQ(table.FilledIdCount(), kTextIdCount);

  // A first TAB line of 100000 columns: the table holds what the lines hold,
  // not 100000 columns of every id.
  const std::string wide = "1" + std::string(100000, '\t') + "last\n7\tseven\tsieben\n";
  // The column count follows the first tab line, 100000 here, yet only the texts the lines
  // actually hold are stored. Id 7 has no text in column 99999.
  ASSERT_EQ(table.LoadFromText(wide, 1), TLanguageLoadResult::Loaded);
  EXPECT_EQ(table.ColumnCount(), 100000);
  EXPECT_EQ(table.Text(1, 7), "sieben");
  EXPECT_EQ(table.Text(99999, 1), "last");
  EXPECT_EQ(table.Text(99999, 7), "");
  EXPECT_EQ(table.FilledIdCount(), 2);
}

TEST(LanguageTableUnit, FileFailures) {
  quorta::testsupport::TempDir folder;
  TLanguageTable table;
  // A missing file gives NotFound. A folder under the file name gives NoAccess, and each result
  // has its own fixed message.
  EXPECT_EQ(table.Load(folder.File("missing.txt"), 0), TLanguageLoadResult::NotFound);
  std::filesystem::create_directory(folder.File("folder.txt"));
  EXPECT_EQ(table.Load(folder.File("folder.txt"), 0), TLanguageLoadResult::NoAccess);
  const std::string path = folder.Write("languages.txt", "1\tEnglish\tDeutsch\n");
  EXPECT_EQ(table.Load(path, 0), TLanguageLoadResult::Loaded);
  EXPECT_STREQ(LanguageLoadMessage(TLanguageLoadResult::NotFound), "Languages file not found!");
  EXPECT_STREQ(LanguageLoadMessage(TLanguageLoadResult::Corrupt), "Languages file is corrupt!");
  EXPECT_STREQ(LanguageLoadMessage(TLanguageLoadResult::NoAccess), "No access to languages file!");
}

}  // namespace
}  // namespace quorta
