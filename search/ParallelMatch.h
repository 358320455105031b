#pragma once
// Matching on every core: a pass over many records (replace all, the
// filter, find, the report) cut into chunks of consecutive records, taken
// by worker threads in table order. The workers only read the records and
// write their own chunk's result; the window's thread applies the results
// chunk by chunk afterwards, so the outcome never depends on the split.

#include <atomic>
#include <cstddef>

// How a pass is split: 0 leaves the choice to the program. Tests force
// several threads and small chunks to show one thread and many agree.
struct MatchSplit {
    unsigned threads = 0;
    std::size_t chunk = 0;
};
void setMatchSplit(MatchSplit split);

class ChunkedPass {
public:
    // A pass over `count` records: one thread below a few tens of
    // thousands of records, else the sort's threads (the machine's cores).
    explicit ChunkedPass(std::size_t count);

    unsigned threads() const { return threads_; }
    std::size_t chunks() const { return chunks_; }
    std::size_t begin(std::size_t k) const { return k * chunk_; }
    std::size_t end(std::size_t k) const { return k + 1 < chunks_ ? (k + 1) * chunk_ : count_; }
    std::size_t chunkOf(std::size_t i) const { return i / chunk_; }

    // Runs work(k, t) once for every chunk k, on thread t (0 is the calling
    // one); chunks are taken in increasing order, so once work has seen a
    // chunk every earlier one has been started. Should work throw (memory
    // running out), the other chunks are left, every thread is joined and
    // the first exception is thrown here.
    template <typename Work>
    void run(const Work& work) const;

private:
    struct Runner {
        virtual void chunk(std::size_t k, unsigned t) = 0;
    };
    void runChunks(Runner& runner) const;

    std::size_t count_ = 0;
    std::size_t chunk_ = 1;
    std::size_t chunks_ = 0;
    unsigned threads_ = 1;
};

template <typename Work>
void ChunkedPass::run(const Work& work) const
{
    struct Call : Runner {
        const Work& w;
        explicit Call(const Work& work) : w(work) {}
        void chunk(std::size_t k, unsigned t) override { w(k, t); }
    } call(work);
    runChunks(call);
}

// The first i in [0, count of pass) in order for which stops(i, t, k) is
// true (i lies in chunk k, t is the thread), or -1. Records after a stop
// already found are not looked at; every one before it is.
template <typename Stops>
std::ptrdiff_t firstStop(const ChunkedPass& pass, const Stops& stops)
{
    const std::size_t none = pass.chunks() ? pass.end(pass.chunks() - 1) : 0;
    std::atomic<std::size_t> first{none};
    pass.run([&](std::size_t k, unsigned t) {
        const std::size_t end = pass.end(k);
        for (std::size_t i = pass.begin(k); i < end; ++i) {
            if ((i & 255) == 0 && i > first.load(std::memory_order_relaxed))
                return;
            if (stops(i, t, k)) {
                std::size_t seen = first.load();
                while (i < seen && !first.compare_exchange_weak(seen, i)) {
                }
                return;
            }
        }
    });
    const std::size_t at = first.load();
    return at < none ? std::ptrdiff_t(at) : -1;
}
