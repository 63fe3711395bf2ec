// Arbitrary bytes as languages.txt: the table reader for the first and the
// second language column. Aborts when a refused file leaves texts behind, an
// accepted one has no column for the language asked for, or a text looked up
// by any id is not valid UTF-8.

#include "settings/LanguageTable.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int language = 0; language < 2; ++language) {
    quorta::TLanguageTable table;
    const quorta::TLanguageLoadResult result = table.LoadFromText(text, language);
    if (result != quorta::TLanguageLoadResult::Loaded) {
      if (table.ColumnCount() != 0 || table.FilledIdCount() != 0) std::abort();
      continue;
    }
    if (table.ColumnCount() <= language) std::abort();
    for (int id : {-1, 0, 1, 2, 73, 74, 5043, 5111, 65535, 1 << 30}) {
      for (int column = -1; column <= table.ColumnCount(); ++column) {
        if (!ValidUtf8(table.Text(column, id))) std::abort();
      }
    }
  }
  return 0;
}
