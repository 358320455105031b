#include "sort/Compare.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <system_error>

// Nothing here consults the C locale: character classes, the number scanner
// and case folding are written out so that a user's locale (decimal comma,
// other upper/lower pairs) cannot change an order.

namespace detail {

constexpr bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isLetter(unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// The white space the C conversions skip in the "C" locale.
constexpr bool isSpace(unsigned char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr unsigned char toLower(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr bool isWordChar(unsigned char c) noexcept
{
    return isLetter(c) || isDigit(c) || c >= 0x80;
}

int compareBytes(std::string_view a, std::string_view b) noexcept
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Significant digits kept for the exact fallback conversion. A double is
// decided by at most 768 significant digits; beyond them only "is anything
// non-zero left" matters, which a trailing sticky '1' carries.
constexpr std::size_t maxDigits = 780;
constexpr long long exponentCap = 1'000'000'000LL;

// Plain decimals ("-1234.56"): a mantissa of at most 2^53 over an exactly
// representable power of ten rounds once, hence correctly, so this is the
// value the full conversion below gives. Anything else: false.
bool convertPlain(const unsigned char* s, std::size_t n, double& value) noexcept
{
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t p = 0;
    while (p < n && isSpace(s[p]))
        ++p;
    bool negative = false;
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    std::uint64_t m = 0;
    std::size_t digits = 0, fraction = 0;
    for (; p < n && isDigit(s[p]); ++p, ++digits)
        m = m * 10 + (s[p] - '0');
    if (p < n && s[p] == '.')
        for (++p; p < n && isDigit(s[p]); ++p, ++digits, ++fraction)
            m = m * 10 + (s[p] - '0');
    // 19 digits cannot wrap around 2^64.
    if (digits == 0 || digits > 19 || fraction > 22 || m > (std::uint64_t(1) << 53))
        return false;
    if (p < n && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D'))
        return false;
    const double v = static_cast<double>(m) / pow10[fraction];
    value = negative ? -v : v;
    return true;
}

double convert(std::string_view text) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (double plain; convertPlain(s, n, plain))
        return plain;
    std::size_t p = 0;
    while (p < n && isSpace(s[p]))
        ++p;
    bool negative = false;
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    const std::size_t intBegin = p;
    while (p < n && isDigit(s[p]))
        ++p;
    const std::size_t intEnd = p;
    std::size_t fracBegin = p, fracEnd = p;
    if (p < n && s[p] == '.') {
        fracBegin = fracEnd = p + 1;
        while (fracEnd < n && isDigit(s[fracEnd]))
            ++fracEnd;
    }
    if (intEnd == intBegin && fracEnd == fracBegin)
        return 0.0; // no digits at all: no number prefix
    p = fracEnd;

    long long exponent = 0;
    if (p < n && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        std::size_t q = p + 1;
        bool expNegative = false;
        if (q < n && (s[q] == '+' || s[q] == '-')) {
            expNegative = s[q] == '-';
            ++q;
        }
        // Without digits the letter is not part of the number.
        if (q < n && isDigit(s[q])) {
            while (q < n && isDigit(s[q])) {
                if (exponent < exponentCap)
                    exponent = exponent * 10 + (s[q] - '0');
                ++q;
            }
            if (expNegative)
                exponent = -exponent;
        }
    }

    // The digits as one string D, value = D * 10^(exponent - fraction length).
    // Leading and trailing zeros are dropped; `scale` follows the trailing ones.
    auto digitAt = [&](std::size_t k) -> unsigned char {
        const std::size_t intLen = intEnd - intBegin;
        return k < intLen ? s[intBegin + k] : s[fracBegin + (k - intLen)];
    };
    const std::size_t total = (intEnd - intBegin) + (fracEnd - fracBegin);
    std::size_t first = 0;
    while (first < total && digitAt(first) == '0')
        ++first;
    std::size_t last = total;
    while (last > first && digitAt(last - 1) == '0')
        --last;
    const double zero = negative ? -0.0 : 0.0;
    if (first == last)
        return zero;
    long long scale = exponent - static_cast<long long>(fracEnd - fracBegin)
        + static_cast<long long>(total - last);
    const std::size_t count = last - first;

    // Exact fast path: a mantissa below 2^53 times or divided by an exactly
    // representable power of ten rounds once, hence correctly.
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (count <= 16 && scale >= -22 && scale <= 22) {
        std::uint64_t m = 0;
        for (std::size_t k = first; k < last; ++k)
            m = m * 10 + (digitAt(k) - '0');
        if (m <= (std::uint64_t(1) << 53)) {
            double v = static_cast<double>(m);
            v = scale >= 0 ? v * pow10[scale] : v / pow10[-scale];
            return negative ? -v : v;
        }
    }

    // Rare inputs (long mantissas, large exponents): hand a normalised plain
    // decimal to the standard library's correctly rounded, locale-free parser.
    char buffer[maxDigits + 2 + 24];
    std::size_t len = 0;
    const std::size_t kept = std::min(count, maxDigits);
    for (std::size_t k = 0; k < kept; ++k)
        buffer[len++] = static_cast<char>(digitAt(first + k));
    if (kept < count) {
        // Every dropped digit moves the scale; the sticky digit keeps the
        // rounding direction of a non-zero tail.
        scale += static_cast<long long>(count - kept);
        buffer[len++] = '1';
        scale -= 1;
    }
    // Beyond these bounds the result is infinity or zero anyway.
    scale = std::clamp(scale, -100'000LL, 100'000LL);
    const std::size_t digits = len;
    buffer[len++] = 'e';
    const auto [end, error] = std::to_chars(buffer + len, buffer + sizeof buffer, scale);
    (void)error;
    double value = 0;
    const auto result = std::from_chars(buffer, end, value, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range) {
        // Magnitude: position of the leading digit relative to the point.
        const long long magnitude = scale + static_cast<long long>(digits) - 1;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

int parseInt(std::string_view text) noexcept
{
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && isSpace(static_cast<unsigned char>(text[p])))
        ++p;
    bool negative = false;
    if (p < n && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // Saturating: a year or day written with too many digits stays the most
    // extreme int instead of wrapping into a small or negative number.
    constexpr long long cap = static_cast<long long>(INT_MAX) + 1;
    long long v = 0;
    while (p < n && isDigit(static_cast<unsigned char>(text[p]))) {
        if (v < cap)
            v = v * 10 + (text[p] - '0');
        ++p;
    }
    if (negative)
        v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Month name tables: the first table holds the Italian abbreviations, the
// second the English ones; a month is tried in the first table before the
// second.
constexpr char monthNames[2][12][4] = {
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"},
};

int monthAt(std::string_view text, std::size_t pos) noexcept
{
    // Every name begins with a letter.
    if (text.size() - pos < 3 || !isLetter(static_cast<unsigned char>(text[pos])))
        return 0;
    const unsigned char a = toLower(static_cast<unsigned char>(text[pos]));
    const unsigned char b = toLower(static_cast<unsigned char>(text[pos + 1]));
    const unsigned char c = toLower(static_cast<unsigned char>(text[pos + 2]));
    for (int m = 0; m < 12; ++m)
        for (const auto& table : monthNames) {
            const char* name = table[m];
            if (a == static_cast<unsigned char>(name[0]) && b == static_cast<unsigned char>(name[1])
                && c == static_cast<unsigned char>(name[2]))
                return m + 1;
        }
    return 0;
}

// One leading date field: a month name or an integer, then one separator.
int dateField(std::string_view text, std::size_t& pos) noexcept
{
    const std::size_t n = text.size();
    int value = monthAt(text, pos);
    if (value != 0) {
        while (pos < n && isLetter(static_cast<unsigned char>(text[pos])))
            ++pos;
    } else {
        value = parseInt(text.substr(pos));
        while (pos < n && isDigit(static_cast<unsigned char>(text[pos])))
            ++pos;
    }
    if (pos < n)
        ++pos;
    return value;
}

int timeField(std::string_view text, std::size_t& pos) noexcept
{
    int value = 0;
    for (int k = 0; k < 4 && pos < text.size() && isDigit(static_cast<unsigned char>(text[pos])); ++k)
        value = value * 10 + (text[pos++] - '0');
    return value;
}

template <typename T>
int sign3(T a, T b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace detail

int compareGeneral(std::string_view a, std::string_view b, const CaseFold& fold) noexcept
{
    return fold.compare(a, b);
}

int compareExact(std::string_view a, std::string_view b) noexcept
{
    return detail::compareBytes(a, b);
}

double parseLeadingNumber(std::string_view text) noexcept
{
    return detail::convert(text);
}

float numericKey(std::string_view text) noexcept
{
    // IEEE conversion: out-of-range magnitudes become infinities.
    return static_cast<float>(detail::convert(text));
}

int parseLeadingInt(std::string_view text) noexcept
{
    return detail::parseInt(text);
}

int compareNumeric(std::string_view a, std::string_view b, const CaseFold& fold) noexcept
{
    const float x = numericKey(a);
    const float y = numericKey(b);
    // Zero cannot be told from "no number", so such pairs order as text.
    if (x == 0 || y == 0)
        return compareGeneral(a, b, fold);
    return detail::sign3(x, y);
}

DateFields parseDateFields(std::string_view text) noexcept
{
    DateFields d;
    std::size_t pos = 0;
    d.first = detail::dateField(text, pos);
    d.second = detail::dateField(text, pos);
    d.third = detail::parseInt(text.substr(pos));
    return d;
}

DateFields dateSortFields(const DateFields& d, DateOrder order) noexcept
{
    switch (order) {
    case DateOrder::DMY:
        return {d.third, d.second, d.first};
    case DateOrder::MDY:
        return {d.third, d.first, d.second};
    case DateOrder::MY:
        break;
    }
    return {d.second, d.first, d.third};
}

int compareDate(std::string_view a, std::string_view b, DateOrder order) noexcept
{
    const DateFields x = dateSortFields(parseDateFields(a), order);
    const DateFields y = dateSortFields(parseDateFields(b), order);
    if (const int r = detail::sign3(x.first, y.first))
        return r;
    if (const int r = detail::sign3(x.second, y.second))
        return r;
    return detail::sign3(x.third, y.third);
}

TimeFields parseTimeFields(std::string_view text) noexcept
{
    TimeFields t;
    std::size_t pos = 0;
    t.hours = detail::timeField(text, pos);
    ++pos; // the separator, whatever it is
    t.minutes = detail::timeField(text, pos);
    ++pos;
    t.seconds = detail::timeField(text, pos);
    return t;
}

int compareTime(std::string_view a, std::string_view b) noexcept
{
    const TimeFields x = parseTimeFields(a);
    const TimeFields y = parseTimeFields(b);
    if (const int r = detail::sign3(x.hours, y.hours))
        return r;
    if (const int r = detail::sign3(x.minutes, y.minutes))
        return r;
    return detail::sign3(x.seconds, y.seconds);
}

int compareFieldValues(std::string_view a, std::string_view b, int sortType, const CaseFold& fold) noexcept
{
    switch (sortType) {
    case CaseSensitive:
        return compareExact(a, b);
    case Numeric:
        return compareNumeric(a, b, fold);
    case DateDMY:
        return compareDate(a, b, DateOrder::DMY);
    case DateMDY:
        return compareDate(a, b, DateOrder::MDY);
    case DateMY:
        return compareDate(a, b, DateOrder::MY);
    case TimeHMS:
        return compareTime(a, b);
    default:
        return compareGeneral(a, b, fold);
    }
}

bool isWholeWordAt(std::string_view text, std::size_t start, std::size_t length) noexcept
{
    if (start > text.size())
        return false;
    if (start > 0 && detail::isWordChar(static_cast<unsigned char>(text[start - 1])))
        return false;
    const std::size_t end = start + std::min(length, text.size() - start);
    if (end < text.size() && detail::isWordChar(static_cast<unsigned char>(text[end])))
        return false;
    return true;
}

bool containsText(std::string_view field, std::string_view pattern, bool caseSensitive,
                  bool wholeWord, const CaseFold& fold) noexcept
{
    // With wholeWord an occurrence inside a word is passed over and the
    // search goes on one byte behind its start, as replace goes on.
    const std::size_t m = pattern.size();
    if (m > field.size())
        return false;
    // Only bytes that can fold to the pattern's first byte start a match.
    unsigned char first = 0;
    const CaseFold::Sources* starts = nullptr;
    if (m > 0 && !caseSensitive && !(fold.isUtf8() && (static_cast<unsigned char>(pattern[0]) & 0xC0) == 0x80)) {
        fold.fold(pattern, 0, 1, &first);
        starts = &fold.sources(first);
        if (starts->count == CaseFold::Sources::Many)
            starts = nullptr;
    }
    for (std::size_t at = 0; at + m <= field.size(); ++at) {
        if (starts) {
            const auto c = static_cast<unsigned char>(field[at]);
            if (std::find(starts->bytes, starts->bytes + starts->count, c) == starts->bytes + starts->count)
                continue;
        }
        const bool found = caseSensitive ? field.compare(at, m, pattern) == 0 : fold.equalAt(field, at, pattern);
        if (found && (!wholeWord || isWholeWordAt(field, at, m)))
            return true;
    }
    return false;
}
