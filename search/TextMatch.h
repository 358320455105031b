#pragma once
// The field tests of find and the filter, and the occurrence search of
// replace. Pure functions on bytes; case folding follows the document's
// encoding (table/CaseFold.h), ASCII and UTF-8 letters by default.

#include "table/CaseFold.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct MatchOptions {
    bool caseSensitive = false;
    // The text may stand anywhere in the field; off: the field must begin with it.
    bool anywhere = false;
    // Only with anywhere: only occurrences that stand as whole words count.
    bool wholeWord = false;
    // The letters of the document's encoding; never null.
    const CaseFold* fold = &CaseFold::utf8();
    // The filter's texts are regular expressions (anywhere and whole word
    // then play no part: the pattern says where it matches).
    bool regex = false;
};

// A search text prepared once for many fields: folded unless case-sensitive,
// with the bytes an occurrence can begin with.
class SearchText {
public:
    SearchText(std::string_view text, bool caseSensitive, const CaseFold& fold = CaseFold::utf8());

    std::size_t size() const noexcept { return text_.size(); }
    // Byte offset of the first occurrence at or after start, or npos (an
    // empty text occurs at start).
    std::size_t find(std::string_view field, std::size_t start) const noexcept;
    bool isPrefixOf(std::string_view field) const noexcept;

private:
    bool matchesAt(std::string_view field, std::size_t at) const noexcept;

    std::string text_;
    const CaseFold* fold_ = nullptr; // null: case-sensitive
    bool bytewise_ = true;           // no two-byte letter can take part
    unsigned starts_ = 0;            // count of first_, 0: any byte may begin one
    unsigned char first_[3] = {};
    std::uint16_t firstPair_ = 0;    // UTF-8: the folded letter the text begins with, or 0
};

// True when field begins with text (folded unless caseSensitive).
bool beginsWith(std::string_view field, std::string_view text, bool caseSensitive,
                const CaseFold& fold = CaseFold::utf8());

// The one field test of find and the filter: begins-with while anywhere is
// off, containsText's rule (occurrences inside a word passed over) while it
// is on. text is prepared with options.caseSensitive and options.fold.
//   fieldPasses("abc", "ab", {}) and fieldPasses("cab", "ab", {.anywhere = true})
//   fieldPasses("category cat", "cat", {.anywhere = true, .wholeWord = true}); not "concat"
bool fieldPasses(std::string_view field, const SearchText& text, const MatchOptions& options) noexcept;
bool fieldPasses(std::string_view field, std::string_view text, const MatchOptions& options);

// True when text occurs anywhere in bytes.
bool containsBytes(std::string_view bytes, const SearchText& text) noexcept;

// Byte offset of the first occurrence of search in field at or after start,
// or -1. With wholeWord, occurrences that do not stand as whole words are
// passed over, and the test looks at the whole field (the character before
// start counts). An empty search occurs at start.
//   findInField("cat concat cat", "cat", 1, false, true) == 11
std::ptrdiff_t findInField(std::string_view field, std::string_view search, std::size_t start,
                           bool caseSensitive, bool wholeWord, const CaseFold& fold = CaseFold::utf8());
std::ptrdiff_t findInField(std::string_view field, const SearchText& search, std::size_t start,
                           bool wholeWord) noexcept;

namespace detail {
// As findInField on the text before + field, without building it: before is
// the byte just ahead of field[0], or -1 when field starts the text.
std::ptrdiff_t findOccurrence(std::string_view field, const SearchText& search, std::size_t start,
                              bool wholeWord, int before) noexcept;
} // namespace detail
