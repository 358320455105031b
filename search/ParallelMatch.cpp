#include "search/ParallelMatch.h"

#include "sort/SortKey.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace {

MatchSplit forced;

// Below this many records a thread costs more than it saves.
constexpr std::size_t RecordsPerThread = 1 << 15;
// Several chunks a thread, so that a thread that meets slow records does
// not hold the others back.
constexpr std::size_t ChunksPerThread = 4;

} // namespace

void setMatchSplit(MatchSplit split)
{
    forced = split;
}

ChunkedPass::ChunkedPass(std::size_t count)
    : count_(count)
{
    if (forced.threads > 0)
        threads_ = forced.threads;
    else
        threads_ = unsigned(std::clamp<std::size_t>(count / RecordsPerThread, 1, std::max(1u, sortThreads())));
    if (forced.chunk > 0)
        chunk_ = forced.chunk;
    else
        chunk_ = std::max<std::size_t>(1, (count + threads_ * ChunksPerThread - 1) / (threads_ * ChunksPerThread));
    chunks_ = (count + chunk_ - 1) / chunk_;
    threads_ = unsigned(std::max<std::size_t>(1, std::min<std::size_t>(threads_, chunks_)));
}

void ChunkedPass::runChunks(Runner& runner) const
{
    if (threads_ <= 1) {
        for (std::size_t k = 0; k < chunks_; ++k)
            runner.chunk(k, 0);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic_flag failed = ATOMIC_FLAG_INIT;
    const auto share = [&](unsigned t) {
        try {
            for (std::size_t k; (k = next.fetch_add(1)) < chunks_;)
                runner.chunk(k, t);
        } catch (...) {
            if (!failed.test_and_set())
                failure = std::current_exception();
            next.store(chunks_); // the rest is not wanted
        }
    };
    // A thread that cannot be started leaves its share to the others.
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads_ - 1);
        for (unsigned t = 1; t < threads_; ++t)
            pool.emplace_back(share, t);
    } catch (const std::exception&) {
    }
    share(0);
    for (std::thread& th : pool)
        th.join();
    if (failure)
        std::rethrow_exception(failure);
}

