/*
 * Turns the caller's layout text into a TLogLayout, and a device log's bytes into carriage-return
 * lines. Numbers are read through the QLX readers at 1, 2 or 4 bytes. TLogBlockDecoder holds bytes
 * that do not yet make a whole directory entry, channel block or record in pending_, and formats
 * them once a later Feed completes them. Start must therefore come before the Feed calls, and
 * Finish after them.
 */
#include "linkcommon/LogCodec.h"

#include <algorithm>

#include "linkcommon/LinkText.h"
#include "linkcommon/QlxInfoBlock.h"

namespace linkcommon {
namespace {

namespace qlx = linkcommon::qlx;

// Size 1 reads unsigned. Size 2 reads signed 16-bit, so 0xFFFF gives -1. Any other size reads 4
// bytes, signed unless unsignedWide is set: 0xFFFFFFFF gives -1, or 4294967295 when it is set.
std::int64_t ReadNumber(std::span<const std::uint8_t> bytes, std::size_t offset, int size, bool unsignedWide = false) {
  switch (size) {
    case 1: return bytes[offset];
    case 2: return static_cast<std::int16_t>(qlx::ReadU16(bytes, offset));
    default: {
      const auto value = qlx::ReadU32(bytes, offset);
      return unsignedWide ? static_cast<std::int64_t>(value) : static_cast<std::int64_t>(static_cast<std::int32_t>(value));
    }
  }
}

}  // namespace

// The appended separator closes the last item. Examples: "4\r1" gives "4", "1"; "4\r" gives "4",
// ""; an empty text gives one empty item.
std::vector<std::string> CallerItems(std::string_view text) {
  const std::string normalised = NormaliseSeparators(text) + kFieldSeparator;
  std::vector<std::string> items;
  std::string current;
  for (char c : normalised) {
    if (c == kFieldSeparator) {
      items.push_back(TrimCopy(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return items;
}

// Example: "4\r1\r0\r0" gives 3, which ParseLogLayoutText refuses.
int SeparatorCount(std::string_view text) {
  const std::string normalised = NormaliseSeparators(text);
  return static_cast<int>(std::count(normalised.begin(), normalised.end(), kFieldSeparator));
}

std::int64_t ItemNumber(const std::vector<std::string>& items, std::size_t index, std::int64_t fallback) {
  if (index >= items.size()) return fallback;
  return ParseInt64(items[index]).value_or(fallback);
}

// Example: timeMode 1, states 0, sizes {2, 4} and minMax 1 give 4 + (2 + 4) * 3 = 22 bytes. A size
// of 0 adds nothing.
std::size_t TLogLayout::RecordLength() const {
  std::size_t length = (timeMode > 0 ? 4u : 0u) + (states > 0 ? 2u : 0u);
  std::size_t values = 0;
  for (int size : dataSizes) values += size > 0 ? static_cast<std::size_t>(size) : 0u;
  return length + values * (minMax > 0 ? 3u : 1u);
}

// Every channel adds one or three lines, even one of size 0, because DecodeLogRecord writes a 0
// for each value it cannot read.
std::size_t TLogLayout::LinesPerRecord() const {
  return (timeMode > 0 ? 1u : 0u) + (states > 0 ? 1u : 0u) + dataSizes.size() * (minMax > 0 ? 3u : 1u);
}

TLogLayout ParseLogLayout(const std::vector<std::string>& items) {
  TLogLayout layout;
  layout.count = ItemNumber(items, 0);
  layout.timeMode = ItemNumber(items, 1);
  layout.states = ItemNumber(items, 2);
  layout.minMax = ItemNumber(items, 3);
  // At most 255 channel sizes are read, and a negative count reads none. The count field itself
  // keeps the caller's value.
  const auto channels = std::clamp<std::int64_t>(layout.count, 0, 255);
  for (std::int64_t j = 0; j < channels; ++j)
    // Sizes beyond any real record are cut so that the record length cannot overflow.
    layout.dataSizes.push_back(
        static_cast<int>(std::clamp<std::int64_t>(ItemNumber(items, static_cast<std::size_t>(4 + j), 2), 0, 65535)));
  return layout;
}

std::optional<TLogLayout> ParseLogLayoutText(std::string_view text) {
  auto layout = ParseLogLayout(CallerItems(text));
  // A record length of 0, from only zero-size channels with no time stamp or state, is refused
  // because the data decoder could not step through such records.
  if (SeparatorCount(text) < 4 || layout.count <= 0 || layout.RecordLength() == 0) return std::nullopt;
  return layout;
}

// Writes the four header numbers and then the sizes, each followed by a carriage return.
std::string LogLayoutText(const TLogLayout& layout) {
  std::string text;
  for (auto value : {layout.count, layout.timeMode, layout.states, layout.minMax}) AppendField(text, value);
  for (int size : layout.dataSizes) AppendField(text, static_cast<std::int64_t>(size));
  return text;
}

// Values are written in this order: the time stamp, the state, then one or three values per
// channel. take throws TAnswerTooShort when the record ends before a value's last byte.
std::string DecodeLogRecord(const TLogLayout& layout, std::span<const std::uint8_t> record) {
  std::string out;
  std::size_t pos = 0;
  auto take = [&](int size) {
    if (pos + static_cast<std::size_t>(size) > record.size()) throw TAnswerTooShort();
    const auto value = ReadNumber(record, pos, size);
    pos += static_cast<std::size_t>(size);
    AppendField(out, value);
  };
  if (layout.timeMode > 0) take(4);
  if (layout.states > 0) take(2);
  for (int size : layout.dataSizes) {
    const bool readable = size == 1 || size == 2 || size == 4;
    for (int k = 0; k < (layout.minMax > 0 ? 3 : 1); ++k) {
      if (readable)
        take(size);
      else
        AppendField(out, std::int64_t{0});
    }
  }
  return out;
}

// Line breaks inside the field become blanks, so the field stays one line of the output.
std::string LogTextField(std::span<const std::uint8_t> bytes) {
  std::string text = qlx::FixedText(bytes, bytes.size());
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return TrimCopy(text);
}

// Drops any bytes carried over from the previous transfer and resets the header state.
void TLogBlockDecoder::Start(Kind kind, TLogLayout layout, DirectoryNumbers numbers) {
  kind_ = kind;
  numbers_ = numbers;
  layout_ = std::move(layout);
  pending_.clear();
  headerDone_ = false;
  channelsLeft_ = 0;
}

// pos counts the bytes consumed in this call. Only whole entries, blocks or records are consumed,
// and the rest waits in pending_.
std::string TLogBlockDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::string out;
  std::size_t pos = 0;
  const auto left = [&] { return pending_.size() - pos; };
  const std::span<const std::uint8_t> all(pending_);
  switch (kind_) {
    case Kind::directory: {
      const bool ktp = numbers_ == DirectoryNumbers::ktp;
      // A 44-byte entry holds two 16-bit numbers at 0 and 2, a 32-byte text at 4, and 32-bit
      // numbers at 36 and 40. For ktp, the 16-bit values are masked to unsigned (-1 becomes 65535)
      // and the 32-bit values read signed; for qlx it is the other way round.
      while (left() >= kLogDirectoryEntrySize) {
        for (std::size_t offset : {0u, 2u}) {
          const auto number = ReadNumber(all, pos + offset, 2);
          AppendField(out, ktp ? number & 0xFFFF : number);
        }
        AppendField(out, LogTextField(all.subspan(pos + 4, 32)));
        AppendField(out, ReadNumber(all, pos + 36, 4, !ktp));
        AppendField(out, ReadNumber(all, pos + 40, 4, !ktp));
        pos += kLogDirectoryEntrySize;
      }
      break;
    }
    case Kind::header:
      // The 20-byte header is four single bytes and then four 32-bit numbers. Its first byte is
      // the number of 32-byte channel blocks that follow.
      if (!headerDone_ && left() >= kLogHeaderSize) {
        static constexpr int kSizes[] = {1, 1, 1, 1, 4, 4, 4, 4};
        channelsLeft_ = all[pos];
        for (int size : kSizes) {
          AppendField(out, ReadNumber(all, pos, size));
          pos += static_cast<std::size_t>(size);
        }
        headerDone_ = true;
      }
      // A channel block is 4, 4, 2 and 2 bytes of numbers, a 10-byte and an 8-byte text, then two
      // single bytes. Bytes past the last block stay pending until Finish.
      while (headerDone_ && channelsLeft_ > 0 && left() >= kLogChannelSize) {
        AppendField(out, ReadNumber(all, pos, 4));
        AppendField(out, ReadNumber(all, pos + 4, 4));
        AppendField(out, ReadNumber(all, pos + 8, 2));
        AppendField(out, ReadNumber(all, pos + 10, 2));
        AppendField(out, LogTextField(all.subspan(pos + 12, 10)));
        AppendField(out, LogTextField(all.subspan(pos + 22, 8)));
        AppendField(out, ReadNumber(all, pos + 30, 1));
        AppendField(out, ReadNumber(all, pos + 31, 1));
        pos += kLogChannelSize;
        --channelsLeft_;
      }
      break;
    case Kind::data: {
      const std::size_t length = layout_.RecordLength();
      // The length check keeps a zero-length layout from looping forever.
      while (length > 0 && left() >= length) {
        out += DecodeLogRecord(layout_, all.subspan(pos, length));
        pos += length;
      }
      break;
    }
  }
  // Only the consumed bytes are removed; what remains is a partial unit that the next Feed
  // completes.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return out;
}

std::string TLogBlockDecoder::Finish() {
  std::string out;
  // For a header, the bytes left after the channel blocks become one text line. For a directory or
  // data transfer, leftover partial bytes are dropped.
  if (kind_ == Kind::header && !pending_.empty()) AppendField(out, LogTextField(pending_));
  pending_.clear();
  return out;
}

}  // namespace linkcommon
