#include "table/CsvCodec.h"

#include "table/Record.h"

#include "table/EncodingDetect.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

namespace {
namespace detail {

const char* find(const char* p, const char* e, char c) noexcept
{
    return p < e ? static_cast<const char*>(
               std::memchr(p, static_cast<unsigned char>(c), static_cast<std::size_t>(e - p)))
                 : nullptr;
}

bool contains(std::string_view s, char c) noexcept
{
    return !s.empty() && std::memchr(s.data(), static_cast<unsigned char>(c), s.size());
}

// Replaces every QQ by Q, pairs taken from left to right, appending to out.
void appendUnescaped(std::string& out, const char* p, const char* e, char q)
{
    while (p < e) {
        const char* s = find(p, e, q);
        if (!s) {
            out.append(p, static_cast<std::size_t>(e - p));
            return;
        }
        out.append(p, static_cast<std::size_t>(s + 1 - p));
        p = s + 1;
        if (p < e && *p == q)
            ++p;
    }
}

bool hasQuotePair(const char* p, const char* e, char q) noexcept
{
    while (const char* s = find(p, e, q)) {
        if (s + 1 < e && s[1] == q)
            return true;
        p = s + 1;
    }
    return false;
}

// Where one field of the quoted splitter lies in the line.
struct FieldSpan {
    std::size_t begin;
    std::size_t end;
    bool unescape; // QQ pairs in [begin, end) must be undone
    bool plain;    // the field is line[begin, end) and did not start with Q
};

// The fast equivalent of nextField's scan (q set, pos < line.size()).
FieldSpan scanField(std::string_view line, std::size_t& pos, char d, char q) noexcept
{
    const char* const base = line.data();
    const char* const e = base + line.size();
    const std::size_t start = pos;
    if (base[start] == q) {
        bool pairs = false;
        const char* p = base + start + 1;
        while (const char* s = find(p, e, q)) {
            if (s + 1 == e || s[1] == d) {
                const auto close = static_cast<std::size_t>(s - base);
                pos = close + 2 < line.size() ? close + 2 : line.size();
                return {start + 1, close, pairs, false};
            }
            if (s[1] == q) {
                pairs = true;
                p = s + 2;
            } else {
                p = s + 1;
            }
        }
        pos = line.size();
        return {start, line.size(), hasQuotePair(base + start, e, q), false};
    }
    const char* s = find(base + start, e, d);
    if (!s) {
        pos = line.size();
        return {start, line.size(), false, true};
    }
    const auto end = static_cast<std::size_t>(s - base);
    pos = end + 1;
    return {start, end, false, true};
}

// The field of column `index`, or an empty one outside the fields.
struct RecordFields {
    const Record& record;
    std::string_view operator()(long long index) const noexcept
    {
        return index < 0 ? std::string_view() : record.field(static_cast<std::size_t>(index));
    }
};

struct VectorFields {
    const std::vector<std::string>& fields;
    std::string_view operator()(long long index) const noexcept
    {
        return index < 0 || static_cast<std::size_t>(index) >= fields.size()
                   ? std::string_view()
                   : std::string_view(fields[static_cast<std::size_t>(index)]);
    }
};

inline long long fieldIndex(std::size_t p, const std::vector<int>* order) noexcept
{
    return order && p < order->size() ? (*order)[p] : static_cast<long long>(p);
}

void appendQuotedField(std::string& out, std::string_view f, char d, char q)
{
    // A line break inside a field reads back only between quotes.
    if (!contains(f, d) && !contains(f, q) && !contains(f, '\n') && !contains(f, '\r')) {
        out.append(f);
        return;
    }
    out.push_back(q);
    const char* p = f.data();
    const char* const e = p + f.size();
    while (const char* s = find(p, e, q)) {
        out.append(p, static_cast<std::size_t>(s + 1 - p));
        out.push_back(q);
        p = s + 1;
    }
    out.append(p, static_cast<std::size_t>(e - p));
    out.push_back(q);
}

template <class Fields>
void appendJoined(std::string& out, const Fields& get, std::size_t n, char d, char q, const std::vector<int>* order)
{
    for (std::size_t p = 0; p < n; ++p) {
        if (p > 0)
            out.push_back(d);
        const std::string_view f = get(fieldIndex(p, order));
        if (q)
            appendQuotedField(out, f, d, q);
        else
            out.append(f);
    }
}

} // namespace detail
} // namespace

std::string nextField(std::string_view line, std::size_t& pos, char d, char q)
{
    const std::size_t L = line.size();
    if (pos >= L) {
        pos = L;
        return {};
    }
    if (q && line[pos] == q) {
        std::string_view raw = line.substr(pos);
        std::size_t next = L;
        for (std::size_t i = pos + 1; i < L;) {
            if (line[i] == q && (i == L - 1 || line[i + 1] == d)) {
                raw = line.substr(pos + 1, i - pos - 1);
                next = i + 2 < L ? i + 2 : L;
                break;
            }
            if (line[i] == q && line[i + 1] == q)
                i += 2;
            else
                ++i;
        }
        pos = next;
        std::string field;
        field.reserve(raw.size());
        detail::appendUnescaped(field, raw.data(), raw.data() + raw.size(), q);
        return field;
    }
    const std::size_t e = line.find(d, pos);
    if (e == std::string_view::npos) {
        std::string field(line.substr(pos));
        pos = L;
        return field;
    }
    std::string field(line.substr(pos, e - pos));
    pos = e + 1;
    return field;
}

std::vector<std::string> splitFields(std::string_view line, char d, char q)
{
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < line.size())
        fields.push_back(nextField(line, pos, d, q));
    return fields;
}

std::vector<std::string> splitRecordQuoted(std::string_view line, std::size_t n, char d, char q)
{
    std::vector<std::string> fields(n);
    if (n == 0)
        return fields;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < line.size()) {
        std::string field = nextField(line, pos, d, q);
        if (count < n) {
            fields[count] = std::move(field);
        } else {
            fields[n - 1].push_back(d);
            fields[n - 1].append(field);
        }
        ++count;
    }
    return fields;
}

std::vector<std::string> splitRecordPlain(std::string_view line, std::size_t n, char d)
{
    std::vector<std::string> fields(n);
    std::string_view rest = line;
    for (std::size_t i = 0; i < n; ++i) {
        if (rest.empty())
            continue;
        if (i + 1 < n) {
            const std::size_t e = rest.find(d);
            if (e == std::string_view::npos) {
                fields[i] = rest;
                rest = {};
            } else {
                fields[i] = rest.substr(0, e);
                rest.remove_prefix(e + 1);
            }
        } else {
            while (!rest.empty() && rest.back() == d)
                rest.remove_suffix(1);
            fields[i] = rest;
        }
    }
    return fields;
}

std::vector<std::string> splitRecord(std::string_view line, std::size_t n, char d, char q)
{
    return q ? splitRecordQuoted(line, n, d, q) : splitRecordPlain(line, n, d);
}

PlainSplit splitPlainBounds(std::string_view line, std::size_t n, char d, std::size_t* begin, std::size_t* end,
                            bool quoted) noexcept
{
    PlainSplit out;
    if (n == 0)
        return out;
    const char* const base = line.data();
    const std::size_t size = line.size();
    // Field i starts after the i-th delimiter; only the first n - 1 count,
    // the last field takes the rest of the line.
    std::size_t field = 0;
    std::size_t start = 0;
    std::size_t i = 0;
    unsigned high = 0; // some byte had its top bit set
    std::size_t longest = 0;
    std::size_t total = 0;
    const auto delimiterAt = [&](std::size_t at) {
        begin[field] = start;
        end[field] = at;
        longest = std::max(longest, at - start);
        total += at - start;
        ++field;
        start = at + 1;
    };
#if defined(__SSE2__)
    const __m128i dv = _mm_set1_epi8(d);
    for (; i + 16 <= size && field + 1 < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        high |= unsigned(_mm_movemask_epi8(v));
        unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dv)));
        while (hits && field + 1 < n) {
            delimiterAt(i + unsigned(__builtin_ctz(hits)));
            hits &= hits - 1;
        }
    }
#endif
    for (; i < size && field + 1 < n; ++i) {
        high |= static_cast<unsigned char>(base[i]) & 0x80u;
        if (base[i] == d)
            delimiterAt(i);
    }
    if (field + 1 < n) {
        // Fewer delimiters than fields: the rest of the line is one field,
        // the ones after it are empty.
        begin[field] = start;
        end[field] = size;
        for (std::size_t k = field + 1; k + 1 < n; ++k)
            begin[k] = end[k] = size;
        start = size;
    }
    // The last field: the rest of the line, less trailing delimiters.
    std::size_t last = size;
    if (quoted) {
        if (last > start && base[last - 1] == d)
            --last;
    } else {
        while (last > start && base[last - 1] == d)
            --last;
    }
    begin[n - 1] = start;
    end[n - 1] = last;
    out.ascii = high == 0 && isAscii(line.substr(i));
    if (field + 1 < n) {
        longest = std::max(longest, end[field] - begin[field]);
        total += end[field] - begin[field];
    }
    out.total = total + (last - start);
    out.longest = std::max(longest, last - start);
    return out;
}

bool splitQuotedBounds(std::string_view line, std::size_t n, char d, char q, std::size_t* begin, std::size_t* end,
                       PlainSplit& out, std::string& scratch)
{
    out = {};
    scratch.clear();
    if (n == 0)
        return true;
    const char* const base = line.data();
    const std::size_t size = line.size();

    std::size_t count = 0; // fields found
    std::size_t from = 0;  // d and q bytes before this are settled
    std::size_t fieldBegin = 0;
    bool open = size > 0;   // a field has begun and not yet ended
    bool quoted = false;    // it began with q and no q has closed it
    bool pairs = false;     // it holds QQ pairs to undo
    bool lastPlain = false; // field n - 1 did not start with q, so surplus may extend it in place
    bool fallBack = false;

    // The field beginning at p (p < size).
    const auto beginField = [&](std::size_t p) {
        quoted = base[p] == q;
        pairs = false;
        fieldBegin = p + quoted;
        from = fieldBegin;
    };
    // The field that began ends before e.
    const auto endField = [&](std::size_t e, bool plain) {
        std::size_t b = fieldBegin;
        if (pairs) {
            if (count >= n) {
                fallBack = true;
                return;
            }
            // The field with its QQ pairs undone goes after a copy of the
            // line, so every bound stays an offset from one base.
            if (scratch.empty())
                scratch.assign(line);
            b = scratch.size();
            detail::appendUnescaped(scratch, base + fieldBegin, base + e, q);
            e = scratch.size();
        }
        if (count < n) {
            begin[count] = b;
            end[count] = e;
            if (count == n - 1)
                lastPlain = plain;
        } else if (lastPlain && plain) {
            end[n - 1] = e;
        } else {
            fallBack = true;
        }
        ++count;
    };
    // A d or q byte at s >= from; false when the line is done.
    const auto event = [&](std::size_t s) {
        if (!quoted) {
            if (base[s] != d)
                return true; // a q inside a plain field is an ordinary byte
            endField(s, true);
            if (s + 1 < size)
                beginField(s + 1);
            else
                open = false;
            return !fallBack && open;
        }
        if (base[s] != q)
            return true; // a d inside quotes
        // A quote closes the field when the line or a delimiter follows it.
        if (s + 1 == size || base[s + 1] == d) {
            quoted = false;
            endField(s, false);
            if (s + 2 < size)
                beginField(s + 2);
            else
                open = false;
            return !fallBack && open;
        }
        if (base[s + 1] == q) {
            pairs = true;
            from = s + 2;
        }
        return true;
    };

    if (open)
        beginField(0);
    std::size_t k = 0;
    unsigned high = 0;
#if defined(__SSE2__)
    const __m128i dv = _mm_set1_epi8(d);
    const __m128i qv = _mm_set1_epi8(q);
    const auto block = [&](const char* at, unsigned keep) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        high |= unsigned(_mm_movemask_epi8(v)) & keep;
        return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, dv), _mm_cmpeq_epi8(v, qv)))) & keep;
    };
    // Whole blocks, then the last bytes as the end of a block that overlaps
    // the ones before (or, in a line under 16 bytes, a copy of it).
    bool more = open;
    for (; more && k + 16 <= size; k += 16) {
        for (unsigned hits = block(base + k, 0xFFFFu); hits; hits &= hits - 1) {
            const std::size_t s = k + unsigned(__builtin_ctz(hits));
            if (s >= from && !event(s)) {
                more = false;
                break;
            }
        }
    }
    if (more && k < size) {
        const std::size_t rest = size - k;
        unsigned hits;
        std::size_t at;
        if (size >= 16) {
            at = size - 16;
            hits = block(base + at, 0xFFFFu << (16 - rest));
        } else {
            char tail[16] = {};
            std::memcpy(tail, base, size);
            at = 0;
            hits = block(tail, (1u << size) - 1);
        }
        for (; hits; hits &= hits - 1) {
            const std::size_t s = at + unsigned(__builtin_ctz(hits));
            if (s >= from && !event(s))
                break;
        }
        k = size;
    }
    if (k < size && !fallBack)
        high |= isAscii(line.substr(k)) ? 0 : 1;
#else
    for (; open && k < size; ++k)
        if ((base[k] == d || base[k] == q) && k >= from && !event(k))
            break;
    high = isAscii(line) ? 0 : 1;
    k = size;
#endif
    if (fallBack)
        return false;
    if (open) {
        if (quoted)
            return false; // not closed: its pairs are counted from the opening quote
        endField(size, true);
        if (fallBack)
            return false;
    }
    for (std::size_t i = count; i < n; ++i)
        begin[i] = end[i] = scratch.empty() ? size : scratch.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.total += end[i] - begin[i];
        out.longest = std::max(out.longest, end[i] - begin[i]);
    }
    out.ascii = high == 0;
    return true;
}

void splitRecordInto(std::string_view line, std::size_t n, char d, char q, std::vector<std::string_view>& fields,
                     std::string& scratch)
{
    fields.resize(n);
    scratch.clear();
    if (n == 0)
        return;
    const char* const base = line.data();
    const char* const e = base + line.size();

    if (!q) {
        const char* p = base;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (p == e) {
                fields[i] = {};
                continue;
            }
            const char* s = detail::find(p, e, d);
            const char* end = s ? s : e;
            fields[i] = std::string_view(p, static_cast<std::size_t>(end - p));
            p = s ? s + 1 : e;
        }
        const char* end = e;
        while (end > p && end[-1] == d)
            --end;
        fields[n - 1] = std::string_view(p, static_cast<std::size_t>(end - p));
        return;
    }

    // Unescaped fields never outgrow their source text, and the last field
    // with its surplus never outgrows the rest of the line, so the scratch
    // bytes stay within line.size() and the views into it stay put.
    if (scratch.capacity() < line.size())
        scratch.reserve(line.size());
    const char* const scratchData = scratch.data();

    std::size_t pos = 0;
    std::size_t count = 0;
    std::size_t lastStart = 0;  // where field n - 1 starts in the line
    bool lastRaw = false;       // fields[n - 1] is line[lastStart, end of latest field)
    bool lastInScratch = false; // fields[n - 1] ends scratch, starting at lastOffset
    std::size_t lastOffset = 0;
    while (pos < line.size()) {
        const std::size_t start = pos;
        const detail::FieldSpan span = detail::scanField(line, pos, d, q);
        if (count < n) {
            if (span.unescape) {
                const std::size_t offset = scratch.size();
                detail::appendUnescaped(scratch, base + span.begin, base + span.end, q);
                fields[count] = std::string_view(scratch.data() + offset, scratch.size() - offset);
                if (count == n - 1) {
                    lastInScratch = true;
                    lastOffset = offset;
                }
            } else {
                fields[count] = std::string_view(base + span.begin, span.end - span.begin);
            }
            if (count == n - 1) {
                lastStart = start;
                lastRaw = span.plain;
            }
        } else if (lastRaw && span.plain) {
            fields[n - 1] = std::string_view(base + lastStart, span.end - lastStart);
        } else {
            if (!lastInScratch) {
                lastOffset = scratch.size();
                scratch.append(fields[n - 1]);
                lastInScratch = true;
            }
            lastRaw = false;
            scratch.push_back(d);
            if (span.unescape)
                detail::appendUnescaped(scratch, base + span.begin, base + span.end, q);
            else
                scratch.append(base + span.begin, span.end - span.begin);
            fields[n - 1] = std::string_view(scratch.data() + lastOffset, scratch.size() - lastOffset);
        }
        ++count;
    }
    for (std::size_t i = count; i < n; ++i)
        fields[i] = {};
    assert(scratch.data() == scratchData);
    (void)scratchData;
}

std::string joinRecordPlain(const Record& record, std::size_t n, char d, const std::vector<int>* order)
{
    std::string out;
    detail::appendJoined(out, detail::RecordFields{record}, n, d, 0, order);
    return out;
}

std::string joinRecordQuoted(const Record& record, std::size_t n, char d, char q, const std::vector<int>* order)
{
    std::string out;
    detail::appendJoined(out, detail::RecordFields{record}, n, d, q, order);
    return out;
}

std::string joinRecordPlain(const std::vector<std::string>& fields, std::size_t n, char d,
                            const std::vector<int>* order)
{
    std::string out;
    detail::appendJoined(out, detail::VectorFields{fields}, n, d, 0, order);
    return out;
}

std::string joinRecordQuoted(const std::vector<std::string>& fields, std::size_t n, char d, char q,
                             const std::vector<int>* order)
{
    std::string out;
    detail::appendJoined(out, detail::VectorFields{fields}, n, d, q, order);
    return out;
}

namespace {

// True when no byte of [p, e) is d, q (when set), CR or LF: no field there
// needs quotes.
bool quoteFree(const char* p, const char* e, char d, char q) noexcept
{
    if (!q)
        q = d;
#if defined(__SSE2__)
    const __m128i vd = _mm_set1_epi8(d), vq = _mm_set1_epi8(q), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; e - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, vd), _mm_cmpeq_epi8(v, vq)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (_mm_movemask_epi8(hit))
            return false;
    }
#endif
    for (; p < e; ++p)
        if (*p == d || *p == q || *p == '\r' || *p == '\n')
            return false;
    return true;
}

// Copies len bytes with a few fixed-size moves that stay inside them
// (overlapping where len is not a whole number of them): a call to memcpy
// per field costs more than most fields.
inline char* putBytes(char* dst, const char* src, std::size_t len) noexcept
{
    if (len >= 16) {
        if (len > 64) {
            std::memcpy(dst, src, len);
            return dst + len;
        }
        for (std::size_t i = 0; i + 16 < len; i += 16)
            std::memcpy(dst + i, src + i, 16);
        std::memcpy(dst + len - 16, src + len - 16, 16);
    } else if (len >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + len - 8, src + len - 8, 8);
    } else if (len >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + len - 4, src + len - 4, 4);
    } else if (len > 0) {
        dst[0] = src[0];
        dst[len / 2] = src[len / 2];
        dst[len - 1] = src[len - 1];
    }
    return dst + len;
}

// Copies a field in whole moves of sixteen bytes where they may be read
// before srcEnd (dst has room for sixteen bytes past the field): one kind
// of move whatever the field's length, so its length costs no guess.
inline char* putField(char* dst, const char* src, std::size_t len, const char* srcEnd) noexcept
{
    if (len <= 64 && std::size_t(srcEnd - src) >= ((len + 15) & ~std::size_t(15))) {
        for (std::size_t i = 0; i < len; i += 16)
            std::memcpy(dst + i, src + i, 16);
        return dst + len;
    }
    return putBytes(dst, src, len);
}

// The same with every Q doubled.
char* putDoubled(char* dst, const char* src, std::size_t len, char q) noexcept
{
    const char* const e = src + len;
    while (const char* s = detail::find(src, e, q)) {
        dst = putBytes(dst, src, std::size_t(s + 1 - src));
        *dst++ = q;
        src = s + 1;
    }
    return putBytes(dst, src, std::size_t(e - src));
}

// Which of the fields in [p, p + size) (field i ends at ends[i]) hold D, Q,
// CR or LF, which hold Q, and how many Q there are.
struct Specials {
    std::uint64_t any = 0;
    std::uint64_t quotes = 0;
    std::size_t quoteCount = 0;
};

Specials specialsOf(const char* p, std::size_t size, const std::uint32_t* ends, char d, char q) noexcept
{
    Specials s;
    std::size_t field = 0;
    const auto hit = [&](std::size_t at) {
        while (ends[field] <= at)
            ++field;
        s.any |= std::uint64_t(1) << field;
        if (p[at] == q) {
            s.quotes |= std::uint64_t(1) << field;
            ++s.quoteCount;
        }
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i vd = _mm_set1_epi8(d), vq = _mm_set1_epi8(q), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const auto specialAt = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, vd), _mm_cmpeq_epi8(v, vq)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
    };
    for (; i + 16 <= size; i += 16)
        for (unsigned mask = specialAt(i); mask; mask &= mask - 1)
            hit(i + std::size_t(__builtin_ctz(mask)));
    // The rest in one more block that ends with the bytes, its first bytes
    // (seen already) masked off.
    if (i < size && size >= 16) {
        const std::size_t from = size - 16;
        for (unsigned mask = specialAt(from) & (0xFFFFu << (i - from)); mask; mask &= mask - 1)
            hit(from + std::size_t(__builtin_ctz(mask)));
        i = size;
    }
#endif
    for (; i < size; ++i)
        if (p[i] == d || p[i] == q || p[i] == '\r' || p[i] == '\n')
            hit(i);
    return s;
}

} // namespace

void appendFieldsQuoted(std::string& out, std::string_view bytes, const std::uint32_t* ends, std::size_t n, char d,
                        char q, Enclose which, const unsigned char* marks, FieldQuotes quotes)
{
    assert(n >= 1 && n <= MostFieldsQuotedAtOnce && q);
    // Enclosing by marks or every field, with no Q to double, needs no look at the bytes.
    const Specials special = which != Enclose::Needed && quotes == FieldQuotes::None
                                 ? Specials()
                                 : specialsOf(bytes.data(), bytes.size(), ends, d, q);
    const std::uint64_t all = n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    std::uint64_t enclosed = special.any;
    if (which == Enclose::Every) {
        enclosed = all;
    } else if (which == Enclose::Marked) {
        enclosed = 0;
        for (std::size_t k = 0; k < (n + 7) / 8; ++k)
            enclosed |= std::uint64_t(marks[k]) << (8 * k);
        enclosed &= all;
    }
    const std::uint64_t doubled = enclosed & special.quotes;
    // At most: every field enclosed, every Q doubled; and room for the last
    // whole move and the delimiter written after the last field.
    const std::size_t room = bytes.size() + 3 * n + (doubled ? special.quoteCount : 0) + 16;
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    const char* const src = bytes.data();
    const char* const srcEnd = src + bytes.size();
    std::size_t from = 0;
    if (!doubled) {
        // The quotes go in unconditionally and stay only where the field is
        // enclosed: no guess per field.
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t len = ends[i] - from;
            const std::size_t quote = (enclosed >> i) & 1;
            *p = q;
            p += quote;
            p = putField(p, src + from, len, srcEnd);
            *p = q;
            p += quote;
            *p++ = d;
            from = ends[i];
        }
        out.resize(std::size_t(p - 1 - out.data()));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            *p++ = d;
        const std::size_t len = ends[i] - from;
        if ((enclosed >> i) & 1) {
            *p++ = q;
            p = (doubled >> i) & 1 ? putDoubled(p, src + from, len, q) : putField(p, src + from, len, srcEnd);
            *p++ = q;
        } else {
            p = putField(p, src + from, len, srcEnd);
        }
        from = ends[i];
    }
    out.resize(std::size_t(p - out.data()));
}

void appendRecord(std::string& out, const Record& record, std::size_t n, char d, char q, const std::vector<int>* order)
{
    // The common record: a few dozen fields, none to quote. The field ends
    // are read out of the block once, and short fields are copied with one
    // fixed-size move.
    constexpr std::size_t Few = 64;
    const std::size_t m = record.size();
    if (n == 0 || n > Few || m == 0 || m > Few) {
        detail::appendJoined(out, detail::RecordFields{record}, n, d, q, order);
        return;
    }
    std::uint32_t ends[Few]; // left uninitialised: fieldBytes sets the first m
    const std::string_view bytes = record.fieldBytes(ends);
    bool inPlace = n == m;
    if (order)
        for (std::size_t p = 0; p < n && p < order->size() && inPlace; ++p)
            inPlace = (*order)[p] == static_cast<int>(p);
    if (q && !quoteFree(bytes.data(), bytes.data() + bytes.size(), d, q)) {
        if (inPlace)
            appendFieldsQuoted(out, bytes, ends, n, d, q, Enclose::Needed, nullptr, FieldQuotes::Unknown);
        else
            detail::appendJoined(out, detail::RecordFields{record}, n, d, q, order);
        return;
    }
    constexpr std::size_t Move = 16;
    const char* const src = bytes.data();
    // Sixteen bytes may be read only inside the block.
    const std::size_t safe = bytes.size() >= Move ? bytes.size() - Move + 1 : 0;
    const std::size_t start = out.size();
    if (inPlace) {
        // Every field in its own place: the line is the bytes with a
        // delimiter after each field but the last.
        const std::size_t need = bytes.size() + n - 1;
        out.resize(start + need + Move);
        char* dst = out.data() + start;
        std::size_t begin = 0;
        for (std::size_t p = 0; p < n; ++p) {
            const std::size_t end = ends[p];
            const std::size_t len = end - begin;
            if (len <= Move && begin < safe)
                std::memcpy(dst, src + begin, Move);
            else
                std::memcpy(dst, src + begin, len);
            dst += len;
            *dst++ = d; // the last one is cut off below
            begin = end;
        }
        out.resize(start + need);
        return;
    }
    // Where each shown field lies in bytes, and the line's length (an order
    // may show a field twice, or one the record lacks).
    struct Span {
        std::uint32_t begin, size;
    };
    Span at[Few];
    const int* const shown = order ? order->data() : nullptr;
    const std::size_t listed = order ? order->size() : 0;
    std::size_t need = n - 1;
    for (std::size_t p = 0; p < n; ++p) {
        const long long i = shown && p < listed ? shown[p] : static_cast<long long>(p);
        if (i < 0 || static_cast<std::size_t>(i) >= m) {
            at[p] = {0, 0};
            continue;
        }
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        at[p] = {begin, ends[i] - begin};
        need += at[p].size;
    }
    out.resize(start + need + Move);
    char* dst = out.data() + start;
    for (std::size_t p = 0; p < n; ++p) {
        if (p > 0)
            *dst++ = d;
        const std::size_t len = at[p].size;
        const std::size_t begin = at[p].begin;
        if (len <= Move && begin < safe)
            std::memcpy(dst, src + begin, Move);
        else
            std::memcpy(dst, src + begin, len);
        dst += len;
    }
    out.resize(start + need);
}

} // namespace csv
