#pragma once
// The worker threads of the pure loops (reading a file in chunks, formatting
// a save): how many there may be, and running a share of work on each. The
// results never depend on the count; one thread runs everything on the
// calling thread.

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace work {

// Threads the loops may use: by default as many as the machine runs at once
// (at most MaxThreads); 0 gives that default back.
constexpr unsigned MaxThreads = 64;
void setThreads(unsigned threads) noexcept;
unsigned threads() noexcept;
// Whether a count was set (setThreads with a value above 0) rather than left
// to the machine.
bool threadsSet() noexcept;

// Runs share(t) for every t below `count`, t = 0 on the calling thread. A
// thread that cannot be started leaves its share, and those after it, to the
// calling thread. Should a share throw (out of memory), every thread is
// joined first and the first exception is then thrown on the caller.
template <typename Share>
void onThreads(unsigned count, const Share& share)
{
    if (count <= 1) {
        share(0u);
        return;
    }
    std::exception_ptr failure;
    std::atomic_flag failed = ATOMIC_FLAG_INIT;
    const auto guarded = [&](unsigned t) {
        try {
            share(t);
        } catch (...) {
            if (!failed.test_and_set())
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    unsigned started = 1;
    try {
        pool.reserve(count - 1);
        for (; started < count; ++started)
            pool.emplace_back([&guarded, started] { guarded(started); });
    } catch (const std::exception&) {
    }
    guarded(0u);
    for (unsigned t = started; t < count; ++t)
        guarded(t);
    for (std::thread& th : pool)
        th.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace work
