#pragma once
// Where a table's records live: large chunks that records are cut from one
// after another. Loading a million records costs a few dozen allocations
// instead of a million, records read in table order lie side by side, and a
// closing table frees its chunks instead of every record.

#include "table/PlatformMemory.h"
#include "table/Record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class RecordArena {
public:
    static constexpr std::size_t ChunkBytes = std::size_t(4) << 20;

    RecordArena();
    ~RecordArena();
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    RecordArena(RecordArena&& other) noexcept;
    RecordArena& operator=(RecordArena&& other) noexcept;

    // A record of the fields, in the arena. Throws std::bad_alloc, or
    // std::length_error for a record no block can hold.
    Record build(const std::string_view* fields, std::size_t count, const KeptLine* kept = nullptr);
    Record build(const std::vector<std::string_view>& fields, const KeptLine* kept = nullptr)
    {
        return build(fields.data(), fields.size(), kept);
    }
    // A record of the n fields base[begin[i], end[i]) whose bytes total
    // `total`, written in one pass. Throws as build does.
    Record buildBounds(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                       std::size_t total, const KeptLine* kept = nullptr);
    // As buildBounds, for bounds into bytes that stay readable for 16 bytes
    // past every field's end (a line reader's run): fields move 16 bytes at a
    // time, and the chunk keeps 16 spare bytes after the block for that.
    Record buildPadded(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                       std::size_t total, const KeptLine* kept = nullptr);
    // A copy of the record in the arena.
    Record copy(const Record& record);

    // The record's block is no longer used (its slot holds another record
    // now, or it went): a chunk whose blocks are all discarded goes back to
    // the system at once, except the chunk records are being cut from. False
    // when the block is not in this arena. A block must be discarded once at
    // most; one never discarded only keeps its chunk.
    bool discard(const Record& record) noexcept;
    // The same for a block whose footprint is known (not read from it again).
    bool discard(const Record& record, std::size_t bytes) noexcept;

    // Frees every chunk. Records still pointing into them must be gone (or
    // never be read again).
    void clear() noexcept;

    // Gives the pages of the current chunk that no record uses yet back to
    // the system (they come back, empty, when records need them): after a
    // load, the rest of the last chunk costs no memory.
    void releaseRest() noexcept;
    // Gives the pages of the current chunk past its last record back for
    // good: the chunk ends there, the next record starts a new one. For an
    // arena that takes no more records (a chunk of a file read on a worker),
    // whose unused room would still count where a limit bounds the data.
    void cutRest() noexcept;
    // Bytes every arena of the process holds in chunks (for memory accounting).
    static std::size_t mappedBytes() noexcept;
    // Whether new chunks are asked for as huge pages (on unless turned off;
    // the benchmark compares both).
    static void useHugePages(bool on) noexcept;
    // Whether each arena maps and fills its next chunk on a thread of its
    // own while records are cut from the current one (off unless turned on:
    // a run without a window has cores to spare while it loads, and filling
    // a chunk is a good part of a load's time).
    static void fillAhead(bool on) noexcept;
    // The same for this arena alone, whatever the setting above: a relayout
    // fills its arena in idle slices, which a chunk mapped and filled
    // in one of them (tens of milliseconds where huge pages are slow to come
    // by) would make long.
    void setFillsAhead(bool on) noexcept { fillsAhead_ = on; }
    // Huge pages that are slow to fill (memory the system must fetch first)
    // make the next chunks take 4 KB pages: a load is then faster, a close
    // slower. True when more than an eighth of the chunks took 4 KB pages so.
    bool manySmallPages() const noexcept;
    // For work in the background (a relayout): huge pages however slowly
    // they fill; off again gives the choice back.
    void fillHugePagesAlways(bool on) noexcept;
    // Arena bytes a block of `bytes` takes, and a record's block.
    static constexpr std::size_t footprintOf(std::size_t bytes) noexcept
    {
        return (bytes + Record::BlockAlignment - 1) & ~(Record::BlockAlignment - 1);
    }
    static std::size_t footprint(const Record& record) noexcept { return footprintOf(record.blockSize()); }
    // The record's block lies in one of this arena's chunks.
    bool owns(const Record& record) const noexcept;

    // The size of the chunks records are cut from (ChunkBytes unless set):
    // an arena of a known share of records wastes less of its last chunk.
    void setChunkBytes(std::size_t bytes) noexcept { chunkBytes_ = bytes; }

    // Taking in the chunks of an arena whose records were built elsewhere
    // (a chunk of a file read on another thread): room for them first
    // (throws std::bad_alloc), then the chunks, which stay where they are
    // (releaseRest part first: this costs no system call). part is left
    // empty; its records are now this arena's.
    void reserveFor(const RecordArena& part);
    void absorb(RecordArena& part) noexcept;

    // Bytes handed out to records, and bytes the chunks hold.
    std::size_t bytesUsed() const noexcept { return used_; }
    std::size_t bytesHeld() const noexcept { return held_; }

private:
    unsigned char* allocate(std::size_t bytes);
    // Maps a chunk of `size` bytes; it becomes the current one unless `own`.
    unsigned char* addChunk(std::size_t size, bool own);
    static Record adopt(unsigned char* block) noexcept;
    // The chunk being filled ahead: taken (waited for) by the next addChunk
    // of a current chunk, given back by clear, releaseRest and absorb.
    struct Ahead;
    void fillNext(std::size_t size) noexcept;
    void* takeAhead(std::size_t size, bool& tookSmall) noexcept;
    void dropAhead() noexcept;
    std::unique_ptr<Ahead> ahead_;
    bool fillsAhead_ = false;

    // The chunks' address ranges, ordered by address (for owns()), with the
    // bytes handed out from each (known for the current chunk once the next
    // one takes over: cutting a block costs no bookkeeping) and how many of
    // them were discarded.
    struct Range {
        std::uintptr_t begin, end;
        std::size_t used = 0;
        std::size_t discarded = 0;
    };
    // The chunk holding p, or ranges_.end().
    std::vector<Range>::iterator rangeOf(std::uintptr_t p) noexcept;
    // Gives chunk `at` back to the system.
    void freeRange(std::size_t at) noexcept;
    std::vector<Range> ranges_;
    std::size_t current_ = 0; // index of the chunk next_ cuts from
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
    std::size_t used_ = 0;
    std::size_t held_ = 0;
    platform::HugeFill fill_ = platform::HugeFill::AsLearned;
    std::size_t smallChunks_ = 0; // chunks that took 4 KB pages so
    std::size_t chunkBytes_ = ChunkBytes;
};
