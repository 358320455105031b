#pragma once
// The field tests of find and the filter, and the occurrence search of
// replace. Pure functions on bytes; case folding is ASCII only.

#include <cstddef>
#include <string_view>

struct MatchOptions {
    bool caseSensitive = false;
    // The text may stand anywhere in the field; off: the field must begin with it.
    bool anywhere = false;
    // Only with anywhere: only occurrences that stand as whole words count.
    bool wholeWord = false;
};

// True when field begins with text (A-Z and a-z equal unless caseSensitive).
bool beginsWith(std::string_view field, std::string_view text, bool caseSensitive) noexcept;

// The one field test of find and the filter: begins-with while anywhere is
// off, containsText (with its whole-word rule) while it is on.
//   fieldPasses("abc", "ab", {}) and fieldPasses("cab", "ab", {.anywhere = true})
//   fieldPasses("category cat", "cat", {.anywhere = true, .wholeWord = true}); not "concat"
bool fieldPasses(std::string_view field, std::string_view text, const MatchOptions& options) noexcept;

// True when text occurs anywhere in bytes (ASCII folding unless caseSensitive).
bool containsBytes(std::string_view bytes, std::string_view text, bool caseSensitive) noexcept;

// Byte offset of the first occurrence of search in field at or after start,
// or -1. With wholeWord, occurrences that do not stand as whole words are
// passed over, and the test looks at the whole field (the character before
// start counts). An empty search occurs at start.
//   findInField("cat concat cat", "cat", 1, false, true) == 11
std::ptrdiff_t findInField(std::string_view field, std::string_view search, std::size_t start,
                           bool caseSensitive, bool wholeWord) noexcept;

namespace detail {
// As findInField on the text before + field, without building it: before is
// the byte just ahead of field[0], or -1 when field starts the text.
std::ptrdiff_t findOccurrence(std::string_view field, std::string_view search, std::size_t start,
                              bool caseSensitive, bool wholeWord, int before) noexcept;
} // namespace detail
