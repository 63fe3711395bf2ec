/*
 * Turns one series' column of values and the shared record keys into chart points, in one of two
 * ways. AppendRecordPoints and RecordPoints copy each record of a range as one point.
 * EnvelopePoints cuts all records into slices and keeps only each slice's lowest and highest
 * value, plus the first and last record. Both paths test once whether any record is filtered. Only
 * then do they use the loop variant that asks Gap per record, so the unfiltered case reads the
 * column alone. A gap becomes a NaN value, which breaks the drawn line.
 */
#include "shell/SeriesPoints.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/HugePages.h"

namespace quorta::inline gui {

namespace {

// The value given to gap points and to slices without any value.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

bool AnyFiltered(const TSeriesRecords& records) { return records.filtered && !records.filtered->empty(); }

// The points of records [first, end) written from `out` on; `Filtered`
// tells whether any record may be a gap, so that the common case reads the
// column alone.
template <bool Filtered>
void WriteRecords(QCPGraphData* out, const TSeriesRecords& records, const TSeriesColumn& column, std::size_t first,
                  std::size_t end) {
  const double* keys = records.keys.data();
  for (std::size_t record = first; record < end; ++record, ++out) {
    out->key = keys[record];
    // With Filtered false the condition is known false at compile time, so Gap is never called.
    out->value = Filtered && records.Gap(record) ? kNoValue : column.At(record);
  }
}

// Record indexes of one slice's lowest and highest values. Both stay 0 while found is false.
struct TSliceExtremes {
  std::size_t low = 0;
  std::size_t high = 0;
  bool found = false;  // a record of the slice has a value
  bool gap = false;    // a record of the slice has none
};

template <bool Filtered>
TSliceExtremes SliceExtremes(const TSeriesRecords& records, const TSeriesColumn& column, std::size_t start,
                             std::size_t end) {
  TSliceExtremes slice;
  double lowest = 0;
  double highest = 0;
  for (std::size_t record = start; record < end; ++record) {
    const double value = Filtered && records.Gap(record) ? kNoValue : column.At(record);
    if (std::isnan(value)) {
      slice.gap = true;
      continue;
    }
    // Strict comparisons keep the earliest record among equal extremes. With values 3, 1, 1, 5,
    // low is record 1 and high is record 3.
    if (!slice.found || value < lowest) {
      lowest = value;
      slice.low = record;
    }
    if (!slice.found || value > highest) {
      highest = value;
      slice.high = record;
    }
    slice.found = true;
  }
  return slice;
}

template <bool Filtered>
void AppendEnvelope(QVector<QCPGraphData>& points, const TSeriesRecords& records, const TSeriesColumn& column,
                    std::size_t sliceSize) {
  const std::size_t count = records.keys.size();
  const double* keys = records.keys.data();
  auto point = [&](std::size_t record) {
    return QCPGraphData(keys[record], Filtered && records.Gap(record) ? kNoValue : column.At(record));
  };
  // With 10 records and 3 slices, sliceSize is 4, so the slices are [0,4), [4,8) and [8,10).
  for (std::size_t start = 0; start < count; start += sliceSize) {
    const std::size_t end = std::min(start + sliceSize, count);
    const TSliceExtremes slice = SliceExtremes<Filtered>(records, column, start, end);
    if (!slice.found) {
      // A slice made only of gaps gives a single valueless point at its first key, so the line
      // stays broken across it.
      points.append(QCPGraphData(keys[start], kNoValue));
    } else {
      // The two extremes are appended in record order so that keys keep rising.
      const std::size_t before = std::min(slice.low, slice.high);
      const std::size_t after = std::max(slice.low, slice.high);
      if (start == 0 && before != 0) points.append(point(0));
      points.append(point(before));
      if (after != before) points.append(point(after));
      if (end == count && after != count - 1) points.append(point(count - 1));
    }
    // The valueless point at the slice's last key breaks the line after a slice that holds a gap.
    if (slice.gap) points.append(QCPGraphData(keys[end - 1], kNoValue));
  }
}

}  // namespace

bool TSeriesRecords::Gap(std::size_t record) const {
  if (!filtered) return false;
  const std::vector<bool>& marks = *filtered;
  if (record < marks.size() && marks[record]) return true;
  // The record after a filtered one is also a gap, so no line runs from the filtered record to it.
  return record > 0 && record - 1 < marks.size() && marks[record - 1];
}

double DrawnValue(const TSeriesRecords& records, const TSeriesColumn& column, std::size_t record) {
  return records.Gap(record) ? kNoValue : column.At(record);
}

TSeriesPointsPtr RecordPoints(const TSeriesRecords& records, const TSeriesColumn& column, std::size_t first,
                              std::size_t end) {
  auto container = TSeriesPointsPtr::create();
  AppendRecordPoints(*container, records, column, first, end);
  return container;
}

void AppendRecordPoints(QCPDataContainer<QCPGraphData>& points, const TSeriesRecords& records,
                        const TSeriesColumn& column, std::size_t first, std::size_t end) {
  // An end past the keys is clamped. An empty or reversed range leaves `points` as it is.
  end = std::min(end, records.keys.size());
  if (first >= end) return;
  // Sized first and written through a pointer: appending point by point
  // costs several times the clearing of the room.
  QVector<QCPGraphData> added;
  added.reserve(static_cast<qsizetype>(end - first));
  AdviseHugePages(added.constData(), (end - first) * sizeof(QCPGraphData));
  added.resize(static_cast<qsizetype>(end - first));
  if (AnyFiltered(records)) {
    WriteRecords<true>(added.data(), records, column, first, end);
  } else {
    WriteRecords<false>(added.data(), records, column, first, end);
  }
  if (points.isEmpty()) {
    // Both calls say the data is already sorted, which the sorted keys guarantee.
    points.set(added, true);
  } else {
    points.add(added, true);
  }
}

TSeriesPointsPtr EnvelopePoints(const TSeriesRecords& records, const TSeriesColumn& column, int slices) {
  auto container = TSeriesPointsPtr::create();
  const std::size_t count = records.keys.size();
  if (count == 0) return container;
  const std::size_t sliceCount = static_cast<std::size_t>(std::max(slices, 1));
  // Rounding up keeps the slice count at most `slices`. A slices value of 0 or less counts as 1.
  const std::size_t sliceSize = std::max<std::size_t>(1, (count + sliceCount - 1) / sliceCount);
  QVector<QCPGraphData> points;
  // Up to three points per slice, plus room for the first and last records. For 10 records in
  // slices of 4, that is 3 * 3 + 4 = 13.
  points.reserve(static_cast<qsizetype>(3 * (count / sliceSize + 1) + 4));
  if (AnyFiltered(records)) {
    AppendEnvelope<true>(points, records, column, sliceSize);
  } else {
    AppendEnvelope<false>(points, records, column, sliceSize);
  }
  container->set(points, true);
  return container;
}

}  // namespace quorta::inline gui
