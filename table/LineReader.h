#pragma once
// Buffered reading of a byte stream line by line, with the table format's
// line-end rules. Pure standard C++; the Qt layer supplies a source over a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// Where the bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to max (> 0) bytes into buf: the number read, 0 at the end of
    // the data, -1 on an error. May return fewer bytes than asked.
    virtual long read(char* buf, std::size_t max) = 0;

    // Where the source can also be read at offsets (a file): the offset of
    // the byte the next read() gives, else -1.
    virtual std::int64_t offset() const { return -1; }
    // Reads up to max bytes at `at`, as read() does, without moving on; safe
    // on several threads at once (where offset() is not -1).
    virtual long readAt(char* buf, std::size_t max, std::uint64_t at)
    {
        (void)buf, (void)max, (void)at;
        return -1;
    }
    // A readAt on another thread failed with the system's error: the source
    // counts as failed, as after a failed read().
    virtual void readAtFailed(int error) { (void)error; }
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

// The line ends a reader met, by kind.
struct LineEndCounts {
    std::uint64_t crlf = 0;
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
};

// Splits the source into lines through a 16384-byte buffer.
//
// A line ends at CR LF, at LF or at a lone CR: "a\r\nb" gives "a", "b";
// "a\rb\n" gives "a", "b"; "a\r\r\nb" gives "a", "", "b". The last line may
// lack a line end; a stream that ends with a line end has no empty line after
// it. Lines may be of any length and contain any byte.
//
// With quoting on (setQuoting), a field that starts with the quote character
// (at the start of the line or right after a delimiter) and is still open at
// the line end takes the line end and the next line into itself, until a quote
// closes it (a quote that is the line's last byte or is followed by the
// delimiter; a doubled quote stays open), so one line may span many lines of
// the file: "1;\"a\r\nb\";c\n" gives "1;\"a\r\nb\";c". A quote that stays open
// for more than maxBytes bytes or maxLines lines, or until the end of the data,
// does not join anything: the line where it opened is delivered alone (and
// isUnterminated() says so), then the lines read ahead are delivered one by
// one as they stand, and joining resumes after them.
class LineReader {
public:
    static constexpr std::size_t bufferSize = 16384;
    static constexpr std::size_t defaultMaxJoinedBytes = std::size_t(1) << 20;
    static constexpr std::size_t defaultMaxJoinedLines = 10000;

    explicit LineReader(ByteSource& source);
    // Reads the bytes `inPlace` where they lie, without a buffer of its own
    // (a chunk of a file in memory): they must be followed by RunPadding
    // readable bytes and stay until the reader goes; the source is never read.
    LineReader(ByteSource& source, std::string_view inPlace);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Turns joining of quoted line breaks on (q != 0) or off (q == 0).
    void setQuoting(char d, char q, std::size_t maxBytes = defaultMaxJoinedBytes,
                    std::size_t maxLines = defaultMaxJoinedLines);

    // The next line without its line end; false at the end of the data,
    // after a read error (a line cut short by the error is not delivered) or
    // when memory ran out for a long line (outOfMemory(); what was gathered
    // is freed). The view stays valid until the next call.
    bool nextLine(std::string_view& line);

    // Bytes of the stream taken up by the lines read so far, line ends
    // included (lines read ahead for an unterminated quote count as read).
    std::uint64_t bytesConsumed() const noexcept { return offset_ + begin_; }
    bool hasError() const noexcept { return error_; }
    // Memory ran out while a line was gathered; no further line is delivered.
    bool outOfMemory() const noexcept { return outOfMemory_; }

    // 1-based number, in the file, of the first line of the last delivered line.
    std::uint64_t lineNumber() const noexcept { return lineNumber_; }
    // The last delivered line holds a quote that never closed within the bounds.
    bool isUnterminated() const noexcept { return unterminated_; }
    // Line ends met so far (those inside joined quoted fields included).
    const LineEndCounts& lineEnds() const noexcept { return ends_; }
    // The last line read ended with a line end (false after a last line without one).
    bool lastLineHadEnd() const noexcept { return lastHadEnd_; }
    // The line end of the last line nextLine delivered, as the file has it
    // ("\r\n", "\n", "\r", or empty for a last line without one).
    std::string_view lastLineEnd() const noexcept { return lastEnd_; }

    // Reading many lines at a time (with quoting on, see giveBack): every whole line
    // buffered from the current position on, line ends included (at the end
    // of the data also a last line without one), with at least RunPadding
    // readable bytes after it; false at the end of the data, after a read
    // error or when memory ran out for a long line. The caller splits the run
    // into lines and reports them with tookRun. The view stays valid until
    // the next call.
    static constexpr std::size_t RunPadding = 64;
    bool nextRun(std::string_view& run);
    // The lines of the last run: how they ended and how many there were.
    void tookRun(const LineEndCounts& ends, std::uint64_t lines, bool lastHadEnd) noexcept;
    // With quoting on, the caller of nextRun joins quoted line breaks inside
    // the run itself and gives back the last `bytes` bytes of the run, from a
    // record it could not finish there (its quote runs past the run or the
    // joining bounds): the next read starts with them, and nextLine joins as
    // above. Called right after nextRun and tookRun.
    void giveBack(std::size_t bytes) noexcept
    {
        begin_ -= bytes;
        known_ = false;
    }
    // Lines read ahead for an unterminated quote wait for nextLine.
    bool linesAhead() const noexcept { return aheadNext_ < aheadLines_.size(); }
    std::size_t maxJoinedBytes() const noexcept { return maxBytes_; }
    std::size_t maxJoinedLines() const noexcept { return maxLines_; }

    // Handing the rest of the stream to a reader of chunks (on threads):
    // whether it can be handed over here (no line read ahead, no failure),
    // the bytes buffered past the lines delivered (taken: this reader reads
    // no more of them), the source the rest comes from, and at the end what
    // was read elsewhere, counted as if read here (line ends, lines, bytes,
    // a failed read, memory that ran out).
    bool canHandOver() const noexcept { return !linesAhead() && !error_ && !outOfMemory_; }
    std::string_view takeBuffered() noexcept
    {
        const std::string_view rest(data_ + begin_, end_ - begin_);
        begin_ = end_;
        known_ = false;
        return rest;
    }
    bool sourceEnded() const noexcept { return eof_; }
    // Lines of the file taken up so far (a joined line counts its lines).
    std::uint64_t linesConsumed() const noexcept { return physicalCount_; }
    ByteSource& source() noexcept { return source_; }
    void readElsewhere(const LineEndCounts& ends, std::uint64_t lines, bool lastHadEnd, std::uint64_t bytes,
                       bool error, bool outOfMemory) noexcept
    {
        tookRun(ends, lines, lastHadEnd);
        offset_ += bytes;
        eof_ = true;
        error_ = error_ || error;
        outOfMemory_ = outOfMemory_ || outOfMemory;
    }

    // Whether a line whose start is (inQuote) inside an open quoted field
    // ends inside one, by the rules above.
    static bool endsInsideQuote(std::string_view line, char d, char q, bool inQuote) noexcept;

private:
    bool gatherLine(std::string_view& line);
    enum class End : unsigned char { None, Lf, CrLf, Cr };
    // One line of the file; `end` tells how it ended.
    bool physicalLine(std::string_view& line, End& end);
    // Reads into the emptied buffer; false at the end or on an error.
    bool refill();
    // First LF or CR in [begin_, end_), or end_.
    std::size_t findLineEnd();
    void countEnd(End end);
    static std::string_view endBytes(End end) noexcept;
    std::string_view aheadEnd(std::size_t k) const noexcept;

    // Runs read this much at a time: fewer reads, and the run stays in the cache.
    static constexpr std::size_t runBufferSize = std::size_t(256) << 10;
    bool growBuffer(std::size_t capacity);
    bool nextRunInPlace(std::string_view& run);

    ByteSource& source_;
    std::unique_ptr<char[]> buf_; // capacity_ bytes and RunPadding more
    char* data_ = nullptr;        // buf_, or the bytes read in place
    bool inPlace_ = false;
    std::size_t capacity_ = bufferSize;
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
    bool outOfMemory_ = false;
    // A CR was the last byte of the previous buffer: an LF at the start of
    // the next belongs to it.
    bool skipLf_ = false;
    std::string spill_; // the part of a line read before the latest refill

    char d_ = ';';
    char q_ = 0;
    std::size_t maxBytes_ = defaultMaxJoinedBytes;
    std::size_t maxLines_ = defaultMaxJoinedLines;
    std::string joined_;
    // Lines read ahead for an unterminated quote: their bytes and [begin, end) pairs.
    std::string ahead_;
    std::vector<std::pair<std::size_t, std::size_t>> aheadLines_;
    std::size_t aheadNext_ = 0;
    std::uint64_t physicalCount_ = 0;
    std::uint64_t lineNumber_ = 0;
    bool unterminated_ = false;
    bool lastHadEnd_ = false;
    std::string_view lastEnd_;
    LineEndCounts ends_;
};

} // namespace csv
