/*
 * Creates a folder with a unique name under the system temp directory and deletes it, with all its
 * content, when the object is destroyed.
 */
#pragma once
// A private temporary folder for a test, removed with its content afterwards.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quorta::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorta-devices-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX inside the buffer, so it needs pattern's writable data. On
    // failure it throws instead of keeping an unusable path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    // Removal errors are ignored, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copies are deleted so that only one object ever removes the folder.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace quorta::testing
