// The export writers: kinds by extension, sheet and element names, and each
// written format read back by a reader that shares no code with them.

#include "tests/datafiles/DataFileTestSupport.h"
#include "tests/export/ExportTestSupport.h"
#include "datafiles/ExportWriters.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorta {
namespace {

using nlohmann::json;
using testing::ReadExport;
using testing::XPath;

// Only the extension counts, and its case is ignored. .txt, .xls, .xlsx and a name without an
// extension all give a workbook.
TEST(ExportFormatTest, KindFollowsTheExtensionIgnoringCase) {
  const struct {
    const char* name;
    TExportKind kind;
  } cases[] = {
      {"/x/a.CSV", TExportKind::Csv},          {"a.csv", TExportKind::Csv},      {"a.Rtf", TExportKind::Rtf},
      {"a.xml", TExportKind::Xml},             {"a.HTM", TExportKind::Html},     {"a.html", TExportKind::Html},
      {"a.txt", TExportKind::Spreadsheet},     {"a.xls", TExportKind::Spreadsheet},
      {"a.xlsx", TExportKind::Spreadsheet},    {"noextension", TExportKind::Spreadsheet},
      {"a.BMP", TExportKind::Picture},         {"a.jpeg", TExportKind::Picture}, {"a.JPG", TExportKind::Picture},
      {"a.gif", TExportKind::Picture},         {"a.png", TExportKind::Picture},  {"a.svg", TExportKind::Picture},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportKindOf(c.name), c.kind) << c.name;
}

// The name is the cleaned stem plus the sheet index plus one. If cleaning leaves nothing, or
// leaves more than 28 characters, the stem falls back to "Sheet".
TEST(ExportFormatTest, SheetNamesFromTheTargetFile) {
  const struct {
    const char* file;
    int sheet;
    const char* name;
  } cases[] = {
      {"/data/Messung_2024.xlsx", 0, "Messung_2024_1"},  // 12 allowed characters
      {"/data/Messung_2024.xlsx", 1, "Messung_2024_2"},
      {"/data/abcdefghijabcdefghijabcdefghijabcdefghij.xlsx", 0, "Sheet_1"},  // 40 characters
      {"/data/abcdefghijabcdefghijabcdefghijabcdefghij.xlsx", 1, "Sheet_2"},
      {"/data/<>&\"'?:|*;.xlsx", 0, "Sheet_1"},  // only removed characters
      {"/data/  a.b;c  .xlsx", 0, "abc_1"},      // removed characters out, blanks trimmed
      {"/data/abcdefghijabcdefghijabcdefgh.xlsx", 0, "abcdefghijabcdefghijabcdefgh_1"},  // 28 stay
      {"/data/abcdefghijabcdefghijabcdefghi.xlsx", 0, "Sheet_1"},                        // 29 do not
      {"/data/[x].xlsx", 2, "x_3"},
  };
  // For example, "[x]" with sheet 2 loses its brackets and becomes "x_3".
  for (const auto& c : cases) EXPECT_EQ(SheetName(c.file, c.sheet), c.name) << c.file;
}

// Blanks, hyphens, plus signs, slashes and commas become underscores, and markup characters are
// dropped. A leading digit or a leading "xml" gets an underscore in front, and an empty text
// becomes "_".
TEST(ExportFormatTest, XmlNamesAreCleaned) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"Field - Name", "Field___Name"},  // blank, hyphen, blank: three underscores
      {"  Record  ", "Record"},
      {"a+b", "a_b"},
      {"<Temp> (\"x\" & 'y')", "Temp_x__y"},
      {"size 4\xC2\xB5m", "size_4mm"},
      {"4 values", "_4_values"},
      {"a/b,c", "a_b_c"},
      {"", "_"},
      {"xmlData", "_xmlData"},
      {"Quorta Zirir V00.01", "Quorta_Zirir_V00.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanXmlName(c.text), c.name) << c.text;
}

// Text exports write numbers, dates and times exactly as the data files do.
TEST(ExportFormatTest, CellTextsMatchTheDataFilesTexts) {
  // The values include -0, NaN and infinity, so the export's number text must match
  // FormatFileNumber in its special cases too.
  for (const double value : {0.0, -0.0, 0.125, 0.375, 2.675, -0.001, -1.0, 12.5, 1e20, -123456.785, 1e300,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(ExportCellText(TExportCell::Number(value), {}), FormatFileNumber(value)) << value;
  }
  // These times run past midnight, before the epoch and far into the future; each one must format
  // as the data files format it.
  for (const double time : {0.0, 45321.5, 45321.999999, 45321.0000001, 2.75, -700.25, 2958465.5, 1e9}) {
    EXPECT_EQ(ExportCellText(TExportCell::Date(time), {}), FormatDate(time)) << time;
    EXPECT_EQ(ExportCellText(TExportCell::Time(time), {}), FormatTime(time)) << time;
  }
  // The separators are ordered decimal, date, time. Here the decimal one gives "-2,50", with two
  // places.
  EXPECT_EQ(ExportCellText(TExportCell::Number(-2.5), {',', '/', '-'}), "-2,50");
  // The third separator joins the time: 0.5 of a day gives "12-00-00".
  EXPECT_EQ(ExportCellText(TExportCell::Time(0.5), {',', '/', '-'}), "12-00-00");
  // An integer cell is written without decimals.
  EXPECT_EQ(ExportCellText(TExportCell::Integer(65535), {}), "65535");
}

class ExportWritersTest : public ::testing::Test {
 protected:
  // Two rows with every kind of cell; the texts carry what each format must escape.
  void WriteTable(TExportKind kind, const std::string& path) {
    TExportOptions options;
    // With these separators, dates read "01-02-2009", times "10.20.30" and numbers "12,50".
    options.Separators = {',', '-', '.'};
    // The XML root name comes from ListName (it becomes Quorta_2_test), and each field element is
    // FieldName cleaned, followed by the column's index.
    options.ListName = "Quorta 2 (test)";
    options.FieldName = "Field - Name";
    auto writer = MakeExportWriter(kind, path, options);
    writer->Begin({"No.", "Date", "Time", "Temp, [\xC2\xB0" "C]", "Comment"});
    writer->Row({TExportCell::Integer(1), TExportCell::Date(time), TExportCell::Time(time), TExportCell::Number(12.5),
                 TExportCell::Label(kTricky)});
    // A date value counts in days, so time + 1 is the same clock time on the next day.
    writer->Row({TExportCell::Integer(2), TExportCell::Date(time + 1), TExportCell::Time(time + 1),
                 TExportCell::Number(-1), TExportCell::Label("")});
    writer->Finish();
    EXPECT_EQ(writer->RowCount(), 2);
  }

  // The text holds characters that CSV, XML, HTML and RTF each have to escape.
  static constexpr const char* kTricky = "a<b> & \"c\"; 'd' {e} \\f \xC3\xA4";
  const double time = *TryEncodeDateTime({2009, 2, 1, 10, 20, 30, 0});
  testsupport::TempDir dir;
};

TEST_F(ExportWritersTest, TextFormatsReadBackWithTheSameCells) {
  // Every cell comes back as text, formatted with the separators from WriteTable.
  const json expected = {{"No.", "Date", "Time", "Temp, [\xC2\xB0" "C]", "Comment"},
                         {"1", "01-02-2009", "10.20.30", "12,50", kTricky},
                         {"2", "02-02-2009", "10.20.30", "-1,00", ""}};
  const struct {
    TExportKind kind;
    const char* reader;
  } cases[] = {{TExportKind::Csv, "csv"}, {TExportKind::Html, "html"}, {TExportKind::Rtf, "rtf"}};
  for (const auto& c : cases) {
    const std::string path = dir.File(std::string("table.") + c.reader);
    WriteTable(c.kind, path);
    const json read = ReadExport(c.reader, path);
    ASSERT_EQ(read["sheets"].size(), 1u) << c.reader;
    EXPECT_EQ(read["sheets"][0]["rows"], expected) << c.reader;
  }
}

TEST_F(ExportWritersTest, CsvQuotesOnlyCellsThatNeedIt) {
  const std::string path = dir.File("table.csv");
  WriteTable(TExportKind::Csv, path);
  // The CSV separator is ";", so the header's comma needs no quotes. Only the tricky cell is
  // quoted, with its inner quotes doubled, and every line ends in CRLF.
  EXPECT_EQ(testsupport::ReadTextFile(path),
            "No.;Date;Time;Temp, [\xC2\xB0" "C];Comment\r\n"
            "1;01-02-2009;10.20.30;12,50;\"a<b> & \"\"c\"\"; 'd' {e} \\f \xC3\xA4\"\r\n"
            "2;02-02-2009;10.20.30;-1,00;\r\n");
}

TEST_F(ExportWritersTest, XmlIsWellFormedWithCleanedNamesAndEscapedTexts) {
  const std::string path = dir.File("table.xml");
  WriteTable(TExportKind::Xml, path);
  EXPECT_EQ(testing::RunProgram({"/usr/bin/xmllint", "--noout", path}).exitCode, 0);
  // The header is written as a Record too, so two rows give a count of 3.
  EXPECT_EQ(XPath(path, "count(/Quorta_2_test/Record)").output, "3");
  // XPath counts records from 1, but field names count columns from 0, so Field___Name3 is the
  // fourth column.
  EXPECT_EQ(XPath(path, "string(/Quorta_2_test/Record[1]/Field___Name3)").output, "Temp, [\xC2\xB0" "C]");
  EXPECT_EQ(XPath(path, "string(/Quorta_2_test/Record[2]/Field___Name4)").output, kTricky);
  EXPECT_EQ(XPath(path, "string(/Quorta_2_test/Record[3]/Field___Name1)").output, "02-02-2009");
}

TEST_F(ExportWritersTest, SpreadsheetHoldsNumbersDatesAndTimes) {
  const std::string path = dir.File("Messwerte.xlsx");
  WriteTable(TExportKind::Spreadsheet, path);
  const json read = ReadExport("xlsx", path);
  ASSERT_EQ(read["sheets"].size(), 1u);
  EXPECT_EQ(read["sheets"][0]["name"], "Messwerte_1");
  // In the workbook, the empty label becomes an empty cell, which the reader returns as null
  // rather than "".
  const json expected = {{"No.", "Date", "Time", "Temp, [\xC2\xB0" "C]", "Comment"},
                         {1, "date:2009-02-01", "time:10:20:30", 12.5, kTricky},
                         {2, "date:2009-02-02", "time:10:20:30", -1, nullptr}};
  EXPECT_EQ(read["sheets"][0]["rows"], expected);
}

// One sheet per 65534 rows under a header row: exactly 65534 rows stay on
// one sheet (the next one is never written), one more starts the second.
TEST_F(ExportWritersTest, SpreadsheetStartsANewSheetAfter65534Rows) {
  const struct {
    int rows;
    std::vector<std::string> names;
    std::vector<int> counts;
  } cases[] = {{kSheetRows, {"Rows_1"}, {kSheetRows + 1}},
               {kSheetRows + 1, {"Rows_1", "Rows_2"}, {kSheetRows + 1, 2}}};
  for (const auto& c : cases) {
    const std::string path = dir.File("Rows.xlsx");
    auto writer = MakeExportWriter(TExportKind::Spreadsheet, path, {});
    writer->Begin({"No.", "Value"});
    for (int row = 1; row <= c.rows; ++row) writer->Row({TExportCell::Integer(row), TExportCell::Number(row / 2.0)});
    writer->Finish();
    // The reader is run with --ends; the checks use only the header, the first row and the last
    // row.
    const json read = ReadExport("xlsx", path, true);
    ASSERT_EQ(read["sheets"].size(), c.names.size()) << c.rows;
    for (std::size_t s = 0; s < c.names.size(); ++s) {
      EXPECT_EQ(read["sheets"][s]["name"], c.names[s]);
      EXPECT_EQ(read["sheets"][s]["count"], c.counts[s]);
      EXPECT_EQ(read["sheets"][s]["rows"][0], json({"No.", "Value"})) << "every sheet has the header";
    }
    EXPECT_EQ(read["sheets"][0]["rows"][1], json({1, 0.5}));
    // The last sheet's last row must be the last row written, with its value of row / 2.
    EXPECT_EQ(read["sheets"].back()["rows"].back(), json({c.rows, c.rows / 2.0}));
  }
}

TEST_F(ExportWritersTest, UnwritableTargetThrowsAndHtmlWithoutRowsIsATable) {
  for (const auto kind : {TExportKind::Csv, TExportKind::Xml, TExportKind::Html, TExportKind::Rtf,
                          TExportKind::Spreadsheet}) {
    // EXPECT_THROW covers both creating the writer and Finish, so each kind may throw at either
    // step.
    EXPECT_THROW(MakeExportWriter(kind, dir.File("no/such/folder/x.out"), {})->Finish(), TExportError);
  }
  const std::string path = dir.File("empty.html");
  auto writer = MakeExportWriter(TExportKind::Html, path, {});
  // A header with no rows still reads back as a table of one row, and the & in it survives the
  // round trip.
  writer->Begin({"A&B"});
  writer->Finish();
  EXPECT_EQ(ReadExport("html", path)["sheets"][0]["rows"], json({{"A&B"}}));
}

}  // namespace
}  // namespace quorta
