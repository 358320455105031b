#pragma once
// Buffered reading of a byte stream line by line, with the table format's
// line-end rules. Pure standard C++; the Qt layer supplies a source over a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace csv {

// Where the bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to max (> 0) bytes into buf: the number read, 0 at the end of
    // the data, -1 on an error. May return fewer bytes than asked.
    virtual long read(char* buf, std::size_t max) = 0;
};

// A source over bytes in memory, handing out at most `chunk` bytes per read.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view data, std::size_t chunk = static_cast<std::size_t>(-1))
        : data_(data), chunk_(chunk ? chunk : 1)
    {
    }
    long read(char* buf, std::size_t max) override;

private:
    std::string_view data_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

// Splits the source into lines through a 16384-byte buffer.
//
// A line ends at LF, or at CR. After a CR the next byte is consumed as part
// of the line end; when it is LF, CR LF is one line end; when it is any other
// byte, that byte stays in the line as its last character (the CR itself is
// dropped). So "a\r\nb" gives "a", "b"; "a\rb\n" gives "ab" and then "" (the
// LF ends an empty second line); "a\rbc" gives "ab", "c"; "a\r\r" gives "a\r";
// a CR as the very last byte just ends the line. The last line may lack a
// line end; a stream that ends with a line end has no empty line after it.
// Lines may be of any length and contain any byte.
class LineReader {
public:
    static constexpr std::size_t bufferSize = 16384;

    explicit LineReader(ByteSource& source);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end; false at the end of the data or
    // after a read error (a line cut short by the error is not delivered).
    // The view stays valid until the next call.
    bool nextLine(std::string_view& line);

    // Bytes of the stream taken up by the lines delivered so far, line ends included.
    std::uint64_t bytesConsumed() const noexcept { return offset_ + begin_; }
    bool hasError() const noexcept { return error_; }

private:
    // Reads into the emptied buffer; false at the end or on an error.
    bool refill();
    // First LF or CR in [begin_, end_), or end_.
    std::size_t findLineEnd();

    ByteSource& source_;
    std::unique_ptr<char[]> buf_;
    std::size_t begin_ = 0; // unread bytes are buf_[begin_, end_)
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0; // stream offset of buf_[0]
    // Next LF and CR at or after the position they were searched from (end_
    // when none), so a buffer of many short lines is searched only once.
    std::size_t nextLf_ = 0;
    std::size_t nextCr_ = 0;
    bool known_ = false;
    bool eof_ = false;
    bool error_ = false;
    std::string spill_; // the part of a line read before the latest refill
};

} // namespace csv
