// The points a chart series draws, made from a column: the records of a
// range with their gaps, and the envelope that must keep every extreme, the
// order of the records, the breaks of the gaps and the span of the keys.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "shell/SeriesPoints.h"

namespace quorta {
namespace {

// Tests the functions that turn a column into chart points. RecordPoints and AppendRecordPoints
// turn a range of records into key/value points, and a filtered record and the one after it become
// NaN. EnvelopePoints thins the whole column into slices: it keeps each slice's extremes in record
// order, the first and last record, and a NaN break after a slice with a gap. DrawnValue gives the
// value drawn for a single record. Each test builds a Series, usually from Ramp.
struct Series {
  std::vector<double> keys;
  std::vector<double> values;
  std::vector<bool> filtered;
  // A flag list shorter than the keys leaves the later records without gaps; in the first test
  // records 6 and 7 keep their values.
  TSeriesRecords Records() const { return {keys, &filtered}; }
  TSeriesColumn Column() const { return {values.data(), values.size()}; }
};

// Record i has key 1000 + i and value i % 10, so record 123 starts with key 1123 and value 3.
Series Ramp(int count) {
  Series series;
  for (int i = 0; i < count; ++i) {
    series.keys.push_back(1000.0 + i);
    series.values.push_back(i % 10);
  }
  return series;
}

std::vector<std::pair<double, double>> Points(const QCPGraphDataContainer& points) {
  std::vector<std::pair<double, double>> out;
  for (auto it = points.constBegin(); it != points.constEnd(); ++it) out.emplace_back(it->key, it->value);
  return out;
}

TEST(SeriesPoints, RecordsOfARangeCarryTheirKeysValuesAndGaps) {
  Series series = Ramp(12);
  series.filtered = {false, false, false, false, true};  // record 4 and the one after it
  // The range end is exclusive: 2..8 yields records 2 to 7, which is six points.
  const auto points = Points(*RecordPoints(series.Records(), series.Column(), 2, 8));
  ASSERT_EQ(points.size(), 6u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t record = i + 2;
    EXPECT_EQ(points[i].first, series.keys[record]);
    if (record == 4 || record == 5) {
      EXPECT_TRUE(std::isnan(points[i].second)) << record;
    } else {
      EXPECT_EQ(points[i].second, series.values[record]) << record;
    }
  }
}

TEST(SeriesPoints, RecordsPastTheColumnReadZeroAndARangeEndsAtTheKeys) {
  Series series = Ramp(6);
  series.values.resize(4);
  // There are six keys but only four values. The range 3..100 stops at the sixth key, giving three
  // points: record 3 reads 3, and records 4 and 5 lie past the column and read 0.
  const auto points = Points(*RecordPoints(series.Records(), series.Column(), 3, 100));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].second, 3);
  EXPECT_EQ(points[1].second, 0);
  EXPECT_EQ(points[2].second, 0);
}

TEST(SeriesPoints, AppendedRecordsFollowTheEarlierOnes) {
  Series series = Ramp(10);
  auto points = RecordPoints(series.Records(), series.Column(), 0, 4);
  AppendRecordPoints(*points, series.Records(), series.Column(), 4, 10);
  const auto all = Points(*points);
  ASSERT_EQ(all.size(), 10u);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], std::make_pair(series.keys[i], series.values[i]));
}

TEST(SeriesPoints, EnvelopeKeepsEachSlicesExtremesInRecordOrder) {
  Series series = Ramp(1000);
  series.values[123] = 500;  // a peak, then a dip in the same slice of 100
  series.values[177] = -20;
  series.values[950] = -7;  // a dip before a peak
  series.values[951] = 70;
  // Ten slices over 1000 records give slices of 100. Each slice keeps at most two points, plus the
  // first and last record, so the count is at most 22.
  const auto points = Points(*EnvelopePoints(series.Records(), series.Column(), 10));
  const auto has = [&points](double key, double value) {
    return std::find(points.begin(), points.end(), std::make_pair(key, value)) != points.end();
  };
  EXPECT_TRUE(has(1123, 500));
  EXPECT_TRUE(has(1177, -20));
  EXPECT_TRUE(has(1950, -7));
  EXPECT_TRUE(has(1951, 70));
  EXPECT_LE(points.size(), 10u * 2 + 2);
  EXPECT_TRUE(
      std::is_sorted(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
  // The first and the last record are points: the envelope spans the keys.
  EXPECT_EQ(points.front(), std::make_pair(1000.0, 0.0));
  // Record 999 has the value 999 % 10 = 9.
  EXPECT_EQ(points.back(), std::make_pair(1999.0, 9.0));
}

TEST(SeriesPoints, EnvelopeBreaksTheLineAfterASliceWithAGap) {
  Series series = Ramp(400);
  series.filtered.assign(400, false);
  series.filtered[150] = true;  // records 150 and 151 are gaps
  series.values[250] = std::nan("");
  // With four slices of 100, the gap at 150 ends slice 100..199 with a NaN at key 1199. The NaN
  // value at 250 counts as a gap too and breaks slice 200..299 at key 1299.
  const auto points = Points(*EnvelopePoints(series.Records(), series.Column(), 4));
  std::vector<double> breaks;
  for (const auto& [key, value] : points) {
    if (std::isnan(value)) breaks.push_back(key);
  }
  EXPECT_EQ(breaks, (std::vector<double>{1199, 1299})) << "each slice with a gap ends without a value";
  for (const auto& [key, value] : points) {
    if (!std::isnan(value)) {
      EXPECT_EQ(value, series.values[static_cast<std::size_t>(key - 1000)]);
    }
  }
}

TEST(SeriesPoints, EnvelopeOfASliceWithoutValuesIsABreak) {
  Series series = Ramp(8);
  series.filtered.assign(8, false);
  series.filtered[4] = series.filtered[5] = series.filtered[6] = true;  // records 4..7
  // Two slices of four. The flags on records 4 to 6 gap records 4 to 7, so the second slice yields
  // only NaN points, ending at its last key, 1007.
  const auto points = Points(*EnvelopePoints(series.Records(), series.Column(), 2));
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.back().first, 1007);
  EXPECT_TRUE(std::isnan(points.back().second));
  for (const auto& [key, value] : points) {
    if (key >= 1004) {
      EXPECT_TRUE(std::isnan(value)) << key;
    }
  }
}

TEST(SeriesPoints, DrawnValueAndEmptyInput) {
  Series series = Ramp(5);
  series.filtered = {false, true};
  // The flag on record 1 gaps records 1 and 2, and record 3 draws its value again. Below, an empty
  // series gives an empty envelope, and a range whose start lies past its end gives no points.
  EXPECT_EQ(DrawnValue(series.Records(), series.Column(), 0), 0);
  EXPECT_TRUE(std::isnan(DrawnValue(series.Records(), series.Column(), 1)));
  EXPECT_TRUE(std::isnan(DrawnValue(series.Records(), series.Column(), 2)));
  EXPECT_EQ(DrawnValue(series.Records(), series.Column(), 3), 3);
  const Series empty;
  EXPECT_TRUE(EnvelopePoints(empty.Records(), empty.Column(), 16)->isEmpty());
  EXPECT_TRUE(RecordPoints(series.Records(), series.Column(), 4, 2)->isEmpty());
}

}  // namespace
}  // namespace quorta
