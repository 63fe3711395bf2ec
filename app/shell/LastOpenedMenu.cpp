#include "shell/LastOpenedMenu.h"

#include <algorithm>

namespace quorta::inline gui {

std::vector<TLastOpenedItem> LastOpenedItems(const std::vector<std::string>& history,
                                             const std::function<bool(const std::string&)>& fileExists,
                                             const std::function<bool(const std::string&)>& isOpen,
                                             int maxItems) {
  std::vector<TLastOpenedItem> items;
  for (int i = static_cast<int>(history.size()) - 1; i >= 0 && static_cast<int>(items.size()) < maxItems; --i) {
    const std::string& path = history[static_cast<std::size_t>(i)];
    // Older entries than a vanished file are not offered either: the list is
    // kept in the order of use, and a gap means it is out of date from there.
    if (!fileExists(path)) break;
    if (isOpen(path)) continue;
    std::string text = path;
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    items.push_back({i, std::move(text)});
  }
  return items;
}

}  // namespace quorta::gui
