#pragma once
// The storage of a page's columns: a std::vector whose new elements are
// default-initialised, so that sizing a column of numbers writes nothing.
// A file's columns are then first touched by the threads that parse into
// them, each in its own rows, instead of being cleared on one thread and
// written again. Whoever sizes a column of numbers writes every element
// before it is read (or sizes it with a value).

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorta::inline core {

template <typename T>
class TColumnAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = TColumnAllocator<U>;
  };

  TColumnAllocator() = default;
  template <typename U>
  TColumnAllocator(const TColumnAllocator<U>&) noexcept {}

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
};

template <typename T>
using TColumnVector = std::vector<T, TColumnAllocator<T>>;
using TValueVector = TColumnVector<double>;

}  // namespace quorta::inline core
