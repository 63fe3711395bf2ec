/*
 * The system clock sleeps the real time left to a deadline through the caller's wait; the
 * simulated clock, under one mutex, jumps to the deadline, counts the sleep and asks the wait for
 * zero milliseconds.
 */
#include "acquisition/WallClock.h"

#include <algorithm>
#include <cmath>

namespace quorta::inline core {

TDateTime TSystemClock::Now() { return quorta::Now(); }

bool TSystemClock::SleepUntil(TDateTime deadline, const TRealWait& wait) {
  // TDateTime counts days, so multiplying by kMsPerDay gives milliseconds; rounding up means the
  // wait never ends short of the deadline.
  const double remainingMs = (deadline - quorta::Now()) * kMsPerDay;
  if (remainingMs <= 0) return true;
  return wait(std::chrono::milliseconds(static_cast<long long>(std::ceil(remainingMs))));
}

TWallClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

TDateTime TSimulatedClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool TSimulatedClock::SleepUntil(TDateTime deadline, const TRealWait& wait) {
  {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, deadline);
    ++sleeps_;
  }
  // No real time passes, but a stop request still ends the wait.
  return wait(std::chrono::milliseconds(0));
}

void TSimulatedClock::Advance(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += static_cast<double>(duration.count()) / kMsPerDay;
}

int TSimulatedClock::SleepCount() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace quorta::core
