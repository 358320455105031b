/*
 * Writes records back as CSV text with the quoting their lines had, and works out how much of that
 * still holds after an edit. A KeptLine carries this between the two halves: its shape says
 * whether the line's own bytes, quotes on every field, a bitmap of quoted fields or quotes only
 * where needed apply. An edit yields a KeptLine for the new values, and the append functions turn
 * a record and its KeptLine into text. Its bytes are a view, after an edit often into the caller's
 * storage, so that string must outlive it unchanged.
 */
#include "table/KeptLine.h"

#include "table/CsvCodec.h"

#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

// Inside quotes each q is doubled: a"b is written as "a""b". With quoted false the field goes out
// as it is, so the caller must already have settled that it needs no quotes.
void appendField(std::string& out, std::string_view f, char q, bool quoted)
{
    if (!quoted) {
        out += f;
        return;
    }
    out += q;
    for (;;) {
        const std::size_t at = f.find(q);
        if (at == std::string_view::npos)
            break;
        out.append(f.data(), at + 1);
        out += q;
        f.remove_prefix(at + 1);
    }
    out += f;
    out += q;
}

// Compares the line with f as it would be written in quotes, without building that text. pos must
// stand just after the opening quote and not past the line's end. For f = a"b and the rest a""b";c
// it ends after the closing quote with quotes = 1. On failure pos may have moved part of the way,
// so the caller cannot go on from it.
bool matchQuoted(std::string_view line, std::size_t& pos, std::string_view f, char q, std::size_t& quotes) noexcept
{
    quotes = 0;
    for (;;) {
        const std::size_t at = f.find(q);
        const std::size_t len = at == std::string_view::npos ? f.size() : at + 1;
        // pos never passes line.size(), so the subtraction cannot wrap; the length test must come
        // before memcmp to keep it inside the line.
        if (len > line.size() - pos || std::memcmp(f.data(), line.data() + pos, len) != 0)
            return false;
        pos += len;
        if (at == std::string_view::npos)
            break;
        if (pos >= line.size() || line[pos] != q)
            return false;
        ++pos;
        ++quotes;
        f.remove_prefix(len);
    }
    if (pos >= line.size() || line[pos] != q)
        return false;
    ++pos;
    return true;
}

bool holdsSpecial(std::string_view f, char d, char q) noexcept
{
    const char* p = f.data();
    std::size_t left = f.size();
#if defined(__SSE2__)
    const __m128i dv = _mm_set1_epi8(d), qv = _mm_set1_epi8(q), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // Loads a block only while 16 bytes are left, so it never reads past the field; a field of 20
    // bytes takes one block and leaves 4 to the loop below.
    for (; left >= 16; p += 16, left -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dv), _mm_cmpeq_epi8(v, qv)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (_mm_movemask_epi8(hit))
            return true;
    }
#endif
    for (; left > 0; ++p, --left)
        if (*p == d || *p == q || *p == '\n' || *p == '\r')
            return true;
    return false;
}

std::size_t countByte(std::string_view s, char c) noexcept
{
    std::size_t count = 0;
    for (std::size_t at = s.find(c); at != std::string_view::npos; at = s.find(c, at + 1))
        ++count;
    return count;
}

bool keptLineOf(std::string_view line, LineEnding end, LineEnding reference, const std::string_view* fields,
                std::size_t n, char d, char q, std::string& scratch, KeptLine& out)
{
    // Field bytes only, with no delimiters or quotes counted.
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        total += fields[i].size();
    return keptLineOf(line, end, reference, n, total, d, q, [fields](std::size_t i) { return fields[i]; }, scratch,
                      out);
}

namespace {

Enclose encloseOf(const KeptLine& kept) noexcept
{
    switch (kept.shape) {
    case KeptLine::AllQuoted: return Enclose::Every;
    case KeptLine::Marked: return Enclose::Marked;
    // Own lands here too: once its bytes cannot be used, the fields are quoted where needed.
    default: return Enclose::Needed;
    }
}

FieldQuotes quotesOf(const KeptLine& kept) noexcept
{
    // A false flag means only that nobody has checked, not that some field holds a quote.
    return kept.noQuoteInFields ? FieldQuotes::None : FieldQuotes::Unknown;
}

const unsigned char* marksOf(const KeptLine& kept) noexcept
{
    return kept.shape == KeptLine::Marked ? reinterpret_cast<const unsigned char*>(kept.bytes.data()) : nullptr;
}

// Where field `column` of the line lies, delimiters excluded, when the line
// holds it (of its first n fields); false otherwise.
bool fieldSpan(std::string_view line, std::size_t n, std::size_t column, char d, char q, std::size_t& begin,
               std::size_t& end)
{
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < line.size() && count < n) {
        const std::size_t start = pos;
        if (q) {
            nextField(line, pos, d, q);
        } else {
            const std::size_t e = line.find(d, pos);
            pos = e == std::string_view::npos ? line.size() : e + 1;
        }
        if (count == column) {
            begin = start;
            // pos stands after the field's delimiter, except at a last field that has none. In
            // "a;bc" field 0 ends at 2 - 1 = 1 and field 1 at 4, the line's size. In "a;" the line
            // is used up after field 0, yet its last byte is the delimiter, so the end is again 1;
            // the empty field after it is not found.
            end = pos < line.size() || line.back() == d ? pos - 1 : pos;
            if (end < begin)
                end = begin;
        }
        ++count;
    }
    return column < count;
}

} // namespace

// Gives the kept line for old with one field replaced; false only when old keeps none. An Own line
// survives if the new value can be spliced into it and the result reads back as the expected
// fields. Otherwise the shape drops to Fields, which is still a usable result and so returns true.
bool keptAfterEdit(const Record& old, std::size_t column, std::string_view value, char d, char q,
                   std::string& storage, KeptLine& out)
{
    if (!old.keepsLine())
        return false;
    out = old.keptLine();
    // The new value may hold Q.
    out.noQuoteInFields = false;
    if (out.shape == KeptLine::Marked) {
        storage.assign(out.bytes);
        // One bit a field: column 10 is bit 2 of byte 1. Bits are set and never cleared, so a
        // field that had quotes keeps them even when its new value needs none.
        if (q && column < old.size() && needsQuoting(value, d, q))
            storage[column / 8] = static_cast<char>(storage[column / 8] | (1 << (column % 8)));
        out.bytes = storage;
        return true;
    }
    if (out.shape != KeptLine::Own)
        return true;
    const std::string_view line = out.bytes;
    const std::size_t n = old.size();
    // Set before the splice is tried, so that each early return below leaves the fallback in
    // place. line still views the old bytes after out.bytes is cleared.
    out.shape = KeptLine::Fields;
    out.bytes = {};
    std::size_t begin = 0, end = 0;
    if (!fieldSpan(line, n, column, d, q, begin, end))
        return true;
    // Quotes already there stay: in a;"b";c, replacing field 1 by x cuts out [2,5) and gives
    // a;"x";c.
    const bool wasQuoted = q && begin < line.size() && line[begin] == q;
    std::string spliced(line.substr(0, begin));
    appendField(spliced, value, q, q && (wasQuoted || needsQuoting(value, d, q)));
    spliced += line.substr(end);
    // The splice is trusted only after reading it back: the unchanged parts must still split into
    // the same fields beside the new value. One difference is enough to keep Fields.
    const std::vector<std::string> reread = splitRecord(spliced, n, d, q);
    for (std::size_t i = 0; i < n; ++i)
        if (reread[i] != (i == column ? value : old.field(i)))
            return true;
    storage = std::move(spliced);
    out.shape = KeptLine::Own;
    // Taken from storage after the move, since spliced goes away when this returns.
    out.bytes = storage;
    return true;
}

bool keptAfterEdit(const Record& old, const std::vector<std::string_view>& fields, char d, char q,
                   std::string& storage, KeptLine& out)
{
    if (!old.keepsLine())
        return false;
    std::size_t changed = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < fields.size() && i < old.size(); ++i)
        if (fields[i] != old.field(i)) {
            ++changed;
            column = i;
        }
    // With exactly one changed field the line itself may be kept, so the splicing version takes
    // over. No change, several changes or another field count give up an Own line below.
    if (changed == 1 && fields.size() == old.size())
        return keptAfterEdit(old, column, fields[column], d, q, storage, out);
    out = old.keptLine();
    out.noQuoteInFields = false;
    if (out.shape == KeptLine::Own) {
        out.shape = KeptLine::Fields;
        out.bytes = {};
    } else if (out.shape == KeptLine::Marked) {
        storage.assign(out.bytes);
        // One bit a field rounded up to whole bytes, so 9 fields take 2. Bytes added here are
        // zero: new fields start without quotes and get them only if their value needs them.
        storage.resize((fields.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (q && needsQuoting(fields[i], d, q))
                storage[i / 8] = static_cast<char>(storage[i / 8] | (1 << (i % 8)));
        out.bytes = storage;
    }
    return true;
}

void appendKeptFields(std::string& out, const Record& record, std::size_t n, char d, char q, const KeptLine& kept)
{
    const std::size_t m = record.size();
    // ends has a fixed size, so more fields than MostFieldsQuotedAtOnce must take the loop below,
    // as must a record whose field count differs from n or a table without a quote character.
    if (q && m == n && n > 0 && n <= MostFieldsQuotedAtOnce) {
        std::uint32_t ends[MostFieldsQuotedAtOnce];
        const std::string_view bytes = record.fieldBytes(ends);
        appendFieldsQuoted(out, bytes, ends, n, d, q, encloseOf(kept), marksOf(kept), quotesOf(kept));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += d;
        const std::string_view f = record.field(i);
        bool quoted = false;
        if (q) {
            switch (kept.shape) {
            case KeptLine::AllQuoted: quoted = true; break;
            // The marks cover only the fields the record has, so i < m keeps the lookup inside
            // them when n is larger.
            case KeptLine::Marked: quoted = i < m && kept.quoted(i); break;
            default: quoted = needsQuoting(f, d, q); break;
            }
        }
        appendField(out, f, q, quoted);
    }
}

// Appends the record whatever it returns; the result only tells whether the record keeps a line,
// and kept is filled in either way for the caller to use.
bool appendAsKept(std::string& out, const Record& record, std::size_t n, char d, char q, KeptLine& kept)
{
    const std::size_t m = record.size();
    if (!q || m != n || n == 0 || n > MostFieldsQuotedAtOnce) {
        kept = record.keptLine();
        if (kept.shape == KeptLine::Own)
            out += kept.bytes;
        else if (kept.shape == KeptLine::Fields)
            appendRecord(out, record, n, d, q);
        else
            appendKeptFields(out, record, n, d, q, kept);
        return record.keepsLine();
    }
    std::uint32_t ends[MostFieldsQuotedAtOnce];
    const std::string_view bytes = record.fieldBytes(ends);
    // The field bytes just read serve both to get the kept line and to write the fields, so the
    // record is not gone through twice.
    kept = record.keptLineAfter(bytes);
    if (kept.shape == KeptLine::Own)
        out += kept.bytes;
    else
        appendFieldsQuoted(out, bytes, ends, n, d, q, encloseOf(kept), marksOf(kept), quotesOf(kept));
    return record.keepsLine();
}

} // namespace csv
