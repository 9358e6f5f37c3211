// The thread pool of --all: independent pieces of work (searches from seeds, ascents, bond
// paths, reports) shared out over the cores. The work items must not depend on each other;
// the order in which they run is not fixed, so results go into slots by index.
#pragma once

#include <cstddef>
#include <functional>

namespace bondpath {

// The worker count for `threads` (0: one per core, at least 1).
unsigned worker_count(unsigned threads);

// Calls work(i) for every i below count, on up to worker_count(threads) threads; each index
// once. The first exception (by index) is rethrown after all work has stopped.
void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work);
// The same, telling each call which worker runs it (below worker_count(threads)), for work that
// keeps a sum per worker.
void parallel_for_worker(std::size_t count, unsigned threads,
                         const std::function<void(std::size_t, unsigned)>& work);

}  // namespace bondpath
