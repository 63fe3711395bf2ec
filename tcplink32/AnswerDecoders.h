#pragma once
// Pure decoders shared by the KTP and QLXTCP exports: caller texts (log
// layouts, value lists), log directories, headers and records, and the list
// texts. Bytes in, carriage-return lines out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcplink {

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

struct TLogLayout {
  std::int64_t count = 0;
  std::int64_t timeMode = 0;
  std::int64_t states = 0;
  std::int64_t minMax = 0;
  std::vector<int> dataSizes;
  // Every channel's size counts, also one the decoder cannot read.
  std::size_t RecordLength() const;
};

TLogLayout ParseLogLayout(const std::vector<std::string>& items);

// The lines of one record of `layout.RecordLength()` bytes. A value of a size
// other than 1, 2 or 4 is written as 0 and reads no bytes.
std::string DecodeLogRecord(const TLogLayout& layout, std::span<const std::uint8_t> record);

// An n-byte text field: characters before the first zero, CR and LF made
// blanks, trimmed.
std::string TextField(std::span<const std::uint8_t> bytes);

// Every byte as an unsigned decimal line.
std::string ByteLines(std::span<const std::uint8_t> bytes);

// Upper-case hex pairs, each followed by a carriage return, and back.
std::string HexLine(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> HexLineBytes(std::string_view line);

// A QLX log transfer over several block calls: the bytes received but not yet
// formatted are carried over, so an entry or record split over two blocks is
// written once its last byte is there.
class TLogBlockDecoder {
 public:
  enum class Kind { directory, header, data };
  // ktpDirectory: directory entries as KTP writes them (16-bit numbers unsigned,
  // 32-bit signed) instead of the QLX way (16-bit signed, 32-bit unsigned).
  void Start(Kind kind, TLogLayout layout = {}, bool ktpDirectory = false);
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
  bool ktpDirectory_ = false;
};

}  // namespace tcplink
