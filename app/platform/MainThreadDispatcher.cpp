#include "platform/MainThreadDispatcher.h"

#include <atomic>
#include <exception>
#include <iterator>
#include <memory>

namespace quorta::inline platform {

namespace {

// Hand-over between the waiting thread and the main thread. Everything in it
// is touched only under the mutex, so the exception object, created on the
// main thread, passes to the waiting thread with a clear order.
struct TSyncCall {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr error;
};

}  // namespace

void TMainThreadDispatcher::Synchronize(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<TSyncCall>();
  Queue([fn, call] {
    std::exception_ptr error;
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(call->mutex);
      call->error = std::move(error);
      call->done = true;
    }
    call->finished.notify_all();
  });
  std::exception_ptr error;
  {
    std::unique_lock lock(call->mutex);
    call->finished.wait(lock, [&call] { return call->done; });
    error = std::move(call->error);
  }
  if (error) std::rethrow_exception(error);
}

TLoopDispatcher::TLoopDispatcher() : mainThread_(std::this_thread::get_id()) {}

void TLoopDispatcher::Queue(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  queued_.notify_all();
}

bool TLoopDispatcher::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

void TLoopDispatcher::ProcessMessages() {
  // Work queued while this runs waits for the next call, so that a handler
  // that queues again cannot keep the loop here for ever.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  while (!batch.empty()) {
    auto fn = std::move(batch.front());
    batch.pop_front();
    try {
      fn();
    } catch (...) {
      // The rest of the batch stays queued, in order, for the next call.
      std::lock_guard lock(mutex_);
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      throw;
    }
  }
}

bool TLoopDispatcher::WaitAndProcessMessages(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    if (!queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return false;
  }
  ProcessMessages();
  return true;
}

std::size_t TLoopDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

namespace {

std::atomic<TMainThreadDispatcher*> installedDispatcher{nullptr};

TMainThreadDispatcher& BuiltInDispatcher() {
  static TLoopDispatcher dispatcher;
  return dispatcher;
}

}  // namespace

TMainThreadDispatcher& MainThreadDispatcher() {
  if (TMainThreadDispatcher* installed = installedDispatcher.load()) return *installed;
  return BuiltInDispatcher();
}

void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher) { installedDispatcher.store(dispatcher); }

}  // namespace quorta::platform
