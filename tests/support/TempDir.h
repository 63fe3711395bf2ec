#pragma once
// A fresh directory below $TMPDIR (or /tmp), removed with everything in it
// (made writable again first, when a test took its rights away).

#include <string>
#include <string_view>
#include <vector>

namespace quorta::testsupport {

class TempDir {
 public:
  TempDir();  // throws std::system_error
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the directory (making the folders of its name) and
  // returns its path.
  std::string Write(const std::string& name, std::string_view content) const;
  // A file's bytes; empty when missing.
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadTextFile(const std::string& path);  // empty when missing
// The file's lines as bytes, without their line ends (LF or CR LF).
std::vector<std::string> ReadFileLines(const std::string& path);

}  // namespace quorta::testsupport
