#pragma once
// Base of every worker thread: created suspended, started, asked to stop
// (Terminate) and waited for by its owner. Execute runs on the new thread and
// polls Terminated(); work on shared data goes through Synchronize, which runs
// it on the main thread.
//
// The owner must Terminate and WaitFor the thread before destroying it (the
// derived object's members must outlive Execute). The base destructor does
// both as a last safeguard.

#include "platform/MainThreadDispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorta::inline platform {

class TThread {
 public:
  // The dispatcher that Synchronize uses; the process-wide one by default.
  explicit TThread(TMainThreadDispatcher* dispatcher = nullptr);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs Execute on a new thread; only the first call has an effect.
  void Start();
  bool Started() const { return started_; }

  // Asks Execute to end; it ends at its next look at Terminated().
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // True once Execute (and DoTerminate) have returned.
  bool Finished() const { return finished_.load(); }

  // Waits until the thread has finished, at most for the time-out. On the
  // main thread it keeps running synchronised work meanwhile, so a thread
  // blocked in Synchronize can finish. True when finished (also when never
  // started).
  bool WaitFor(std::chrono::milliseconds timeout);

  int ReturnValue() const { return returnValue_.load(); }

  // The text of an exception that escaped Execute; empty when none did.
  std::string FatalError() const;

  // Called on the main thread after Execute has returned, if set before Start.
  std::function<void()> OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Runs after Execute on the thread; by default runs OnTerminate synchronised.
  virtual void DoTerminate();

  void Synchronize(const std::function<void()>& fn);
  void SetReturnValue(int value) { returnValue_.store(value); }

  // Sleeps for the given time, waking early when Terminate is called.
  // Returns false when woken by Terminate.
  bool SleepUnlessTerminated(std::chrono::milliseconds duration);

 private:
  void Run();
  void JoinIfFinished();

  TMainThreadDispatcher& dispatcher_;
  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> returnValue_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string fatalError_;
};

}  // namespace quorta::platform
