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
    if (caseSensitive)
        return field.find(s, start);
    // Scan for either case of the first byte with memchr-like speed, then
    // compare the rest folded.
    const unsigned char first = static_cast<unsigned char>(s[0]);
    const unsigned char a = upper(first);
    const unsigned char b = (a >= 'A' && a <= 'Z') ? static_cast<unsigned char>(a + ('a' - 'A')) : a;
    const std::size_t last = field.size() - std::min(field.size(), s.size() - 1);
    const auto* d = reinterpret_cast<const unsigned char*>(field.data());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = start; i < last; ++i) {
        const unsigned char c = d[i];
        if (c != a && c != b)
            continue;
        std::size_t k = 1;
        while (k < s.size() && sameFolded(d[i + k], p[k]))
            ++k;
        if (k == s.size())
            return i;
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
    return containsText(field, text, options.caseSensitive, options.wholeWord);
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
