#pragma once
// A program folder of its own for a fuzz run, below $TMPDIR (or /tmp), with
// INIFiles/ holding a small languages file; removed with everything in it
// when the run ends. Targets that read files write each input into it.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzing {

class TTempProgramFolder {
 public:
  explicit TTempProgramFolder(std::string_view languages) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorta-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::filesystem::create_directories(File("INIFiles"));
    Write("INIFiles/languages.txt", languages);
  }
  ~TTempProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempProgramFolder(const TTempProgramFolder&) = delete;
  TTempProgramFolder& operator=(const TTempProgramFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Replaces the file's content; aborts when it cannot be written, as the
  // target would then test nothing.
  std::string Write(std::string_view name, std::string_view content) const {
    const std::string path = File(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) std::abort();
    return path;
  }

 private:
  std::string path_;
};

}  // namespace fuzzing
