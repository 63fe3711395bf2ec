#pragma once
// Small text helpers of the device layer.

#include <algorithm>
#include <string_view>

namespace quorta {

// Equal when ASCII letters are compared without case; other bytes (the UTF-8
// forms of "µ" or "°" among them) must be identical.
inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace quorta
