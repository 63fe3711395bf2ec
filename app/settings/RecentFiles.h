#pragma once
// The list of recently opened data files (history.txt): the newest last,
// each path once, only files that exist.

#include <string>
#include <utility>
#include <vector>

namespace quorta::inline platform {
class TMainThreadDispatcher;
}  // namespace quorta::platform

namespace quorta::inline settings {


class TRecentFiles {
 public:
  explicit TRecentFiles(std::string fileName) : fileName_(std::move(fileName)) {}

  // Moves an existing file to the end of the list (appends it when new; paths
  // compare exactly, as the file system does); ignores a path whose file does
  // not exist.
  void Add(const std::string& path);
  // Writes the list (temp file, then rename); an empty list writes nothing.
  void Save();
  // Reads the list when the file exists, dropping files that no longer do.
  void Load();
  const std::vector<std::string>& Files() const { return files_; }
  void Clear() { files_.clear(); }
  // Pending window messages are processed before a save or load ends;
  // nullptr (the default) processes none.
  void SetDispatcher(TMainThreadDispatcher* dispatcher) { dispatcher_ = dispatcher; }

 private:
  void ProcessPendingMessages();

  std::string fileName_;
  std::vector<std::string> files_;
  TMainThreadDispatcher* dispatcher_ = nullptr;
  // A save or load that processes messages is not entered again from them.
  bool busy_ = false;
};

}  // namespace quorta::settings
