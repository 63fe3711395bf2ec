/*
 * Runs a derived class's Execute on its own thread and coordinates stopping with the owner. The
 * terminated_ and finished_ flags are changed under mutex_ and announced through changed_, so a
 * sleeper or a waiter cannot miss them. On the main thread, WaitFor does not block but pumps the
 * dispatcher, and a thread that has finished queues an empty task to wake that pump.
 */
#include "platform/Thread.h"

#include <exception>

namespace quorta::inline platform {

TThread::TThread(TMainThreadDispatcher* dispatcher)
    : dispatcher_(dispatcher ? *dispatcher : MainThreadDispatcher()) {}

TThread::~TThread() {
  // A thread that was never started has nothing to stop or join.
  if (!started_) return;
  Terminate();
  // No time-out here: returning while the thread still runs would free memory
  // it uses. WaitFor keeps synchronised work flowing on the main thread.
  while (!WaitFor(std::chrono::milliseconds(1000))) {
  }
  JoinIfFinished();
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Terminate() {
  {
    std::lock_guard lock(mutex_);
    // Setting the flag under the mutex keeps a waiter in SleepUnlessTerminated from checking it
    // just before the notify and then sleeping through it.
    terminated_.store(true);
  }
  changed_.notify_all();
}

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    fatalError_ = e.what();
  } catch (...) {
    std::lock_guard lock(mutex_);
    fatalError_ = "unknown exception";
  }
  try {
    // DoTerminate runs even when Execute threw; its own exception is kept only when Execute left
    // none.
    DoTerminate();
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    if (fatalError_.empty()) fatalError_ = e.what();
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (fatalError_.empty()) fatalError_ = "unknown exception";
  }
  {
    std::lock_guard lock(mutex_);
    finished_.store(true);
  }
  changed_.notify_all();
  // Wakes a main thread that waits in WaitFor through the dispatcher.
  dispatcher_.Queue([] {});
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(OnTerminate);
}

void TThread::Synchronize(const std::function<void()>& fn) { dispatcher_.Synchronize(fn); }

bool TThread::SleepUnlessTerminated(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate, true when Terminate woke it, so the result is inverted.
  return !changed_.wait_for(lock, duration, [this] { return terminated_.load(); });
}

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
  if (!started_) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (dispatcher_.IsMainThread()) {
    while (!finished_.load()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      // duration_cast truncates, so 1 ms is added; a remaining 0.4 ms would otherwise become a 0
      // ms wait.
      dispatcher_.WaitAndProcessMessages(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1));
    }
  } else {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return finished_.load(); })) return false;
  }
  JoinIfFinished();
  return true;
}

void TThread::JoinIfFinished() {
  // Joining from the thread itself, for example when it destroys its own object, would throw, so
  // it is skipped then.
  if (finished_.load() && thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::string TThread::FatalError() const {
  std::lock_guard lock(mutex_);
  return fatalError_;
}

}  // namespace quorta::platform
