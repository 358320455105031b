#pragma once
// The worker threads of the pure loops (reading a file in chunks, formatting
// a save): how many there may be, and running a share of work on each. The
// results never depend on the count; one thread runs everything on the
// calling thread.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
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

// A worker thread with a stack of `stackBytes` instead of the system's
// default (8 MB on Linux): where a limit bounds the process's data, each
// default stack counts against it as if it were records. Throws as
// std::thread does when it cannot start; joins when it goes.
class SmallThread {
public:
    static constexpr std::size_t DefaultStack = std::size_t(512) << 10;
    explicit SmallThread(std::function<void()> run, std::size_t stackBytes = DefaultStack);
    ~SmallThread() { join(); }
    SmallThread(const SmallThread&) = delete;
    SmallThread& operator=(const SmallThread&) = delete;
    SmallThread(SmallThread&& other) noexcept;
    SmallThread& operator=(SmallThread&&) = delete;
    void join() noexcept;

private:
    struct Native;
    Native* native_ = nullptr;
};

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
