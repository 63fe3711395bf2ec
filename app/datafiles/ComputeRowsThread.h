#pragma once
// The row work of the computed channels on a thread of its own, for pages
// large enough that a recompute on the main thread would hold up the window.
// It works on a snapshot: the channel layout and copies of the stored
// columns (which share their storage, so the copy costs nothing); the page
// keeps its hands off the stored arrays until the thread is done and then
// hands the result to its handler (ApplyShownRows) on the main thread.

#include "datafiles/ComputedChannels.h"
#include "platform/Thread.h"

#include <atomic>

namespace quorta::inline core {

class TComputeRowsThread final : public TThread {
 public:
  TComputeRowsThread(TComputedChannelLayout layout, TChartValuesArray stored, int records,
                     const TComputedChannelOptions& options, TMainThreadDispatcher* dispatcher = nullptr);
  ~TComputeRowsThread() override;

  int Progress() const { return progress_.load(); }
  // Complete (not stopped by Terminate); read Result only then, once finished.
  bool Completed() const { return completed_.load(); }
  TComputedRows& Result() { return result_; }

 protected:
  void Execute() override;

 private:
  TComputedChannelLayout layout_;
  TChartValuesArray stored_;
  int records_;
  TComputedChannelOptions options_;
  TComputedRows result_;
  std::atomic<int> progress_{0};
  std::atomic<bool> completed_{false};
};

}  // namespace quorta::core
