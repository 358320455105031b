#pragma once
// One pass over a run of whole lines of a table without quoting: the line
// ends and the delimiters are found in the same scan, 32 bytes at a time, and
// each line's fields are handed on as bounds, exactly as splitPlainBounds
// gives them for that line. The table reader takes this path; the line
// reader hands out the runs (LineReader::nextRun).

#include "table/LineReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

enum class LineEnding : unsigned char { None, Lf, CrLf, Cr };

// The steps of a scan are lambdas that both kernels call; inlined they cost
// no call per byte of interest, which the compiler does not always see.
#if defined(__GNUC__)
#define CSV_SCAN_STEP __attribute__((always_inline))
#else
#define CSV_SCAN_STEP
#endif
// A line end's kind from its bytes ("", LF, CR LF or CR), and its bytes.
inline LineEnding lineEndingOf(std::string_view bytes) noexcept
{
    if (bytes.empty())
        return LineEnding::None;
    if (bytes.size() == 2)
        return LineEnding::CrLf;
    return bytes[0] == '\n' ? LineEnding::Lf : LineEnding::Cr;
}
inline std::string_view lineEndingBytes(LineEnding end) noexcept
{
    switch (end) {
    case LineEnding::Lf: return "\n";
    case LineEnding::CrLf: return "\r\n";
    case LineEnding::Cr: return "\r";
    case LineEnding::None: break;
    }
    return {};
}

// How a scan looks at the bytes: Vector takes 32 bytes per step where the
// processor has SSE2 (and is Scalar elsewhere); Scalar takes one byte at a
// time. Both give the same lines, records and bounds; Scalar is there for
// other processors and to check Vector against.
enum class ScanKernel : unsigned char { Vector, Scalar };

// What a run's scan reads with.
struct ScanOptions {
    std::size_t fields = 1; // per record, >= 1
    char delimiter = ';';
    char quote = 0; // the quoted scan's; the plain scan takes none
    // Where the line reader stops joining the lines of an open quote (the
    // quoted scan leaves such a record to it).
    std::size_t maxJoinedBytes = LineReader::defaultMaxJoinedBytes;
    std::size_t maxJoinedLines = LineReader::defaultMaxJoinedLines;
    ScanKernel kernel = ScanKernel::Vector;
};

// Where a scan writes the fields of the line or record it hands on: field i
// is [begin[i], end[i]), offsets into the run (or into scratch, see
// QuotedRecord::undone). Both hold one entry more than the fields, as scratch.
struct ScanBounds {
    explicit ScanBounds(std::size_t fields = 1) : begin(fields + 1), end(fields + 1) {}
    std::vector<std::size_t> begin, end;
    std::string scratch;
};

// What the quoted scan saw of a record's quotes, so that what the record
// keeps of its line is decided without walking the line again. `regular`:
// exactly the columns' count of fields, each either plain without Q or
// enclosed in Q with no Q inside, so the line is its fields joined with
// those of `quoted` (bit i: field i, below 64) in quotes. False: unknown.
struct QuotesSeen {
    std::uint64_t quoted = 0;
    bool regular = false;
    bool needless = false; // some quoted field holds no D, CR or LF
};

// One line of a run, as scanPlainRun found it.
struct PlainLine {
    std::size_t start = 0; // offset of the line in the run
    std::size_t size = 0;  // bytes of the line, without its line end
    std::size_t total = 0; // bytes of all its fields
    // Some byte of the line may have its top bit set; false: none has.
    bool maybeHigh = false;
    LineEnding end = LineEnding::None;
};

// Splits the run into lines (CR LF, LF or a lone CR end a line; only the
// last line may lack an end) and each line into options.fields >= 1 fields
// on options.delimiter, written to the bounds; then calls
// onLine(const PlainLine&), which returns false to stop. The 32 bytes after
// the run must be readable. Returns the offset the scan stopped at (the
// run's size when every line was handed on); `ends` counts the line ends
// handed on.
template <class OnLine>
std::size_t scanPlainRun(std::string_view text, const ScanOptions& options, ScanBounds& bounds, LineEndCounts& ends,
                         OnLine&& onLine)
{
    const char* const run = text.data();
    const std::size_t size = text.size();
    const std::size_t n = options.fields;
    const char d = options.delimiter;
    std::size_t* const begin = bounds.begin.data();
    std::size_t* const end = bounds.end.data();
    std::size_t ls = 0;     // where the current line starts
    std::size_t nd = 0;     // delimiters of the current line taken so far
    std::size_t highEnd = 0; // one past the last byte with its top bit seen so far
    const std::size_t lastDelimiter = n - 1;
    begin[0] = 0;

    // The fields of the line [ls, le) as splitPlainBounds gives them.
    const auto finishLine = [&](std::size_t le, LineEnding kind) CSV_SCAN_STEP {
        PlainLine line;
        line.start = ls;
        line.size = le - ls;
        line.end = kind;
        line.maybeHigh = highEnd > ls;
        if (nd < lastDelimiter) {
            // Fewer delimiters than fields: the rest is one field, as it
            // stands; the ones after it are empty.
            end[nd] = le;
            for (std::size_t k = nd + 1; k < n; ++k)
                begin[k] = end[k] = le;
            line.total = le - ls - nd;
        } else {
            // The last field less trailing delimiters (its blanks are its own).
            const std::size_t s = begin[n - 1];
            std::size_t e = le;
            while (e > s && run[e - 1] == d)
                --e;
            end[n - 1] = e;
            line.total = e - ls - lastDelimiter;
        }
        return onLine(static_cast<const PlainLine&>(line));
    };

    // The line end at j, counted; where the next line starts.
    const auto lineEnd = [&](std::size_t j, std::size_t& next) CSV_SCAN_STEP {
        LineEnding kind = LineEnding::Lf;
        next = j + 1;
        if (run[j] == '\r') {
            if (next < size && run[next] == '\n') {
                kind = LineEnding::CrLf;
                ++next;
            } else {
                kind = LineEnding::Cr;
            }
        }
        switch (kind) {
        case LineEnding::Lf: ++ends.lf; break;
        case LineEnding::CrLf: ++ends.crlf; break;
        default: ++ends.cr; break;
        }
        return kind;
    };

    std::size_t i = 0;
#if defined(__SSE2__)
    if (options.kernel == ScanKernel::Vector) {
        const __m128i dv = _mm_set1_epi8(d);
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const auto breaksOf = [&](__m128i v) {
            return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        };
        for (; i < size; i += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i + 16));
            unsigned breaks = breaksOf(a) | (breaksOf(b) << 16);
            unsigned delims = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, dv)))
                | (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, dv))) << 16);
            unsigned high = unsigned(_mm_movemask_epi8(a)) | (unsigned(_mm_movemask_epi8(b)) << 16);
            if (size - i < 32) {
                const unsigned valid = (1u << (size - i)) - 1;
                breaks &= valid;
                delims &= valid;
                high &= valid;
            }
            if (high)
                highEnd = i + 32 - unsigned(__builtin_clz(high));
            delims &= ~breaks; // a delimiter that is a line-end byte never splits a line
            for (;;) {
                // The delimiters before the next line end are the current line's.
                const unsigned lowest = breaks & (0u - breaks);
                const unsigned below = lowest ? lowest - 1 : ~0u;
                for (unsigned mine = delims & below; mine; mine &= mine - 1) {
                    // Past the last field's start a delimiter is the last
                    // field's byte: the slots at nd (and the spare one after it)
                    // are written over and set right when the line ends.
                    const std::size_t j = i + unsigned(__builtin_ctz(mine));
                    end[nd] = j;
                    begin[nd + 1] = j + 1;
                    nd += nd < lastDelimiter;
                }
                if (!lowest)
                    break;
                delims &= ~(below | lowest);
                breaks &= ~lowest;
                const std::size_t j = i + unsigned(__builtin_ctz(lowest));
                if (j < ls)
                    continue; // the LF of a CR LF already taken
                std::size_t next;
                const LineEnding kind = lineEnd(j, next);
                if (!finishLine(j, kind))
                    return next;
                ls = next;
                nd = 0;
                begin[0] = ls;
            }
        }
    } else
#endif
    {
        for (; i < size; ++i) {
            const char c = run[i];
            if (static_cast<unsigned char>(c) & 0x80u)
                highEnd = i + 1;
            if (c == '\n' || c == '\r') {
                std::size_t next;
                const LineEnding kind = lineEnd(i, next);
                if (!finishLine(i, kind))
                    return next;
                ls = next;
                i = next - 1;
                nd = 0;
                begin[0] = ls;
            } else if (c == d) {
                end[nd] = i;
                begin[nd + 1] = i + 1;
                nd += nd < lastDelimiter;
            }
        }
    }
    if (ls < size)
        finishLine(size, LineEnding::None);
    return size;
}

} // namespace csv
