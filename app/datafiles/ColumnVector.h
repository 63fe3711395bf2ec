#pragma once
// The storage of a page's columns: a std::vector whose new elements are
// default-initialised, so that sizing a column of numbers writes nothing.
// A file's columns are then first touched by the threads that parse into
// them, each in its own rows, instead of being cleared on one thread and
// written again. Whoever sizes a column of numbers writes every element
// before it is read (or sizes it with a value).
//
// The columns of one load may share one block of memory (see TArrayBlock):
// a column made with that block's allocator takes its storage from the
// block while the block has room, and from the heap otherwise. A copy of
// such a column is a column of its own on the heap; the block's memory goes
// back when the last column cut from it is gone.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ArrayBlock.h"

namespace quorta::inline core {

template <typename T>
class TColumnAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  TColumnAllocator() = default;
  explicit TColumnAllocator(std::shared_ptr<TArrayBlock> block) noexcept : block_(std::move(block)) {}
  template <typename U>
  TColumnAllocator(const TColumnAllocator<U>& other) noexcept : block_(other.Block()) {}

  T* allocate(std::size_t count) {
    if (block_ && count <= kMostElements) {
      // Whole cache lines, so that threads filling neighbouring columns
      // never write the same line.
      if (void* place = block_->Take(count * sizeof(T), std::max<std::size_t>(alignof(T), kCacheLine))) {
        return static_cast<T*>(place);
      }
    }
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* place, std::size_t count) noexcept {
    // The block's memory goes back with the block.
    if (block_ && block_->Holds(place)) return;
    std::allocator<T>().deallocate(place, count);
  }
  TColumnAllocator select_on_container_copy_construction() const noexcept { return {}; }

  // Without arguments: default-initialised (numbers keep what the memory
  // holds); with them: constructed as by std::allocator.
  template <typename U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  const std::shared_ptr<TArrayBlock>& Block() const noexcept { return block_; }
  // Memory of one allocator can be given back through the other.
  friend bool operator==(const TColumnAllocator& a, const TColumnAllocator& b) noexcept { return a.block_ == b.block_; }

 private:
  static constexpr std::size_t kCacheLine = 64;
  static constexpr std::size_t kMostElements = static_cast<std::size_t>(-1) / sizeof(T);
  std::shared_ptr<TArrayBlock> block_;
};

template <typename T>
using TColumnVector = std::vector<T, TColumnAllocator<T>>;
using TValueVector = TColumnVector<double>;

}  // namespace quorta::inline core
