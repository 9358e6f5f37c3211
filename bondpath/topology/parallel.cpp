// parallel_for on std::thread: the calling thread works too, and a system that refuses more
// threads gets the work done on the ones it gave.
#include "bondpath/topology/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace bondpath {

unsigned worker_count(unsigned threads) {
    if (threads > 0) return threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work) {
    parallel_for_worker(count, threads, [&](std::size_t i, unsigned) { work(i); });
}

void parallel_for_worker(std::size_t count, unsigned threads,
                         const std::function<void(std::size_t, unsigned)>& work) {
    const std::size_t workers = std::min<std::size_t>(worker_count(threads), count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i, 0);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](unsigned worker) {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i, worker);
            } catch (...) {
                errors[i] = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t k = 1; k < workers; ++k) {
        try {
            pool.emplace_back(run, static_cast<unsigned>(k));
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the ones there do all the work
        }
    }
    run(0u);
    for (std::thread& t : pool) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace bondpath
