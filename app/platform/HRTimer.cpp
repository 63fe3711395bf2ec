/*
 * Measures durations in fractional milliseconds on std::chrono::steady_clock.
 */
#include "platform/HRTimer.h"

#include <chrono>

namespace quorta::inline platform {
namespace {

double SteadyNowMs() {
  using Ms = std::chrono::duration<double, std::milli>;
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

THRTimer::THRTimer() = default;

double THRTimer::ElapsedMs() const { return SteadyNowMs() - startMs_; }

void THRTimer::Restart() { startMs_ = SteadyNowMs(); }

// startMs is an extra offset: with ElapsedMs() at 500, Expired(100, 350) is true because 150 >
// 100.
bool THRTimer::Expired(double limitMs, double startMs) const { return ElapsedMs() - startMs > limitMs; }

}  // namespace quorta::platform
