/*
 * Looks a text up by language and 16-bit number, and asks the reader only on a miss, on an empty
 * stored text or for a number with bit 15 set.
 */
#include "devicetasks/DialogTextCache.h"

namespace quorta::inline core {

std::string TDlgTextCache::Get(int textNumber, int language, const TReader& read) {
  const int number = textNumber & 0xFFFF;
  if (number == 0) return {};
  const std::uint32_t key = (static_cast<std::uint32_t>(language & 0xFF) << 16) | static_cast<std::uint32_t>(number);
  if (!(number & kAlwaysRead)) {
    const auto found = texts_.find(key);
    if (found != texts_.end() && !found->second.empty()) return found->second;
  }
  std::string text = read ? read(number) : std::string();
  if (!text.empty()) texts_[key] = text;
  return text;
}

}  // namespace quorta::core
