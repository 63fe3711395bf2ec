// How much a load allocates: the rows follow the lines that qualify, not the
// lines after the header. This program counts every byte held through
// operator new, so it has a binary of its own; the columns' block (mapped
// memory, not from operator new) is counted at its size.

#include "tests/datafiles/DataFileTestSupport.h"
#include "datafiles/MeasDataHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> gHeldBytes{0};
std::atomic<std::size_t> gPeakBytes{0};
// Keeps the size in front of each block, aligned as operator new must be.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* CountedAllocate(std::size_t size) noexcept {
  void* block = std::malloc(size + kBlockHeader);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const std::size_t held = gHeldBytes.fetch_add(size) + size;
  std::size_t peak = gPeakBytes.load();
  while (held > peak && !gPeakBytes.compare_exchange_weak(peak, held)) {
  }
  return static_cast<char*>(block) + kBlockHeader;
}

void CountedFree(void* pointer) noexcept {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kBlockHeader;
  gHeldBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

void* CountedAllocateOrThrow(std::size_t size) {
  if (void* pointer = CountedAllocate(size)) return pointer;
  throw std::bad_alloc();
}

}  // namespace

// Every form that the program's allocations and frees go through (the
// aligned forms pair among themselves and are left alone).
void* operator new(std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }

namespace quorta {
namespace {

constexpr int kChannels = 32;
// What one row costs: a value per channel, time, index, comment and its line.
constexpr std::size_t kRowBytes = kChannels * sizeof(double) + 2 * sizeof(double) + sizeof(std::string) +
                                  sizeof(std::int32_t);
constexpr std::size_t kEightMegabytes = std::size_t{8} << 20;

std::vector<testing::ChannelSpec> ManyChannels() {
  std::vector<testing::ChannelSpec> channels;
  for (int c = 0; c < kChannels; ++c) channels.push_back({"C" + std::to_string(c), "", 0, 100});
  return channels;
}

class LoadMemoryTest : public ::testing::Test {
 protected:
  // A recording of one 32-channel device with `dataLines` data lines, each
  // followed by as many `filler` lines as make about 8 MB after the header.
  std::string WriteFile(const std::string& name, int dataLines, const std::string& filler) {
    TDeviceList devices;
    devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a', ManyChannels()));
    TFileDataRec rec;
    rec.FileName = program.DataFile(name);
    rec.StatesLayout = false;
    rec.HasStates = false;
    rec.Interval = 1000;
    TQuorta_Datafile file;
    EXPECT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
    TCommentArray none;
    EXPECT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);

    std::string line = "01.02.2009\t10:20:00";
    for (int c = 0; c < kChannels; ++c) line += "\t" + std::to_string(c) + ".50";
    line += "\r\n";
    const std::size_t fillersPerLine =
        filler.empty() ? 0 : (kEightMegabytes / static_cast<std::size_t>(dataLines) - line.size()) / filler.size();
    std::string block = line;
    for (std::size_t k = 0; k < fillersPerLine; ++k) block += filler;
    std::ofstream out(rec.FileName, std::ios::binary | std::ios::app);
    for (int n = 0; n < dataLines; ++n) out << block;
    EXPECT_TRUE(out.good());
    return rec.FileName;
  }

  // Bytes held at the peak of LoadData beyond what was held before it, the
  // whole block of the loaded columns counted as held.
  std::size_t LoadPeak(const std::string& path, TMeasDataHandler& handler) {
    TFileDataRec rec;
    rec.FileName = path;
    TDeviceList devices;
    TFileLines lines;
    EXPECT_EQ(handler.ReadFile(rec, devices, lines), 0);
    const std::size_t before = gHeldBytes.load();
    gPeakBytes.store(before);
    EXPECT_EQ(handler.LoadData(rec, devices, lines), 0);
    const std::size_t peak = gPeakBytes.load() - before;
    TQuorta_Datafile::ReleaseFile(rec);
    // Every column of the load is cut from one block.
    const std::shared_ptr<TArrayBlock> block = handler.StoredValues().front().Values().get_allocator().Block();
    EXPECT_NE(block, nullptr);
    for (const TChartValues& column : handler.StoredValues()) {
      EXPECT_EQ(column.Values().get_allocator().Block(), block);
      EXPECT_TRUE(block && block->Holds(column.Values().data()));
    }
    return peak + (block ? block->Size() : 0);
  }

  testing::ProgramFolder program;
};

TEST_F(LoadMemoryTest, RowsAreAllocatedForTheLinesThatQualify) {
  struct Case {
    const char* name;
    int dataLines;
    std::string filler;  // lines that are no rows
    double share;        // of the exact row bytes the load may take beyond one megabyte
  };
  const Case cases[] = {
      {"blank lines", 2, "\r\n", 2},
      {"blanks and tabs", 2, " \t \r\n", 2},
      {"short lines", 2, "01.02.2009\t10:20:00\t1.00\r\n", 2},
      {"a row every thousand lines", 4000, "\r\n", 2},
      // Rows alone: the growth projects the whole file at its first step.
      {"rows only", 20000, "", 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile("memory.dat", c.dataLines, c.filler);
    TMeasDataHandler handler(*program.settings);
    const std::size_t peak = LoadPeak(path, handler);
    ASSERT_EQ(handler.RowCount(), c.dataLines);
    ASSERT_EQ(handler.ChannelCount(), kChannels);
    EXPECT_EQ(handler.StoredValue(kChannels - 1, c.dataLines - 1), kChannels - 1 + 0.5);
    const std::size_t exact = static_cast<std::size_t>(c.dataLines) * kRowBytes;
    EXPECT_LE(peak, static_cast<std::size_t>(static_cast<double>(exact) * c.share) + (std::size_t{1} << 20))
        << "exact row bytes " << exact;
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace quorta
