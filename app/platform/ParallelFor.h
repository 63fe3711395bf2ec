#pragma once
// Work split into independent items, run on every processor: the items are
// handed out in order of their number to threads started for the run, the
// calling thread among them.

#include <cstddef>
#include <functional>

namespace quorta::inline platform {

// `asked` threads, or for 0 one per processor (more than eight only wait for
// the memory).
unsigned ParallelWorkers(unsigned asked = 0);

// Runs work(i) for the items i in [0, count) on up to `workers` threads (see
// ParallelWorkers). A call that answers false stops the handing out of items;
// the calls under way end as they do. The first exception a call throws
// stops the run too and is thrown again once every thread has ended. False
// when stopped.
bool ForEachInParallel(std::size_t count, unsigned workers, const std::function<bool(std::size_t)>& work);

}  // namespace quorta::inline platform
