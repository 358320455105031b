/*
 * Packs a record's fields into one block, and copies, measures and edits such blocks. Building
 * walks the fields twice: recordBlockSize adds up the lengths and throws when a limit is passed,
 * then writeRecordBlock fills the block with no checks of its own, so both must get the same
 * arguments. Edits leave the old block untouched: they gather views into it, build a second record
 * and move that in, so a throw on the way leaves the record as it was.
 */
#include "table/Record.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// The largest offset stored is the last field's end, which equals total: 255 bytes still take
// one-byte offsets, 256 need two.
std::size_t widthFor(std::size_t total) noexcept
{
    if (total <= 0xFF)
        return 1;
    if (total <= 0xFFFF)
        return 2;
    return 4;
}
} // namespace

void Record::release() noexcept
{
    const std::uint64_t b = bits();
    if (b && !(b & ArenaBit))
        std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(b)));
    setBits(0);
}

namespace {
// A heap block for a record, or std::bad_alloc.
unsigned char* heapBlock(std::size_t bytes)
{
    auto* p = static_cast<unsigned char*>(std::malloc(bytes));
    // setBits would cut off an address beyond the 48 bits, and on x86-64 a set bit 47 would pass
    // for the arena mark, so release() would never free the block.
    if (p && !Record::holds(p)) {
        std::free(p);
        p = nullptr;
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

Record::Record(const std::vector<std::string>& fields)
{
    std::vector<std::string_view> views(fields.begin(), fields.end());
    build(views.data(), views.size());
}

Record::Record(const std::vector<std::string_view>& fields)
{
    build(fields.data(), fields.size());
}

Record::Record(const std::string_view* fields, std::size_t count, const KeptLine* kept)
{
    build(fields, count, kept);
}

Record::Record(const Record& other)
{
    if (!other.isNull()) {
        const std::size_t n = other.blockSize();
        unsigned char* p = heapBlock(n);
        // Offsets count from the start of the field bytes, not from an address, so a plain byte
        // copy is a valid block, kept line included.
        std::memcpy(p, other.block(), n);
        setBits(reinterpret_cast<std::uintptr_t>(p));
    }
}

Record& Record::operator=(const Record& other)
{
    if (this != &other) {
        // The copy comes first: if it throws, this record still has its old block.
        Record copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::size_t recordBlockSize(const std::string_view* fields, std::size_t count, const KeptLine* kept)
{
    // The header has two bytes for the count.
    if (count > 0xFFFF)
        throw std::length_error("too many fields");
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += fields[i].size();
    if (total > 0xFFFFFFFFu)
        throw std::length_error("record too long");
    if (kept && kept->bytes.size() > 0xFFFFFFFFu)
        throw std::length_error("record too long");
    const std::size_t w = widthFor(total);
    // Fields "ab", "" and "cde" take 1 + 3 * 1 + 5 = 9 bytes. With a kept line of shape AllQuoted
    // the header grows to three bytes and one byte follows: 12.
    return recordHeaderSize(count, w, kept) + count * w + total + keptLineSize(kept);
}

namespace {
// Stores where each field ends: lengths 2, 0 and 3 give 2, 2, 5, so an empty field repeats the end
// before it.
template <std::size_t W>
void writeFields(unsigned char* offsets, const std::string_view* fields, std::size_t count) noexcept
{
    unsigned char* data = offsets + count * W;
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t len = fields[i].size();
        // An empty view may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (len)
            std::memcpy(data + end, fields[i].data(), len);
        end += len;
        writeFieldOffset<W>(offsets + i * W, static_cast<std::uint32_t>(end));
    }
}
} // namespace

std::size_t writeKeptLine(unsigned char* p, const KeptLine& kept) noexcept
{
    const bool marksQuotes = kept.shape == KeptLine::AllQuoted || kept.shape == KeptLine::Marked;
    // Marked with line end 2 and no quotes in the fields gives 12 + 2 + 16 = 0x1E.
    p[0] = static_cast<unsigned char>((kept.shape << 2) | (kept.lineEnd & 3)
                                      | (marksQuotes && kept.noQuoteInFields ? 0x10 : 0));
    // No length is stored here: keptFrom works it out as (count + 7) / 8, so bytes must have just
    // that size.
    if (kept.shape == KeptLine::Marked) {
        std::memcpy(p + 1, kept.bytes.data(), kept.bytes.size());
        return 1 + kept.bytes.size();
    }
    if (kept.shape != KeptLine::Own)
        return 1;
    const auto len = static_cast<std::uint32_t>(kept.bytes.size());
    writeFieldOffset<4>(p + 1, len);
    if (len)
        std::memcpy(p + 5, kept.bytes.data(), len);
    return 5 + len;
}

void writeRecordBlock(unsigned char* p, const std::string_view* fields, std::size_t count,
                      const KeptLine* kept) noexcept
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += fields[i].size();
    const std::size_t w = widthFor(total);
    unsigned char* const o = p + writeRecordHeader(p, count, w, kept);
    switch (w) {
    case 1: writeFields<1>(o, fields, count); break;
    case 2: writeFields<2>(o, fields, count); break;
    default: writeFields<4>(o, fields, count); break;
    }
    if (kept)
        writeKeptLine(o + count * w + total, *kept);
}

// Overwrites the bits without releasing a block, so it may only run on a record that holds none.
void Record::build(const std::string_view* fields, std::size_t count, const KeptLine* kept)
{
    unsigned char* p = heapBlock(recordBlockSize(fields, count, kept));
    writeRecordBlock(p, fields, count, kept);
    setBits(reinterpret_cast<std::uintptr_t>(p));
}

KeptLine Record::keptLine() const noexcept
{
    return keepsLine() ? keptFrom(keptAt()) : KeptLine();
}

std::size_t Record::blockSize() const noexcept
{
    const std::size_t n = size();
    if (isNull())
        return 0;
    // The last end offset is the sum of all field lengths; with no fields there is no offset to
    // read.
    const std::size_t fieldsEnd = headerBytes() + n * width() + (n ? endOffset(n - 1) : 0);
    if (!keepsLine())
        return fieldsEnd;
    const KeptLine k = keptLine();
    return fieldsEnd + keptLineSize(&k);
}

std::vector<std::string> Record::fields() const
{
    std::vector<std::string> out;
    const std::size_t n = size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(field(i));
    return out;
}

void Record::setField(std::size_t i, std::string_view value)
{
    const std::size_t n = size();
    if (i >= n)
        return;
    std::string keep(value); // value may point into this record
    std::vector<std::string_view> views;
    views.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        views.push_back(k == i ? std::string_view(keep) : field(k));
    // Built without a kept line, so an edited record no longer keeps the one it had.
    Record rebuilt(views);
    *this = std::move(rebuilt);
}

void Record::insertField(std::size_t i, std::string_view value)
{
    const std::size_t n = size();
    if (i > n)
        i = n;
    std::string keep(value);
    std::vector<std::string_view> views;
    views.reserve(n + 1);
    for (std::size_t k = 0; k < n; ++k) {
        if (k == i)
            views.push_back(keep);
        views.push_back(field(k));
    }
    // The loop stops before index n, so an append is done here.
    if (i == n)
        views.push_back(keep);
    Record rebuilt(views);
    *this = std::move(rebuilt);
}

// Removing the only field leaves a one-byte block with count 0: size() is 0, yet isNull() is
// false.
void Record::removeField(std::size_t i)
{
    const std::size_t n = size();
    if (i >= n)
        return;
    std::vector<std::string_view> views;
    views.reserve(n - 1);
    for (std::size_t k = 0; k < n; ++k)
        if (k != i)
            views.push_back(field(k));
    Record rebuilt(views);
    *this = std::move(rebuilt);
}

// A table keeps one per record: a larger record shows in its memory.
static_assert(sizeof(Record) == 6 && alignof(Record) == 2);
