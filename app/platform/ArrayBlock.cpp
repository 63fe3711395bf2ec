#include "platform/ArrayBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quorta::inline platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

}  // namespace

TArrayBlock::TArrayBlock(std::size_t bytes) {
  if (bytes == 0) return;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = RoundUp(bytes, page);
  if (size < bytes || size > SIZE_MAX - kHugePage) return;
  // Mapped with a huge page's worth to spare, so that the block can start on
  // a huge page's border; the spare pages go straight back.
  const std::size_t mapped = size + kHugePage;
  void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  const auto start = reinterpret_cast<std::uintptr_t>(map);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(map, aligned - start);
  const std::uintptr_t end = aligned + size;
  if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  begin_ = reinterpret_cast<char*>(aligned);
  size_ = size;
  // Systems without huge pages keep small ones; the block works the same.
  madvise(begin_, size_, MADV_HUGEPAGE);
}

TArrayBlock::~TArrayBlock() {
  if (begin_) munmap(begin_, size_);
}

void* TArrayBlock::Take(std::size_t bytes, std::size_t alignment) noexcept {
  // The block starts on a huge page's border: offsets aligned up to that
  // are addresses so aligned.
  if (!begin_ || alignment == 0 || alignment > kHugePage || (alignment & (alignment - 1)) != 0) return nullptr;
  std::size_t used = used_.load();
  std::size_t at = 0;
  do {
    at = RoundUp(used, alignment);
    if (at > size_ || bytes > size_ - at) return nullptr;
  } while (!used_.compare_exchange_weak(used, at + bytes));
  return begin_ + at;
}

bool TArrayBlock::Holds(const void* place) const noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(place);
  const auto begin = reinterpret_cast<std::uintptr_t>(begin_);
  return begin_ && address >= begin && address < begin + size_;
}

}  // namespace quorta::inline platform
