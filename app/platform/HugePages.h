#pragma once
// Large arrays that are filled once (a loaded file's columns, a chart's
// points) ask for huge pages before they are first touched: mapping them in
// 4 KB pages costs a page fault each, which on a virtual machine takes more
// time than filling the page.

#include <cstddef>

namespace quorta::inline platform {

// The huge pages wholly inside [begin, begin + bytes) are asked for; a system
// without them leaves the memory as it is.
void AdviseHugePages(const void* begin, std::size_t bytes);

}  // namespace quorta::platform
