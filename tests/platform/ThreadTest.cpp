/*
 * Unit tests for the platform threading layer. A TThread subclass runs Execute on a worker thread
 * and hands closures back through Synchronize to a TLoopDispatcher, which the test pumps on the
 * main thread. The thread reports its return value, its fatal error and its termination. The
 * dispatcher tests check queue order, that work queued during a pass waits for the next pass, and
 * that a throwing message leaves later ones queued. A last test checks that the high-resolution
 * timer only moves forward.
 */
#include "platform/HRTimer.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace quorta {
namespace {

using namespace std::chrono_literals;

// Counts in a shared vector through Synchronize until terminated.
class CountingThread final : public TThread {
 public:
  // seen is held by reference and filled from the main thread through Synchronize, so the caller's
  // vector must outlive this object.
  CountingThread(TMainThreadDispatcher& dispatcher, std::vector<int>& seen) : TThread(&dispatcher), seen_(seen) {}
  // Terminating and waiting in the derived destructor lets the worker finish before this object's
  // members and the TThread base are torn down.
  ~CountingThread() override {
    Terminate();
    WaitFor(10s);
  }
  std::atomic<int> executed{0};

 protected:
  void Execute() override {
    // 200 is set first, so a final value of 100 proves Execute ran to its end rather than stopping
    // early.
    SetReturnValue(200);
    int n = 0;
    while (!Terminated()) {
      ++executed;
      // n lives on the worker's stack but is only touched inside the synchronised closure, so seen
      // receives 0, 1, 2 and so on with no gaps.
      Synchronize([this, &n] { seen_.push_back(n++); });
      // Returns early once terminated, so the loop notices Terminate without waiting out the
      // sleep.
      SleepUnlessTerminated(1ms);
    }
    SetReturnValue(100);
  }

 private:
  std::vector<int>& seen_;
};

TEST(ThreadUnit, CreatedSuspendedThenRunsAndSynchronisesOntoTheMainThread) {
  TLoopDispatcher dispatcher;
  std::vector<int> seen;
  CountingThread thread(dispatcher, seen);
  EXPECT_FALSE(thread.Started());
  EXPECT_TRUE(thread.WaitFor(0ms)) << "a thread never started counts as finished";
  // Pumping the dispatcher before Start shows that a created thread stays suspended: executed is
  // still 0.
  dispatcher.WaitAndProcessMessages(20ms);
  EXPECT_EQ(thread.executed.load(), 0);

  thread.Start();
  thread.Start();  // a second start has no effect
  while (seen.size() < 3) ASSERT_TRUE(dispatcher.WaitAndProcessMessages(5s)) << "no synchronised call arrived";
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  // The thread may be blocked in Synchronize: WaitFor on the main thread keeps it flowing.
  ASSERT_TRUE(thread.WaitFor(10s));
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.ReturnValue(), 100);
  // Counting without gaps confirms that each synchronised call ran once and in order.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
  EXPECT_TRUE(thread.FatalError().empty());
}

// Runs a caller-supplied body as Execute and re-exports the protected SleepUnlessTerminated and
// Synchronize, so test bodies can call them through the self reference.
class ScriptedThread final : public TThread {
 public:
  explicit ScriptedThread(TMainThreadDispatcher& dispatcher, std::function<void(ScriptedThread&)> body)
      : TThread(&dispatcher), body_(std::move(body)) {}
  ~ScriptedThread() override {
    Terminate();
    WaitFor(10s);
  }
  using TThread::SleepUnlessTerminated;
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(ScriptedThread&)> body_;
};

TEST(ThreadUnit, ExceptionsAreKeptAndSynchronizeCarriesThemBack) {
  TLoopDispatcher dispatcher;
  std::string caught;
  // The body catches an exception thrown by a main-thread closure, which shows Synchronize
  // rethrows it on the worker. It then lets a logic_error escape Execute, and the thread keeps
  // that as its FatalError text.
  ScriptedThread thread(dispatcher, [&caught](ScriptedThread& self) {
    try {
      self.Synchronize([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    throw std::logic_error("escaped");
  });
  bool terminatedOnMain = false;
  // The flag records whether OnTerminate ran on the dispatcher's main thread.
  thread.OnTerminate = [&] { terminatedOnMain = dispatcher.IsMainThread(); };
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(10s));
  EXPECT_EQ(caught, "from the main thread");
  EXPECT_EQ(thread.FatalError(), "escaped");
  EXPECT_TRUE(terminatedOnMain);
}

TEST(ThreadUnit, TerminateWakesASleepingThreadAndWaitForTimesOut) {
  TLoopDispatcher dispatcher;
  std::atomic<bool> wokenEarly{false};
  ScriptedThread thread(dispatcher, [&](ScriptedThread& self) {
    // SleepUnlessTerminated returns false when Terminate cuts the sleep short, so wokenEarly is
    // true only if the hour-long sleep was interrupted.
    wokenEarly = !self.SleepUnlessTerminated(std::chrono::hours(1));
  });
  thread.Start();
  EXPECT_FALSE(thread.WaitFor(30ms)) << "still sleeping";
  thread.Terminate();
  ASSERT_TRUE(thread.WaitFor(10s));
  EXPECT_TRUE(wokenEarly);
}

TEST(ThreadUnit, WaitForFromAnotherThreadDoesNotNeedTheDispatcher) {
  TLoopDispatcher dispatcher;
  ScriptedThread worker(dispatcher, [](ScriptedThread& self) { self.SleepUnlessTerminated(5ms); });
  worker.Start();
  std::atomic<bool> finished{false};
  // WaitFor is called off the main thread, where it cannot pump the dispatcher and simply waits
  // for the worker to end.
  std::thread waiter([&] { finished = worker.WaitFor(10s); });
  waiter.join();
  EXPECT_TRUE(finished);
}

TEST(ThreadUnit, ProcessMessagesRunsWorkInOrderAndLeavesNewWorkForLater) {
  TLoopDispatcher dispatcher;
  std::vector<int> order;
  // The nested Queue adds 3 during the first pass; ProcessMessages handles only what was queued
  // when it began, so 3 waits for the second call.
  dispatcher.Queue([&] {
    order.push_back(1);
    dispatcher.Queue([&] { order.push_back(3); });
  });
  dispatcher.Queue([&] { order.push_back(2); });
  dispatcher.ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  dispatcher.ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // With the queue empty, the wait ends with no message and returns false.
  EXPECT_FALSE(dispatcher.WaitAndProcessMessages(1ms));
}

TEST(ThreadUnit, AThrowingMessageKeepsTheRestQueued) {
  TLoopDispatcher dispatcher;
  std::vector<int> order;
  dispatcher.Queue([&] { order.push_back(1); });
  dispatcher.Queue([] { throw std::runtime_error("handler failed"); });
  dispatcher.Queue([&] { order.push_back(3); });
  // The second message's exception leaves ProcessMessages after the first message ran, and the
  // third stays pending.
  EXPECT_THROW(dispatcher.ProcessMessages(), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  dispatcher.ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(ThreadUnit, SynchronizeOnTheMainThreadRunsAtOnce) {
  TLoopDispatcher dispatcher;
  int ran = 0;
  // On the main thread, Synchronize runs the closure directly instead of queueing it.
  dispatcher.Synchronize([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST(HRTimerUnit, MeasuresForwardAndExpires) {
  THRTimer timer;
  EXPECT_TRUE(timer.HasCounter());
  timer.Restart();
  const double t0 = timer.ElapsedMs();
  EXPECT_GE(t0, 0.0);
  EXPECT_GE(timer.ElapsedMs(), t0);
  // A negative interval counts as expired at once; one of 1e9 ms does not expire during the test.
  EXPECT_TRUE(timer.Expired(-1.0, t0));
  EXPECT_FALSE(timer.Expired(1e9, t0));
}

}  // namespace
}  // namespace quorta
