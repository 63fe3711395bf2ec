#include "tcplink32/AnswerDecoders.h"

#include <algorithm>

#include "linkcommon/LinkText.h"
#include "linkcommon/QlxInfoBlock.h"

namespace tcplink {
namespace {

namespace le = linkcommon;
namespace qlx = linkcommon::qlx;

constexpr std::size_t kDirectoryEntry = 44;
constexpr std::size_t kLogHeader = 20;
constexpr std::size_t kChannelBlock = 32;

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

std::vector<std::string> CallerItems(std::string_view text) {
  const std::string normalised = le::NormaliseSeparators(text) + le::kFieldSeparator;
  std::vector<std::string> items;
  std::string current;
  for (char c : normalised) {
    if (c == le::kFieldSeparator) {
      items.push_back(le::TrimCopy(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return items;
}

int SeparatorCount(std::string_view text) {
  const std::string normalised = le::NormaliseSeparators(text);
  return static_cast<int>(std::count(normalised.begin(), normalised.end(), le::kFieldSeparator));
}

std::int64_t ItemNumber(const std::vector<std::string>& items, std::size_t index, std::int64_t fallback) {
  if (index >= items.size()) return fallback;
  return le::ParseInt64(items[index]).value_or(fallback);
}

std::size_t TLogLayout::RecordLength() const {
  std::size_t length = (timeMode > 0 ? 4u : 0u) + (states > 0 ? 2u : 0u);
  std::size_t values = 0;
  for (int size : dataSizes) values += size > 0 ? static_cast<std::size_t>(size) : 0u;
  return length + values * (minMax > 0 ? 3u : 1u);
}

TLogLayout ParseLogLayout(const std::vector<std::string>& items) {
  TLogLayout layout;
  layout.count = ItemNumber(items, 0);
  layout.timeMode = ItemNumber(items, 1);
  layout.states = ItemNumber(items, 2);
  layout.minMax = ItemNumber(items, 3);
  const auto channels = std::clamp<std::int64_t>(layout.count, 0, 255);
  for (std::int64_t j = 0; j < channels; ++j)
    // Sizes beyond any real record are cut so that the record length cannot overflow.
    layout.dataSizes.push_back(
        static_cast<int>(std::clamp<std::int64_t>(ItemNumber(items, static_cast<std::size_t>(4 + j), 2), 0, 65535)));
  return layout;
}

std::string DecodeLogRecord(const TLogLayout& layout, std::span<const std::uint8_t> record) {
  std::string out;
  std::size_t pos = 0;
  auto take = [&](int size) {
    if (pos + static_cast<std::size_t>(size) > record.size()) throw TAnswerTooShort();
    const auto value = ReadNumber(record, pos, size);
    pos += static_cast<std::size_t>(size);
    le::AppendField(out, value);
  };
  if (layout.timeMode > 0) take(4);
  if (layout.states > 0) take(2);
  for (int size : layout.dataSizes) {
    const bool readable = size == 1 || size == 2 || size == 4;
    for (int k = 0; k < (layout.minMax > 0 ? 3 : 1); ++k) {
      if (readable)
        take(size);
      else
        le::AppendField(out, std::int64_t{0});
    }
  }
  return out;
}

std::string TextField(std::span<const std::uint8_t> bytes) {
  std::string text = qlx::FixedText(bytes, bytes.size());
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return le::TrimCopy(text);
}

std::string ByteLines(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto byte : bytes) le::AppendField(out, static_cast<std::int64_t>(byte));
  return out;
}

std::string HexLine(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (auto byte : bytes) le::AppendField(out, le::HexByte(byte));
  return out;
}

std::vector<std::uint8_t> HexLineBytes(std::string_view line) {
  std::vector<std::uint8_t> bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  for (std::size_t i = 0; i + 1 < line.size(); i += 3)
    bytes.push_back(static_cast<std::uint8_t>(digit(line[i]) * 16 + digit(line[i + 1])));
  return bytes;
}

void TLogBlockDecoder::Start(Kind kind, TLogLayout layout, bool ktpDirectory) {
  kind_ = kind;
  ktpDirectory_ = ktpDirectory;
  layout_ = std::move(layout);
  pending_.clear();
  headerDone_ = false;
  channelsLeft_ = 0;
}

std::string TLogBlockDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::string out;
  std::size_t pos = 0;
  const auto left = [&] { return pending_.size() - pos; };
  const std::span<const std::uint8_t> all(pending_);
  switch (kind_) {
    case Kind::directory:
      while (left() >= kDirectoryEntry) {
        for (std::size_t offset : {0u, 2u}) {
          const auto number = ReadNumber(all, pos + offset, 2);
          le::AppendField(out, ktpDirectory_ ? number & 0xFFFF : number);
        }
        le::AppendField(out, TextField(all.subspan(pos + 4, 32)));
        le::AppendField(out, ReadNumber(all, pos + 36, 4, !ktpDirectory_));
        le::AppendField(out, ReadNumber(all, pos + 40, 4, !ktpDirectory_));
        pos += kDirectoryEntry;
      }
      break;
    case Kind::header:
      if (!headerDone_ && left() >= kLogHeader) {
        static constexpr int kSizes[] = {1, 1, 1, 1, 4, 4, 4, 4};
        channelsLeft_ = all[pos];
        for (int size : kSizes) {
          le::AppendField(out, ReadNumber(all, pos, size));
          pos += static_cast<std::size_t>(size);
        }
        headerDone_ = true;
      }
      while (headerDone_ && channelsLeft_ > 0 && left() >= kChannelBlock) {
        le::AppendField(out, ReadNumber(all, pos, 4));
        le::AppendField(out, ReadNumber(all, pos + 4, 4));
        le::AppendField(out, ReadNumber(all, pos + 8, 2));
        le::AppendField(out, ReadNumber(all, pos + 10, 2));
        le::AppendField(out, TextField(all.subspan(pos + 12, 10)));
        le::AppendField(out, TextField(all.subspan(pos + 22, 8)));
        le::AppendField(out, ReadNumber(all, pos + 30, 1));
        le::AppendField(out, ReadNumber(all, pos + 31, 1));
        pos += kChannelBlock;
        --channelsLeft_;
      }
      break;
    case Kind::data: {
      const std::size_t length = layout_.RecordLength();
      while (length > 0 && left() >= length) {
        out += DecodeLogRecord(layout_, all.subspan(pos, length));
        pos += length;
      }
      break;
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return out;
}

std::string TLogBlockDecoder::Finish() {
  std::string out;
  if (kind_ == Kind::header && !pending_.empty()) le::AppendField(out, TextField(pending_));
  pending_.clear();
  return out;
}

}  // namespace tcplink
