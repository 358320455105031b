#include "table/PlatformMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#if defined(__unix__)
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
#if defined(__unix__)
// Chunks of whole huge pages, placed on their boundaries, are asked for as
// huge pages where the system offers them: filling 4 MB then costs two page
// faults instead of a thousand, and unmapping it two pages.
constexpr std::size_t HugePage = std::size_t(2) << 20;
#endif

// Filling huge pages costs about 0.1 ms a megabyte where the system has
// them at hand; where it must first get them (a virtual machine whose host
// took back the memory that lay free) about 1 ms, ten times what 4 KB pages
// cost, which it keeps at hand. After a fill slower than this the next
// chunks take 4 KB pages; then huge pages are tried again.
constexpr double SlowFillMsPerMB = 0.4;
constexpr int SmallPageChunks = 16;
// What a slow fill taught holds for every arena of the process: the chunks of
// a file read on several threads each go to an arena of their own, and each
// would otherwise find out again (the slow fills of 8 workers at once also
// hold up every other mapping of the process).
constexpr int MostSmallPageChunks = SmallPageChunks * 8;
std::atomic<int> smallPagesLeft{0};

bool takeSmallPages() noexcept
{
    int left = smallPagesLeft.load(std::memory_order_relaxed);
    while (left > 0 && !smallPagesLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) { }
    return left > 0;
}

void filledSlowly() noexcept
{
    int left = smallPagesLeft.load(std::memory_order_relaxed);
    while (!smallPagesLeft.compare_exchange_weak(left, std::min(left + SmallPageChunks, MostSmallPageChunks),
                                                 std::memory_order_relaxed)) { }
}

void* mapRoom(std::size_t bytes) noexcept
{
    // Mapped apart from the allocator so that giving it back changes nothing
    // in how the heap behaves.
#if defined(__unix__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(bytes);
#endif
}

void unmapRoom(void* p, std::size_t bytes) noexcept
{
#if defined(__unix__)
    ::munmap(p, bytes);
#else
    (void)bytes;
    std::free(p);
#endif
}
} // namespace

namespace platform {

void* mapChunk(std::size_t size, HugeFill fill, bool& tookSmall, bool hugePages) noexcept
{
    (void)fill; // where there are no huge pages to choose
    (void)hugePages;
    tookSmall = false;
#if defined(__unix__)
    void* p = MAP_FAILED;
#if defined(MADV_HUGEPAGE)
    const bool huge = size % HugePage == 0 && hugePages;
    if (huge && fill == HugeFill::AsLearned && takeSmallPages()) {
        tookSmall = true;
    } else if (huge) {
        // Over-map by one huge page, then cut the ends off to align.
        void* raw = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(raw);
            const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
            if (aligned > start)
                ::munmap(raw, aligned - start);
            if (const std::uintptr_t tail = start + size + HugePage - (aligned + size))
                ::munmap(reinterpret_cast<void*>(aligned + size), tail);
            p = reinterpret_cast<void*>(aligned);
            ::madvise(p, size, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
            // Filled at once where the system can (see below).
            const auto started = std::chrono::steady_clock::now();
            ::madvise(p, size, MADV_POPULATE_WRITE);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
            if (fill == HugeFill::AsLearned && took.count() > SlowFillMsPerMB * double(size >> 20))
                filledSlowly();
#endif
        }
    }
#endif
    // Populated at once: one call maps the pages that records then fill
    // front to back, instead of a page fault every 4 kB.
    if (p == MAP_FAILED)
        p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(size);
#endif
}

void* mapBytes(std::size_t size) noexcept
{
#if defined(__unix__)
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(size);
#endif
}

void unmapChunk(void* p, std::size_t size) noexcept
{
#if defined(__unix__)
    ::munmap(p, size);
#else
    (void)size;
    std::free(p);
#endif
}

void adviseHugePages(void* fromAddress, void* toAddress) noexcept
{
#if defined(__unix__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(fromAddress) + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(toAddress) & ~(HugePage - 1);
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)fromAddress;
    (void)toAddress;
#endif
}

void releasePages(void* fromAddress, void* toAddress) noexcept
{
#if defined(__unix__)
    // Whole pages only.
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(fromAddress) + page - 1) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(toAddress);
    if (from < to) {
#if defined(MADV_NOHUGEPAGE)
        // Else the system's background merging fills the freed pages of a
        // huge-page chunk into whole huge pages again (2 MB per arena).
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_NOHUGEPAGE);
#endif
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
#else
    (void)fromAddress;
    (void)toAddress;
#endif
}

bool readsAtOffsets() noexcept
{
#if defined(__unix__)
    return true;
#else
    return false;
#endif
}

long readAt(int handle, char* buf, std::size_t max, std::uint64_t at) noexcept
{
#if defined(__unix__)
    for (;;) {
        const ssize_t n = ::pread(handle, buf, max, off_t(at));
        if (n >= 0 || errno != EINTR)
            return long(n);
    }
#else
    (void)handle, (void)buf, (void)max, (void)at;
    return -1;
#endif
}

} // namespace platform

bool AddressRoom::take(std::size_t bytes) noexcept
{
    release();
    p_ = mapRoom(bytes);
    if (!p_)
        return false;
    bytes_ = bytes;
    return true;
}

void AddressRoom::release() noexcept
{
    if (!p_)
        return;
    unmapRoom(p_, bytes_);
    p_ = nullptr;
}

bool AddressRoom::available(std::size_t bytes) noexcept
{
    void* p = mapRoom(bytes);
    if (!p)
        return false;
    unmapRoom(p, bytes);
    return true;
}
