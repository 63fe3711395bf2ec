/*
 * Runs work that any thread queues on the main thread's Qt event loop, in queue order. Queue
 * appends under the mutex and posts an empty event to this object, and customEvent then drains the
 * whole queue on the main thread. ProcessMessages and WaitAndProcessMessages let a main-thread
 * caller drain it as well, and runCount_ tells the waiting call whether anything ran in the
 * meantime.
 */
#include "shell/QtDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <exception>

namespace quorta::inline gui {

TQtDispatcher::TQtDispatcher(QObject* parent) : QObject(parent), mainThread_(std::this_thread::get_id()) {}

TQtDispatcher::~TQtDispatcher() = default;

void TQtDispatcher::Queue(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  // A bare event rather than a queued functor: the work reaches the main
  // thread through our mutex alone, never through an object that only Qt's
  // event queue hands over (Qt's locks are invisible to the race checker).
  QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void TQtDispatcher::customEvent(QEvent*) { RunQueuedFromEventLoop(); }

bool TQtDispatcher::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

bool TQtDispatcher::RunQueued() {
  bool ran = false;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      // Each item is taken out under the lock and run outside it, so a job may queue more work,
      // and this same loop then picks that work up.
      if (queue_.empty()) break;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    ran = true;
    ++runCount_;
    fn();
  }
  return ran;
}

void TQtDispatcher::RunQueuedFromEventLoop() {
  if (waitLoop_) waitLoop_->quit();
  for (;;) {
    // A throwing item was popped before it ran, so calling RunQueued again resumes with the item
    // after it and never repeats the failed one.
    try {
      RunQueued();
      return;
    } catch (const std::exception& error) {
      qCritical("work queued for the main thread failed: %s", error.what());
    } catch (...) {
      qCritical("work queued for the main thread failed");
    }
  }
}

void TQtDispatcher::ProcessMessages() {
  QCoreApplication::processEvents();
  RunQueued();
}

bool TQtDispatcher::WaitAndProcessMessages(std::chrono::milliseconds timeout) {
  const std::uint64_t before = runCount_;
  bool pending = false;
  {
    std::lock_guard lock(mutex_);
    pending = !queue_.empty();
  }
  // It waits only when nothing is queued yet. Storing the loop in waitLoop_ lets a wake-up from
  // customEvent quit it before the timer fires. Restoring the outer value afterwards lets nested
  // waits each keep their own loop.
  if (!pending && timeout.count() > 0) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(timeout.count()), &loop, &QEventLoop::quit);
    QEventLoop* outer = waitLoop_;
    waitLoop_ = &loop;
    loop.exec();
    waitLoop_ = outer;
  }
  RunQueued();
  QCoreApplication::processEvents();
  return runCount_ != before;
}

}  // namespace quorta::gui
