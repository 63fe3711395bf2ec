#include "datafiles/FileLines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/HugePages.h"
#include "platform/ParallelFor.h"

namespace quorta::inline core {
namespace {
// Pages behind the reader are given back in steps of this size.
constexpr std::size_t kReleaseStep = std::size_t{8} << 20;
// The line index is built from parts of the text of at most this size.
constexpr std::size_t kIndexPart = std::size_t{8} << 20;
// A file's text is searched for line ends through a buffer of this size.
constexpr std::size_t kIndexReadBlock = std::size_t{256} << 10;

// Appends the offsets of the LFs in [begin, end) of the text at `text` (which
// starts at offset `base`).
void FindLineFeeds(const char* text, std::size_t base, std::size_t begin, std::size_t end,
                   std::vector<std::uint64_t>& found) {
  for (std::size_t position = begin; position < end;) {
    const void* at = std::memchr(text + (position - base), '\n', end - position);
    if (!at) break;
    const auto lineFeed = base + static_cast<std::size_t>(static_cast<const char*>(at) - text);
    found.push_back(lineFeed);
    position = lineFeed + 1;
  }
}

// The same for the bytes [begin, end) of a file, read through a buffer of
// the thread's own: false when a read fails.
bool FindLineFeedsInFile(int fd, std::size_t begin, std::size_t end, std::vector<std::uint64_t>& found) {
  thread_local std::vector<char> buffer;
  buffer.resize(kIndexReadBlock);
  for (std::size_t offset = begin; offset < end;) {
    const ssize_t read =
        ::pread(fd, buffer.data(), std::min(kIndexReadBlock, end - offset), static_cast<off_t>(offset));
    if (read <= 0) return false;
    const auto count = static_cast<std::size_t>(read);
    FindLineFeeds(buffer.data(), offset, offset, offset + count, found);
    offset += count;
  }
  return true;
}

// The parts of a text searched side by side: a smaller text in about four
// parts per worker, so that the workers end together.
std::size_t IndexPartSize(std::size_t textSize) {
  const std::size_t even = textSize / (std::size_t{4} * ParallelWorkers());
  return std::clamp((even + kIndexReadBlock - 1) / kIndexReadBlock * kIndexReadBlock, kIndexReadBlock, kIndexPart);
}

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}
}  // namespace

TFileLines::~TFileLines() { Unmap(); }

TFileLines::TFileLines(TFileLines&& other) noexcept { *this = std::move(other); }

TFileLines& TFileLines::operator=(TFileLines&& other) noexcept {
  if (this == &other) return *this;
  Unmap();
  const bool ownedText = other.map_ == nullptr;
  owned_ = std::move(other.owned_);
  map_ = std::exchange(other.map_, nullptr);
  mapSize_ = std::exchange(other.mapSize_, 0);
  readFd_ = std::exchange(other.readFd_, -1);
  size_ = std::exchange(other.size_, 0);
  data_ = ownedText ? owned_.data() : static_cast<const char*>(map_);
  other.data_ = nullptr;
  ends_ = std::move(other.ends_);
  other.ends_.clear();
  releasedUpTo_ = std::exchange(other.releasedUpTo_, 0);
  return *this;
}

TFileLines TFileLines::FromText(std::string text) {
  TFileLines lines;
  lines.owned_ = std::move(text);
  lines.data_ = lines.owned_.data();
  lines.size_ = lines.owned_.size();
  lines.BuildIndex();
  return lines;
}

bool TFileLines::LoadFromDescriptor(int fd) {
  Clear();
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return true;
  // The mapping keeps the file description it was made from alive, and with
  // it any lock held on that description: map (and read) through a
  // description of its own, so that closing the data file also ends its lock.
  const int ownFd = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ownFd >= 0 ? ownFd : fd, 0);
  if (map == MAP_FAILED) {
    if (ownFd >= 0) ::close(ownFd);
    return false;
  }
  madvise(map, size, MADV_SEQUENTIAL);
  readFd_ = ownFd;
  map_ = map;
  mapSize_ = size;
  data_ = static_cast<const char*>(map);
  size_ = size;
  BuildIndex(fd);
  return true;
}

void TFileLines::BuildIndex(int fd) {
  ends_.clear();
  releasedUpTo_ = 0;
  if (size_ == 0) return;
  // The text is searched in parts side by side. A file's parts are read
  // through a small buffer: mapping their pages here would cost as much as
  // the search, and the parsers map them again anyway.
  const std::size_t partSize = IndexPartSize(size_);
  const std::size_t parts = (size_ + partSize - 1) / partSize;
  std::vector<std::vector<std::uint64_t>> partEnds(parts);
  ForEachInParallel(parts, 0, [this, fd, partSize, &partEnds](std::size_t k) {
    const std::size_t begin = k * partSize;
    const std::size_t end = std::min(size_, begin + partSize);
    std::vector<std::uint64_t>& found = partEnds[k];
    if (fd >= 0 && FindLineFeedsInFile(fd, begin, end, found)) return true;
    found.clear();
    MapBytes(begin, end);
    FindLineFeeds(data_, 0, begin, end, found);
    ReleaseBytes(begin, end);
    return true;
  });
  std::size_t count = 1;
  for (const auto& found : partEnds) count += found.size();
  ends_.reserve(count);
  AdviseHugePages(ends_.data(), count * sizeof(std::uint64_t));
  for (auto& found : partEnds) {
    ends_.insert(ends_.end(), found.begin(), found.end());
    std::vector<std::uint64_t>().swap(found);
  }
  // The last line may end without a line feed.
  if (data_[size_ - 1] != '\n') ends_.push_back(size_);
}

std::string_view TFileLines::Line(std::size_t index) const {
  if (index >= ends_.size()) return {};
  const std::size_t begin = index == 0 ? 0 : static_cast<std::size_t>(ends_[index - 1]) + 1;
  std::size_t end = static_cast<std::size_t>(ends_[index]);
  if (end > begin && data_[end - 1] == '\r') --end;
  return {data_ + begin, end - begin};
}

bool TFileLines::CopyLines(std::size_t first, std::size_t end, TLinesCopy& copy) const {
  copy.first_ = copy.end_ = copy.size_ = 0;
  if (readFd_ < 0 || first >= end || end > ends_.size()) return false;
  const std::size_t begin = LineBegin(first);
  const std::size_t bytes = LineBegin(end) - begin;
  if (bytes > copy.capacity_) {
    copy.bytes_ = std::make_unique_for_overwrite<char[]>(bytes);
    copy.capacity_ = bytes;
  }
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t read = ::pread(readFd_, copy.bytes_.get() + done, bytes - done, static_cast<off_t>(begin + done));
    if (read <= 0) return false;
    done += static_cast<std::size_t>(read);
  }
  copy.first_ = first;
  copy.end_ = end;
  copy.size_ = bytes;
  copy.offset_ = begin;
  return true;
}

std::string_view TFileLines::LineInCopy(std::size_t index, const TLinesCopy& copy) const {
  if (index < copy.first_ || index >= copy.end_) return {};
  // Offsets in the copy: the copy ends at the last line's LF (or the end of
  // the file).
  const std::size_t begin = LineBegin(index) - copy.offset_;
  std::size_t end = std::min(static_cast<std::size_t>(ends_[index]) - copy.offset_, copy.size_);
  const char* bytes = copy.bytes_.get();
  if (end > begin && bytes[end - 1] == '\r') --end;
  return {bytes + begin, end - begin};
}

std::size_t TFileLines::LineBegin(std::size_t index) const {
  if (index >= ends_.size()) return size_;
  return index == 0 ? 0 : static_cast<std::size_t>(ends_[index - 1]) + 1;
}

void TFileLines::ReleaseBytes(std::size_t begin, std::size_t end) const {
  if (!map_ || end > mapSize_) return;
  const std::size_t page = PageSize();
  const std::size_t from = (begin + page - 1) / page * page;
  const std::size_t to = end / page * page;
  if (to > from) madvise(static_cast<char*>(map_) + from, to - from, MADV_DONTNEED);
}

void TFileLines::MapBytes(std::size_t begin, std::size_t end) const {
  if (!map_ || begin >= end || end > mapSize_) return;
  const std::size_t page = PageSize();
  const std::size_t from = begin / page * page;
  // Older kernels do not know the advice; the reads then fault as usual.
  madvise(static_cast<char*>(map_) + from, end - from, MADV_POPULATE_READ);
}

void TFileLines::ReleaseBefore(std::size_t index) {
  if (!map_ || index == 0 || index > ends_.size()) return;
  const std::size_t offset = static_cast<std::size_t>(ends_[index - 1]);
  // A reader that starts over maps the pages it passed again.
  if (offset + kReleaseStep < releasedUpTo_) releasedUpTo_ = 0;
  if (offset < releasedUpTo_ + kReleaseStep) return;
  const std::size_t page = PageSize();
  const std::size_t upTo = (offset / page) * page;
  if (upTo <= releasedUpTo_) return;
  madvise(static_cast<char*>(map_) + releasedUpTo_, upTo - releasedUpTo_, MADV_DONTNEED);
  releasedUpTo_ = upTo;
}

void TFileLines::Unmap() {
  if (map_) munmap(map_, mapSize_);
  if (readFd_ >= 0) ::close(readFd_);
  readFd_ = -1;
  map_ = nullptr;
  mapSize_ = 0;
}

void TFileLines::Clear() {
  Unmap();
  owned_.clear();
  data_ = nullptr;
  size_ = 0;
  ends_.clear();
  releasedUpTo_ = 0;
}

}  // namespace quorta::core
