#pragma once
// The thread that writes one recovery journal: the window's thread hands it
// framed bytes (append, which only queues them), the writer writes them well
// within 100 ms and syncs them to the disk at least once a second while any
// are unsynced. The first bytes come from a function run on the writer (the
// header, whose file checksum may still be computed).
//
// Only the first step after a quiet spell wakes the writer; it then gathers
// for GatherDelay, so a burst of small steps (moves, typed edits) costs the
// window's thread a queued function each and the writer one write.
//
// A write or sync that fails ends the writing for good: failed() turns true
// and onFailure runs once, on the writer thread. Later appends are dropped,
// so a full disk never stops the program. stop() ends it on purpose after
// what is queued (a change that could not be described). Either way the
// journal closes with a Stopped frame where one still fits: it goes where
// the last whole write ended, over what a failed write left.

#include "table/JournalFormat.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class JournalWriter {
public:
    // The write seam (tests make it fail): false when not every byte went.
    using Write = std::function<bool(const char* data, std::size_t size)>;
    using Sync = std::function<bool()>;
    // Writes at an offset and ends the file after the bytes.
    using WriteAtEnd = std::function<bool(std::uint64_t offset, const char* data, std::size_t size)>;

    static constexpr std::chrono::milliseconds SyncInterval{500};
    static constexpr std::chrono::milliseconds GatherDelay{20};

    JournalWriter(Write write, Sync sync, WriteAtEnd writeAtEnd, std::function<std::string()> first,
                  std::function<void()> onFailure);
    // Writes and syncs what is queued, then ends the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void append(std::string bytes);
    // The bytes make() gives, made on the writer thread.
    void append(std::function<std::string()> make);
    // Waits until everything queued so far is written and synced.
    void flush();
    // Ends the journal after what is queued so far; later appends are
    // dropped. Allocates nothing.
    void stop(journal::StopReason reason) noexcept;
    bool failed() const { return failed_.load(); }
    // Bytes written, and the writer thread's time spent writing and syncing.
    std::uint64_t bytesWritten() const { return written_.load(); }
    std::chrono::nanoseconds busyTime() const { return std::chrono::nanoseconds(busyNs_.load()); }
    // Of that, the processor time (the rest waited for the disk).
    std::chrono::nanoseconds cpuTime() const { return std::chrono::nanoseconds(cpuNs_.load()); }

private:
    void run();
    // The Stopped frame where the last whole write ended.
    bool writeStopped(journal::StopReason reason) noexcept;

    Write write_;
    Sync sync_;
    WriteAtEnd writeAtEnd_;
    std::function<std::string()> first_;
    std::function<void()> onFailure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::function<std::string()>> queue_;
    std::uint64_t queued_ = 0; // pieces handed over, and the ones synced
    std::uint64_t synced_ = 0;
    int waiting_ = 0; // flush() callers
    bool stop_ = false;
    bool idle_ = false; // the writer waits for a first step: wake it
    // stop() asked for the end, with this reason (-1: not asked).
    int stopAsked_ = -1;
    std::atomic<bool> ended_{false};
    std::array<char, journal::StoppedFrameBytes> stoppedFrame_{};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::int64_t> busyNs_{0};
    std::atomic<std::int64_t> cpuNs_{0};
    std::thread thread_;
};
