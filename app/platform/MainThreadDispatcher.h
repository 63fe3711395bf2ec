#pragma once
// Hands work from worker threads to the main thread, where all shared data
// changes. The GUI implements it on its event loop; TLoopDispatcher is the
// implementation for the command-line program and the tests: queued work runs
// when the main thread calls ProcessMessages().

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorta::inline platform {

class TMainThreadDispatcher {
 public:
  virtual ~TMainThreadDispatcher() = default;

  // Any thread: queues fn to run later on the main thread, in call order.
  virtual void Queue(std::function<void()> fn) = 0;

  virtual bool IsMainThread() const = 0;

  // Main thread only: runs everything queued so far ("let window messages be
  // processed"). An exception from queued work ends the call and reaches the
  // caller; the work queued after it stays queued.
  virtual void ProcessMessages() = 0;

  // Main thread only: blocks until something is queued or the time-out
  // passes, then runs what is queued. Returns true when anything ran.
  virtual bool WaitAndProcessMessages(std::chrono::milliseconds timeout) = 0;

  // Any thread: runs fn on the main thread and returns when it has run; on the
  // main thread fn runs at once. An exception thrown by fn comes back here.
  void Synchronize(const std::function<void()>& fn);
};

class TLoopDispatcher final : public TMainThreadDispatcher {
 public:
  // The creating thread is the main thread.
  TLoopDispatcher();

  void Queue(std::function<void()> fn) override;
  bool IsMainThread() const override;
  void ProcessMessages() override;
  bool WaitAndProcessMessages(std::chrono::milliseconds timeout) override;

  std::size_t PendingCount() const;

 private:
  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
};

// The process-wide dispatcher that threads synchronise onto. The program
// installs its own at start (the GUI its event-loop dispatcher); when none is
// installed, a TLoopDispatcher owned by this unit is created on first use, and
// the thread making that first call is its main thread.
TMainThreadDispatcher& MainThreadDispatcher();
// Installs a dispatcher (not owned; nullptr returns to the built-in one).
void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher);

}  // namespace quorta::platform
