#pragma once
// The lines of a data file, read once and then looked at by the header readers
// and the data-line parsers. A file's bytes are mapped, not copied, and only
// the end of each line is kept (8 bytes a line), so a file of a million lines
// costs its page-cache pages and an index, not a string per line; a reader
// that looks at each line once may read them in blocks instead (CopyLines).
//
// A line ends at LF; a CR before the LF belongs to the line break. The bytes
// are kept as they are in the file (Windows-1252 or UTF-8): readers convert
// the texts they take out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

// The bytes of some lines of a file, read by TFileLines::CopyLines; a
// buffer that only grows, to be used again for the next lines.
class TLinesCopy {
 public:
  std::size_t Capacity() const { return capacity_; }

 private:
  friend class TFileLines;
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t first_ = 0;   // the first line held
  std::size_t end_ = 0;     // the line after the last held
  std::size_t offset_ = 0;  // of the first byte held, in the file
};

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

  // Bytes that are looked at once are cheaper read from the file into a
  // buffer used again and again than mapped page by page: a reader may copy
  // the bytes of the lines [first, end) with CopyLines and take the lines
  // out of the copy. False when the lines are held in memory (Line is then
  // as cheap) or the file cannot be read; the copy then holds no line.
  bool CopyLines(std::size_t first, std::size_t end, TLinesCopy& copy) const;
  // Line `index` (without its line break) out of a copy that holds it;
  // empty for a line the copy does not hold.
  std::string_view LineInCopy(std::size_t index, const TLinesCopy& copy) const;

  void Clear();

 private:
  // From the text, or (fd >= 0) by reading the file behind the text.
  void BuildIndex(int fd = -1);
  void Unmap();

  std::string owned_;
  void* map_ = nullptr;
  std::size_t mapSize_ = 0;
  // A description of the mapped file of its own, for CopyLines; -1 without.
  int readFd_ = -1;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  // Offset of the LF (or the end of the text) that ends each line.
  std::vector<std::uint64_t> ends_;
  std::size_t releasedUpTo_ = 0;
};

}  // namespace quorta::core
