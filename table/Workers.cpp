#include "table/Workers.h"

#include <algorithm>

namespace work {

namespace {
std::atomic<unsigned> setting{0};
}

void setThreads(unsigned threads) noexcept
{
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
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw, 1u, MaxThreads);
}

} // namespace work
