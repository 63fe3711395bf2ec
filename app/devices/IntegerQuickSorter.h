#pragma once
// The quick sorter for integer keys.

#include "devices/QuickSorter.h"

namespace quorta {

using TIntegerQuickSorter = TBasicQuickSorter<std::int32_t>;

}  // namespace quorta
