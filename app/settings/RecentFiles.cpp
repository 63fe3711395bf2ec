/*
 * Keeps the recent-file list in memory and mirrors it to a text file with one path per line. Add
 * changes only the vector; Save and Load touch the file. When a main-thread dispatcher is set,
 * both then let pending messages run. The busy_ guard makes a message handler that reaches Save or
 * Load again return at once, without touching the file.
 */
#include "settings/RecentFiles.h"

#include "linkcommon/Cp1252.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/ProgramPaths.h"

#include <filesystem>
#include <fstream>

namespace quorta::inline settings {

namespace fs = std::filesystem;

void TRecentFiles::Add(const std::string& path) {
  if (!FileExists(path)) return;
  // Paths compare exactly: on this file system "a.dat" and "A.dat" are two files.
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (*it == path) {
      files_.erase(it);
      break;
    }
  }
  // After the erase above, push_back puts a re-added path last, so the end of the list is always
  // the newest entry.
  files_.push_back(path);
}

void TRecentFiles::ProcessPendingMessages() {
  if (dispatcher_ && dispatcher_->IsMainThread()) dispatcher_->ProcessMessages();
}

void TRecentFiles::Save() {
  if (busy_) return;
  busy_ = true;
  if (!files_.empty()) {
    std::string text;
    for (const auto& path : files_) text += path + "\n";
    // Writing to a side file and renaming it means a failed or partial write never replaces the
    // previous history file.
    const std::string temporary = fileName_ + ".tmp~";
    bool ok = false;
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      out.flush();
      // The stream state after flush tells whether every byte was written; the stream closes at
      // the end of this block, before the rename.
      ok = static_cast<bool>(out);
    }
    std::error_code error;
    if (ok) fs::rename(temporary, fileName_, error);
    // The temporary file is removed whenever writing or renaming failed, so no temporary file is
    // left behind.
    if (!ok || error) fs::remove(temporary, error);
  }
  ProcessPendingMessages();
  busy_ = false;
}

void TRecentFiles::Load() {
  if (busy_) return;
  busy_ = true;
  // When the history file is missing, the list in memory is kept unchanged rather than cleared.
  if (FileExists(fileName_)) {
    files_.clear();
    std::ifstream in(fileName_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (!line.empty()) files_.push_back(linkcommon::AnyTextToUtf8(line));
    }
    // Walks from the back so that erasing index i never shifts an entry not yet visited; with
    // three entries, i takes 2, 1, 0.
    for (std::size_t i = files_.size(); i-- > 0;) {
      if (!FileExists(files_[i])) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  ProcessPendingMessages();
  busy_ = false;
}

}  // namespace quorta::settings
