// Own data files parsed in chunks on several threads give the rows of a
// reading line after line: generated files of random shapes (hidden columns,
// both separators, ',' decimals, unreadable fields, blank and short lines,
// comments, CR LF and LF) read with chunk borders inside the lines, and the
// fixture files loaded through the data handler.

#include "tests/datafiles/DataFileTestSupport.h"
#include "datafiles/OwnRowsReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorta {
namespace {

constexpr int kYear = 2026;
constexpr TLoadSplit kSequential{std::numeric_limits<std::size_t>::max(), 1};

// What a read gives, doubles kept as their bits (so that -0 is not 0).
struct TReadRows {
  std::vector<std::uint64_t> Times;
  std::vector<std::uint64_t> Indexes;
  std::vector<std::vector<std::uint64_t>> Values;  // per channel
  std::vector<std::string> Comments;
  std::vector<std::int32_t> LineNumbers;
  bool operator==(const TReadRows&) const = default;
};

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  bits.reserve(values.size());
  for (const double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

TReadRows ReadWith(const TFileLines& lines, std::size_t first, const TColumnPlan& plan, bool hasTimeStamps,
                   TLoadSplit split) {
  TOwnRowsReader reader(lines, first, plan, hasTimeStamps, kYear, split);
  // Arrays of exactly the capacity the reader asks for (a row beyond it is
  // a heap overflow), with values in them that no reading gives.
  const std::size_t rows = reader.RowCapacity();
  EXPECT_LE(rows, reader.LineCount());
  std::vector<double> times(rows, 7);
  std::vector<double> indexes(rows, 7);
  std::vector<std::vector<double>> values(static_cast<std::size_t>(plan.ChannelCount), std::vector<double>(rows, 7));
  std::vector<double*> columns;
  for (auto& column : values) columns.push_back(column.data());
  TReadRows read;
  read.LineNumbers.assign(rows, -7);
  TOwnRowsTarget target;
  target.Times = times.data();
  target.Indexes = indexes.data();
  target.Values = columns;
  target.LineNumbers = read.LineNumbers.data();
  EXPECT_TRUE(reader.ReadRows(target, {}));
  const std::size_t found = reader.RowCount();
  EXPECT_LE(found, rows);
  times.resize(found);
  indexes.resize(found);
  for (auto& column : values) column.resize(found);
  read.Comments.assign(found, std::string());
  std::size_t previousRow = 0;
  for (TRowComment& comment : reader.TakeComments()) {
    EXPECT_LT(comment.Row, found);
    EXPECT_FALSE(comment.Text.empty());
    EXPECT_TRUE(previousRow <= comment.Row) << "comments in row order";
    previousRow = comment.Row;
    if (comment.Row < found) read.Comments[comment.Row] = std::move(comment.Text);
  }
  read.LineNumbers.resize(found);
  read.Times = Bits(times);
  read.Indexes = Bits(indexes);
  for (const auto& column : values) read.Values.push_back(Bits(column));
  return read;
}

// The lines of `text` written to a file of the folder and read through its
// descriptor, as a data file is; none when that fails.
TFileLines LinesOfFile(const testsupport::TempDir& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.Write(name, text);
  TFileLines lines;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0) return lines;
  EXPECT_TRUE(lines.LoadFromDescriptor(fd)) << path;
  ::close(fd);
  return lines;
}

// A file of random shape with the rows a reader must find in it, worked out
// while writing (not by the reader's own rules).
struct TGeneratedFile {
  std::string Text;
  std::size_t First = 0;
  TColumnPlan Plan;
  bool HasTimeStamps = false;
  TReadRows Expected;
};

class TFileGenerator {
 public:
  explicit TFileGenerator(unsigned seed) : random_(seed) {}

  TGeneratedFile Generate() {
    TGeneratedFile file;
    file.Plan.Separator = Chance(2) ? '\t' : ';';
    const int columns = Between(1, 6);
    for (int c = 0; c < columns; ++c) {
      const bool read = c == 0 || !Chance(4);
      file.Plan.ReadColumn.push_back(read ? 1 : 0);
      file.Plan.ChannelCount += read ? 1 : 0;
    }
    file.HasTimeStamps = !Chance(3);
    file.Expected.Values.resize(static_cast<std::size_t>(file.Plan.ChannelCount));
    const int headerLines = Between(0, 3);
    for (int h = 0; h < headerLines; ++h) AddLine(file, "Header " + std::to_string(h));
    file.First = static_cast<std::size_t>(headerLines);
    const int lines = Between(0, 120);
    for (int n = 0; n < lines; ++n) {
      switch (Between(0, 9)) {
        case 0: AddLine(file, Chance(2) ? "" : "  "); break;
        case 1: AddLine(file, ShortLine(file)); break;
        default: AddRow(file); break;
      }
    }
    // The last line may end without a line break.
    if (!file.Text.empty() && Chance(2)) {
      file.Text.pop_back();
      if (!file.Text.empty() && file.Text.back() == '\r') file.Text.pop_back();
    }
    return file;
  }

 private:
  bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random_) == 1; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void AddLine(TGeneratedFile& file, const std::string& line) {
    file.Text += line;
    file.Text += Chance(2) ? "\r\n" : "\n";
    ++lineNumber_;
  }

  // Fewer separators than channels: no row.
  std::string ShortLine(const TGeneratedFile& file) {
    std::string line = "01.02.2009";
    const int separators = Between(0, file.Plan.ChannelCount - 1);
    for (int s = 0; s < separators; ++s) line += file.Plan.Separator + std::string("1.5");
    return line;
  }

  // A value field and the value it stands for.
  std::pair<std::string, double> ValueField(char separator) {
    const int hundredths = Between(-99999, 99999);
    const std::string digits = std::to_string(std::abs(hundredths) / 100) + "." +
                               (std::abs(hundredths) % 100 < 10 ? "0" : "") + std::to_string(std::abs(hundredths) % 100);
    const std::string number = (hundredths < 0 ? "-" : "") + digits;
    const double value = hundredths / 100.0;
    switch (Between(0, 6)) {
      case 0: return {"abc", -1};
      case 1: return {"", -1};
      case 2: return {" " + number + " ", value};
      case 3: {
        // ',' as the decimal point (not in a ';' file, where it would read
        // the same but look like a list).
        std::string comma = number;
        if (separator == '\t') comma[comma.find('.')] = ',';
        return {comma, value};
      }
      case 4: return {std::to_string(hundredths) + "e-2", hundredths / 100.0};
      default: return {number, value};
    }
  }

  void AddRow(TGeneratedFile& file) {
    const char separator = file.Plan.Separator;
    const std::size_t row = file.Expected.Indexes.size();
    std::string line;
    double time = static_cast<double>(row + 1);
    if (file.HasTimeStamps) {
      second_ += Between(0, 90000);
      const int day = 1 + static_cast<int>(second_ / 86400 % 28);
      const int hour = static_cast<int>(second_ / 3600 % 24);
      const int minute = static_cast<int>(second_ / 60 % 60);
      const int sec = static_cast<int>(second_ % 60);
      char date[16];
      char clock[16];
      // Mostly the usual shape; now and then one for the general rule.
      if (Chance(8)) {
        std::snprintf(date, sizeof date, "%d.2.2009", day);
        std::snprintf(clock, sizeof clock, "%d:%02d", hour, minute);
        time = ParseDateTimeText(std::string(date) + " " + clock, kYear);
      } else {
        std::snprintf(date, sizeof date, "%02d.02.2009", day);
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", hour, minute, sec);
        time = *TryEncodeDate(2009, 2, day) + (hour * 3600 + minute * 60 + sec) / 86400.0;
      }
      line = std::string(date) + separator + clock;
    } else {
      line = std::to_string(row + 1);
    }
    std::size_t channel = 0;
    for (const std::uint8_t read : file.Plan.ReadColumn) {
      const auto [field, value] = ValueField(separator);
      line += separator + field;
      if (read) file.Expected.Values[channel++].push_back(std::bit_cast<std::uint64_t>(value));
    }
    std::string comment;
    switch (Between(0, 3)) {
      case 0: comment = "note " + std::to_string(row); break;
      case 1: comment = std::string("Temp \xB0") + "C" + separator + "rest"; break;  // Windows-1252 degree sign
      default: break;
    }
    if (!comment.empty()) line += separator + std::string(" ") + comment + " ";
    file.Expected.Times.push_back(std::bit_cast<std::uint64_t>(time));
    file.Expected.Indexes.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(row + 1)));
    file.Expected.Comments.push_back(linkcommon::AnyTextToUtf8(comment));
    file.Expected.LineNumbers.push_back(static_cast<std::int32_t>(lineNumber_));
    AddLine(file, line);
  }

  std::mt19937 random_;
  std::size_t lineNumber_ = 0;
  long second_ = 0;
};

TEST(ChunkedLoadTest, ChunkBordersMoveToTheNextLineStart) {
  const TFileLines lines = TFileLines::FromText("a\r\nbb\n\nccc\r\nd\neeeee");
  struct Case {
    std::size_t first;
    std::size_t chunkBytes;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
  };
  const Case cases[] = {
      {0, 1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
      // Line starts at 0, 3, 6, 7, 12, 14: a border at 4 falls inside "bb".
      {0, 4, {{0, 2}, {2, 4}, {4, 6}}},
      {0, 3, {{0, 1}, {1, 2}, {2, 4}, {4, 6}}},
      {2, 6, {{2, 4}, {4, 6}}},
      {0, 1000, {{0, 6}}},
      {6, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + ", chunk bytes " + std::to_string(c.chunkBytes));
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (const TLineChunk& chunk : SplitLinesIntoChunks(lines, c.first, lines.Count(), c.chunkBytes)) {
      chunks.emplace_back(chunk.FirstLine, chunk.EndLine);
    }
    EXPECT_EQ(chunks, c.chunks);
  }
}

TEST(ChunkedLoadTest, SeparatorsAreCountedAtEveryPlaceOfALine) {
  // Lines of every length up to a few words, the separator at random
  // places among bytes of every value (also those with the top bit set).
  std::mt19937 random(11);
  for (const char separator : {'\t', ';', ','}) {
    for (int length = 0; length < 40; ++length) {
      std::string line;
      std::size_t expected = 0;
      for (int i = 0; i < length; ++i) {
        const bool isSeparator = random() % 3 == 0;
        const char c = isSeparator ? separator : static_cast<char>(random() % 256);
        line.push_back(c);
        expected += c == separator ? 1 : 0;
      }
      EXPECT_EQ(CountSeparators(line, separator, separator), expected) << "length " << length;
    }
  }
}

TEST(ChunkedLoadTest, RandomShapesReadAsTheirRowsWhateverTheChunks) {
  const TLoadSplit splits[] = {kSequential, {1, 2}, {2, 3}, {5, 2}, {17, 3}, {64, 2}, {333, 4}, {4096, 2}};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TFileGenerator generator(seed);
    const TGeneratedFile file = generator.Generate();
    const TFileLines lines = TFileLines::FromText(file.Text);
    const TReadRows sequential = ReadWith(lines, file.First, file.Plan, file.HasTimeStamps, kSequential);
    ASSERT_EQ(sequential, file.Expected);
    for (const TLoadSplit& split : splits) {
      SCOPED_TRACE("chunk bytes " + std::to_string(split.ChunkBytes) + ", workers " + std::to_string(split.Workers));
      EXPECT_EQ(ReadWith(lines, file.First, file.Plan, file.HasTimeStamps, split), sequential);
    }
  }
}

TEST(ChunkedLoadTest, MappedFileReadsTheSameAfterItsPagesAreGivenBack) {
  // Many pages, chunks of a few pages each: both passes give pages back and
  // the second maps them again.
  TFileGenerator generator(77);
  TGeneratedFile file = generator.Generate();
  while (file.Expected.Indexes.size() < 50) file = generator.Generate();
  std::string text = file.Text;
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  const std::string header = text.substr(0, static_cast<std::size_t>(TFileLines::FromText(text).LineBegin(file.First)));
  const std::string body = text.substr(header.size());
  std::string big = header;
  const int copies = 1 + static_cast<int>((std::size_t{1} << 20) / std::max<std::size_t>(body.size(), 1));
  for (int k = 0; k < copies; ++k) big += body;
  testsupport::TempDir folder;
  const TFileLines mapped = LinesOfFile(folder, "big.dat", big);
  ASSERT_FALSE(mapped.Empty());
  const TFileLines held = TFileLines::FromText(big);
  const TReadRows sequential = ReadWith(held, file.First, file.Plan, file.HasTimeStamps, kSequential);
  ASSERT_EQ(sequential.Indexes.size(), file.Expected.Indexes.size() * static_cast<std::size_t>(copies));
  EXPECT_EQ(ReadWith(mapped, file.First, file.Plan, file.HasTimeStamps, {3 * 4096 + 17, 2}), sequential);
}

// A file's line index is read through the descriptor in parts side by side
// and blocks within each part: lines of any length across those borders,
// LF and CR LF, and a last line without a line break index as the same text
// held in memory does; the descriptor's file position stays where it was.
TEST(ChunkedLoadTest, AFilesLineIndexMatchesTheTextsAcrossPartsAndBlocks) {
  std::mt19937 random(2024);
  std::string text;
  while (text.size() < (std::size_t{19} << 20)) {
    const std::size_t length = random() % 7 == 0 ? random() % 300000 : random() % 300;
    text.append(length, static_cast<char>('a' + random() % 26));
    text += random() % 2 ? "\r\n" : "\n";
  }
  text += "last line without a break";
  testsupport::TempDir folder;
  const std::string path = folder.Write("lines.dat", text);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
  TFileLines mapped;
  ASSERT_TRUE(mapped.LoadFromDescriptor(fd));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
  ::close(fd);
  const TFileLines held = TFileLines::FromText(text);
  ASSERT_EQ(mapped.Count(), held.Count());
  for (std::size_t i = 0; i < held.Count(); ++i) {
    ASSERT_EQ(mapped.LineBegin(i), held.LineBegin(i)) << i;
    ASSERT_EQ(mapped.Line(i), held.Line(i)) << i;
  }
  EXPECT_EQ(mapped.Line(mapped.Count() - 1), "last line without a break");
}

// The rows of a file are read from it in blocks of lines: a line's text out
// of such a copy is the line, and the rows are those of the text in memory,
// with lines longer than a block among them.
TEST(ChunkedLoadTest, AFilesRowsReadThroughCopiesOfItsLinesAreTheTextsRows) {
  TFileGenerator generator(31);
  TGeneratedFile file = generator.Generate();
  while (file.Expected.Indexes.size() < 50 || file.First == 0) file = generator.Generate();
  std::string text = file.Text;
  if (!text.empty() && text.back() != '\n') text += "\n";
  const std::size_t bodyBegin = TFileLines::FromText(text).LineBegin(file.First);
  std::string big = text.substr(0, bodyBegin);
  const std::string body = text.substr(bodyBegin);
  const std::string separator(1, file.Plan.Separator);
  std::string fields;
  for (int c = 0; c < file.Plan.ChannelCount; ++c) fields += separator + "1.5";
  std::mt19937 random(8);
  while (big.size() < (std::size_t{3} << 20)) {
    big += body;
    // A row whose comment is longer than a block of lines, now and then.
    if (random() % 4 == 0) big += "7" + fields + separator + std::string(200000 + random() % 100000, 'c') + "\r\n";
  }
  testsupport::TempDir folder;
  const TFileLines mapped = LinesOfFile(folder, "copies.dat", big);
  ASSERT_FALSE(mapped.Empty());
  const TFileLines held = TFileLines::FromText(big);

  TLinesCopy copy;
  EXPECT_FALSE(held.CopyLines(0, 2, copy)) << "text in memory is read where it is";
  // One copy used again, for more lines and for fewer.
  for (const auto& [first, end] : {std::pair<std::size_t, std::size_t>{0, 1}, {3, 1000}, {0, 40}, {1, 2}}) {
    SCOPED_TRACE("lines " + std::to_string(first) + " to " + std::to_string(end));
    ASSERT_TRUE(mapped.CopyLines(first, end, copy));
    for (std::size_t j = first; j < end; ++j) ASSERT_EQ(mapped.LineInCopy(j, copy), held.Line(j)) << j;
    EXPECT_EQ(mapped.LineInCopy(end, copy), "") << "the line after";
    if (first > 0) {
      EXPECT_EQ(mapped.LineInCopy(first - 1, copy), "") << "the line before";
    }
  }
  EXPECT_FALSE(mapped.CopyLines(5, mapped.Count() + 1, copy)) << "past the last line";
  EXPECT_EQ(mapped.LineInCopy(1, copy), "") << "a refused copy holds no line";
  EXPECT_FALSE(mapped.CopyLines(5, 5, copy)) << "no lines";

  const TReadRows sequential = ReadWith(held, file.First, file.Plan, file.HasTimeStamps, kSequential);
  for (const TLoadSplit split : {TLoadSplit{std::size_t{1} << 20, 2}, TLoadSplit{}, kSequential}) {
    SCOPED_TRACE("chunk bytes " + std::to_string(split.ChunkBytes));
    EXPECT_EQ(ReadWith(mapped, file.First, file.Plan, file.HasTimeStamps, split), sequential);
  }
}

TEST(ChunkedLoadTest, AReportAnsweringFalseStopsTheRead) {
  TFileGenerator generator(5);
  TGeneratedFile file = generator.Generate();
  while (file.Expected.Indexes.size() < 40) file = generator.Generate();
  const TFileLines lines = TFileLines::FromText(file.Text);
  for (const unsigned workers : {1u, 2u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    TOwnRowsReader reading(lines, file.First, file.Plan, file.HasTimeStamps, kYear, {8, workers});
    const std::size_t rows = reading.RowCapacity();
    std::vector<double> times(rows), indexes(rows);
    std::vector<std::vector<double>> values(static_cast<std::size_t>(file.Plan.ChannelCount), std::vector<double>(rows));
    std::vector<double*> columns;
    for (auto& column : values) columns.push_back(column.data());
    std::vector<std::int32_t> lineNumbers(rows);
    const TOwnRowsTarget target{times.data(), indexes.data(), columns, lineNumbers.data()};
    int reports = 0;
    EXPECT_FALSE(reading.ReadRows(target, [&](std::size_t) { return ++reports < 2; }));
    EXPECT_LE(reports, 1 + static_cast<int>(workers));

    TOwnRowsReader complete(lines, file.First, file.Plan, file.HasTimeStamps, kYear, {8, workers});
    std::size_t lastDone = 0;
    ASSERT_TRUE(complete.ReadRows(target, [&](std::size_t done) {
      EXPECT_GT(done, lastDone);
      lastDone = done;
      return true;
    }));
    EXPECT_EQ(lastDone, complete.LineCount());
    EXPECT_EQ(complete.RowCount(), file.Expected.Indexes.size());
  }
}

// The stored rows and comments of a loaded fixture.
struct TLoadedRows {
  int Result = -1;
  std::int32_t RecordCount = 0;
  std::string Note;
  std::vector<double> Times;
  std::vector<double> Indexes;
  std::vector<std::vector<double>> Values;
  std::vector<std::string> Comments;
  bool operator==(const TLoadedRows&) const = default;
};

TLoadedRows LoadFixture(const std::string& name, TLoadSplit split) {
  testing::ProgramFolder program;
  TMeasDataHandler handler(*program.settings);
  handler.SetLoadSplit(split);
  TFileDataRec rec;
  rec.FileName = testing::FixturePath(name);
  TDeviceList devices;
  TFileLines lines;
  TLoadedRows loaded;
  if (handler.ReadFile(rec, devices, lines) != 0) return loaded;
  loaded.Result = handler.LoadData(rec, devices, lines);
  TQuorta_Datafile::ReleaseFile(rec);
  loaded.RecordCount = rec.RecordCount;
  loaded.Note = handler.LoadNote();
  for (int row = 0; row < handler.RowCount(); ++row) {
    loaded.Times.push_back(handler.StoredTime(row));
    loaded.Indexes.push_back(handler.StoredIndex(row));
    loaded.Comments.push_back(handler.StoredComment(row));
  }
  for (int channel = 0; channel < handler.ChannelCount(); ++channel) {
    loaded.Values.emplace_back();
    for (int row = 0; row < handler.RowCount(); ++row) loaded.Values.back().push_back(handler.StoredValue(channel, row));
  }
  return loaded;
}

TEST(ChunkedLoadTest, FixturesLoadAsTheirRowsWhateverTheChunks) {
  for (const char* name : {"own_tab.dat", "own_semicolon.dat", "own_gaps.dat", "own_particles.dat"}) {
    SCOPED_TRACE(name);
    const TLoadedRows sequential = LoadFixture(name, kSequential);
    ASSERT_EQ(sequential.Result, 0);
    ASSERT_GT(sequential.RecordCount, 0);
    for (const TLoadSplit split : {TLoadSplit{1, 3}, TLoadSplit{40, 2}, TLoadSplit{}}) {
      EXPECT_EQ(LoadFixture(name, split), sequential) << "chunk bytes " << split.ChunkBytes;
    }
  }
}

}  // namespace
}  // namespace quorta
