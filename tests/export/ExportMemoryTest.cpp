// Exporting 1,000,000 records of 16 channels holds no more than a bounded
// amount of memory beside the page's value arrays, for the text writers and
// the workbook alike: the heap in use is sampled after every row written.

#include "tests/datafiles/DataFileTestSupport.h"
#include "tests/export/ExportTestSupport.h"
#include "datafiles/ExportData.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator statistics (its header is not installed here).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <fstream>

namespace quorta {
namespace {

// Bytes the heap holds now (C and C++ allocations alike).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Passes every call on and notes the highest heap in use after each.
class TPeakWriter final : public TExportWriter {
 public:
  explicit TPeakWriter(std::unique_ptr<TExportWriter> inner) : inner_(std::move(inner)) {}
  void Begin(const std::vector<std::string>& titles) override {
    inner_->Begin(titles);
    Sample();
  }
  void Row(const std::vector<TExportCell>& cells) override {
    inner_->Row(cells);
    Sample();
  }
  void Finish() override {
    inner_->Finish();
    Sample();
  }
  long long RowCount() const override { return inner_->RowCount(); }
  std::size_t Peak() const { return peak_; }

 private:
  void Sample() { peak_ = std::max(peak_, HeapInUse()); }
  std::unique_ptr<TExportWriter> inner_;
  std::size_t peak_ = 0;
};

constexpr int kRows = 1'000'000;
constexpr int kChannels = 16;
constexpr std::size_t kBound = 8u << 20;

// A page's data of a million rows, filled once for both tests.
struct TMillionRows {
  TMillionRows() {
    handler.AllocateRows(kRows, kChannels);
    const double start = *TryEncodeDateTime({2024, 3, 1, 0, 0, 0, 0});
    for (int row = 0; row < kRows; ++row) handler.SetShownTime(row, start + row / 86400.0);
    for (int channel = 0; channel < kChannels; ++channel)
      for (int row = 0; row < kRows; ++row) handler.SetShownValue(channel, row, (row % 1000) * 0.25 + channel);
    // The stored arrays become the shown ones: one copy of the values.
    handler.CommitShown();
    rec.RecordCount = kRows;
    for (int channel = 0; channel < kChannels; ++channel) channels.push_back(channel);
  }
  testing::ProgramFolder program;
  TMeasDataHandler handler{*program.settings};
  TFileDataRec rec;
  TDeviceList devices;
  std::vector<int> channels;
};

class ExportMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rows = new TMillionRows; }
  static void TearDownTestSuite() {
    delete rows;
    rows = nullptr;
  }

  // The heap the export holds beyond what was there before it.
  static std::size_t ExportGrowth(TExportKind kind, const std::string& path) {
    const TExportTable table(rows->handler, rows->rec, rows->devices, rows->channels);
    const std::size_t before = HeapInUse();
    TPeakWriter writer(MakeExportWriter(kind, path, {}));
    EXPECT_TRUE(WriteExport(table, {}, writer));
    EXPECT_EQ(writer.RowCount(), kRows);
    return writer.Peak() - std::min(writer.Peak(), before);
  }
  static std::string File(const std::string& name) { return rows->program.DataFile(name); }

  static TMillionRows* rows;
};

TMillionRows* ExportMemoryTest::rows = nullptr;

// One case for both writers: the million rows are filled once.
TEST_F(ExportMemoryTest, CsvAndWorkbookOfAMillionRowsInBoundedMemory) {
  {
    const std::string path = File("million.csv");
    const std::size_t growth = ExportGrowth(TExportKind::Csv, path);
    std::cout << "[ measured ] csv export: heap growth " << growth / 1024 << " KiB beside "
              << (std::size_t(kRows) * (kChannels + 1) * sizeof(double)) / (1024 * 1024) << " MiB of arrays\n";
    EXPECT_LT(growth, kBound);
    std::ifstream file(path, std::ios::binary);
    std::string line;
    long long lines = 0;
    std::string last;
    while (std::getline(file, line)) {
      ++lines;
      last = line;
  }
    EXPECT_EQ(lines, kRows + 1);
    EXPECT_EQ(last, "12.03.2024;13:46:39;249.75;250.75;251.75;252.75;253.75;254.75;255.75;256.75;257.75;258.75;"
                    "259.75;260.75;261.75;262.75;263.75;264.75;\r");
  }
  {
    const std::string path = File("million.xlsx");
    const std::size_t growth = ExportGrowth(TExportKind::Spreadsheet, path);
    std::cout << "[ measured ] xlsx export: heap growth " << growth / 1024 << " KiB\n";
    EXPECT_LT(growth, kBound);
    const auto sheets = testing::ReadExport("sheets", path)["sheets"];
    ASSERT_EQ(sheets.size(), 16u) << "1,000,000 rows make 15 full sheets and one more";
    EXPECT_EQ(sheets[0]["name"], "million_1");
    EXPECT_EQ(sheets[0]["count"], kSheetRows + 1);
    EXPECT_EQ(sheets[15]["name"], "million_16");
    EXPECT_EQ(sheets[15]["count"], kRows - 15 * kSheetRows + 1);
  }
}

}  // namespace
}  // namespace quorta
