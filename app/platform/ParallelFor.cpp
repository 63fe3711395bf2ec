/*
 * Runs numbered items on a pool of threads that share one atomic counter. Each thread, the caller
 * included, takes the next number until the counter passes the count or the shared stop flag is
 * set. A false answer or the first caught exception sets the flag. The exception is kept under a
 * mutex and thrown again only after every helper is joined.
 */
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorta::inline platform {
namespace {

constexpr unsigned kMostWorkers = 8;

}  // namespace

unsigned ParallelWorkers(unsigned asked) {
  if (asked > 0) return asked;
  // hardware_concurrency may report 0 when unknown, so the lower bound 1 keeps at least the
  // calling thread working.
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

bool ForEachInParallel(std::size_t count, unsigned workers, const std::function<bool(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      while (!stopped.load()) {
        const std::size_t item = next.fetch_add(1);
        if (item >= count) return;
        if (!work(item)) stopped.store(true);
      }
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      stopped.store(true);
    }
  };
  // With count 0 no helper starts, the caller's run returns at once and the result is true. With 3
  // items on 8 processors only 3 threads run.
  const std::size_t threads = std::min<std::size_t>(ParallelWorkers(workers), count);
  std::vector<std::thread> helpers;
  helpers.reserve(threads > 0 ? threads - 1 : 0);
  for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(run);
  run();
  for (auto& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return !stopped.load();
}

}  // namespace quorta::inline platform
