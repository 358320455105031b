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
#include <vector>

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

// Compares field f with its bytes quoted at line[pos] (pos past the opening
// Q): moves pos past the closing Q and returns true when they are the same;
// `quotes` gets the Q bytes f holds.
bool matchQuoted(std::string_view line, std::size_t& pos, std::string_view f, char q, std::size_t& quotes) noexcept;
// Whether f holds D, Q, CR or LF (as needsQuoting, a block at a time).
bool holdsSpecial(std::string_view f, char d, char q) noexcept;
// Q bytes in s.
std::size_t countByte(std::string_view s, char c) noexcept;

// Decides what a record read from `line` (ended by `end`) as the n fields
// fieldAt(i) (their bytes total `total`) keeps, for the dialect d, q (q = 0:
// no quoting) and the header line's line end `reference`. False: nothing;
// else `out` says what (its bytes point into line or into `scratch`).
// Without quoting the check is one comparison; with quoting, a line without
// a quote is about as cheap, and other lines are walked once beside their
// fields (a field that lies in the line at its place is not compared).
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
    if (!q) {
        if (joined != line.size())
            return own();
        return end != reference;
    }
    if (n == 0)
        return own();
    if (joined == line.size() && !holdsByte(line, q) && !holdsByte(fieldAt(n - 1), d))
        return end != reference;
    // Which fields the line quotes.
    scratch.assign((n + 7) / 8, '\0');
    bool all = true;
    bool needless = false; // a quoted field needs no quotes
    std::size_t pos = 0;
    std::size_t quotedQuotes = 0; // Q bytes the quoted fields take in the line
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view f = fieldAt(i);
        if (pos < line.size() && line[pos] == q) {
            ++pos;
            std::size_t quotes = 0;
            const bool inPlace = f.data() == line.data() + pos && f.size() < line.size() - pos;
            // In place and without Q, the bytes are the field's; one scan
            // tells that and whether the field needs its quotes.
            const bool special = inPlace && holdsSpecial(f, d, q);
            if (inPlace && (!special || !holdsByte(f, q))) {
                pos += f.size();
                if (line[pos++] != q)
                    return own();
                needless = needless || !special;
            } else if (!matchQuoted(line, pos, f, q, quotes)) {
                return own();
            }
            quotedQuotes += 2 + 2 * quotes;
            scratch[i / 8] = static_cast<char>(scratch[i / 8] | (1 << (i % 8)));
        } else {
            if (f.size() > line.size() - pos
                || (f.data() != line.data() + pos && std::memcmp(f.data(), line.data() + pos, f.size()) != 0))
                return own();
            pos += f.size();
            all = false;
        }
        if (i + 1 < n) {
            if (pos >= line.size() || line[pos] != d)
                return own();
            ++pos;
        }
    }
    if (pos != line.size())
        return own();
    if (all) {
        out.shape = KeptLine::AllQuoted;
        out.noQuoteInFields = quotedQuotes == 2 * n;
        return true;
    }
    out.shape = KeptLine::Marked;
    out.bytes = scratch;
    if (needless)
        return true;
    // The dialect's own way quotes exactly the fields that need it.
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view f = fieldAt(i);
        if ((scratch[i / 8] >> (i % 8)) & 1) {
            if (!holdsSpecial(f, d, q))
                return true;
        } else if (i + 1 == n && holdsByte(f, d)) {
            return true;
        }
    }
    if (countByte(line, q) != quotedQuotes)
        return true; // an unquoted field holds Q
    out = KeptLine();
    out.lineEnd = static_cast<unsigned char>(end);
    return end != reference;
}

// The same for a record whose quotes the quoted scan saw as regular (see
// QuotesSeen), as keptLineOf decides it for such a line.
inline bool keptLineSeen(LineEnding end, LineEnding reference, std::size_t n, const QuotesSeen& seen,
                         std::string& scratch, KeptLine& out)
{
    out = KeptLine();
    out.lineEnd = static_cast<unsigned char>(end);
    // Regular: no field holds Q.
    out.noQuoteInFields = true;
    if (seen.quoted == (n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1)) {
        out.shape = KeptLine::AllQuoted;
        return true;
    }
    // Quoted exactly where the dialect's writer quotes: nothing to keep.
    if (!seen.needless)
        return end != reference;
    scratch.assign((n + 7) / 8, '\0');
    for (std::size_t i = 0; i < n; ++i)
        if (seen.quoted >> i & 1)
            scratch[i / 8] = static_cast<char>(scratch[i / 8] | (1 << (i % 8)));
    out.shape = KeptLine::Marked;
    out.bytes = scratch;
    return true;
}

// The same for fields given as views.
bool keptLineOf(std::string_view line, LineEnding end, LineEnding reference, const std::string_view* fields,
                std::size_t n, char d, char q, std::string& scratch, KeptLine& out);

// What record `old` keeps once its field `column` is `value` (the record
// read with d, q): its line end and quoting stay (the field is quoted when
// it was or when the value needs it); a line of its own has that field's
// bytes replaced so, as long as the line so changed reads back as the new
// fields, else the record is written in the dialect. The bytes go to
// `storage`. False: it keeps nothing.
bool keptAfterEdit(const Record& old, std::size_t column, std::string_view value, char d, char q,
                   std::string& storage, KeptLine& out);
// The same for new values of any of its fields (a line of its own is then
// written in the dialect unless one field changed).
bool keptAfterEdit(const Record& old, const std::vector<std::string_view>& fields, char d, char q,
                   std::string& storage, KeptLine& out);

// Appends the record's first n fields as the kept line says (Fields,
// AllQuoted or Marked; the dialect's way for Fields).
void appendKeptFields(std::string& out, const Record& record, std::size_t n, char d, char q, const KeptLine& kept);

// Appends the record's line as a save in the dialect it was read with
// writes it (its n fields, or its own bytes), without its line end; `kept`
// gets what it keeps (its line end among it). False: it keeps nothing, and
// the fields were written in the dialect.
bool appendAsKept(std::string& out, const Record& record, std::size_t n, char d, char q, KeptLine& kept);

} // namespace csv
