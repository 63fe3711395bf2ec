/*
 * Requests transparent huge pages with madvise.
 */
#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorta::inline platform {

void AdviseHugePages(const void* begin, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // The start rounds up and the end rounds down to 2 MB, so begin 0x1000 with 4 MB gives
  // 0x200000..0x400000, one huge page.
  const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (start + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace quorta::platform
