#pragma once
// What a call cost the calling thread: wall time and processor time. A wait
// that sleeps costs wall time only; one that spins costs both.

#include <time.h>

#include <chrono>
#include <utility>

namespace quorta::testsupport {

struct CallCost {
  std::chrono::milliseconds wall{};
  std::chrono::milliseconds cpu{};
};

inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Processor time of all threads of this process so far.
inline std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

template <typename Call>
CallCost MeasureCall(Call&& call) {
  const auto wallStart = std::chrono::steady_clock::now();
  const auto cpuStart = ThreadCpuTime();
  std::forward<Call>(call)();
  return {std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart),
          std::chrono::duration_cast<std::chrono::milliseconds>(ThreadCpuTime() - cpuStart)};
}

}  // namespace quorta::testsupport
