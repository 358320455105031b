#pragma once
// For a test linked with the mmap wrapper: arena chunks are the program's
// only anonymous maps with reserve, so setting chunksLeft to N lets N more
// be mapped and refuses the next (on whichever thread asks), as a system
// out of memory would. Include it once, in the test's own file.

#if defined(TABRIX_WRAPPED_MMAP)
#include <atomic>
#include <cerrno>
#include <sys/mman.h>

namespace {
std::atomic<int> chunksLeft{-1}; // -1: no refusal
}

extern "C" void* __real_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
extern "C" void* __wrap_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if ((flags & MAP_ANONYMOUS) && !(flags & MAP_NORESERVE) && chunksLeft.load() >= 0) {
        if (chunksLeft.fetch_sub(1) <= 0) {
            chunksLeft.store(0);
            errno = ENOMEM;
            return MAP_FAILED;
        }
    }
    return __real_mmap(addr, length, prot, flags, fd, offset);
}
#endif
