#pragma once
// The table core's memory straight from the system (memory maps and their
// advice), in one place: record chunks, giving their unused pages back, and
// address space kept free for the view; and reading a file at an offset.
// Elsewhere, the allocator.

#include <cstddef>
#include <cstdint>

namespace platform {

// Whether huge pages are taken however slowly the system fills them, or
// only while they fill fast: after a slow fill the process's next chunks
// take 4 KB pages for a while, then huge pages are tried again.
enum class HugeFill { AsLearned, Always };
// A chunk of `size` bytes for records, mapped apart from the allocator so that
// a freed chunk goes back at once; huge pages as `fill` says, and `tookSmall`
// tells that it took 4 KB pages for that reason. nullptr when memory ran out.
void* mapChunk(std::size_t size, HugeFill fill, bool& tookSmall, bool hugePages) noexcept;
void unmapChunk(void* p, std::size_t size) noexcept;
// Bytes mapped apart from the allocator, in 4 KB pages filled as they are
// written (a buffer used again and again); freed with unmapChunk.
void* mapBytes(std::size_t size) noexcept;
// Asks for huge pages for the whole huge pages of [from, to), memory not
// written yet (a large buffer filled once): a few page faults instead of one
// per 4 KB.
void adviseHugePages(void* from, void* to) noexcept;
// Gives the whole pages of [from, to) back to the system; they come back,
// empty, when written.
void releasePages(void* from, void* to) noexcept;

// Reading a file at an offset without moving its position, on any thread
// (the workers of a load read their own chunks): the bytes read, 0 at the
// end, -1 with errno set on an error. Where the system has no such read,
// readsAtOffsets() is false and the file is read in turn.
bool readsAtOffsets() noexcept;
long readAt(int handle, char* buf, std::size_t max, std::uint64_t at) noexcept;

} // namespace platform

// Address space kept free for someone else (the view, which cannot survive
// memory running out while it takes new rows): never touched, it costs no
// memory unless the system counts what a process may use (a limit, strict
// accounting), which is where it is needed.
class AddressRoom {
public:
    AddressRoom() = default;
    ~AddressRoom() { release(); }
    AddressRoom(const AddressRoom&) = delete;
    AddressRoom& operator=(const AddressRoom&) = delete;

    // Takes `bytes` (giving back what was held); false when they are not there.
    bool take(std::size_t bytes) noexcept;
    void release() noexcept;
    bool held() const { return p_ != nullptr; }
    // The size last taken.
    std::size_t bytes() const { return bytes_; }
    // Whether `bytes` could be taken now (taken and given back at once).
    static bool available(std::size_t bytes) noexcept;

private:
    void* p_ = nullptr;
    std::size_t bytes_ = 0;
};
