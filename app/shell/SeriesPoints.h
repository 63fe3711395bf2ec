#pragma once
// The points a chart series draws, made on demand from the data handler's
// column of values and the keys shared by every series: the records of a
// range of records, or an envelope of all of them (the lowest and highest
// value of each slice of records), so that a long series is never copied
// into the chart whole.
//
// The chart library is kept out of this header: it is heavy to compile.

#include <QSharedPointer>
#include <cstddef>
#include <span>
#include <vector>

class QCPGraphData;
template <class DataType>
class QCPDataContainer;

namespace quorta::inline gui {

using TSeriesPointsPtr = QSharedPointer<QCPDataContainer<QCPGraphData>>;

// One series' values by record, read where the handler keeps them. Records
// past the column read 0, as the handler answers for them.
struct TSeriesColumn {
  const double* values = nullptr;
  std::size_t size = 0;
  double At(std::size_t record) const { return record < size ? values[record] : 0.0; }
};

// What every series shares: the keys of the records (sorted) and the records
// the user filtered out. A filtered record and the one after it are drawn as
// gaps (no value), so that no line joins the records around them.
struct TSeriesRecords {
  std::span<const double> keys;
  const std::vector<bool>* filtered = nullptr;  // may be null or shorter than keys
  bool Gap(std::size_t record) const;
};

// The drawn value of a record: NaN for a gap.
double DrawnValue(const TSeriesRecords& records, const TSeriesColumn& column, std::size_t record);

// The points of records [first, end).
TSeriesPointsPtr RecordPoints(const TSeriesRecords& records, const TSeriesColumn& column, std::size_t first,
                              std::size_t end);
// Adds the points of records [first, end) after the last point of `points`.
void AppendRecordPoints(QCPDataContainer<QCPGraphData>& points, const TSeriesRecords& records,
                        const TSeriesColumn& column, std::size_t first, std::size_t end);

// Every record cut into `slices` slices, each drawn as its lowest and highest
// value in record order; a slice with a gap ends in a point without value so
// that the line breaks as it does on the records. The first and the last
// record are points of their own: the envelope spans the keys the records do.
TSeriesPointsPtr EnvelopePoints(const TSeriesRecords& records, const TSeriesColumn& column, int slices);

}  // namespace quorta::inline gui
