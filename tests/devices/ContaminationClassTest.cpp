/*
 * Checks the NAS, SAE and ISO contamination functions against their count-limit tables. Each class
 * function returns a continuous class that is whole at a table limit and fractional for counts
 * between two limits. In every case checked, the Rounded variants give the next whole number up.
 * The shared CheckRow helper walks the tables column by column, and the later tests cover zero
 * limits, rows outside 0..5, negative, NaN and infinite counts, and the NAS/SAE selector.
 */
#include "devices/ContaminationClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace quorta {
namespace {

// The published tables, written out here independently of the implementation.
const std::vector<std::vector<double>> kNasTable = {
    {625, 1250, 2500, 5000, 10000, 20000, 40000, 80000, 160000, 320000, 640000, 1280000, 2560000, 5120000,
     10240000, 20480000},
    {125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000, 1024000, 2048000,
     4096000},
    {22, 44, 88, 178, 356, 712, 1425, 2850, 5700, 11400, 22800, 45600, 91200, 182400, 364800, 729000},
    {4, 8, 16, 32, 63, 126, 253, 506, 1012, 2025, 4050, 8100, 16200, 32400, 64800, 129600},
    {1, 2, 3, 6, 11, 22, 45, 90, 180, 360, 720, 1440, 2880, 5760, 11520, 23040},
    {0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096},
};
// Each SAE row has 17 limits, one more than a NAS row, so SAE column k is class k - 2 and the
// classes run to 16.
const std::vector<std::vector<double>> kSaeTable = {
    {195, 390, 780, 1560, 3120, 6250, 12500, 25000, 50000, 100000, 200000, 400000, 800000, 1600000, 3200000,
     6400000, 12800000},
    {76, 152, 304, 609, 1220, 2430, 4860, 9730, 19500, 38900, 77900, 156000, 311000, 623000, 1250000, 2500000,
     5000000},
    {14, 27, 54, 109, 217, 432, 864, 1730, 3460, 6920, 13900, 27700, 55400, 111000, 222000, 444000, 888000},
    {3, 5, 10, 20, 39, 76, 152, 306, 612, 1220, 2450, 4900, 9800, 19600, 39200, 78400, 156800},
    {1, 1, 2, 4, 7, 13, 26, 53, 106, 212, 424, 848, 1700, 3390, 6780, 13560, 27120},
    {0, 0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1020, 2040, 4080},
};
// A single row of 29 rising, positive limits: column k is ISO code k, so the top code is 28.
const std::vector<double> kIsoTable = {1,        2,        4,        8,         16,        32,       64,      130,
                                       250,      500,      1000,     2000,      4000,      8000,     16000,   32000,
                                       64000,    130000,   250000,   500000,    1000000,   2000000,  4000000, 8000000,
                                       16000000, 32000000, 64000000, 130000000, 250000000};

using ClassFunction = double (*)(double count);

// For every column k whose limit lies above a positive previous one: the
// count equal to the limit gives exactly k + offset, one more rounds up to the
// next class; counts at the ends clamp.
void CheckRow(const std::vector<double>& limits, int offset, int top, const std::function<double(double)>& f) {
  const int last = static_cast<int>(limits.size()) - 1;
  // The lowest limit gives 0, and the last gives top rather than last + offset: that is 15 rather
  // than 14 for NAS, and 16 rather than 14 for SAE.
  EXPECT_EQ(f(limits[0]), 0);
  EXPECT_EQ(f(limits[static_cast<std::size_t>(last)]), top);
  // Ten times the last limit shows that counts above the table clamp to top.
  EXPECT_EQ(f(limits[static_cast<std::size_t>(last)] * 10), top);
  for (int k = 1; k < last; ++k) {
    const double limit = limits[static_cast<std::size_t>(k)];
    const double previous = limits[static_cast<std::size_t>(k - 1)];
    // Columns that repeat the previous limit or follow a zero one are skipped, as with 0, 0, 1, 1
    // in the largest NAS size; ZeroLimitsOfTheLargestSizes covers those.
    if (!(limit > previous && previous > 0)) continue;
    SCOPED_TRACE("column " + std::to_string(k));
    EXPECT_NEAR(f(limit), k + offset, 1e-12);
    // One count above the limit must land strictly inside the next class. In NAS row 0, column 5
    // (20000) gives 4, and 20001 gives a value above 4 whose ceiling is 5.
    const double above = f(limit + 1);
    EXPECT_GT(above, k + offset);
    EXPECT_EQ(std::ceil(above), k + offset + 1);
  }
}

TEST(ContaminationClass, NasEveryColumnOfEveryRow) {
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE("NAS row " + std::to_string(row));
    // NAS column k is class k - 1, hence offset -1 and a top class of 15.
    CheckRow(kNasTable[static_cast<std::size_t>(row)], -1, 15, [row](double c) { return NasClass(c, row); });
  }
}

TEST(ContaminationClass, SaeEveryColumnOfEveryRow) {
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE("SAE row " + std::to_string(row));
    CheckRow(kSaeTable[static_cast<std::size_t>(row)], -2, 16, [row](double c) { return SaeClass(c, row); });
  }
}

TEST(ContaminationClass, IsoEveryColumn) { CheckRow(kIsoTable, 0, 28, [](double c) { return IsoCode(c); }); }

TEST(ContaminationClass, RoundedMatchesTheTablesInteger) {
  for (int row = 0; row < 6; ++row) {
    const auto& limits = kNasTable[static_cast<std::size_t>(row)];
    // Stops before the last column, because the last limit clamps to the top class instead of
    // following the column rule.
    for (std::size_t k = 1; k + 1 < limits.size(); ++k) {
      if (!(limits[k] > limits[k - 1] && limits[k - 1] > 0)) continue;
      // At a limit the rounded class equals the column's class; one count more already rounds up
      // to the next class.
      EXPECT_EQ(NasClassRounded(limits[k], row), static_cast<int>(k) - 1) << row << "/" << k;
      EXPECT_EQ(NasClassRounded(limits[k] + 1, row), static_cast<int>(k)) << row << "/" << k;
    }
  }
  for (int row = 0; row < 6; ++row) {
    const auto& limits = kSaeTable[static_cast<std::size_t>(row)];
    for (std::size_t k = 1; k + 1 < limits.size(); ++k) {
      if (!(limits[k] > limits[k - 1] && limits[k - 1] > 0)) continue;
      EXPECT_EQ(SaeClassRounded(limits[k], row), static_cast<int>(k) - 2) << row << "/" << k;
      EXPECT_EQ(SaeClassRounded(limits[k] + 1, row), static_cast<int>(k) - 1) << row << "/" << k;
    }
  }
  for (std::size_t k = 1; k + 1 < kIsoTable.size(); ++k) {
    EXPECT_EQ(IsoCodeRounded(kIsoTable[k]), static_cast<int>(k)) << k;
    EXPECT_EQ(IsoCodeRounded(kIsoTable[k] + 1), static_cast<int>(k) + 1) << k;
  }
}

TEST(ContaminationClass, PublishedExamples) {
  // In NAS row 1, 300 counts lie between 250 (class 0) and 500 (class 1). That gives a fractional
  // class near 0.26, which rounds up to 1.
  EXPECT_NEAR(NasClass(300, 1), 0.26, 0.005);
  EXPECT_EQ(NasClassRounded(300, 1), 1);
  // In the ISO table, 300 lies between 250 (code 8) and 500 (code 9).
  EXPECT_EQ(IsoCodeRounded(300), 9);
  EXPECT_GT(IsoCode(300), 8);
  EXPECT_LT(IsoCode(300), 9);
}

TEST(ContaminationClass, ZeroLimitsOfTheLargestSizes) {
  // >100 µm starts 0, 0, 1, 1.
  EXPECT_EQ(NasClass(0, 5), 0);
  // In this row a count of 1 gives -1, both continuous and rounded, and a count of 2 (column 4)
  // gives 4 - 1 = 3.
  EXPECT_EQ(NasClass(1, 5), -1);
  EXPECT_EQ(NasClassRounded(1, 5), -1);
  EXPECT_EQ(NasClass(2, 5), 3);
  // SAE F starts 0, 0, 0, 1, 1; SAE E starts 1, 1.
  EXPECT_EQ(SaeClass(1, 5), -2);
  // A count of 2 is column 5 of SAE row 5, so it gives 5 - 2 = 3. In SAE row 4 a count of 1 is the
  // lowest limit and gives 0.
  EXPECT_EQ(SaeClass(2, 5), 3);
  EXPECT_EQ(SaeClass(1, 4), 0);
}

TEST(ContaminationClass, NeutralResults) {
  // A row outside 0..5 gives 0, and so does a negative count. NaN gives the table's offset: -1 for
  // NAS, -2 for SAE and 0 for ISO. An infinite count clamps to the top ISO code.
  EXPECT_EQ(NasClass(500, -1), 0);
  EXPECT_EQ(NasClass(500, 6), 0);
  EXPECT_EQ(SaeClass(500, 6), 0);
  EXPECT_EQ(NasClass(-5, 1), 0);
  EXPECT_EQ(IsoCode(-5), 0);
  EXPECT_EQ(IsoCodeRounded(0.5), 0);
  EXPECT_EQ(NasClass(std::nan(""), 1), -1);
  EXPECT_EQ(SaeClass(std::nan(""), 1), -2);
  EXPECT_EQ(IsoCode(std::nan("")), 0);
  EXPECT_EQ(IsoCode(INFINITY), 28);
}

TEST(ContaminationClass, SelectorPicksSaeWhenSet) {
  // True selects SAE and false selects NAS, for the continuous and the rounded forms alike.
  EXPECT_EQ(ContaminationClass(true, 1000, 1), SaeClass(1000, 1));
  EXPECT_EQ(ContaminationClass(false, 1000, 1), NasClass(1000, 1));
  EXPECT_EQ(ContaminationClassRounded(true, 1000, 1), SaeClassRounded(1000, 1));
  EXPECT_EQ(ContaminationClassRounded(false, 1000, 1), NasClassRounded(1000, 1));
}

}  // namespace
}  // namespace quorta
