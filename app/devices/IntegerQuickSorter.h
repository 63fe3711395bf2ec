#pragma once
// The quick sorter for integer keys.

#include "devices/QuickSorter.h"

namespace quorta::inline devices {

using TIntegerQuickSorter = TBasicQuickSorter<std::int32_t>;

}  // namespace quorta::devices
