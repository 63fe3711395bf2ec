// The rows of a loaded data file as TSV and CSV, formatted in chunks on
// several threads: the same bytes as the program's export lines formatted
// row after row, for generated files of random shapes (0, 1 and odd numbers
// of rows, hidden columns, comments that need quoting, -1 and extreme
// values, rows with and without time stamps).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "datafiles/RowTexts.h"
#include "platform/DateTime.h"
#include "tests/datafiles/DataFileTestSupport.h"

namespace quorta {
namespace {

// The export lines, one a row: TSV is each line and LF; CSV splits each at
// its TABs (the last field is followed by one) and quotes the fields.
std::string ExportLinesAs(const TMeasDataHandler& handler, const TFileDataRec& rec, TRowTextFormat format) {
  const std::vector<int> channels = handler.ExportChannels(true);
  std::string text;
  std::string line;
  for (int row = 0; row < handler.ExportRowCount(rec); ++row) {
    handler.ExportLine(row, channels, rec, line);
    if (format == TRowTextFormat::Tsv) {
      text += line + "\n";
      continue;
    }
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      if (start > 0) text.push_back(',');
      AppendCsvField(text, std::string_view(line).substr(start, tab - start));
      start = tab + 1;
    }
    text += "\r\n";
  }
  return text;
}

std::string WrittenRows(const TMeasDataHandler& handler, const TFileDataRec& rec, TRowTextFormat format,
                        TRowTextSplit split) {
  std::string text;
  const bool complete = WriteRowTexts(
      handler, handler.ExportChannels(true), rec, format, handler.ExportRowCount(rec),
      [&text](std::string_view chunk) {
        text += chunk;
        return true;
      },
      split);
  EXPECT_TRUE(complete);
  return text;
}

class TRandomDataFile {
 public:
  explicit TRandomDataFile(unsigned seed) : random_(seed) {}

  // Writes a file of `rows` rows at `path`, of random devices and layout.
  void Write(const std::string& path, int rows) {
    TDeviceList devices;
    const int deviceCount = Between(1, 3);
    for (int d = 0; d < deviceCount; ++d) {
      std::vector<testing::ChannelSpec> channels;
      for (int c = Between(1, 5); c > 0; --c) channels.push_back({fmt::format("Ch{}", c), "mA", -100, 100});
      devices.Add(
          testing::MakeQlx("WT2 1.10", static_cast<std::uint32_t>(100 + d), static_cast<char>('a' + d), channels));
    }
    TFileDataRec rec;
    rec.FileName = path;
    // A hidden State column per device, or a hidden first value channel.
    rec.StatesLayout = Chance(2);
    rec.HasSubTimes = Chance(3);
    rec.RecordCount = rows;
    rec.Interval = 1000;
    // Some files run over midnight.
    rec.StartTime = *TryEncodeDateTime({2025, 12, 31, 23, 59, Between(0, 59), 0, 0});
    TQuorta_Datafile file;
    ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta Test"), 0);
    for (int row = 0; row < rows; ++row) {
      const TDateTime time = rec.StartTime + row / 86400.0;
      std::string line = FormatDate(time) + '\t' + FormatTime(time);
      for (int d = 0; d < devices.Count(); ++d) {
        if (rec.StatesLayout) line += "\t0.00";
        for (int c = 0; c < devices.Get(d)->GetChannelCount(); ++c) line += "\t" + ValueField();
      }
      if (Chance(3)) line += "\t" + Comment();
      ASSERT_EQ(file.AppendLine(rec, line), 0);
    }
    TCommentArray none;
    ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
  }

  bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random_) == 1; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string ValueField() {
    switch (Between(0, 5)) {
      case 0: return "-1.00";
      case 1: return fmt::format("{}", Between(-2000000000, 2000000000));
      case 2: return fmt::format("{}.{}", Between(-99, 99), Between(0, 999999));  // more decimals than shown
      default: return fmt::format("{:.2f}", Between(-99999, 99999) / 100.0);
    }
  }

  std::string Comment() {
    static const char* const kComments[] = {"sensor restarted", "a, b",      "\"quoted\"", "x\"y",
                                            "semi;colon",       "  blanks  "};
    return kComments[Between(0, 5)];
  }

  std::mt19937 random_;
};

class RowTextsTest : public ::testing::Test {
 protected:
  testing::ProgramFolder program;
};

TEST_F(RowTextsTest, ChunksOnSeveralThreadsGiveTheExportLinesRowAfterRow) {
  const TRowTextSplit splits[] = {{1, 1}, {1, 3}, {7, 2}, {16, 5}, {16, 1}, {TRowTextSplit{}.ChunkRows, 0}};
  // Around the chunk sizes, one row and none, and a few of any length.
  std::vector<int> rowCounts = {0, 1, 6, 7, 8, 15, 16, 17, 33};
  TRandomDataFile generator(20261213);
  for (int extra = 0; extra < 6; ++extra) rowCounts.push_back(generator.Between(2, 300));
  for (std::size_t n = 0; n < rowCounts.size(); ++n) {
    const int rows = rowCounts[n];
    const std::string path = program.DataFile(fmt::format("random_{}.dat", n));
    generator.Write(path, rows);
    testing::LoadedFile file(*program.settings, path);
    ASSERT_EQ(file.Read(), 0) << path;
    ASSERT_EQ(file.Load(), 0) << path;
    ASSERT_EQ(file.handler.ExportRowCount(file.rec), rows);
    // Values no data line holds, put where the shown values are.
    if (rows > 0) {
      const double extremes[] = {std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::infinity(),
                                 -0.0,
                                 -0.004,
                                 0.125,
                                 2.675,
                                 1e300,
                                 std::numeric_limits<double>::denorm_min()};
      for (const double value : extremes) {
        file.handler.SetShownValue(generator.Between(0, file.handler.ChannelCount() - 1),
                                   generator.Between(0, rows - 1), value);
      }
    }
    for (const bool timeStamps : {true, false}) {
      TFileDataRec rec = file.rec;
      rec.HasTimeStamps = timeStamps;
      for (const TRowTextFormat format : {TRowTextFormat::Tsv, TRowTextFormat::Csv}) {
        const std::string expected = ExportLinesAs(file.handler, rec, format);
        for (const TRowTextSplit& split : splits) {
          EXPECT_EQ(WrittenRows(file.handler, rec, format, split), expected)
              << path << " rows " << rows << (timeStamps ? " with" : " without") << " time stamps, "
              << (format == TRowTextFormat::Tsv ? "TSV" : "CSV") << ", chunks of " << split.ChunkRows << " on "
              << split.Workers << " workers";
        }
      }
    }
  }
}

TEST_F(RowTextsTest, CsvQuotesTheFieldsThatNeedIt) {
  const struct {
    std::string_view text;
    std::string_view field;
  } cases[] = {{"", ""},
               {"plain", "plain"},
               {"a, b", "\"a, b\""},
               {"say \"hi\"", "\"say \"\"hi\"\"\""},
               {"two\r\n", "\"two\r\n\""},
               {"semi;colon", "semi;colon"},
               {"\"", "\"\"\"\""}};
  for (const auto& c : cases) {
    std::string field = "x";
    AppendCsvField(field, c.text);
    EXPECT_EQ(field, "x" + std::string(c.field)) << c.text;
  }
}

TEST_F(RowTextsTest, AWriteThatFailsStopsTheRowsAfterIt) {
  const std::string path = program.DataFile("stop.dat");
  TRandomDataFile(7).Write(path, 100);
  testing::LoadedFile file(*program.settings, path);
  ASSERT_EQ(file.Read(), 0);
  ASSERT_EQ(file.Load(), 0);
  const std::string all = ExportLinesAs(file.handler, file.rec, TRowTextFormat::Tsv);
  for (const unsigned workers : {1u, 2u, 4u}) {
    std::string text;
    int writes = 0;
    const bool complete =
        WriteRowTexts(file.handler, file.handler.ExportChannels(true), file.rec, TRowTextFormat::Tsv, 100,
                      [&](std::string_view chunk) {
                        text += chunk;
                        return ++writes < 3;
                      },
                      {10, workers});
    EXPECT_FALSE(complete) << workers;
    EXPECT_EQ(writes, 3) << workers;
    // The first three chunks, the first 30 rows.
    std::size_t end = 0;
    for (int row = 0; row < 30; ++row) end = all.find('\n', end) + 1;
    EXPECT_EQ(text, all.substr(0, end)) << workers;
  }
}

}  // namespace
}  // namespace quorta
