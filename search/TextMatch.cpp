/*
 * Finds a text in a field, with or without regard to case. SearchText folds the text once and
 * works out which bytes can begin a match; find() uses these to skip quickly through the field and
 * matchesAt() confirms a candidate. The free functions add the prefix and whole-word rules on top.
 * A caseless SearchText keeps the address of its CaseFold, which therefore has to live as long as
 * it does.
 */
#include "search/TextMatch.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes from 0x80 up count as word characters, so no part of a multi-byte UTF-8 letter reads as a
// word boundary. The underscore does not count: "cat" is a whole word in "cat_1".
constexpr bool isWordChar(unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

} // namespace

SearchText::SearchText(std::string_view text, bool caseSensitive, const CaseFold& fold)
    : text_(caseSensitive ? std::string(text) : fold.folded(text))
    , fold_(caseSensitive ? nullptr : &fold)
{
    if (text_.empty())
        return;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    if (fold_ && fold.isUtf8())
        bytewise_ = std::all_of(t, t + text.size(), [](unsigned char c) { return c < 0x80; });
    if (!fold_) {
        starts_ = 1;
        first_[0] = t[0];
        return;
    }
    // A text that begins inside a character may begin anywhere.
    if (fold.isUtf8() && (t[0] & 0xC0) == 0x80)
        return;
    // The first letter's two folded bytes packed into one number: D1 80 becomes 0xD180. Zero means
    // there is no such letter, and the shortcuts built on it are skipped.
    if (fold.isUtf8() && text.size() >= 2 && fold.isPairLead(t[0]) && (t[1] & 0xC0) == 0x80)
        firstPair_ = std::uint16_t(static_cast<unsigned char>(text_[0]) << 8 | static_cast<unsigned char>(text_[1]));
    // The bytes that fold to the text's first byte. When there are too many to list, starts_ is
    // left as it was and find() does not filter by first byte.
    const CaseFold::Sources& s = fold.sources(static_cast<unsigned char>(text_[0]));
    if (s.count == CaseFold::Sources::Many)
        return;
    starts_ = s.count;
    std::copy(s.bytes, s.bytes + s.count, first_);
    std::fill(first_ + s.count, first_ + 3, s.bytes[0]); // no spare slot matches another byte
}

// Expects at + size() to be within the field, as the exact and bytewise comparisons read that many
// bytes unchecked; both callers test the length first.
bool SearchText::matchesAt(std::string_view field, std::size_t at) const noexcept
{
    const auto* d = reinterpret_cast<const unsigned char*>(field.data()) + at;
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    if (!fold_)
        return std::memcmp(d, p, text_.size()) == 0;
    if (bytewise_) {
        for (std::size_t k = 0; k < text_.size(); ++k)
            if (fold_->byte(d[k]) != p[k])
                return false;
        return true;
    }
    // Most candidates of a text in a script of two-byte letters share its
    // lead byte: the first letter rules them out before the whole text.
    if (firstPair_
        && (!fold_->isPairLead(d[0]) || at + 1 >= field.size() || (d[1] & 0xC0) != 0x80
            || fold_->pair(d[0], d[1]) != firstPair_))
        return false;
    return fold_->matchesAt(field, at, text_);
}

bool SearchText::isPrefixOf(std::string_view field) const noexcept
{
    return text_.size() <= field.size() && matchesAt(field, 0);
}

std::size_t SearchText::find(std::string_view field, std::size_t start) const noexcept
{
    const std::size_t m = text_.size();
    if (start > field.size())
        return std::string_view::npos;
    if (m == 0)
        return start;
    // Subtracting is sound only because start was checked above. Passing this test also puts last
    // at or behind start: a field of 5 bytes, start 3 and a text of 3 stop here, as only 2 bytes
    // remain.
    if (m > field.size() - start)
        return std::string_view::npos;
    const auto* d = reinterpret_cast<const unsigned char*>(field.data());
    const std::size_t last = field.size() - m; // last possible start
    if (firstPair_ && starts_ > 0) {
        // Text in two-byte letters: nearly every other byte of such a field
        // is a lead byte, so the first letter is tested in a plain loop.
        for (std::size_t i = start; i <= last; ++i) {
            const unsigned char c = d[i];
            if (c != first_[0] && c != first_[1] && c != first_[2])
                continue;
            // A text with a first pair has at least two bytes, so i + 1 is inside the field for
            // each i up to last. With exactly two, the pair comparison already is the whole match.
            if ((d[i + 1] & 0xC0) == 0x80 && fold_->isPairLead(c) && fold_->pair(c, d[i + 1]) == firstPair_
                && (m == 2 || fold_->matchesAt(field, i, text_)))
                return i;
        }
        return std::string_view::npos;
    }
    if (starts_ == 0 || starts_ > 2) {
        for (std::size_t i = start; i <= last; ++i) {
            const unsigned char c = d[i];
            if ((starts_ == 0 || c == first_[0] || c == first_[1] || c == first_[2]) && matchesAt(field, i))
                return i;
        }
        return std::string_view::npos;
    }
    const unsigned char a = first_[0];
    const unsigned char b = starts_ == 2 ? first_[1] : a;
    // Candidates for the first byte, in either case, found with memchr (many
    // bytes at a time) within a window, so that a case that does not occur
    // costs no scan to the end of a long field at every call.
    constexpr std::size_t Window = 256;
    const unsigned char* end = d + last + 1;
    for (const unsigned char* from = d + start; from < end;) {
        // For a field of 1000 bytes and a text of 3, last is 997 and the windows cover starts
        // 0-255, 256-511, 512-767 and 768-997.
        const unsigned char* stop = end - from > std::ptrdiff_t(Window) ? from + Window : end;
        const auto* hit = static_cast<const unsigned char*>(std::memchr(from, a, std::size_t(stop - from)));
        if (b != a) {
            const unsigned char* upto = hit ? hit : stop;
            // The second byte is looked for only in front of the first one's hit, so the earlier
            // of the two is taken and no occurrence is passed over.
            if (const auto* other = static_cast<const unsigned char*>(std::memchr(from, b, std::size_t(upto - from))))
                hit = other;
        }
        if (!hit) {
            from = stop;
            continue;
        }
        const std::size_t i = std::size_t(hit - d);
        if (matchesAt(field, i))
            return i;
        from = hit + 1;
    }
    return std::string_view::npos;
}

bool beginsWith(std::string_view field, std::string_view text, bool caseSensitive, const CaseFold& fold)
{
    return SearchText(text, caseSensitive, fold).isPrefixOf(field);
}

bool fieldPasses(std::string_view field, const SearchText& text, const MatchOptions& options) noexcept
{
    // Without anywhere only the beginning of the field counts, and wholeWord is not looked at.
    if (!options.anywhere)
        return text.isPrefixOf(field);
    return detail::findOccurrence(field, text, 0, options.wholeWord, -1) >= 0;
}

bool fieldPasses(std::string_view field, std::string_view text, const MatchOptions& options)
{
    // Prepares the text anew at each call; to test many fields, build one SearchText and use the
    // other overload. options.fold must not be null.
    return fieldPasses(field, SearchText(text, options.caseSensitive, *options.fold), options);
}

bool containsBytes(std::string_view bytes, const SearchText& text) noexcept
{
    return text.find(bytes, 0) != std::string_view::npos;
}

namespace detail {

// before is the byte that stands in front of the field, negative for none. Whole word "cat" in
// "concat cat" is found at 3, turned down because of the "n", and accepted at 7, where a space
// precedes it and the field ends.
std::ptrdiff_t findOccurrence(std::string_view field, const SearchText& s, std::size_t start, bool wholeWord,
                              int before) noexcept
{
    for (std::size_t from = start;;) {
        const std::size_t at = s.find(field, from);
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
        // Ends the search for an empty text, which find() reports at each position up to the
        // field's end: in "ab" the places 0, 1 and 2 all touch a letter, and 3 stops the loop.
        if (from > field.size())
            return -1;
    }
}

} // namespace detail

std::ptrdiff_t findInField(std::string_view field, const SearchText& search, std::size_t start,
                           bool wholeWord) noexcept
{
    return detail::findOccurrence(field, search, start, wholeWord, -1);
}

std::ptrdiff_t findInField(std::string_view field, std::string_view search, std::size_t start,
                           bool caseSensitive, bool wholeWord, const CaseFold& fold)
{
    return findInField(field, SearchText(search, caseSensitive, fold), start, wholeWord);
}
