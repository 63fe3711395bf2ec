#pragma once
// The device log formats shared by the serial library, the network library and
// the simulator: the log layout text, and the directory, header and record
// texts made of the bytes a device streams for its log parts. Pure functions
// over bytes; one carriage-return line per field.

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon {

inline constexpr std::size_t kLogDirectoryEntrySize = 44;
inline constexpr std::size_t kLogHeaderSize = 20;
inline constexpr std::size_t kLogChannelSize = 32;

// Items of a caller's text: byte 182 made a carriage return, one carriage
// return appended, split there; every item trimmed of blanks.
std::vector<std::string> CallerItems(std::string_view text);
// Number of carriage returns of the normalised text before one is appended.
int SeparatorCount(std::string_view text);
// A decimal item; 0 (or the fallback) when missing or not a number.
std::int64_t ItemNumber(const std::vector<std::string>& items, std::size_t index, std::int64_t fallback = 0);

class TAnswerTooShort : public std::exception {
 public:
  const char* what() const noexcept override { return "answer shorter than its layout"; }
};

// What a log's records hold: channel count, time-stamp mode, states flag,
// min/max flag and one data size per channel.
struct TLogLayout {
  std::int64_t count = 0;
  std::int64_t timeMode = 0;
  std::int64_t states = 0;
  std::int64_t minMax = 0;
  std::vector<int> dataSizes;
  // Every channel's size counts, also one the decoder cannot read.
  std::size_t RecordLength() const;
  // Lines one record gives: time stamp, state, and one (three) per channel.
  std::size_t LinesPerRecord() const;
};

// A data size that is not a number counts as 2.
TLogLayout ParseLogLayout(const std::vector<std::string>& items);
// The layout text as callers hand it in: at least four separators and a
// channel count above 0, else no layout.
std::optional<TLogLayout> ParseLogLayoutText(std::string_view text);
// The layout text of a layout (the inverse of ParseLogLayoutText).
std::string LogLayoutText(const TLogLayout& layout);

// The lines of one record of `layout.RecordLength()` bytes. A value of a size
// other than 1, 2 or 4 is written as 0 and reads no bytes; values of size 1
// are unsigned, of size 2 and 4 signed.
std::string DecodeLogRecord(const TLogLayout& layout, std::span<const std::uint8_t> record);

// An n-byte text field: characters before the first zero, CR and LF made
// blanks, trimmed.
std::string LogTextField(std::span<const std::uint8_t> bytes);

// A log transfer over several block calls: the bytes received but not yet
// formatted are carried over, so an entry or record split over two blocks is
// written once its last byte is there.
class TLogBlockDecoder {
 public:
  enum class Kind { directory, header, data };
  // How a directory entry's numbers read: the QLX bus way (16-bit signed,
  // 32-bit unsigned) or the KTP service's (16-bit unsigned, 32-bit signed).
  enum class DirectoryNumbers { qlx, ktp };
  void Start(Kind kind, TLogLayout layout = {}, DirectoryNumbers numbers = DirectoryNumbers::qlx);
  // The text of what the new bytes complete.
  std::string Feed(std::span<const std::uint8_t> bytes);
  // The end of the transfer: the header writes what is left as one text line.
  std::string Finish();
  const TLogLayout& Layout() const { return layout_; }

 private:
  Kind kind_ = Kind::directory;
  TLogLayout layout_;
  std::vector<std::uint8_t> pending_;
  bool headerDone_ = false;
  int channelsLeft_ = 0;
  DirectoryNumbers numbers_ = DirectoryNumbers::qlx;
};

}  // namespace linkcommon
