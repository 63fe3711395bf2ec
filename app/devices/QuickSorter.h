#pragma once
// Sorts keys ascending and remembers, for every place, where its key stood
// before sorting (the caller's position numbers travel with the keys).

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quorta::inline devices {

template <typename TKey>
class TBasicQuickSorter {
 public:
  // Keys and positions pair up by index; extra entries of the longer span are
  // ignored.
  TBasicQuickSorter(std::span<const TKey> keys, std::span<const std::int32_t> positions) {
    const std::size_t size = std::min(keys.size(), positions.size());
    keys_.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(size));
    positions_.assign(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(size));
  }

  int Count() const { return static_cast<int>(keys_.size()); }

  // Sorts the places first..last (clamped to the array); equal keys may swap.
  void Sort(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first < last) SortRange(first, last);
  }

  // The position, before sorting, of the key now at place i; -1 outside.
  std::int32_t PositionAt(int i) const {
    return i >= 0 && i < Count() ? positions_[static_cast<std::size_t>(i)] : -1;
  }
  TKey KeyAt(int i) const { return i >= 0 && i < Count() ? keys_[static_cast<std::size_t>(i)] : TKey{}; }

 private:
  // Quicksort around the middle key. The smaller part recurses and the larger
  // one loops, so the stack stays shallow on any input.
  void SortRange(int low, int high) {
    while (low < high) {
      const TKey pivot = keys_[static_cast<std::size_t>(low + (high - low) / 2)];
      int i = low;
      int j = high;
      while (i <= j) {
        while (keys_[static_cast<std::size_t>(i)] < pivot) ++i;
        while (pivot < keys_[static_cast<std::size_t>(j)]) --j;
        if (i <= j) {
          std::swap(keys_[static_cast<std::size_t>(i)], keys_[static_cast<std::size_t>(j)]);
          std::swap(positions_[static_cast<std::size_t>(i)], positions_[static_cast<std::size_t>(j)]);
          ++i;
          --j;
        }
      }
      if (j - low < high - i) {
        SortRange(low, j);
        low = i;
      } else {
        SortRange(i, high);
        high = j;
      }
    }
  }

  std::vector<TKey> keys_;
  std::vector<std::int32_t> positions_;
};

using TQuickSorter = TBasicQuickSorter<double>;

}  // namespace quorta::devices
