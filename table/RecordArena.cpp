/*
 * Cuts record blocks one after another from large chunks mapped straight from the system, and
 * gives a chunk back once all the bytes handed out from it are discarded. The build functions and
 * copy get their room from the current chunk between next_ and end_, and addChunk brings a new one
 * when that runs short. ranges_ stays sorted by address so that a block's chunk is found by binary
 * search, and current_ has to follow each insert and erase in it. An arena has no lock: the thread
 * that fills a chunk ahead works on its own Ahead object and is joined before its result is read.
 */
#include "table/RecordArena.h"

#include "table/PlatformMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// Chunk bytes over all arenas, those of a chunk still being filled ahead included. Atomic because
// arenas may grow and shrink on several threads at once.
std::atomic<std::size_t> mapped{0};
std::atomic<bool> hugePages{true};
std::atomic<bool> ahead{false};

// Chunks come straight from the system, not from the allocator: a freed
// chunk goes back at once instead of staying in a heap that cannot shrink
// past the blocks allocated after it.
void* chunkMemory(std::size_t size, platform::HugeFill fill, bool& tookSmall) noexcept
{
    void* p = platform::mapChunk(size, fill, tookSmall, hugePages.load(std::memory_order_relaxed));
    if (p)
        mapped += size;
    return p;
}

// size has to be what is still mapped at p: after cutRest has given away a tail, the range's
// shortened end counts, not the size first asked for.
void freeChunk(void* p, std::size_t size) noexcept
{
    mapped -= size;
    platform::unmapChunk(p, size);
}

} // namespace

// One chunk in the making. The thread writes chunk and tookSmall, and the arena reads them only
// after join, so they need no lock. The thread must be joined before this is destroyed, since
// destroying a joinable std::thread ends the program.
struct RecordArena::Ahead {
    std::thread thread;
    std::size_t size = 0;
    void* chunk = nullptr;
    bool tookSmall = false;
};

RecordArena::RecordArena() = default;

RecordArena::~RecordArena()
{
    clear();
}

void RecordArena::fillAhead(bool on) noexcept
{
    ahead.store(on, std::memory_order_relaxed);
}

// Does nothing while a chunk is already under way, so an arena has one chunk ahead at most.
void RecordArena::fillNext(std::size_t size) noexcept
{
    if (!(fillsAhead_ || ahead.load(std::memory_order_relaxed)) || ahead_)
        return;
    try {
        auto next = std::make_unique<Ahead>();
        // The thread gets the address of the Ahead object itself, which stays put on the heap when
        // the arena, and with it the unique_ptr, is moved.
        Ahead* a = next.get();
        a->size = size;
        // Counted from the start, as memory the arena asked for.
        mapped += size;
        try {
            // fill_ is copied into the thread, which must not read the arena: it may be moved or
            // changed meanwhile.
            a->thread = std::thread([a, fill = fill_] {
                a->chunk = platform::mapChunk(a->size, fill, a->tookSmall, hugePages.load(std::memory_order_relaxed));
            });
        } catch (...) {
            mapped -= size;
            throw;
        }
        ahead_ = std::move(next);
    } catch (const std::exception&) {
        // Then the next chunk is mapped when it is needed.
    }
}

// Waits for the chunk being filled and hands it over if the size fits. Null means there was none,
// mapping it failed, or setChunkBytes changed the size in between; addChunk then maps one itself.
// The bytes fillNext counted stay counted for a chunk handed over and are taken off otherwise.
void* RecordArena::takeAhead(std::size_t size, bool& tookSmall) noexcept
{
    if (!ahead_)
        return nullptr;
    ahead_->thread.join();
    void* c = ahead_->chunk;
    if (!c) {
        mapped -= ahead_->size;
    } else if (ahead_->size == size) {
        tookSmall = ahead_->tookSmall;
    } else {
        freeChunk(c, ahead_->size);
        c = nullptr;
    }
    ahead_.reset();
    return c;
}

// Has to wait for the thread even though its chunk is not wanted. freeChunk corrects the count
// itself, so only a failed mapping needs the subtraction here.
void RecordArena::dropAhead() noexcept
{
    if (!ahead_)
        return;
    ahead_->thread.join();
    if (ahead_->chunk)
        freeChunk(ahead_->chunk, ahead_->size);
    else
        mapped -= ahead_->size;
    ahead_.reset();
}

// Chunks do not move, so next_ and end_ remain valid in the new arena. The source is left without
// chunks but keeps its chunk size, and its next record starts a fresh chunk.
RecordArena::RecordArena(RecordArena&& other) noexcept
    : ranges_(std::move(other.ranges_)),
      current_(std::exchange(other.current_, 0)),
      next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      used_(std::exchange(other.used_, 0)),
      held_(std::exchange(other.held_, 0)),
      fill_(std::exchange(other.fill_, platform::HugeFill::AsLearned)),
      smallChunks_(std::exchange(other.smallChunks_, 0)),
      chunkBytes_(other.chunkBytes_),
      ahead_(std::move(other.ahead_)),
      fillsAhead_(std::exchange(other.fillsAhead_, false))
{
    other.ranges_.clear();
}

RecordArena& RecordArena::operator=(RecordArena&& other) noexcept
{
    if (this != &other) {
        // The arena's own chunks go first; once ranges_ is overwritten nothing would know their
        // addresses.
        clear();
        ranges_ = std::move(other.ranges_);
        other.ranges_.clear();
        current_ = std::exchange(other.current_, 0);
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        used_ = std::exchange(other.used_, 0);
        held_ = std::exchange(other.held_, 0);
        fill_ = std::exchange(other.fill_, platform::HugeFill::AsLearned);
        smallChunks_ = std::exchange(other.smallChunks_, 0);
        chunkBytes_ = other.chunkBytes_;
        ahead_ = std::move(other.ahead_);
        fillsAhead_ = std::exchange(other.fillsAhead_, false);
    }
    return *this;
}

// The chunk size survives a clear, while the fill choices go back to their defaults.
void RecordArena::clear() noexcept
{
    dropAhead();
    for (const Range& r : ranges_)
        freeChunk(reinterpret_cast<void*>(r.begin), r.end - r.begin);
    ranges_.clear();
    ranges_.shrink_to_fit();
    current_ = 0;
    next_ = end_ = nullptr;
    used_ = held_ = 0;
    fill_ = platform::HugeFill::AsLearned;
    fillsAhead_ = false;
    smallChunks_ = 0;
}

unsigned char* RecordArena::addChunk(std::size_t size, bool own)
{
    // Room is made before anything is mapped, so that the insert below cannot throw and lose the
    // chunk.
    ranges_.reserve(ranges_.size() + 1);
    bool tookSmall = false;
    // A chunk for a single block leaves the one filled ahead alone: that one is meant to become
    // the next current chunk.
    auto* c = static_cast<unsigned char*>(own ? nullptr : takeAhead(size, tookSmall));
    if (!c)
        c = static_cast<unsigned char*>(chunkMemory(size, fill_, tookSmall));
    // A Record keeps the address and its flag bits in one value (see adopt), so a chunk whose last
    // byte fails Record::holds is of no use and counts as out of memory.
    if (c && !Record::holds(c + size - 1)) {
        freeChunk(c, size);
        c = nullptr;
    }
    if (!c)
        throw std::bad_alloc();
    // An own chunk is one block; the current one's use is known once the
    // next chunk takes over.
    const Range range{reinterpret_cast<std::uintptr_t>(c), reinterpret_cast<std::uintptr_t>(c) + size,
                      own ? size : 0, 0};
    const auto at = std::size_t(std::upper_bound(ranges_.begin(), ranges_.end(), range,
                                                 [](const Range& a, const Range& b) { return a.begin < b.begin; })
                                - ranges_.begin());
    ranges_.insert(ranges_.begin() + std::ptrdiff_t(at), range);
    held_ += size;
    if (tookSmall)
        ++smallChunks_;
    const bool hadCurrent = next_ != nullptr;
    // An insert at or below the current chunk's index pushes it up by one. Without this step next_
    // would cut from one chunk while the bookkeeping went to another.
    if (hadCurrent && at <= current_)
        ++current_;
    if (!own) {
        // Read after the shift above, so it names the outgoing chunk at its new place.
        const std::size_t previous = current_;
        if (hadCurrent)
            ranges_[previous].used = std::size_t(next_ - reinterpret_cast<unsigned char*>(ranges_[previous].begin));
        current_ = at;
        next_ = c;
        end_ = c + size;
        // The chunk given up may hold nothing any more (its records were
        // all edited while it was the current one).
        if (hadCurrent && ranges_[previous].discarded >= ranges_[previous].used)
            freeRange(previous);
        fillNext(size);
    }
    return c;
}

// Sizes are rounded up first, so next_ moves in steps of the block alignment. In an empty arena
// both pointers are null and the room is 0, which leads to the first chunk. With 4 MB chunks, a
// block of 1.5 MB that does not fit gets its own chunk, while one of 900 KB starts a new current
// chunk and the old rest stays unused.
unsigned char* RecordArena::allocate(std::size_t bytes)
{
    bytes = footprintOf(bytes);
    if (std::size_t(end_ - next_) < bytes) {
        // A record larger than a quarter chunk gets a chunk of its own, so
        // that the current chunk's rest is not thrown away for it.
        if (bytes > chunkBytes_ / 4) {
            unsigned char* c = addChunk(bytes, true);
            used_ += bytes;
            return c; // the current chunk keeps its room for the next records
        }
        addChunk(chunkBytes_, false);
    }
    unsigned char* p = next_;
    next_ += bytes;
    used_ += bytes;
    return p;
}

// Sets ArenaBit in the address, which loses nothing only as long as that bit is clear in a block's
// address.
Record RecordArena::adopt(unsigned char* block) noexcept
{
    Record r;
    r.setBits(reinterpret_cast<std::uintptr_t>(block) | Record::ArenaBit);
    return r;
}

// The size and the writing must be given the same arguments, since the block is cut to just the
// size computed first.
Record RecordArena::build(const std::string_view* fields, std::size_t count, const KeptLine* kept)
{
    const std::size_t bytes = recordBlockSize(fields, count, kept);
    unsigned char* p = allocate(bytes);
    writeRecordBlock(p, fields, count, kept);
    return adopt(p);
}

namespace {
// Most fields are short: fixed-size moves that may overlap instead of a call.
inline void copySmall(unsigned char* dst, const char* src, std::size_t len) noexcept
{
    // Two moves cover the whole range: for 11 bytes they write 0 to 7 and 3 to 10, and the bytes
    // in the overlap are written twice with the same values.
    if (len >= 8 && len <= 16) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + len - 8, src + len - 8, 8);
    } else if (len >= 4 && len < 8) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + len - 4, src + len - 4, 4);
    } else if (len < 4) {
        for (std::size_t k = 0; k < len; ++k)
            dst[k] = static_cast<unsigned char>(src[k]);
    } else {
        std::memcpy(dst, src, len);
    }
}

// Writes the offsets, W bytes each, and the field bytes right behind them. An offset is the end of
// its field counted from the start of the data, so a field begins where the one before it ends:
// lengths 3, 0 and 5 give 3, 3 and 8.
template <std::size_t W>
void writeBounds(unsigned char* offsets, const char* base, const std::size_t* begin, const std::size_t* end,
                 std::size_t n) noexcept
{
    unsigned char* data = offsets + n * W;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t len = end[i] - begin[i];
        copySmall(data + at, base + begin[i], len);
        at += len;
        writeFieldOffset<W>(offsets + i * W, static_cast<std::uint32_t>(at));
    }
}
} // namespace

// total has to equal the sum of all end[i] - begin[i], because it sizes the block and picks the
// offset width. The limits are checked before room is taken, so a record that is too long leaves
// the arena as it was.
Record RecordArena::buildBounds(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                                std::size_t total, const KeptLine* kept)
{
    if (n > 0xFFFF)
        throw std::length_error("too many fields");
    if (total > 0xFFFFFFFFu || (kept && kept->bytes.size() > 0xFFFFFFFFu))
        throw std::length_error("record too long");
    // The last offset equals total, so total decides the width for all of them: 255 bytes still
    // fit one-byte offsets, 256 need two and 65536 need four.
    const std::size_t w = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : 4;
    unsigned char* p = allocate(recordHeaderSize(n, w, kept) + n * w + total + keptLineSize(kept));
    unsigned char* const o = p + writeRecordHeader(p, n, w, kept);
    switch (w) {
    case 1: writeBounds<1>(o, base, begin, end, n); break;
    case 2: writeBounds<2>(o, base, begin, end, n); break;
    default: writeBounds<4>(o, base, begin, end, n); break;
    }
    if (kept)
        writeKeptLine(o + n * w + total, *kept);
    return adopt(p);
}

namespace {
// Lays out the same bytes as writeBounds but moves at least 16 per field, even for an empty one.
// The fields have to go in from first to last, since each overwrites what the one before it
// spilled.
template <std::size_t W>
void writePadded(unsigned char* offsets, const char* base, const std::size_t* begin, const std::size_t* end,
                 std::size_t n) noexcept
{
    unsigned char* data = offsets + n * W;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t len = end[i] - begin[i];
        const char* src = base + begin[i];
        unsigned char* dst = data + at;
        // Whole 16-byte moves: the bytes past the field are overwritten by
        // the next field, or land in the spare bytes after the block.
        unsigned char chunk[16];
        std::memcpy(chunk, src, 16);
        std::memcpy(dst, chunk, 16);
        // A field of 20 bytes takes two moves and spills 12 bytes. An empty field spills 16, which
        // is the most possible and the reason for the size of Spare.
        for (std::size_t k = 16; k < len; k += 16) {
            std::memcpy(chunk, src + k, 16);
            std::memcpy(dst + k, chunk, 16);
        }
        at += len;
        writeFieldOffset<W>(offsets + i * W, static_cast<std::uint32_t>(at));
    }
}
} // namespace

Record RecordArena::buildPadded(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                                std::size_t total, const KeptLine* kept)
{
    constexpr std::size_t Spare = 16;
    const std::size_t keptBytes = keptLineSize(kept);
    // This path knows only one- and two-byte offsets and gives no record a chunk of its own, so
    // longer records and kept lines above 512 KB take the general way.
    if (n > 0xFFFF || total > 0xFFFF || keptBytes > ChunkBytes / 8)
        return buildBounds(base, begin, end, n, total, kept);
    const std::size_t w = total <= 0xFF ? 1 : 2;
    const std::size_t bytes = footprintOf(recordHeaderSize(n, w, kept) + n * w + total + keptBytes);
    // The spare bytes must be free but are not handed out: next_ moves on by the block alone, and
    // the next record overwrites the spill.
    if (std::size_t(end_ - next_) < bytes + Spare)
        addChunk(chunkBytes_, false);
    unsigned char* p = next_;
    next_ += bytes;
    used_ += bytes;
    unsigned char* const o = p + writeRecordHeader(p, n, w, kept);
    if (w == 1)
        writePadded<1>(o, base, begin, end, n);
    else
        writePadded<2>(o, base, begin, end, n);
    // Comes after the fields, because the last one's spill lands where the kept line goes.
    if (kept)
        writeKeptLine(o + n * w + total, *kept);
    return adopt(p);
}

// The source must not be discarded before the copy: allocate may change chunks, and addChunk then
// frees the old one if nothing in it is in use.
Record RecordArena::copy(const Record& record)
{
    if (record.isNull())
        return Record();
    const std::size_t bytes = record.blockSize();
    unsigned char* p = allocate(bytes);
    std::memcpy(p, record.block(), bytes);
    return adopt(p);
}

// The chunk keeps its full range, so next_ goes on cutting from it and the byte counts do not
// change.
void RecordArena::releaseRest() noexcept
{
    dropAhead();
    // Whole pages only, past the last record.
    if (next_)
        platform::releasePages(next_, end_);
}

void RecordArena::cutRest() noexcept
{
    if (!next_)
        return;
    constexpr std::uintptr_t page = 4096;
    // Rounded up to a page start, so the page holding the end of the last record stays: next_ at
    // 0x5010 gives 0x6000, and next_ at 0x5000 stays there.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(next_) + page - 1) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(end_);
    if (from >= to)
        return;
    freeChunk(reinterpret_cast<void*>(from), to - from);
    held_ -= to - from;
    // The range has to end where the mapping now ends, since clear and freeRange unmap from begin
    // to end.
    ranges_[current_].end = from;
    end_ = reinterpret_cast<unsigned char*>(from);
}

std::size_t RecordArena::mappedBytes() noexcept
{
    return mapped.load();
}

// Applies to chunks mapped from now on; one already being filled ahead keeps the choice it was
// started with.
void RecordArena::fillHugePagesAlways(bool on) noexcept
{
    fill_ = on ? platform::HugeFill::Always : platform::HugeFill::AsLearned;
}

// The comparison is strict: of 16 chunks, 2 small ones are not yet many, 3 are.
bool RecordArena::manySmallPages() const noexcept
{
    // An eighth of 4 KB chunks already costs a close about 0.01 s per
    // gigabyte of table (4 KB pages: 0.075 s per gigabyte to unmap).
    return smallChunks_ * 8 > ranges_.size();
}

void RecordArena::useHugePages(bool on) noexcept
{
    hugePages.store(on, std::memory_order_relaxed);
}

// rangeOf only searches here. It is not const because discard changes the range through the
// iterator it returns.
bool RecordArena::owns(const Record& record) const noexcept
{
    if (!record.inArena())
        return false;
    return const_cast<RecordArena*>(this)->rangeOf(reinterpret_cast<std::uintptr_t>(record.block())) != ranges_.end();
}

// Steps back from the first range that begins above p to the only one that could hold it, then
// checks its exclusive end. With ranges 100 to 200 and 300 to 400, 250 leads to the first and
// fails there.
std::vector<RecordArena::Range>::iterator RecordArena::rangeOf(std::uintptr_t p) noexcept
{
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), p,
                               [](std::uintptr_t v, const Range& r) { return v < r.begin; });
    if (it == ranges_.begin())
        return ranges_.end();
    --it;
    return p < it->end ? it : ranges_.end();
}

bool RecordArena::discard(const Record& record) noexcept
{
    return record.inArena() && discard(record, footprint(record));
}

// bytes has to be the rounded footprint, as allocate counted it. With smaller sizes discarded
// would not reach used, and the chunk would stay.
bool RecordArena::discard(const Record& record, std::size_t bytes) noexcept
{
    if (!record.inArena())
        return false;
    const auto it = rangeOf(reinterpret_cast<std::uintptr_t>(record.block()));
    if (it == ranges_.end())
        return false;
    it->discarded += bytes;
    // The current chunk's used is still 0, so the comparison below would free it at its first
    // discard. addChunk makes the same check once the chunk is given up.
    const auto at = std::size_t(it - ranges_.begin());
    // Nothing in the chunk is read any more: edits in table order (a
    // replace over every record) give the old chunks back as they go,
    // instead of holding the old bytes until a relayout.
    if (!(next_ && at == current_) && it->discarded >= it->used)
        freeRange(at);
    return true;
}

// Needs a final used count, so it is not for the chunk being cut from. Entries above at move down
// by one, and current_ with them.
void RecordArena::freeRange(std::size_t at) noexcept
{
    const Range r = ranges_[at];
    used_ -= r.used;
    held_ -= r.end - r.begin;
    freeChunk(reinterpret_cast<void*>(r.begin), r.end - r.begin);
    ranges_.erase(ranges_.begin() + std::ptrdiff_t(at));
    if (next_ && at < current_)
        --current_;
}

// absorb is noexcept, so a failed allocation inside it would end the program. No chunk may be
// added between the two calls, or the room is used up.
void RecordArena::reserveFor(const RecordArena& part)
{
    ranges_.reserve(ranges_.size() + part.ranges_.size());
}

void RecordArena::absorb(RecordArena& part) noexcept
{
    part.dropAhead();
    if (part.ranges_.empty())
        return;
    // part's current chunk becomes an ordinary one here. Left at 0, its used count would let the
    // first discard free it with live records inside.
    if (part.next_)
        part.ranges_[part.current_].used
            = std::size_t(part.next_ - reinterpret_cast<unsigned char*>(part.ranges_[part.current_].begin));
    // The merge shifts entries, so the current chunk is remembered by its address and looked up
    // again afterwards.
    const std::uintptr_t current = next_ ? ranges_[current_].begin : 0;
    const auto middle = std::ptrdiff_t(ranges_.size());
    // Room was reserved: these do not allocate.
    ranges_.insert(ranges_.end(), part.ranges_.begin(), part.ranges_.end());
    const auto byBegin = [](const Range& a, const Range& b) { return a.begin < b.begin; };
    std::inplace_merge(ranges_.begin(), ranges_.begin() + middle, ranges_.end(), byBegin);
    if (next_)
        current_ = std::size_t(rangeOf(current) - ranges_.begin());
    used_ += part.used_;
    held_ += part.held_;
    smallChunks_ += part.smallChunks_;
    // The chunks belong to this arena now; emptying part keeps its destructor from unmapping them.
    part.ranges_.clear();
    part.current_ = 0;
    part.next_ = part.end_ = nullptr;
    part.used_ = part.held_ = 0;
    part.smallChunks_ = 0;
}
