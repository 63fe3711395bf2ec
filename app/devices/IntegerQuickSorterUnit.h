#pragma once
// The quick sorter for integer keys.

#include "QuickSorterUnit.h"

namespace quorta {

using TIntegerQuickSorter = TBasicQuickSorter<std::int32_t>;

}  // namespace quorta
