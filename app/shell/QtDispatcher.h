#pragma once
// The main-thread dispatcher of the window program: work queued by a worker
// thread runs on the Qt event loop of the main thread, in call order.
// ProcessMessages also lets the window system's events through, as "let
// window messages be processed" means in a window program.

#include "platform/MainThreadDispatcher.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QEventLoop;

namespace quorta::inline gui {

class TQtDispatcher final : public QObject, public TMainThreadDispatcher {
 public:
  // The creating thread is the main thread; a QCoreApplication must exist.
  explicit TQtDispatcher(QObject* parent = nullptr);
  ~TQtDispatcher() override;

  void Queue(std::function<void()> fn) override;
  bool IsMainThread() const override;
  void ProcessMessages() override;
  bool WaitAndProcessMessages(std::chrono::milliseconds timeout) override;

 protected:
  // The wake-up that Queue posts: it carries nothing, the work waits in the
  // queue behind the mutex.
  void customEvent(QEvent* event) override;

 private:
  // Runs what is queued; true when anything ran.
  bool RunQueued();
  // From the event loop: an exception of queued work cannot reach a caller
  // there, so it is reported and the rest of the queue still runs.
  void RunQueuedFromEventLoop();

  std::thread::id mainThread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  QEventLoop* waitLoop_ = nullptr;
  std::uint64_t runCount_ = 0;  // main thread only
};

}  // namespace quorta::gui
