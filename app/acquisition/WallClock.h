#pragma once
// The wall clock of the measuring thread, replaceable so that tests and
// benchmarks run recordings on simulated time without waiting.

#include "platform/DateTime.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace quorta::inline core {

// Waits a real duration; false when the waiting thread was asked to stop.
using TRealWait = std::function<bool(std::chrono::milliseconds)>;

class TWallClock {
 public:
  virtual ~TWallClock() = default;
  // The current local date and time.
  virtual TDateTime Now() = 0;
  // Returns once Now() has reached the deadline (at once when it has), or
  // earlier with false when the wait is interrupted.
  virtual bool SleepUntil(TDateTime deadline, const TRealWait& wait) = 0;
};

// The system's clock; waiting sleeps (no spinning) through the given wait.
class TSystemClock final : public TWallClock {
 public:
  TDateTime Now() override;
  bool SleepUntil(TDateTime deadline, const TRealWait& wait) override;
};

// The process-wide system clock.
TWallClock& SystemClock();

// Simulated time: Now() stands still until a sleep moves it to its deadline,
// so a recording of hours runs in the time its requests take.
class TSimulatedClock final : public TWallClock {
 public:
  explicit TSimulatedClock(TDateTime start) : now_(start) {}
  TDateTime Now() override;
  bool SleepUntil(TDateTime deadline, const TRealWait& wait) override;
  // Moves the time on (tests: a measuring cycle that takes a while).
  void Advance(std::chrono::milliseconds duration);
  int SleepCount() const;

 private:
  mutable std::mutex mutex_;
  TDateTime now_;
  int sleeps_ = 0;
};

}  // namespace quorta::core
