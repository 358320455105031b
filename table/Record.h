#pragma once
// One data row: the fields of a table line as bytes, in one heap block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Layout of the block: [width byte][count: 2 bytes][count end offsets of `width`
// bytes each][field bytes]. The offset width (1, 2 or 4) is the smallest that
// holds the total field length, so a typical 100-byte record of 10 fields costs
// 113 bytes plus the allocator's header. Fields may contain any byte, NUL included.
class Record {
public:
    Record() = default;
    // Builds a record owning copies of the given fields. Throws std::bad_alloc
    // when memory runs out (the table turns that into its message).
    explicit Record(const std::vector<std::string>& fields);
    explicit Record(const std::vector<std::string_view>& fields);
    Record(const std::string_view* fields, std::size_t count);

    Record(Record&&) noexcept = default;
    Record& operator=(Record&&) noexcept = default;
    Record(const Record& other);
    Record& operator=(const Record& other);

    // Number of fields; 0 for an empty (default) record.
    std::size_t size() const noexcept
    {
        return block_ ? (std::size_t(block_[1]) | (std::size_t(block_[2]) << 8)) : 0;
    }
    bool isNull() const noexcept { return !block_; }
    // Field i as a view into the block; valid while the record lives and is not
    // changed. An index at or past size() gives an empty view.
    std::string_view field(std::size_t i) const noexcept
    {
        const std::size_t n = size();
        if (i >= n)
            return {};
        const std::size_t begin = i == 0 ? 0 : endOffset(i - 1);
        const std::size_t end = endOffset(i);
        const auto* data = reinterpret_cast<const char*>(block_.get() + 3 + n * width());
        return std::string_view(data + begin, end - begin);
    }
    std::string_view operator[](std::size_t i) const noexcept { return field(i); }

    std::vector<std::string> fields() const;
    // Replaces field i (rebuilds the block). Throws std::bad_alloc.
    void setField(std::size_t i, std::string_view value);
    // Inserts a field before index i (i == size() appends); removes field i.
    void insertField(std::size_t i, std::string_view value);
    void removeField(std::size_t i);

    // Hints the processor to fetch the block: loops that walk records in an
    // order unrelated to their place in memory (a save after a sort) call it
    // a few rows ahead.
    void prefetch() const noexcept
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(block_.get());
#endif
    }

    // Bytes held by the block (for memory accounting).
    std::size_t blockSize() const noexcept;

private:
    struct Free {
        void operator()(unsigned char* p) const noexcept;
    };
    void build(const std::string_view* fields, std::size_t count);
    std::size_t endOffset(std::size_t i) const noexcept
    {
        const std::size_t w = width();
        const unsigned char* o = block_.get() + 3 + i * w;
        switch (w) {
        case 1: return o[0];
        case 2: return std::size_t(o[0]) | (std::size_t(o[1]) << 8);
        default:
            return std::size_t(o[0]) | (std::size_t(o[1]) << 8) | (std::size_t(o[2]) << 16)
                | (std::size_t(o[3]) << 24);
        }
    }
    std::size_t width() const noexcept { return block_ ? block_[0] : 0; }
    std::unique_ptr<unsigned char[], Free> block_;
};
