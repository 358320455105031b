#pragma once
// The common shape of the five export writers: open on a sink (writing any
// prologue), one record call per record, close (writing any epilogue).
//
// Results are 0 for success and -1 for failure. Bytes are gathered and handed
// to the sink in large blocks; every hand-over is checked, and once one failed
// every later call returns -1 and writes nothing, so a caller that tests only
// the result of close() still learns of a failure. A writer that is not open
// (never opened, or closed) returns -1 from every call and writes nothing.
// Destroying an open writer writes no epilogue and hands nothing more over.
// Line ends are the two bytes CR LF.

#include "output/ByteSink.h"
#include "table/Record.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace output {

// The fields of one exported record, in export order, without copying them:
// a list of texts, or a record and the column indexes to take from it in
// order (an index past the record gives an empty field).
class FieldList {
public:
    FieldList(const std::vector<std::string>& texts) noexcept : strings_(&texts) {}
    FieldList(const std::vector<std::string_view>& texts) noexcept : views_(&texts) {}
    FieldList(const Record& record, const std::vector<int>& columns) noexcept
        : record_(&record), columns_(&columns)
    {
    }

    std::size_t size() const noexcept
    {
        return strings_ ? strings_->size() : views_ ? views_->size() : columns_->size();
    }
    std::string_view operator[](std::size_t i) const noexcept
    {
        if (strings_)
            return (*strings_)[i];
        if (views_)
            return (*views_)[i];
        const int c = (*columns_)[i];
        return c < 0 ? std::string_view() : record_->field(std::size_t(c));
    }
    // At least the total length of the fields (for a record: its block's
    // size, which costs nothing to ask, as a record's columns are distinct).
    std::size_t byteBound() const noexcept
    {
        if (record_)
            return record_->blockSize();
        std::size_t n = 0;
        for (std::size_t i = 0; i < size(); ++i)
            n += (*this)[i].size();
        return n;
    }
    // For a record: the bytes of all its fields as one run (they lie together
    // in its block, in column order), so one scan can clear every field at
    // once; false for a list of texts.
    bool allBytes(std::string_view& bytes) const noexcept
    {
        if (!record_)
            return false;
        const std::size_t n = record_->size();
        if (n == 0) {
            bytes = {};
            return true;
        }
        const std::string_view first = record_->field(0);
        const std::string_view last = record_->field(n - 1);
        bytes = std::string_view(first.data(), std::size_t(last.data() + last.size() - first.data()));
        return true;
    }
    const Record* record() const noexcept { return record_; }
    const std::vector<int>* columns() const noexcept { return columns_; }

private:
    const std::vector<std::string>* strings_ = nullptr;
    const std::vector<std::string_view>* views_ = nullptr;
    const Record* record_ = nullptr;
    const std::vector<int>* columns_ = nullptr;
};

class ExportWriter {
public:
    ExportWriter() = default;
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;
    virtual ~ExportWriter() = default;

    bool isOpen() const noexcept { return sink_ != nullptr; }
    // True once a hand-over to the sink failed.
    bool failed() const noexcept { return failed_; }

    // Writes the epilogue, hands over what is left and closes: 0, or -1 when
    // not open or when any write of this writer failed.
    int close();

protected:
    static constexpr std::size_t FlushSize = 1 << 20;

    // Starts writing to sink; the subclass then appends its prologue.
    void begin(ByteSink& sink);
    // Hands the gathered bytes over once there are many; false after a failure.
    bool flushIfFull()
    {
        return length_ < FlushSize ? !failed_ : flush();
    }
    bool flush();
    // The result of a record call: -1 after a failure.
    int result() const noexcept { return failed_ ? -1 : 0; }
    virtual void writeEpilogue() {}

    // Gathering bytes. The writers write straight into the buffer: room(n)
    // gives space for at least n bytes, commit(end) takes what was written up
    // to end (at most n bytes on from where room put it).
    char* room(std::size_t n)
    {
        if (length_ + n > buffer_.size())
            makeRoom(n);
        return buffer_.data() + length_;
    }
    void commit(char* end) noexcept { length_ = std::size_t(end - buffer_.data()); }
    void put(std::string_view bytes)
    {
        char* p = room(bytes.size());
        std::memcpy(p, bytes.data(), bytes.size());
        commit(p + bytes.size());
    }
    void put(std::size_t count, char c)
    {
        char* p = room(count);
        std::memset(p, c, count);
        commit(p + count);
    }
    // Copies bytes to p and returns the end.
    static char* copy(char* p, std::string_view bytes) noexcept
    {
        std::memcpy(p, bytes.data(), bytes.size());
        return p + bytes.size();
    }
    // Bytes the short copies below may write past their end: a record call
    // asks room() for this much more than it writes.
    static constexpr std::size_t CopySlack = 32;
    // Copies bytes that lie in memory readable up to readable (a field in its
    // record's block, where the later fields follow): a run of at most Max
    // bytes with one fixed-size move instead of a call that first sorts out
    // its length. Writes up to CopySlack bytes past the returned end.
    template<std::size_t Max = 16>
    static char* copyShort(char* p, std::string_view bytes, const char* readable) noexcept
    {
        static_assert(Max <= CopySlack);
        if (bytes.empty())
            return p;
        if (bytes.size() <= Max && std::size_t(readable - bytes.data()) >= Max) {
            std::memcpy(p, bytes.data(), Max);
            return p + bytes.size();
        }
        return copy(p, bytes);
    }
    // Appends count spaces; writes up to CopySlack bytes past the returned end.
    static char* spaces(char* p, std::size_t count) noexcept
    {
        if (count <= CopySlack) {
            std::memset(p, ' ', CopySlack);
            return p + count;
        }
        std::memset(p, ' ', count);
        return p + count;
    }

private:
    void makeRoom(std::size_t n);

    // buffer_ is used up to length_; its size is its capacity, kept across
    // records so no record pays for clearing or growing it.
    std::string buffer_;
    std::size_t length_ = 0;
    ByteSink* sink_ = nullptr;
    bool failed_ = false;
};

} // namespace output
