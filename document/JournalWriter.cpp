/*
 * Takes pieces of bytes from callers and writes them in order on a thread of its own, so that
 * callers do not wait for the disk. append puts a function into queue_ under mutex_; run swaps the
 * queue out, calls the functions and writes their bytes with the lock released, then syncs.
 * queued_ and synced_ count pieces, and flush compares them to know when it may return. stop asks
 * for a closing Stopped frame, while the destructor lets the queue run empty and joins the thread.
 */
#include "document/JournalWriter.h"

#include "base/PlatformFiles.h"

#include <memory>
#include <utility>

JournalWriter::JournalWriter(Write write, Sync sync, WriteAtEnd writeAtEnd, std::function<std::string()> first,
                             std::function<void()> onFailure)
    : write_(std::move(write))
    , sync_(std::move(sync))
    , writeAtEnd_(std::move(writeAtEnd))
    , first_(std::move(first))
    , onFailure_(std::move(onFailure))
{
    // The thread starts in the body, after the callbacks above are in place, because run uses them
    // at once.
    thread_ = std::thread([this] { run(); });
}

// Pieces still queued are handled before the join returns. stop_ is set under the lock so that run
// cannot miss it between testing its condition and going to sleep.
JournalWriter::~JournalWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void JournalWriter::append(std::string bytes)
{
    // The bytes are shared so that copying the function does not copy them. They are moved out on
    // the call, so the function works only once, which is how run uses it.
    auto held = std::make_shared<std::string>(std::move(bytes));
    append([held] { return std::move(*held); });
}

void JournalWriter::append(std::function<std::string()> make)
{
    if (failed_.load() || ended_.load())
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(make));
        ++queued_;
        // Only the first piece after a pause wakes the thread; a busy or gathering writer finds
        // later ones by itself.
        wake = idle_;
        idle_ = false;
    }
    if (wake)
        wake_.notify_one();
}

void JournalWriter::flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Only pieces queued up to now are waited for: with queued_ at 5 and synced_ at 3, the wait
    // ends at 5 even if more arrive. A failure ends it too.
    const std::uint64_t target = queued_;
    ++waiting_;
    wake_.notify_one();
    done_.wait(lock, [&] { return synced_ >= target || failed_.load(); });
    --waiting_;
}

// Returns without waiting for the frame. The first call's reason stands, and append drops what
// comes afterwards.
void JournalWriter::stop(journal::StopReason reason) noexcept
{
    if (ended_.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopAsked_ = int(reason);
        ++queued_; // the Stopped frame: a flush waits for it too
    }
    wake_.notify_one();
}

bool JournalWriter::writeStopped(journal::StopReason reason) noexcept
{
    // Before the header went there is no journal to close.
    const std::uint64_t at = written_.load();
    // written_ grows only after a complete write, so bytes left by one that broke off lie from
    // this offset on. The frame is encoded into a member buffer, which needs no new string when
    // memory has run out.
    if (at == 0 || !writeAtEnd_)
        return false;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::size_t n = journal::encodeStopped(stoppedFrame_.data(), reason, now.count());
    if (!writeAtEnd_(at, stoppedFrame_.data(), n))
        return false;
    written_ += n;
    return true;
}

void JournalWriter::run()
{
    using Clock = std::chrono::steady_clock;
    bool ok = true;
    // The closing frame is written and synced before failed_ is set, because failed_ releases a
    // waiting flush. onFailure_ runs on this thread, without mutex_ held.
    auto fail = [&](journal::StopReason reason) {
        ok = false;
        if (writeStopped(reason))
            (void)sync_();
        failed_.store(true);
        if (onFailure_)
            onFailure_();
    };
    // The head goes out before any queued piece. If it fails, written_ stays 0 and no Stopped
    // frame is written.
    if (first_) {
        const auto started = Clock::now();
        const std::int64_t cpu = PlatformFiles::threadCpuNs();
        std::string head;
        try {
            head = first_();
        } catch (const std::bad_alloc&) {
            fail(journal::StopReason::OutOfMemory);
        }
        if (ok && !write_(head.data(), head.size()))
            fail(journal::StopReason::WriteFailed);
        else if (ok)
            written_ += head.size();
        busyNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
        cpuNs_ += PlatformFiles::threadCpuNs() - cpu;
    }
    std::vector<std::function<std::string()>> batch;
    // Small frames go out together, in one write.
    std::string gathered;
    constexpr std::size_t GatherBytes = std::size_t(1) << 20;
    auto writeOut = [&](const char* data, std::size_t size) {
        if (ok && size > 0 && !write_(data, size))
            fail(journal::StopReason::WriteFailed);
        if (ok)
            written_ += size;
    };
    std::uint64_t written = 0; // pieces written, not yet synced
    std::uint64_t syncedHere = 0;
    Clock::time_point syncDue = Clock::time_point::max();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool flushWanted = waiting_ > 0 && written > syncedHere;
        if (queue_.empty() && !stop_ && !flushWanted)
        {
            // With no sync due, the hour is merely a finite limit; waking after it finds nothing
            // to do and waits again.
            const auto until = syncDue == Clock::time_point::max() ? Clock::now() + std::chrono::hours(1) : syncDue;
            idle_ = true;
            wake_.wait_until(lock, until, [&] {
                return !queue_.empty() || stop_ || waiting_ > 0 || stopAsked_ >= 0 || Clock::now() >= syncDue;
            });
            idle_ = false;
            // The steps that follow the first within a moment come along.
            if (!queue_.empty() && !stop_ && waiting_ == 0)
                wake_.wait_for(lock, GatherDelay, [&] { return stop_ || waiting_ > 0 || stopAsked_ >= 0; });
        }
        // The stop flags are read under the same lock as the swap, so a Stopped frame follows
        // every piece queued before it was asked for.
        batch.swap(queue_);
        const bool stopping = stop_;
        const int stopAsked = std::exchange(stopAsked_, -1);
        lock.unlock();
        const auto started = Clock::now();
        const std::int64_t cpu = PlatformFiles::threadCpuNs();
        for (std::function<std::string()>& make : batch) {
            if (ok) {
                try {
                    const std::string b = make();
                    // A large frame is written directly instead of being copied, but what was
                    // gathered goes first to keep the order: 300 KiB gathered and a 2 MiB frame
                    // make two writes.
                    if (b.size() >= GatherBytes) {
                        writeOut(gathered.data(), gathered.size());
                        gathered.clear();
                        writeOut(b.data(), b.size());
                    } else {
                        gathered += b;
                        if (gathered.size() >= GatherBytes) {
                            writeOut(gathered.data(), gathered.size());
                            gathered.clear();
                        }
                    }
                } catch (const std::bad_alloc&) {
                    // The frames before it stand.
                    writeOut(gathered.data(), gathered.size());
                    gathered.clear();
                    fail(journal::StopReason::OutOfMemory);
                }
            }
            // Counted even when nothing was written, so the count keeps up with queued_.
            ++written;
        }
        writeOut(gathered.data(), gathered.size());
        gathered.clear();
        bool syncNow = false;
        if (stopAsked >= 0) {
            if (ok)
                writeStopped(journal::StopReason(stopAsked));
            ++written;
            syncNow = true;
        }
        if (gathered.capacity() > 4 * GatherBytes)
            std::string().swap(gathered);
        batch.clear();
        // The time runs from the first unsynced batch and later batches do not move it, so steady
        // editing cannot put off the sync forever.
        if (written > syncedHere && syncDue == Clock::time_point::max())
            syncDue = started + SyncInterval;
        lock.lock();
        // Sync when due, when someone waits for it, and at the end.
        const bool waited = waiting_ > 0;
        if (written > syncedHere && (Clock::now() >= syncDue || waited || stopping || syncNow)) {
            lock.unlock();
            if (ok && !sync_())
                fail(journal::StopReason::WriteFailed);
            lock.lock();
            syncedHere = written;
            syncDue = Clock::time_point::max();
        }
        busyNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
        cpuNs_ += PlatformFiles::threadCpuNs() - cpu;
        synced_ = syncedHere;
        done_.notify_all();
        // stopping dates from the swap, so a piece queued since then gets another round.
        if (stopping && queue_.empty())
            return;
        if (syncNow)
            ok = false; // ended: nothing more is written
        // While a flush waits, the pieces stay and are counted unwritten in the next round, so
        // that it reaches its target.
        if (!ok && waiting_ == 0)
            queue_.clear();
    }
}
