#pragma once
// What a record keeps of the line it was read from (see Record.h): nothing
// where writing its fields in the file's dialect with the header line's line
// end gives the line back, as for most lines; else its own line end, the
// mark that every field was quoted, or the line's own bytes. Decided once
// when the line is read, carried along by edits, and used by a save in the
// dialect and encoding the file was read with.

#include "table/PlainScan.h"
#include "table/Record.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace csv {

inline bool holdsByte(std::string_view s, char c) noexcept
{
    return !s.empty() && std::memchr(s.data(), static_cast<unsigned char>(c), s.size()) != nullptr;
}

// The quoted writer encloses a field holding D, Q, CR or LF.
inline bool needsQuoting(std::string_view f, char d, char q) noexcept
{
    for (const char c : f)
        if (c == d || c == q || c == '\r' || c == '\n')
            return true;
    return false;
}

// Appends field f, enclosed in Q with every Q doubled when `quoted`.
void appendField(std::string& out, std::string_view f, char q, bool quoted);

// Decides what a record read from `line` (ended by `end`) as the n fields
// fieldAt(i) (their bytes total `total`) keeps, for the dialect d, q (q = 0:
// no quoting) and the header line's line end `reference`. False: nothing;
// else `out` says what (its bytes point into line). Without quoting the
// check is one comparison; with quoting, lines without a quote take about as
// little, and a line is put together again only when its length matches.
template <class FieldAt>
bool keptLineOf(std::string_view line, LineEnding end, LineEnding reference, std::size_t n, std::size_t total,
                char d, char q, FieldAt&& fieldAt, std::string& scratch, KeptLine& out)
{
    out = KeptLine();
    out.lineEnd = static_cast<unsigned char>(end);
    const std::size_t joined = total + (n ? n - 1 : 0);
    const auto own = [&] {
        out.shape = KeptLine::Own;
        out.bytes = line;
        return true;
    };
    if (!q || (joined == line.size() && !holdsByte(line, q) && (n == 0 || !holdsByte(fieldAt(n - 1), d)))) {
        if (joined != line.size())
            return own();
        return end != reference;
    }
    std::size_t minimal = joined;
    std::size_t quoted = joined;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view f = fieldAt(i);
        std::size_t quotes = 0;
        bool special = false;
        for (const char c : f) {
            quotes += c == q;
            special = special || c == d || c == '\r' || c == '\n';
        }
        const std::size_t wrapped = 2 + quotes;
        quoted += wrapped;
        if (special || quotes)
            minimal += wrapped;
    }
    const auto sameAs = [&](bool all) {
        scratch.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (i)
                scratch += d;
            const std::string_view f = fieldAt(i);
            appendField(scratch, f, q, all || needsQuoting(f, d, q));
        }
        return std::string_view(scratch) == line;
    };
    if (minimal == line.size() && sameAs(false))
        return end != reference;
    if (quoted == line.size() && sameAs(true)) {
        out.shape = KeptLine::AllQuoted;
        return true;
    }
    return own();
}

// The same for fields given as views.
bool keptLineOf(std::string_view line, LineEnding end, LineEnding reference, const std::string_view* fields,
                std::size_t n, char d, char q, std::string& scratch, KeptLine& out);

// What record `old` keeps once its field `column` is `value` (the record
// read with d, q): a line of its own has that field's bytes replaced (quoted
// as it was, or where the value needs it; the bytes in `storage`), as long
// as the line so changed reads back as the new fields; else the record is
// written in the dialect, with its own line end. False: it keeps nothing.
bool keptAfterEdit(const Record& old, std::size_t column, std::string_view value, char d, char q,
                   std::string& storage, KeptLine& out);

// Appends the record's first n fields with every field quoted.
void appendAllQuoted(std::string& out, const Record& record, std::size_t n, char d, char q);

} // namespace csv
