/*
 * Holds the process-wide thread count and a thread wrapper in two builds. On Unix the wrapper uses
 * pthreads, which let the stack size be chosen; elsewhere it holds a std::thread. In both, a null
 * native_ means there is nothing to join.
 */
#include "table/Workers.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#if defined(__unix__)
#include <pthread.h>
#endif

namespace work {

namespace {
std::atomic<unsigned> setting{0};
}

void setThreads(unsigned threads) noexcept
{
    // A request for 100 is stored as 64, while 0 stays 0 and reads as not set.
    setting.store(std::min(threads, MaxThreads), std::memory_order_relaxed);
}

bool threadsSet() noexcept
{
    return setting.load(std::memory_order_relaxed) != 0;
}

unsigned threads() noexcept
{
    if (const unsigned t = setting.load(std::memory_order_relaxed))
        return t;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1.
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw, 1u, MaxThreads);
}

#if defined(__unix__)
struct SmallThread::Native {
    pthread_t id;
};

namespace {
void* runThread(void* arg)
{
    const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
    (*run)();
    return nullptr;
}
} // namespace

SmallThread::SmallThread(std::function<void()> run, std::size_t stackBytes)
{
    auto task = std::make_unique<std::function<void()>>(std::move(run));
    auto native = std::make_unique<Native>();
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr))
        throw std::system_error(e, std::generic_category());
    // A size the system refuses leaves its default.
    pthread_attr_setstacksize(&attr, stackBytes);
    // The closure stays owned here until the start has succeeded, so a failed start frees it when
    // the constructor throws.
    const int e = pthread_create(&native->id, &attr, runThread, task.get());
    pthread_attr_destroy(&attr);
    if (e)
        throw std::system_error(e, std::generic_category());
    task.release(); // the thread owns it now
    native_ = native.release();
}

void SmallThread::join() noexcept
{
    // Null after a move or an earlier join, so the destructor can call this again.
    if (!native_)
        return;
    pthread_join(native_->id, nullptr);
    delete native_;
    native_ = nullptr;
}
#else
struct SmallThread::Native {
    std::thread thread;
};

// The stack size is ignored here, as std::thread has no way to set it.
SmallThread::SmallThread(std::function<void()> run, std::size_t) : native_(new Native{std::thread(std::move(run))})
{
}

void SmallThread::join() noexcept
{
    if (!native_)
        return;
    native_->thread.join();
    delete native_;
    native_ = nullptr;
}
#endif

SmallThread::SmallThread(SmallThread&& other) noexcept : native_(std::exchange(other.native_, nullptr))
{
}

} // namespace work
