#include "search/TextMatch.h"

#include "sort/Compare.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char upper(unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

constexpr bool isWordChar(unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

bool sameFolded(unsigned char x, unsigned char y) noexcept
{
    return upper(x) == upper(y);
}

// First occurrence at or after start, or npos.
std::size_t search(std::string_view field, std::string_view s, std::size_t start, bool caseSensitive) noexcept
{
    if (start > field.size())
        return std::string_view::npos;
    if (s.empty())
        return start;
    if (s.size() > field.size() - start)
        return std::string_view::npos;
    const auto* d = reinterpret_cast<const unsigned char*>(field.data());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t last = field.size() - s.size(); // last possible start
    const unsigned char a = caseSensitive ? p[0] : upper(p[0]);
    const unsigned char b = (!caseSensitive && a >= 'A' && a <= 'Z') ? static_cast<unsigned char>(a + ('a' - 'A')) : a;
    // Candidates for the first byte, in either case, found with memchr (many
    // bytes at a time) within a window, so that a case that does not occur
    // costs no scan to the end of a long field at every call.
    constexpr std::size_t Window = 256;
    const unsigned char* end = d + last + 1;
    for (const unsigned char* from = d + start; from < end;) {
        const unsigned char* stop = end - from > std::ptrdiff_t(Window) ? from + Window : end;
        const auto* hit = static_cast<const unsigned char*>(std::memchr(from, a, std::size_t(stop - from)));
        if (b != a) {
            const unsigned char* upto = hit ? hit : stop;
            if (const auto* other = static_cast<const unsigned char*>(std::memchr(from, b, std::size_t(upto - from))))
                hit = other;
        }
        if (!hit) {
            from = stop;
            continue;
        }
        const std::size_t i = std::size_t(hit - d);
        if (caseSensitive) {
            if (std::memcmp(d + i + 1, p + 1, s.size() - 1) == 0)
                return i;
        } else {
            std::size_t k = 1;
            while (k < s.size() && sameFolded(d[i + k], p[k]))
                ++k;
            if (k == s.size())
                return i;
        }
        from = hit + 1;
    }
    return std::string_view::npos;
}

} // namespace

bool beginsWith(std::string_view field, std::string_view text, bool caseSensitive) noexcept
{
    if (text.size() > field.size())
        return false;
    if (caseSensitive)
        return std::memcmp(field.data(), text.data(), text.size()) == 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!sameFolded(static_cast<unsigned char>(field[i]), static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool fieldPasses(std::string_view field, std::string_view text, const MatchOptions& options) noexcept
{
    if (!options.anywhere)
        return beginsWith(field, text, options.caseSensitive);
    // containsText's rule (occurrences inside a word are passed over), on
    // the quicker scan.
    return detail::findOccurrence(field, text, 0, options.caseSensitive, options.wholeWord, -1) >= 0;
}

bool containsBytes(std::string_view bytes, std::string_view text, bool caseSensitive) noexcept
{
    return search(bytes, text, 0, caseSensitive) != std::string_view::npos;
}

namespace detail {

std::ptrdiff_t findOccurrence(std::string_view field, std::string_view s, std::size_t start,
                              bool caseSensitive, bool wholeWord, int before) noexcept
{
    for (std::size_t from = start;;) {
        const std::size_t at = search(field, s, from, caseSensitive);
        if (at == std::string_view::npos)
            return -1;
        if (!wholeWord)
            return std::ptrdiff_t(at);
        const int prev = at > 0 ? static_cast<unsigned char>(field[at - 1]) : before;
        const std::size_t end = at + s.size();
        const bool leftOk = prev < 0 || !isWordChar(static_cast<unsigned char>(prev));
        const bool rightOk = end >= field.size() || !isWordChar(static_cast<unsigned char>(field[end]));
        if (leftOk && rightOk)
            return std::ptrdiff_t(at);
        // Not a whole word: go on behind this occurrence's first byte.
        from = at + 1;
        if (from > field.size())
            return -1;
    }
}

} // namespace detail

std::ptrdiff_t findInField(std::string_view field, std::string_view search, std::size_t start,
                           bool caseSensitive, bool wholeWord) noexcept
{
    return detail::findOccurrence(field, search, start, caseSensitive, wholeWord, -1);
}
