#pragma once
// The device texts a dialog shows, kept per language and text number so that
// a page refreshed or opened again does not ask the device for every label.
// A text number with bit 15 set names a text that changes (a value the device
// words), so it is read from the device every time it is needed.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace quorta::inline core {

class TDlgTextCache {
 public:
  // Reads one text from the device (UTF-8); an empty text is not kept.
  using TReader = std::function<std::string(int textNumber)>;

  // Text number 0 is the empty text and is never asked for.
  std::string Get(int textNumber, int language, const TReader& read);
  void Clear() { texts_.clear(); }
  std::size_t Size() const { return texts_.size(); }

  static constexpr int kAlwaysRead = 0x8000;

 private:
  std::unordered_map<std::uint32_t, std::string> texts_;
};

}  // namespace quorta::core
