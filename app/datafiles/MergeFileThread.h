#pragma once
// Merges data files of the same devices into one new own data file.
//
// Creating the thread opens every file on the calling (main) thread and
// keeps those that match the first (channel count, channel names and units
// without regard to case, and the time-stamp, state and stamp-date flags);
// any file that cannot be read or does not match ends the merge before it
// starts. Execute then loads the rows file by file, sorts files with time
// stamps by their first row, refuses files that overlap in time, collects the
// first file's devices and writes the result. Status texts and the finish
// run on the main thread; the windows and the command line poll the
// progress and the return value (200 working, 100 done).

#include "datafiles/MergeFileData.h"
#include "platform/HRTimer.h"
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


enum TMergeResult : int {
  mrMerged = 0,
  mrMismatch = 1,     // a file does not match the first
  mrUnreadable = 2,   // a file could not be opened or read
  mrNotWritten = 3,   // no channels, or the merged file could not be written
  mrOverlap = 4,      // a file overlaps the one before it in time
  mrCancelled = 5,
};

inline constexpr int kMergeWorking = 200;
inline constexpr int kMergeDone = 100;

class TMergeFileThread : public TThread {
 public:
  // How the sources are put in order: by the time of their first row when
  // they carry time stamps (the program's rule), or as given.
  enum class TOrder { Time, Given };

  // Opens `files` in order (settings: texts, product title; must outlive the
  // thread). `target` is the merged file's name.
  TMergeFileThread(TProgSettings& settings, const std::vector<std::string>& files, std::string target,
                   TOrder order = TOrder::Time, TMainThreadDispatcher* dispatcher = nullptr);
  ~TMergeFileThread() override;

  // Any code other than mrMerged also stops the work: a cancel (mrCancelled)
  // after the file being loaded.
  void SetResult(int code);
  int Result() const { return result_.load(); }
  int TotalProgress() const;
  int FileProgress() const;
  // The merged file's name once the merge succeeded.
  std::string MergedFileName() const;
  // Main thread, after the finish: the message of a failure (heading, line
  // feed, the rejected files) and the last status text.
  const std::string& MessageText() const { return messageText_; }
  const std::string& StatusText() const { return statusText_; }
  // The rejected files' names, one a line (line feeds, as messages break
  // their lines).
  std::string RejectedFiles() const;
  // Notes of files that loaded with a remark (a recording shorter than its
  // header announces), one per line.
  const std::string& LoadNotes() const { return loadNotes_; }
  // Rows of the merged file.
  std::size_t MergedRows() const { return mergedRows_; }

  // Set before Start: each status text, on the main thread.
  std::function<void(const std::string& text)> OnStatus;
  // The pause between two files (the program's rule is 250 ms).
  void SetPauseBetweenFiles(std::chrono::milliseconds pause) { pause_ = pause; }

 protected:
  void Execute() override;

 private:
  void DoWork();
  void Finish();
  void Status(int textId);
  void Reject(int code, const std::string& fileName);
  bool Matches(const TMergeFileData& first, const TMergeFileData& other) const;

  TProgSettings& settings_;
  std::vector<std::string> files_;
  std::string target_;
  TOrder order_;
  std::vector<std::unique_ptr<TMergeFileData>> sources_;
  std::unique_ptr<TMergeFileData> resultData_;
  THRTimer timer_;
  double startTime_ = 0;
  std::atomic<int> progress_{0};
  std::atomic<int> fileIndex_{-1};
  std::atomic<bool> aborted_{false};
  std::atomic<int> result_{mrMerged};
  mutable std::mutex mutex_;  // the rejected list and the order of the sources
  std::string rejected_;
  std::string messageText_;
  std::string statusText_;
  std::string loadNotes_;
  std::string mergedFileName_;
  std::size_t mergedRows_ = 0;
  std::chrono::milliseconds pause_{250};
};

}  // namespace quorta::core
