#pragma once
// Reading a whole file into memory, telling a missing file from one that cannot be read.

#include <string>

namespace quorta::inline platform {

enum class TReadResult { Ok, NotFound, NoAccess };

// Appends the file's bytes to text. Only regular files are read: a folder or a
// device where a file should be is NoAccess.
TReadResult ReadWholeFile(const std::string& path, std::string& text);

}  // namespace quorta::platform
