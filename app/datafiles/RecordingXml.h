#pragma once
// Sensor log recordings (".qlr", ".qlrx"), made by the sensors' own logging
// and only read here. A file is a title line, an XML header that describes
// the recording and its channels, any bytes up to a Ctrl-Z (26), then a
// binary part of little-endian numbers laid out block by block:
//
//   time stamps (HasTimeStamps)       R x uint32, seconds since 2000-01-01
//   states (HasStates)                R x int16, skipped
//   sub-times (stamps and sub-times)  R x int16, milliseconds added to the stamps
//   per channel: values               R x int16 or int32 (the channel's data size)
//                extremes (HasMinMaxValues)  2 x R of the same size, skipped
//
// The header is parsed with pugixml. Element and attribute names are matched
// by containment without regard to case ("Sensor" also matches
// "SensorChannel"), and attribute values are taken as written: no entity is
// decoded. Apostrophe and double-quote attributes both read; unlike a scanner
// that guesses one quote character per tag, mixed quotes and values holding
// '=' read correctly, while an XML header that is not well-formed is refused.
//
// Nothing read from the file sizes an allocation by itself: rows are
// bounded by the bytes the binary part holds, channels by the channel limit
// of the identification record. A binary part shorter than its header
// announces gives the records it holds completely.
//
// Pure functions over the file's bytes: no I/O.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/ColumnVector.h"
#include "platform/DateTime.h"

namespace quorta::inline core {

inline constexpr std::string_view kRecordingRootName = "ZuvadeZiviruderiDuzovozov";
inline constexpr std::string_view kRecordingTitleMark = "Ruroro Radevezodi";
// The SensorID of a recording that names none.
inline constexpr std::string_view kRecordingDefaultSensorId = "ZiviriRazezaderiDerira";

struct TRecordingChannel {
  std::string Name;
  std::string Unit;
  std::int32_t Decimals = 0;  // 0..9
  std::int32_t DataSize = 2;  // bytes per value: 2 or 4
  double LowerRange = 0;      // raw, as the file states it
  double UpperRange = 0;
};

struct TRecordingHeader {
  std::string SensorId;
  std::int32_t RecordCount = 0;
  bool HasMinMaxValues = false;
  bool HasStates = false;
  bool HasTimeStamps = false;
  bool HasSubTimes = false;
  bool TimeStampHasDate = false;
  double Interval = 0;  // milliseconds
  std::string Comment;
  TDateTime StartTime = 0;
  // The value channels (a sub-time channel is not among them).
  std::vector<TRecordingChannel> Channels;
  // Offset of the binary part's first byte.
  std::size_t DataStart = 0;
};

// Interval in milliseconds of a SampleRate code; 1000 for an unknown code.
double SampleRateToInterval(int code);
// "YYYY-MM-DDThh:mm:ss" followed by at least two more characters (a
// fraction or a zone); anything shorter or malformed gives 0.
TDateTime RecordingDateTime(std::string_view value);

// Reads title, XML header and the data part's position. False with an
// English reason in `error` when the file cannot be read as a recording.
bool ReadRecordingHeader(std::string_view bytes, TRecordingHeader& header, std::string& error);

struct TRecordingRows {
  std::int32_t Announced = 0;  // RecordCount of the header
  TValueVector Times;          // per row: the date-time, or the row number
  std::vector<TValueVector> Values;  // per channel, per row
  std::size_t Count() const { return Times.size(); }
  bool Complete() const { return static_cast<std::int64_t>(Times.size()) == Announced; }
};

// Percent done in, false to stop reading.
using TRecordingProgress = std::function<bool(int percent)>;

// Reads the complete records of the binary part. A row's time: without time
// stamps its 1-based number; with dated stamps the stamp; otherwise the time
// of day of the stamp on the date of `dateBase`, one day later each time the
// time of day goes back. Sub-times are added as milliseconds. False when the
// header cannot be read (reason in `error`) or progress said stop.
bool ReadRecordingRows(std::string_view bytes, TDateTime dateBase, TRecordingRows& rows, std::string& error,
                       const TRecordingProgress& progress = {});

}  // namespace quorta::core
