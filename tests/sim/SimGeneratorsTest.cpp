/*
 * Checks the seeded value generators that feed simulated channels, and the conversion of their
 * values to raw wire integers. SignalSet takes one GeneratorConfig per channel and a seed, and
 * each Step returns one value per channel in the same order. StepMany records many steps so a test
 * can check bounds, order and means over a whole run. ToRaw scales a value by its decimals, rounds
 * it and clamps it to the channel range and to what its data size can hold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/ValueGenerators.h"

namespace quorta::sim {
namespace {

// Builds a fresh SignalSet for each call, so equal seeds must give equal histories.
std::vector<std::vector<double>> StepMany(const std::vector<GeneratorConfig>& channels, std::uint64_t seed, int steps) {
  SignalSet signals(channels, seed);
  std::vector<std::vector<double>> history;
  for (int i = 0; i < steps; ++i) history.push_back(signals.Step());
  return history;
}

const std::vector<GeneratorConfig> kEveryKind{
    {GeneratorKind::particles, 42000.0, 0.0}, {GeneratorKind::particles, 310.0, 0.0},
    {GeneratorKind::temperature, 40.0, 0.0},  {GeneratorKind::saturation, 35.0, 0.0},
    {GeneratorKind::flow, 150.0, 0.0},        {GeneratorKind::constant, 7.5, 0.0},
};

TEST(SimGenerators, SameSeedReplaysTheSameValuesAndAnotherSeedDoesNot) {
  const auto first = StepMany(kEveryKind, 42, 300);
  EXPECT_EQ(first, StepMany(kEveryKind, 42, 300));
  // A different seed must change at least one of the 300 × 6 values.
  EXPECT_NE(first, StepMany(kEveryKind, 43, 300));
}

TEST(SimGenerators, ParticleCountsFallWithSizeAtEveryStepAndWander) {
  // Cumulative counts for >=4, >=6, >=14 and >=21 µm, a typical ISO 17/15/12 sample.
  const std::vector<GeneratorConfig> sizes{{GeneratorKind::particles, 42000.0, 0.0},
                                           {GeneratorKind::particles, 11500.0, 0.0},
                                           {GeneratorKind::particles, 1400.0, 0.0},
                                           {GeneratorKind::particles, 310.0, 0.0}};
  double smallest = std::numeric_limits<double>::max();
  double largest = 0.0;
  // Over 20000 steps, every count must be a whole, non-negative number, and the counts must fall
  // strictly from the smallest size to the largest.
  for (const auto& values : StepMany(sizes, 7, 20000)) {
    for (double count : values) {
      EXPECT_EQ(count, std::round(count));
      EXPECT_GE(count, 0.0);
    }
    ASSERT_GT(values[0], values[1]);
    ASSERT_GT(values[1], values[2]);
    ASSERT_GT(values[2], values[3]);
    smallest = std::min(smallest, values[0]);
    largest = std::max(largest, values[0]);
  }
  // A slow walk, not a constant: the level moves, but stays within its bounds.
  EXPECT_GT(largest / smallest, 1.2);
  EXPECT_LE(largest, 42000.0 * 4.0 * 1.02);
  EXPECT_GE(smallest, 42000.0 / 4.0 * 0.98);
}

TEST(SimGenerators, TemperatureAndFlowStayNearTheirSetPoints) {
  const std::vector<GeneratorConfig> channels{{GeneratorKind::temperature, 40.0, 0.0},
                                              {GeneratorKind::flow, 150.0, 0.0}};
  const auto history = StepMany(channels, 3, 20000);
  double temperatureSum = 0.0;
  bool temperatureMoved = false;
  for (const auto& values : history) {
    // At every step temperature stays within 3 of 40 and flow within 10 % of 150, and the
    // temperature mean over the run stays within 0.5 of 40.
    EXPECT_NEAR(values[0], 40.0, 3.0);
    EXPECT_NEAR(values[1], 150.0, 15.0);
    temperatureSum += values[0];
    temperatureMoved = temperatureMoved || values[0] != history.front()[0];
  }
  EXPECT_TRUE(temperatureMoved);
  EXPECT_NEAR(temperatureSum / static_cast<double>(history.size()), 40.0, 0.5);
}

TEST(SimGenerators, SaturationStaysBetweenZeroAndHundredEvenWithLargeSteps) {
  // From each start, with 30 instead of 0 as the third config value, saturation must stay within
  // 0..100 while still reaching below 10 and above 90.
  for (double start : {0.0, 50.0, 100.0}) {
    const std::vector<GeneratorConfig> channels{{GeneratorKind::saturation, start, 30.0}};
    double lowest = 100.0;
    double highest = 0.0;
    for (const auto& values : StepMany(channels, 11, 5000)) {
      ASSERT_GE(values[0], 0.0);
      ASSERT_LE(values[0], 100.0);
      lowest = std::min(lowest, values[0]);
      highest = std::max(highest, values[0]);
    }
    EXPECT_LT(lowest, 10.0) << "start " << start;
    EXPECT_GT(highest, 90.0) << "start " << start;
  }
}

TEST(SimGenerators, ConstantNeverMoves) {
  for (const auto& values : StepMany({{GeneratorKind::constant, -12.5, 0.0}}, 5, 100)) EXPECT_EQ(values[0], -12.5);
}

struct RawCase {
  double value;
  int decimals;
  std::int32_t lower;
  std::int32_t upper;
  int dataSize;
  std::int64_t expected;
};

TEST(SimGenerators, RawValuesAreScaledRoundedAndKeptInsideRangeAndSize) {
  // 12.345 with two decimals scales to 1234.5 and rounds to 1235. -25.04 with one decimal scales
  // to -250.4, which is below -200, so the lower end is used. A range of 0..0 applies only the
  // signed 16- or 32-bit limits, and a one-byte value is held to 0..255.
  const RawCase cases[] = {
      {12.345, 2, 0, 2000, 2, 1235},                 // rounded
      {42.0, 1, -200, 1200, 2, 420},                 // temperature in tenths
      {-25.04, 1, -200, 1200, 2, -200},              // below the range: lower end
      {130.0, 1, -200, 1200, 2, 1200},               // above the range: upper end
      {40000.0, 0, 0, 0, 2, 32767},                  // empty range: only the size limits
      {-40000.0, 0, 0, 0, 2, -32768},
      {300.0, 0, 0, 0, 1, 255},                      // one byte is unsigned
      {-3.0, 0, 0, 0, 1, 0},
      {5e9, 0, 0, 0, 4, 2147483647},
      {-5e9, 0, 0, 0, 4, -2147483648LL},
      {1234567.0, 0, 0, 20480000, 4, 1234567},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToRaw(c.value, c.decimals, c.lower, c.upper, c.dataSize), c.expected)
        << c.value << " dec " << c.decimals << " size " << c.dataSize;
}

}  // namespace
}  // namespace quorta::sim
