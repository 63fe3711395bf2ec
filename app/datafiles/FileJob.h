#pragma once
// One run of a file thread (a load or a save) for a page, from its start to
// its end: the thread's progress while it works, an abort by the user, and
// the outcome once it is finished. What the page shows of it is the page's.

#include "datafiles/FileThreads.h"
#include "datafiles/MeasDataHandler.h"

#include <chrono>
#include <memory>
#include <utility>

namespace quorta::inline core {

enum class TFileJobOutcome { Succeeded, Aborted, Failed };

template <class FileThread>
class TFileJob {
 public:
  // Clears the handler's abort mark and starts the thread.
  TFileJob(std::unique_ptr<FileThread> thread, TMeasDataHandler& handler)
      : thread_(std::move(thread)), handler_(handler) {
    handler_.SetAborted(false);
    thread_->Start();
  }

  FileThread& Thread() { return *thread_; }
  int Progress() const { return thread_->GetWorkProgress(); }
  // The thread's work (and its finish on the main thread) is complete.
  bool Done() const { return thread_->ReturnValue() == kFileThreadDone; }

  // The user's abort: the thread and the handler stop at their next step.
  void Abort() {
    userAborted_ = true;
    thread_->Abort();
    handler_.SetAborted(true);
  }

  // Ends the thread and waits for it (the event loop may run meanwhile);
  // a thread that stopped itself or ended with an error failed.
  TFileJobOutcome Finish() {
    thread_->Terminate();
    while (!thread_->WaitFor(std::chrono::milliseconds(1000))) {
    }
    if (userAborted_) return TFileJobOutcome::Aborted;
    if (thread_->AbortRequested() || !thread_->FatalError().empty()) return TFileJobOutcome::Failed;
    return TFileJobOutcome::Succeeded;
  }

 private:
  std::unique_ptr<FileThread> thread_;
  TMeasDataHandler& handler_;
  bool userAborted_ = false;
};

}  // namespace quorta::core
