#pragma once
// The open data file of a page or a file operation. While it is open the
// program holds an advisory lock (flock) on it, so that a second page or a
// second instance of the program cannot write the same file; the lock goes
// with the descriptor, so a crash never leaves a file that cannot be opened
// again.
//
// Appended lines are buffered and written out by Flush (and before any read,
// replace or close). ReplaceContent never loses the old content when it fails:
// the new content goes to a file beside it, is flushed to disk and then
// renamed over the old one.
//
// A file whose mode bits do not let its user write it is write-protected: it
// is not changed (appends and replacements fail) until AllowWriteProtected.
// The bits are what counts, not whether a write would go through: the
// replacement goes through the folder, and root may write any file.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "datafiles/FileLines.h"

namespace quorta::inline core {

class TDataFileStream {
 public:
  ~TDataFileStream();
  TDataFileStream(const TDataFileStream&) = delete;
  TDataFileStream& operator=(const TDataFileStream&) = delete;

  // Creates the file empty (an existing file is emptied), or nullptr when it
  // cannot be created or another holder has it locked.
  static std::unique_ptr<TDataFileStream> Create(const std::string& path);
  // Opens an existing regular file for reading and writing; nullptr when it
  // is missing, not a regular file, unreadable or locked by another holder.
  static std::unique_ptr<TDataFileStream> Open(const std::string& path);
  // Creates an empty file beside `path` (locked) that takes the place of
  // `path` only at CommitReplacement: until then a file at `path` stays as it
  // was, also when the process dies. The beside file's name is `path` +
  // ".~new", which no reader takes for a data file; the next replacement of
  // `path` removes one left behind. Path() is `path`. nullptr when the beside
  // file cannot be created.
  static std::unique_ptr<TDataFileStream> CreateReplacement(const std::string& path, mode_t mode = 0644);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Appends the bytes at the end of the file (buffered).
  bool Append(std::string_view bytes);
  bool Flush();
  // Flush, then wait until the file's content is on the disk (before a
  // rename makes it the file of record).
  bool FlushToDisk();

  // The whole file as lines (pending appends written first).
  bool ReadLines(TFileLines& lines);

  // A stream from CreateReplacement: writes what is pending, puts the file on
  // the disk and renames it over its target; afterwards it is the target's
  // stream. False, the target unchanged, on any failure.
  bool CommitReplacement();
  // Made by CreateReplacement and not yet committed.
  bool IsReplacement() const { return !besidePath_.empty(); }

  // Replaces the whole content (see above); afterwards the stream is the new
  // file, still locked, positioned at its end, with the old file's mode.
  bool ReplaceContent(std::string_view content);

  bool WriteProtected() const;
  // The user agreed to changes of this write-protected file.
  void AllowWriteProtected() { allowWriteProtected_ = true; }
  // Not write-protected, or allowed all the same.
  bool MayChange() const { return allowWriteProtected_ || !WriteProtected(); }
  // Why the last change (append, flush or replacement) failed, as the
  // system's errno value (ENOSPC for a full disk), or EACCES while the file
  // is write-protected and may not change; else 0.
  int LastError() const;

  // Writes what is pending, unlocks and closes. Safe to call twice. An
  // uncommitted replacement is removed: its target stays as it was.
  bool Close();

 private:
  TDataFileStream(int fd, std::string path, std::string besidePath = {})
      : fd_(fd), path_(std::move(path)), besidePath_(std::move(besidePath)) {}

  int fd_ = -1;
  std::string path_;
  std::string besidePath_;  // the file's own name while it is a replacement
  std::string pending_;
  bool failed_ = false;
  int lastError_ = 0;
  bool allowWriteProtected_ = false;
};

// Writes the whole text to a file beside `path`, flushes it and renames it
// over `path`. False (and `path` unchanged) on any failure.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace quorta::core
