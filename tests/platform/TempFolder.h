/*
 * Gives each test its own folder made by mkdtemp, with Write and Read helpers that take names
 * relative to it.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quorta::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorta-test-XXXXXX").string();
    // mkdtemp fills the trailing XXXXXX in place, so the string's buffer must be writable. On
    // failure the test is marked failed and path_ keeps the pattern.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Owner rights go back first so remove_all can enter folders a test made read-only; the
    // error-code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // Copies are not allowed, so two objects never remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  std::string Write(std::string_view name, std::string_view content) const {
    const auto file = path_ / name;
    // Missing parent folders are created, so names may include subfolders.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
  }

  std::string Read(std::string_view name) const {
    // A missing file reads as an empty string.
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorta::testing
