#pragma once
// One anonymous mapping from which large arrays that live and die together
// (the columns of a loaded file) are cut front to back, on huge pages where
// the system has them.
//
// Every 4 KB page of fresh memory costs a page fault at its first write; on
// a virtual machine that costs more than filling the page. An array of less
// than 2 MB cannot be given huge pages of its own, but a block holding all
// the columns of a file can: 32 columns of 65 534 rows fault about ten times
// instead of about four thousand times.

#include <atomic>
#include <cstddef>

namespace quorta::inline platform {

class TArrayBlock {
 public:
  // Room for `bytes`; a block whose mapping fails holds nothing (every Take
  // answers nullptr).
  explicit TArrayBlock(std::size_t bytes);
  ~TArrayBlock();
  TArrayBlock(const TArrayBlock&) = delete;
  TArrayBlock& operator=(const TArrayBlock&) = delete;

  // `bytes` at a multiple of `alignment` (a power of two, at most 2 MB) from the unused
  // rest; nullptr when the rest is too small. Memory taken is given back
  // only with the whole block. Threads may take pieces at the same time.
  void* Take(std::size_t bytes, std::size_t alignment) noexcept;
  // Whether `place` lies in this block's memory.
  bool Holds(const void* place) const noexcept;
  std::size_t Size() const noexcept { return size_; }
  std::size_t Used() const noexcept { return used_.load(); }

 private:
  char* begin_ = nullptr;
  std::size_t size_ = 0;
  std::atomic<std::size_t> used_{0};
};

}  // namespace quorta::inline platform
