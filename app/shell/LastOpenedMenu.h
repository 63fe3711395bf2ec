#pragma once
// The items of the "Last opened" menu, chosen from the history of opened
// files: newest first, stopping at the first file that no longer exists,
// leaving out files that are open in a page, at most ten items.

#include <functional>
#include <string>
#include <vector>

namespace quorta::inline gui {

inline constexpr int kLastOpenedItemCount = 10;

struct TLastOpenedItem {
  int HistoryIndex = -1;  // index into the history list (oldest first)
  std::string Text;       // the path with every '&' removed
};

// history: oldest first. fileExists and isOpen answer for a path.
std::vector<TLastOpenedItem> LastOpenedItems(const std::vector<std::string>& history,
                                             const std::function<bool(const std::string&)>& fileExists,
                                             const std::function<bool(const std::string&)>& isOpen,
                                             int maxItems = kLastOpenedItemCount);

}  // namespace quorta::gui
