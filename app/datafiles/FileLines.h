#pragma once
// The lines of a data file, read once and then looked at by the header readers
// and the data-line parsers. A file's bytes are mapped, not copied, and only
// the end of each line is kept (8 bytes a line), so a file of a million lines
// costs its page-cache pages and an index, not a string per line.
//
// A line ends at LF; a CR before the LF belongs to the line break. The bytes
// are kept as they are in the file (Windows-1252 or UTF-8): readers convert
// the texts they take out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

class TFileLines {
 public:
  TFileLines() = default;
  ~TFileLines();
  TFileLines(TFileLines&& other) noexcept;
  TFileLines& operator=(TFileLines&& other) noexcept;
  TFileLines(const TFileLines&) = delete;
  TFileLines& operator=(const TFileLines&) = delete;

  // Lines of a text held in memory.
  static TFileLines FromText(std::string text);
  // Maps the whole file behind an open descriptor (read-only); false when it
  // cannot be read. An empty file gives no lines.
  bool LoadFromDescriptor(int fd);

  std::size_t Count() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  // Without its line break; empty for an index outside the lines.
  std::string_view Line(std::size_t index) const;
  // Every byte of the file.
  std::string_view Text() const { return {data_, size_}; }
  // Offset of a line's first byte; the size of the text for an index at or
  // past the end.
  std::size_t LineBegin(std::size_t index) const;

  // The caller will not look at the lines before `index` for a while: their
  // pages of a mapped file may leave the process's memory (the page cache
  // keeps them; reading them again maps them back).
  void ReleaseBefore(std::size_t index);
  // The same for the pages wholly inside the bytes [begin, end), without
  // any bookkeeping: threads may release disjoint ranges at the same time.
  void ReleaseBytes(std::size_t begin, std::size_t end) const;
  // Maps the pages of the bytes [begin, end) of a mapped file in one go
  // rather than a page fault every few pages, ahead of a read of them.
  void MapBytes(std::size_t begin, std::size_t end) const;

  void Clear();

 private:
  // From the text, or (fd >= 0) by reading the file behind the text.
  void BuildIndex(int fd = -1);
  void Unmap();

  std::string owned_;
  void* map_ = nullptr;
  std::size_t mapSize_ = 0;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  // Offset of the LF (or the end of the text) that ends each line.
  std::vector<std::uint64_t> ends_;
  std::size_t releasedUpTo_ = 0;
};

}  // namespace quorta::core
