#pragma once
// One pass over a run of whole lines of a table with quoting on: line ends,
// delimiters and quotes are found in the same scan, 32 bytes at a time. A
// quoted field still open at a line end takes the line end and the next line
// into its record, as the line reader joins them, so a record is what
// LineReader::nextLine would deliver. The table reader takes this path; the line
// reader hands out the runs (LineReader::nextRun) and takes back what the
// scan leaves (LineReader::giveBack).

#include "table/PlainScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

// One record of a run, as scanQuotedRun found it.
struct QuotedRecord {
    std::size_t start = 0;   // offset of the record in the run
    std::size_t size = 0;    // its bytes (quoted line breaks included), without its line end
    std::size_t total = 0;   // bytes of all its fields, when `bounded`
    std::uint64_t lines = 1; // lines of the file it takes
    // Some byte of the record may have its top bit set; false: none has.
    bool maybeHigh = false;
    // The bounds were written. False for a record with a surplus field that
    // must be joined to a quoted last one (or that has QQ pairs, or QQ pairs
    // past the 64th field): its bytes go to the line splitters.
    bool bounded = true;
    // The bounds are offsets into the scratch bytes: a copy of the record in
    // which fields had their QQ pairs undone.
    bool undone = false;
    QuotesSeen quotes; // which fields were quoted, for what the record keeps of its line
    LineEnding end = LineEnding::None;
};

// Splits the run into records and each into options.fields >= 1 fields
// with the rules of splitRecordInto (options.delimiter, options.quote),
// written to the bounds; then calls onRecord(const QuotedRecord&), which
// returns false to stop. A record with QQ pairs to undo is copied to
// bounds.scratch (with 32 readable bytes after it) and bounded there. A
// record whose quote is still open at the end of the run, or would stay
// open past options.maxJoinedBytes bytes or options.maxJoinedLines lines
// (where the line reader stops joining), is not handed on: the scan stops
// at its start, and the rest is for the reader to read line by line. The 32
// bytes after the run must be readable. Returns the offset the scan stopped
// at (the run's size when every record was handed on); `ends` counts the
// line ends of the records handed on, those inside them included. Throws
// std::bad_alloc only when the scratch cannot grow.
template <class OnRecord>
std::size_t scanQuotedRun(std::string_view text, const ScanOptions& options, ScanBounds& bounds,
                          LineEndCounts& ends, OnRecord&& onRecord)
{
    const char* const run = text.data();
    const std::size_t size = text.size();
    const std::size_t n = options.fields;
    const char d = options.delimiter;
    const char q = options.quote;
    const std::size_t maxBytes = options.maxJoinedBytes;
    const std::size_t maxLines = options.maxJoinedLines;
    std::size_t* const begin = bounds.begin.data();
    std::size_t* const end = bounds.end.data();
    std::string& scratch = bounds.scratch;
    std::size_t rs = 0;        // where the current record starts
    std::size_t from = 0;      // bytes of interest before this are settled
    std::size_t count = 0;     // fields of the record so far
    std::size_t fieldBegin = 0;
    bool open = false;         // a field has begun and not yet ended
    bool quoted = false;       // it began with q and no q has closed it
    bool lastPlain = false;    // field n - 1 did not start with q: surplus may extend it in place
    bool bounded = true;
    bool pairs = false;          // the open field holds QQ pairs
    std::uint64_t pairFields = 0; // fields of the record (below 64) that hold them
    std::uint64_t lines = 1;   // lines of the file the record takes so far
    std::size_t total = 0;     // bytes of its fields so far
    LineEndCounts inside;      // line ends inside the record's quotes
    std::size_t highEnd = 0;   // one past the last byte with its top bit seen so far
    std::uint64_t quotedFields = 0; // fields of the record (below 64) that were quoted
    bool irregular = false;         // a Q the writer would not have put there, or past 64 fields
    bool needless = false;          // a quoted field held no D, CR or LF
    bool special = false;           // the open quoted field holds D, CR or LF

    const auto beginField = [&](std::size_t p) CSV_SCAN_STEP {
        from = p;
        open = p < size && run[p] != '\n' && run[p] != '\r';
        if (!open)
            return;
        quoted = run[p] == q;
        pairs = false;
        special = false;
        fieldBegin = p + quoted;
        from = fieldBegin;
    };
    const auto beginRecord = [&](std::size_t p) CSV_SCAN_STEP {
        rs = p;
        count = 0;
        lastPlain = false;
        bounded = true;
        pairFields = 0;
        total = 0;
        lines = 1;
        inside = {};
        quotedFields = 0;
        irregular = n > 64;
        needless = false;
        beginField(p);
    };
    const auto endField = [&](std::size_t e, bool plain) CSV_SCAN_STEP {
        open = false;
        if (!bounded)
            return;
        if (!plain) {
            if (count < 64)
                quotedFields |= std::uint64_t(1) << count;
            needless = needless || !special;
        }
        if (pairs) {
            if (count >= n || count >= 64) {
                bounded = false;
                return;
            }
            pairFields |= std::uint64_t(1) << count;
        }
        if (count < n) {
            begin[count] = fieldBegin;
            end[count] = e;
            total += e - fieldBegin;
            if (count == n - 1)
                lastPlain = plain;
        } else if (lastPlain && plain) {
            total += e - end[n - 1];
            end[n - 1] = e;
        } else {
            bounded = false;
        }
        ++count;
    };
    // The record ends before le, its line end of that kind.
    const auto endRecord = [&](std::size_t le, LineEnding kind) CSV_SCAN_STEP {
        if (open && fieldBegin < le) // a field after a delimiter that ends the line is none
            endField(le, true);
        QuotedRecord r;
        r.start = rs;
        r.size = le - rs;
        r.lines = lines;
        r.maybeHigh = highEnd > rs;
        r.bounded = bounded;
        r.end = kind;
        // A delimiter that ends the line is read as no field: such a line
        // is not its fields joined.
        r.quotes.regular = bounded && !irregular && !pairFields && count == n && !(le > rs && run[le - 1] == d);
        r.quotes.quoted = quotedFields;
        r.quotes.needless = needless;
        if (bounded) {
            for (std::size_t i = count; i < n; ++i)
                begin[i] = end[i] = le;
            if (pairFields) {
                // QQ pairs are undone in a copy of the record, left to right.
                scratch.resize(le - rs + 32);
                char* const c = scratch.data();
                std::memcpy(c, run + rs, le - rs);
                for (std::size_t i = 0; i < n; ++i) {
                    begin[i] -= rs;
                    end[i] -= rs;
                    if (i >= 64 || !(pairFields >> i & 1))
                        continue;
                    std::size_t w = begin[i];
                    for (std::size_t k = begin[i]; k < end[i]; ++k) {
                        c[w++] = c[k];
                        if (c[k] == q && k + 1 < end[i] && c[k + 1] == q)
                            ++k;
                    }
                    total -= end[i] - w;
                    end[i] = w;
                }
                r.undone = true;
            }
            r.total = total;
        }
        ends.crlf += inside.crlf;
        ends.lf += inside.lf;
        ends.cr += inside.cr;
        switch (kind) {
        case LineEnding::Lf: ++ends.lf; break;
        case LineEnding::CrLf: ++ends.crlf; break;
        case LineEnding::Cr: ++ends.cr; break;
        case LineEnding::None: break;
        }
        return onRecord(static_cast<const QuotedRecord&>(r));
    };
    // What the line end at s is, and where the next line starts.
    const auto lineEnd = [&](std::size_t s, std::size_t& next) CSV_SCAN_STEP {
        next = s + 1;
        if (run[s] == '\n')
            return LineEnding::Lf;
        if (next < size && run[next] == '\n') {
            ++next;
            return LineEnding::CrLf;
        }
        return LineEnding::Cr;
    };
    enum class Step { More, Stop, Leave };
    std::size_t stopNext = size; // after the record onRecord stopped at
    // One byte of interest at s >= from.
    const auto event = [&](std::size_t s) CSV_SCAN_STEP {
        const char c = run[s];
        if (c == d) {
            // The most common byte first: a delimiter ends a plain field, and
            // is an ordinary byte inside quotes. The next field is looked at
            // when its first byte is: a quote there opens it, a line end
            // there leaves it out.
            if (open && !quoted) {
                endField(s, true);
                open = true;
                fieldBegin = from = s + 1;
            } else {
                special = true;
            }
            return Step::More;
        }
        if (c == '\n' || c == '\r') {
            std::size_t next;
            const LineEnding kind = lineEnd(s, next);
            if (open && quoted) {
                // A line break inside the quotes; the reader stops joining
                // after a line past its bounds.
                if (lines >= 2 && (next - rs > maxBytes || lines >= maxLines))
                    return Step::Leave;
                switch (kind) {
                case LineEnding::Lf: ++inside.lf; break;
                case LineEnding::CrLf: ++inside.crlf; break;
                default: ++inside.cr; break;
                }
                ++lines;
                special = true;
                from = next;
                return Step::More;
            }
            if (!endRecord(s, kind)) {
                stopNext = next;
                return Step::Stop;
            }
            beginRecord(next);
            return Step::More;
        }
        if (!open)
            return Step::More;
        if (!quoted) {
            if (c == q && s == fieldBegin) {
                quoted = true;
                pairs = false;
                special = false;
                fieldBegin = from = s + 1;
            } else if (c == q) {
                irregular = true;
            }
            return Step::More; // a q inside a plain field is an ordinary byte
        }
        if (c != q)
            return Step::More; // a d inside quotes
        // A quote closes the field when a delimiter or the line's end follows it.
        const char after = s + 1 < size ? run[s + 1] : '\n';
        if (after == d) {
            endField(s, false);
            beginField(s + 2);
        } else if (after == '\n' || after == '\r') {
            endField(s, false);
            from = s + 1;
        } else if (after == q) {
            pairs = true; // undone when the record is complete
            irregular = true;
            from = s + 2;
        } else {
            irregular = true; // a lone q inside the quotes stays in the field
        }
        return Step::More;
    };

    beginRecord(0);
    std::size_t stoppedAt = size;
    bool done = false;
#if defined(__SSE2__)
    if (options.kernel == ScanKernel::Vector) {
        const __m128i dv = _mm_set1_epi8(d);
        const __m128i qv = _mm_set1_epi8(q);
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const auto interesting = [&](__m128i v) {
            return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dv), _mm_cmpeq_epi8(v, qv)),
                                                           _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))));
        };
        for (std::size_t i = 0; i < size && !done; i += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i + 16));
            unsigned hits = interesting(a) | (interesting(b) << 16);
            unsigned high = unsigned(_mm_movemask_epi8(a)) | (unsigned(_mm_movemask_epi8(b)) << 16);
            if (size - i < 32) {
                const unsigned valid = (1u << (size - i)) - 1;
                hits &= valid;
                high &= valid;
            }
            if (high)
                highEnd = i + 32 - unsigned(__builtin_clz(high));
            for (; hits; hits &= hits - 1) {
                const std::size_t s = i + unsigned(__builtin_ctz(hits));
                if (s < from)
                    continue;
                const Step step = event(s);
                if (step == Step::More)
                    continue;
                stoppedAt = step == Step::Leave ? rs : stopNext;
                done = true;
                break;
            }
        }
    } else
#endif
    {
        for (std::size_t s = 0; s < size && !done; ++s) {
            if (static_cast<unsigned char>(run[s]) & 0x80u)
                highEnd = s + 1;
            const char c = run[s];
            if (s < from || (c != d && c != q && c != '\n' && c != '\r'))
                continue;
            const Step step = event(s);
            if (step == Step::More)
                continue;
            stoppedAt = step == Step::Leave ? rs : stopNext;
            done = true;
        }
    }
    if (done)
        return stoppedAt;
    if (rs == size)
        return size;
    if (open && quoted)
        return rs; // open at the end of the run: the reader joins what follows
    endRecord(size, LineEnding::None);
    return size;
}

} // namespace csv
