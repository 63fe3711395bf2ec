#pragma once
// Comparing names the way Windows-INI files and settings compare them: ASCII
// letters without regard to case, every other byte exactly.

#include <string_view>

namespace quorta {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quorta
