/*
 * Runs ComputeShownRows on its own thread over the snapshot taken at construction, and publishes
 * progress and completion through atomics.
 */
#include "datafiles/ComputeRowsThread.h"

#include <chrono>
#include <utility>

namespace quorta::inline core {

TComputeRowsThread::TComputeRowsThread(TComputedChannelLayout layout, TChartValuesArray stored, int records,
                                       const TComputedChannelOptions& options, TMainThreadDispatcher* dispatcher)
    : TThread(dispatcher),
      layout_(std::move(layout)),
      stored_(std::move(stored)),
      records_(records),
      options_(options) {}

TComputeRowsThread::~TComputeRowsThread() {
  Terminate();
  // Terminate only asks the work to stop at its next progress check, so the loop waits without
  // limit, a second at a time, until Execute no longer reads the members.
  while (!WaitFor(std::chrono::milliseconds(1000))) {
  }
}

void TComputeRowsThread::Execute() {
  const bool complete = ComputeShownRows(layout_, stored_, records_, options_, result_, [this](int percent) {
    progress_.store(percent);
    return !Terminated();
  });
  completed_.store(complete);
}

}  // namespace quorta::core
