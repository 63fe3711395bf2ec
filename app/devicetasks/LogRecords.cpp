/*
 * Turns the text a device sends for a log into file columns and data lines. ReadLogHeaderText
 * reads the numbered header lines and the eight-line group of each channel. From these it builds
 * the column list and the layout text that later requests the data blocks. TLogRecordReader is
 * built from that header and counts one line per column, plus one for the time stamp. It collects
 * fed text across calls and turns each complete group into one tab-separated line.
 * ReadLogDirectory and LogFileName serve the log list and the file name a download is proposed
 * under.
 */
#include "devicetasks/LogRecords.h"

#include "datafiles/FileHandling.h"
#include "linkcommon/Cp1252.h"
#include "linkcommon/LinkText.h"
#include "platform/DateTime.h"

#include <cmath>

namespace quorta::inline core {
namespace {

constexpr int kHeaderLines = 8;
constexpr int kChannelLines = 8;

std::int64_t LineNumber(const std::vector<std::string>& lines, std::size_t index) {
  // A line past the end, or one that is not a number, reads as -1.
  if (index >= lines.size()) return -1;
  return linkcommon::ParseInt64(lines[index]).value_or(-1);
}

std::string LineText(const std::vector<std::string>& lines, std::size_t index) {
  if (index >= lines.size()) return {};
  return linkcommon::AnyTextToUtf8(linkcommon::Trim(lines[index]));
}

TChannelInfoRec Copy(const TChannelInfoRec& channel, std::string_view suffix) {
  // The copy keeps the ranges, unit and decimals of its channel and changes only the names.
  TChannelInfoRec copy = channel;
  copy.chName += suffix;
  copy.EditName = copy.chName;
  return copy;
}

}  // namespace

TChannelInfoRec StateColumn() {
  TChannelInfoRec state;
  state.LowerRange = -32768;
  state.UpperRange = 32767;
  state.chName = "State";
  state.EditName = state.chName;
  state.EditLowerRange = state.LowerRange;
  state.EditUpperRange = state.UpperRange;
  state.DataSize = 2;
  return state;
}

TLogHeaderInfo ReadLogHeaderText(std::string_view headerText) {
  const auto lines = linkcommon::SplitFields(headerText);
  TLogHeaderInfo info;
  const auto channels = LineNumber(lines, 0);
  const auto timeMode = LineNumber(lines, 1);
  const auto states = LineNumber(lines, 2);
  const auto minMax = LineNumber(lines, 3);
  // LayoutText starts with these four raw values, -1 included when a line was unreadable. The
  // per-channel data sizes follow further down.
  for (auto value : {channels, timeMode, states, minMax}) linkcommon::AppendField(info.LayoutText, value);
  info.HasTimeStamps = timeMode > 0;
  info.HasSubTimes = timeMode > 1;
  info.HasStates = states > 0;
  info.HasMinMaxValues = minMax > 0;
  info.RecordCount = static_cast<std::int32_t>(LineNumber(lines, 4));
  // Integer division: a header value of 25 gives an interval of 2.
  info.Interval = static_cast<std::int32_t>(LineNumber(lines, 5) / 10);
  info.Counter1 = static_cast<std::int32_t>(LineNumber(lines, 6));
  info.Counter2 = static_cast<std::int32_t>(LineNumber(lines, 7));
  info.ChannelCount = static_cast<int>(channels);
  // Three channels with min/max values and states give 3 * 3 + 1 = 10 columns. Without channels
  // there are none.
  const int columnCount = channels > 0 ? static_cast<int>(channels) * (info.HasMinMaxValues ? 3 : 1) + (info.HasStates ? 1 : 0)
                                       : 0;
  if (columnCount < 1 || channels <= 0) return info;
  // The State column comes before every channel column.
  if (info.HasStates) info.Columns.push_back(StateColumn());
  for (std::int64_t c = 0; c < channels; ++c) {
    const std::size_t at = kHeaderLines + static_cast<std::size_t>(c) * kChannelLines;
    TChannelInfoRec channel;
    channel.LowerRange = static_cast<double>(LineNumber(lines, at));
    channel.UpperRange = static_cast<double>(LineNumber(lines, at + 1));
    channel.LowerRawRange = static_cast<double>(LineNumber(lines, at + 2));
    channel.UpperRawRange = static_cast<double>(LineNumber(lines, at + 3));
    channel.chName = LineText(lines, at + 4);
    channel.chUnit = LineText(lines, at + 5);
    channel.Decimals = static_cast<std::int32_t>(LineNumber(lines, at + 6));
    channel.DataSize = static_cast<std::int32_t>(LineNumber(lines, at + 7));
    channel.EditName = channel.chName;
    channel.EditUnit = channel.chUnit;
    channel.EditLowerRange = channel.LowerRange;
    channel.EditUpperRange = channel.UpperRange;
    // Each channel adds only its own data size. The Max and Min copies add no field.
    linkcommon::AppendField(info.LayoutText, static_cast<std::int64_t>(channel.DataSize));
    info.Columns.push_back(channel);
    if (info.HasMinMaxValues) {
      info.Columns.push_back(Copy(channel, " (Max)"));
      info.Columns.push_back(Copy(channel, " (Min)"));
    }
  }
  return info;
}

std::string LogTimeStampText(std::int64_t secondsSince2000) {
  const TDateTime time = DateTimeFromSecondsSince2000(secondsSince2000);
  return FormatDate(time) + "\t" + FormatTime(time);
}

std::vector<TLogDirectoryEntry> ReadLogDirectory(std::string_view directoryText) {
  constexpr std::size_t kEntryLines = 5;
  const auto lines = linkcommon::SplitFields(directoryText);
  std::vector<TLogDirectoryEntry> entries;
  // A last group of fewer than five lines is dropped.
  for (std::size_t at = 0; at + kEntryLines <= lines.size(); at += kEntryLines) {
    TLogDirectoryEntry entry;
    entry.Number = static_cast<std::int32_t>(linkcommon::ParseInt64(lines[at]).value_or(-1));
    entry.Second = linkcommon::ParseInt64(lines[at + 1]).value_or(0);
    entry.Name = linkcommon::AnyTextToUtf8(linkcommon::Trim(lines[at + 2]));
    entry.First = linkcommon::ParseInt64(lines[at + 3]).value_or(0);
    const std::int64_t start = linkcommon::ParseInt64(lines[at + 4]).value_or(0);
    entry.StartText = FormatDateTimeText(DateTimeFromSecondsSince2000(start));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string LogFileName(std::string_view logName, std::string_view startText) {
  // The '.' and ':' of the start text are removed too, so "05.03.2012 14:07:09" becomes "05032012
  // 140709".
  constexpr std::string_view kRemoved = "<>&\"'?:|\\/*.;";
  std::string name;
  for (char c : std::string(logName) + "_" + std::string(startText))
    if (kRemoved.find(c) == std::string_view::npos) name.push_back(c);
  name = linkcommon::TrimCopy(name);
  // Trimming happens before blanks become '_', so leading and trailing blanks disappear and do not
  // turn into underscores.
  if (name.empty()) name = "log1";
  for (char& c : name)
    if (c == ' ') c = '_';
  return name + ".dat";
}

TLogRecordReader::TLogRecordReader(const TLogHeaderInfo& header)
    : hasTimeStamps_(header.HasTimeStamps),
      linesPerRecord_(header.Columns.size() + (header.HasTimeStamps ? 1u : 0u)) {
  for (const auto& column : header.Columns) decimals_.push_back(column.Decimals);
}

std::vector<std::string> TLogRecordReader::Feed(std::string_view text) {
  std::vector<std::string> records;
  for (char c : text) {
    if (c != '\r') {
      partial_.push_back(c);
      continue;
    }
    // Text after the last '\r' stays in partial_ until a later Feed call completes its line.
    pending_.push_back(std::move(partial_));
    partial_.clear();
    // With no lines per record, no record is ever formed.
    if (pending_.size() < linesPerRecord_ || linesPerRecord_ == 0) continue;
    ++records_;
    std::size_t at = 0;
    std::string line;
    if (hasTimeStamps_) {
      // Without a time stamp, the first column is the running count: 1, 2, 3 and so on across all
      // Feed calls.
      line = LogTimeStampText(linkcommon::ParseInt64(pending_[at++]).value_or(-1));
    } else {
      line = std::to_string(records_);
    }
    for (int decimals : decimals_) {
      const double raw = static_cast<double>(linkcommon::ParseInt64(pending_[at++]).value_or(-1));
      // A raw value of 1234 in a column with 2 decimals gives 12.34.
      line += "\t" + FormatFileNumber(raw / std::pow(10.0, decimals));
    }
    records.push_back(std::move(line));
    pending_.clear();
  }
  return records;
}

}  // namespace quorta::core
