#pragma once
// The entries `COMn=/dev/pts/X` in section [Ports] of comports.ini through
// which the link libraries find the simulated buses. Other sections and keys
// of the file are kept as they are.

#include <map>
#include <string>

namespace quorta::sim {

class ComportsIni {
 public:
  explicit ComportsIni(std::string path) : path_(std::move(path)) {}

  // Adds or replaces the entries and writes the file (created when missing).
  // Throws std::runtime_error when the file cannot be read or written.
  void Publish(const std::map<int, std::string>& ports);
  // Removes the entries written by Publish that still name the same device.
  void Withdraw();
  // The same for one COM number.
  void WithdrawPort(int com);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::map<int, std::string> published_;
};

}  // namespace quorta::sim
