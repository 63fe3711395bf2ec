#pragma once
// A fresh directory below $TMPDIR (or /tmp), removed with everything in it.

#include <string>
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
  // Writes a file in the directory and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadTextFile(const std::string& path);  // empty when missing
// The file's lines as bytes, without their line ends (LF or CR LF).
std::vector<std::string> ReadFileLines(const std::string& path);

}  // namespace quorta::testsupport
