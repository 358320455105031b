#pragma once
// One data row: the fields of a table line as bytes, in one heap block.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Layout of the block: [header][count end offsets of `width` bytes each][field
// bytes][kept line]. The offset width (1, 2 or 4) is the smallest that holds
// the total field length. The header is one byte, 0WCCCCCC, for up to 63
// fields with offsets of 1 (W = 0) or 2 (W = 1) bytes; else three: 0x80 | K |
// width, then the count in two bytes, low first. A typical 100-byte record of
// 10 fields thus costs 101 bytes. Fields may contain any byte, NUL included.
//
// K (0x40) marks a record whose line in its file is not what writing its
// fields in the file's dialect, with the line end of the file's header line,
// gives back (see KeptLine); such a record always takes the three-byte header,
// and after its field bytes comes one byte 000NSSEE: EE its own line end (0
// none, 1 LF, 2 CR LF, 3 CR), SS how its line is made (0 its fields as the
// dialect writes them, 1 every field quoted, 2 bytes of its own, 3 the
// fields quoted as marked), N (for 1 and 3) set when the reader saw that no
// field holds the quote character. For 2, four bytes of length (low first) and the
// line's bytes, without its line end, follow; for 3, one bit per field
// (field i: bit i % 8 of byte i / 8; set: quoted), (count + 7) / 8 bytes.
// Most lines are of the first kind and cost nothing more.
//
// A block lives either on the heap, owned by its record, or in a table's
// RecordArena, which owns it (the record then frees nothing; the arena frees
// its chunks at once). Either kind reads and edits the same way; an edit or a
// copy always makes a heap block. An arena record must not outlive its table:
// whatever takes records out of a table for keeps gets heap copies.
class RecordArena;

// Marks a prefetch helper always inlined: GCC takes a function whose only
// effect is a prefetch for one without effects and drops the calls to it.
#if defined(__GNUC__) || defined(__clang__)
#define RECORD_PREFETCH __attribute__((always_inline))
#else
#define RECORD_PREFETCH
#endif

// How a record's line was written in its file, where writing its fields in
// the dialect with the header line's line end would not give it back.
struct KeptLine {
    enum Shape : unsigned char { Fields = 0, AllQuoted = 1, Own = 2, Marked = 3 };
    Shape shape = Fields;
    unsigned char lineEnd = 0; // 0 none, 1 LF, 2 CR LF, 3 CR
    // Own: the line, without its line end; Marked: the bits of the quoted fields.
    std::string_view bytes;
    // AllQuoted, Marked: known that no field holds Q, so a save has no Q to
    // double and need not look for one. False: not known.
    bool noQuoteInFields = false;
    bool quoted(std::size_t i) const noexcept
    {
        return (static_cast<unsigned char>(bytes[i / 8]) >> (i % 8)) & 1;
    }
};

class Record {
public:
    Record() = default;
    // Builds a record owning copies of the given fields. Throws std::bad_alloc
    // when memory runs out (the table turns that into its message).
    explicit Record(const std::vector<std::string>& fields);
    explicit Record(const std::vector<std::string_view>& fields);
    Record(const std::string_view* fields, std::size_t count, const KeptLine* kept = nullptr);

    Record(Record&& other) noexcept
    {
        setBits(other.bits());
        other.setBits(0);
    }
    Record& operator=(Record&& other) noexcept
    {
        if (this != &other) {
            release();
            setBits(other.bits());
            other.setBits(0);
        }
        return *this;
    }
    Record(const Record& other);
    Record& operator=(const Record& other);
    ~Record()
    {
        const std::uint64_t b = bits();
        if (b && !(b & ArenaBit))
            release();
    }

    // Number of fields; 0 for an empty (default) record.
    std::size_t size() const noexcept
    {
        const unsigned char* b = block();
        if (!b)
            return 0;
        return b[0] < 0x80 ? std::size_t(b[0] & 0x3F) : (std::size_t(b[1]) | (std::size_t(b[2]) << 8));
    }
    bool isNull() const noexcept { return bits() == 0; }
    // The block lies in an arena (see above).
    bool inArena() const noexcept { return (bits() & ArenaBit) != 0; }
    // Field i as a view into the block; valid while the record lives and is not
    // changed. An index at or past size() gives an empty view.
    std::string_view field(std::size_t i) const noexcept
    {
        const unsigned char* b = block();
        if (!b)
            return {};
        std::size_t n, w;
        const unsigned char* o;
        if (b[0] < 0x80) {
            n = b[0] & 0x3F;
            w = b[0] & 0x40 ? 2 : 1;
            o = b + 1;
        } else {
            n = std::size_t(b[1]) | (std::size_t(b[2]) << 8);
            w = b[0] & 0x07;
            o = b + 3;
        }
        if (i >= n)
            return {};
        const std::size_t begin = i == 0 ? 0 : offsetAt(o, i - 1, w);
        const std::size_t end = offsetAt(o, i, w);
        const auto* data = reinterpret_cast<const char*>(o + n * w);
        return std::string_view(data + begin, end - begin);
    }
    std::string_view operator[](std::size_t i) const noexcept { return field(i); }
    // Every field's bytes side by side (field i runs from ends[i - 1], or 0,
    // to ends[i]), with the size() end offsets written to ends: for loops
    // that read every field of many records (a save).
    std::string_view fieldBytes(std::uint32_t* ends) const noexcept
    {
        const std::size_t n = size();
        if (n == 0)
            return {};
        const std::size_t w = width();
        const unsigned char* o = block() + headerBytes();
        switch (w) {
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                ends[i] = o[i];
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                ends[i] = std::uint32_t(o[2 * i]) | (std::uint32_t(o[2 * i + 1]) << 8);
            break;
        default:
            for (std::size_t i = 0; i < n; ++i)
                ends[i] = std::uint32_t(endOffset(i));
        }
        return std::string_view(reinterpret_cast<const char*>(o + n * w), ends[n - 1]);
    }

    std::vector<std::string> fields() const;
    // The record keeps its line as the file had it (see the layout above).
    bool keepsLine() const noexcept
    {
        const unsigned char* b = block();
        return b && (b[0] & 0xC0) == 0xC0;
    }
    // That line's shape, line end and bytes; valid while the record lives
    // and is not changed. For a record that keeps none: Fields, line end 0.
    KeptLine keptLine() const noexcept;
    // The same for a record of at least one field whose fieldBytes() gave
    // `bytes`: the kept bytes follow them, so the block is not walked again.
    KeptLine keptLineAfter(std::string_view bytes) const noexcept
    {
        if (!keepsLine())
            return KeptLine();
        return keptFrom(reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size()));
    }
    // Replaces field i (rebuilds the block). Throws std::bad_alloc.
    void setField(std::size_t i, std::string_view value);
    // Inserts a field before index i (i == size() appends); removes field i.
    void insertField(std::size_t i, std::string_view value);
    void removeField(std::size_t i);

    // Hints the processor to fetch the block's first `bytes` bytes (by
    // default all of a typical record, which may straddle three cache
    // lines): loops that walk records in an order unrelated to their place
    // in memory (a save after a sort) call it a few rows ahead.
    RECORD_PREFETCH void prefetch(std::size_t bytes = 128) const noexcept
    {
#if defined(__GNUC__) || defined(__clang__)
        const auto* b = reinterpret_cast<const char*>(block());
        for (std::size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(b + at);
        if (bytes > 64)
            __builtin_prefetch(b + bytes - 1);
#else
        (void)bytes;
#endif
    }

    // Bytes held by the block (for memory accounting).
    std::size_t blockSize() const noexcept;
    // The block's bytes, for a copy read elsewhere (see borrowed()).
    const void* blockData() const noexcept { return block(); }
    // A record reading a copy of a block at p (BlockAlignment-aligned) that it
    // neither owns nor frees: p must stay as it is while the record lives.
    static Record borrowed(const void* p) noexcept
    {
        Record r;
        r.setBits(reinterpret_cast<std::uintptr_t>(p) | ArenaBit);
        return r;
    }

    // Arena blocks may start at any multiple of this (see bits()).
#if defined(__x86_64__)
    static constexpr std::size_t BlockAlignment = 1;
#else
    static constexpr std::size_t BlockAlignment = 2;
#endif
    // Whether a block at p can be held: its address must fit the 48 bits a
    // record keeps (user-space addresses do on the systems built for; a
    // block elsewhere is refused like memory that ran out).
    static bool holds(const void* p) noexcept
    {
        return (reinterpret_cast<std::uintptr_t>(p) & ~(AddressBits - 1)) == 0;
    }

private:
    friend class RecordArena;
    // A table keeps a record per row: its size is a share of the table's
    // memory. The block's address takes 48 bits, kept in three 16-bit parts
    // (six bytes, two-byte aligned). On x86-64 user addresses stay below
    // 2^47, so bit 47 marks an arena block and blocks may lie at any byte;
    // elsewhere the low bit marks it and arena blocks stay two-byte aligned.
#if defined(__x86_64__)
    static constexpr std::uint64_t ArenaBit = std::uint64_t(1) << 47;
    static constexpr std::uint64_t AddressBits = std::uint64_t(1) << 47;
#else
    static constexpr std::uint64_t ArenaBit = 1;
    static constexpr std::uint64_t AddressBits = std::uint64_t(1) << 48;
#endif

    std::uint64_t bits() const noexcept
    {
        std::uint32_t low;
        std::uint16_t high;
        std::memcpy(&low, parts_, 4);
        std::memcpy(&high, parts_ + 2, 2);
        return std::uint64_t(low) | (std::uint64_t(high) << 32);
    }
    void setBits(std::uint64_t v) noexcept
    {
        const auto low = static_cast<std::uint32_t>(v);
        const auto high = static_cast<std::uint16_t>(v >> 32);
        std::memcpy(parts_, &low, 4);
        std::memcpy(parts_ + 2, &high, 2);
    }
    const unsigned char* block() const noexcept
    {
        return reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(bits() & ~ArenaBit));
    }
    void release() noexcept;
    void build(const std::string_view* fields, std::size_t count, const KeptLine* kept = nullptr);
    std::size_t endOffset(std::size_t i) const noexcept { return offsetAt(block() + headerBytes(), i, width()); }
    static std::size_t offsetAt(const unsigned char* offsets, std::size_t i, std::size_t w) noexcept
    {
        const unsigned char* o = offsets + i * w;
        switch (w) {
        case 1: return o[0];
        case 2: return std::size_t(o[0]) | (std::size_t(o[1]) << 8);
        default:
            return std::size_t(o[0]) | (std::size_t(o[1]) << 8) | (std::size_t(o[2]) << 16)
                | (std::size_t(o[3]) << 24);
        }
    }
    std::size_t width() const noexcept
    {
        const unsigned char* b = block();
        if (!b)
            return 0;
        return b[0] < 0x80 ? (b[0] & 0x40 ? 2 : 1) : std::size_t(b[0] & 0x07);
    }
    std::size_t headerBytes() const noexcept { return block()[0] < 0x80 ? 1 : 3; }
    KeptLine keptFrom(const unsigned char* k) const noexcept
    {
        KeptLine out;
        out.shape = static_cast<KeptLine::Shape>((k[0] >> 2) & 3);
        out.lineEnd = k[0] & 3;
        out.noQuoteInFields = (k[0] & 0x10) != 0;
        if (out.shape == KeptLine::Own)
            out.bytes = std::string_view(reinterpret_cast<const char*>(k + 5), offsetAt(k + 1, 0, 4));
        else if (out.shape == KeptLine::Marked)
            out.bytes = std::string_view(reinterpret_cast<const char*>(k + 1), (size() + 7) / 8);
        return out;
    }
    // Where the kept line's bytes start (just past the field bytes).
    const unsigned char* keptAt() const noexcept
    {
        const std::size_t n = size();
        return block() + headerBytes() + n * width() + (n ? endOffset(n - 1) : 0);
    }
    std::uint16_t parts_[3] = {0, 0, 0};
};

// The header of a block of count fields with offsets of width bytes: its
// size, and writing it (returns the bytes written).
inline std::size_t recordHeaderSize(std::size_t count, std::size_t width, bool kept = false) noexcept
{
    return count < 64 && width <= 2 && !kept ? 1 : 3;
}
// Bytes a kept line takes after the field bytes (0 for none), and writing
// them (returns the bytes written).
inline std::size_t keptLineSize(const KeptLine* kept) noexcept
{
    if (!kept)
        return 0;
    return kept->shape == KeptLine::Own ? 5 + kept->bytes.size() : kept->shape == KeptLine::Marked ? 1 + kept->bytes.size() : 1;
}
std::size_t writeKeptLine(unsigned char* p, const KeptLine& kept) noexcept;
inline std::size_t writeRecordHeader(unsigned char* p, std::size_t count, std::size_t width,
                                     bool kept = false) noexcept
{
    if (count < 64 && width <= 2 && !kept) {
        p[0] = static_cast<unsigned char>(count | (width == 2 ? 0x40 : 0));
        return 1;
    }
    p[0] = static_cast<unsigned char>(0x80 | (kept ? 0x40 : 0) | width);
    p[1] = static_cast<unsigned char>(count & 0xFF);
    p[2] = static_cast<unsigned char>(count >> 8);
    return 3;
}

// Writes a field's end offset v into a block's offset slot of W bytes
// (1, 2 or 4), least significant byte first.
template <std::size_t W>
inline void writeFieldOffset(unsigned char* o, std::uint32_t v) noexcept
{
    o[0] = static_cast<unsigned char>(v);
    if constexpr (W >= 2)
        o[1] = static_cast<unsigned char>(v >> 8);
    if constexpr (W == 4) {
        o[2] = static_cast<unsigned char>(v >> 16);
        o[3] = static_cast<unsigned char>(v >> 24);
    }
}

// Writes a record block for the fields (and the kept line, if any) into dst,
// which holds at least recordBlockSize(fields, count, kept) bytes. Throws
// std::length_error for more than 65535 fields or 4 GB of field bytes.
std::size_t recordBlockSize(const std::string_view* fields, std::size_t count, const KeptLine* kept = nullptr);
void writeRecordBlock(unsigned char* dst, const std::string_view* fields, std::size_t count,
                      const KeptLine* kept = nullptr) noexcept;
