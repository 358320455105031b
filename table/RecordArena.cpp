#include "table/RecordArena.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

RecordArena::~RecordArena()
{
    clear();
}

RecordArena::RecordArena(RecordArena&& other) noexcept
    : chunks_(std::move(other.chunks_))
    , next_(std::exchange(other.next_, nullptr))
    , end_(std::exchange(other.end_, nullptr))
    , used_(std::exchange(other.used_, 0))
    , held_(std::exchange(other.held_, 0))
{
    other.chunks_.clear();
}

RecordArena& RecordArena::operator=(RecordArena&& other) noexcept
{
    if (this != &other) {
        clear();
        chunks_ = std::move(other.chunks_);
        other.chunks_.clear();
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        used_ = std::exchange(other.used_, 0);
        held_ = std::exchange(other.held_, 0);
    }
    return *this;
}

void RecordArena::clear() noexcept
{
    for (unsigned char* c : chunks_)
        std::free(c);
    chunks_.clear();
    chunks_.shrink_to_fit();
    next_ = end_ = nullptr;
    used_ = held_ = 0;
}

unsigned char* RecordArena::allocate(std::size_t bytes)
{
    // Even sizes keep every block two-byte aligned: a record marks an arena
    // block in the low bit of its address.
    bytes = (bytes + 1) & ~std::size_t(1);
    if (std::size_t(end_ - next_) < bytes) {
        // A record larger than a quarter chunk gets a chunk of its own, so
        // that the current chunk's rest is not thrown away for it.
        const bool own = bytes > ChunkBytes / 4;
        const std::size_t size = own ? bytes : ChunkBytes;
        chunks_.reserve(chunks_.size() + 1);
        auto* c = static_cast<unsigned char*>(std::malloc(size));
        if (!c)
            throw std::bad_alloc();
        chunks_.push_back(c);
        held_ += size;
        used_ += bytes;
        if (own)
            return c; // the current chunk keeps its room for the next records
        next_ = c + bytes;
        end_ = c + size;
        return c;
    }
    unsigned char* p = next_;
    next_ += bytes;
    used_ += bytes;
    return p;
}

Record RecordArena::adopt(unsigned char* block) noexcept
{
    Record r;
    r.bits_ = reinterpret_cast<std::uintptr_t>(block) | Record::ArenaBit;
    return r;
}

Record RecordArena::build(const std::string_view* fields, std::size_t count)
{
    const std::size_t bytes = recordBlockSize(fields, count);
    unsigned char* p = allocate(bytes);
    writeRecordBlock(p, fields, count);
    return adopt(p);
}

Record RecordArena::copy(const Record& record)
{
    if (record.isNull())
        return Record();
    const std::size_t bytes = record.blockSize();
    unsigned char* p = allocate(bytes);
    std::memcpy(p, record.block(), bytes);
    return adopt(p);
}
