#pragma once
// A downloaded device log turned into what a data file holds: the header text
// of a log (counts, flags, one eight-line group per channel) read into the
// file's columns and the layout text the data blocks are asked with, and the
// data text read record by record into data lines.

#include "devices/Channel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

struct TLogHeaderInfo {
  int ChannelCount = 0;
  bool HasTimeStamps = false;
  bool HasSubTimes = false;
  bool HasStates = false;
  bool HasMinMaxValues = false;
  std::int32_t RecordCount = 0;
  std::int32_t Interval = 0;  // the header's value div 10
  std::int32_t Counter1 = 0;
  std::int32_t Counter2 = 0;
  // The file's columns: a State column first with states, each channel
  // followed by its " (Max)" and " (Min)" copies with min/max values.
  std::vector<TChannelInfoRec> Columns;
  // Channel count, time-stamp mode, states flag, min/max flag and the data
  // sizes, each followed by a carriage return: the request of the data blocks.
  std::string LayoutText;

  bool Usable() const { return !Columns.empty(); }
};

// Reads the header text (integers; an unreadable line is -1). Device texts
// arrive in Windows-1252 and are kept as UTF-8.
TLogHeaderInfo ReadLogHeaderText(std::string_view headerText);

// The columns of a DIN-Messbus log: a State column and `channels` more.
TChannelInfoRec StateColumn();

// Turns the data text, fed in pieces as the blocks arrive, into data lines:
// date TAB time of the record's time stamp (seconds since 1 January 2000), or
// the running record number, then every value divided by 10^decimals of its
// column with two decimals, joined by TAB.
class TLogRecordReader {
 public:
  explicit TLogRecordReader(const TLogHeaderInfo& header);
  // The data lines of the records the text completes.
  std::vector<std::string> Feed(std::string_view text);
  int RecordsRead() const { return records_; }

 private:
  std::vector<int> decimals_;
  bool hasTimeStamps_;
  std::size_t linesPerRecord_;
  std::vector<std::string> pending_;
  std::string partial_;
  int records_ = 0;
};

// "DD.MM.YYYY\thh:mm:ss" of a time stamp in seconds since 1 January 2000.
std::string LogTimeStampText(std::int64_t secondsSince2000);

// One log of a QLX-family directory text (five lines per log).
struct TLogDirectoryEntry {
  std::int32_t Number = -1;  // the number the download and erase calls take
  std::int64_t Second = 0;
  std::string Name;          // UTF-8
  std::int64_t First = 0;    // the record count on the sensors that say so
  // The start: the fifth line as seconds since 1 January 2000 (not a number: 0),
  // "DD.MM.YYYY hh:mm:ss".
  std::string StartText;
};
// The entries of the text while five lines remain.
std::vector<TLogDirectoryEntry> ReadLogDirectory(std::string_view directoryText);

// The file name a downloaded log is proposed under: name "_" start, without
// the characters < > & " ' ? : | \ / * . ; trimmed ("log1" when nothing is
// left), blanks made "_", and ".dat". "Log A" of 05.03.2012 14:07:09 gives
// "Log_A_05032012_140709.dat".
std::string LogFileName(std::string_view logName, std::string_view startText);

}  // namespace quorta::core
