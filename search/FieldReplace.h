#pragma once
// Replacing a search text (or a pattern) inside one field, asking before
// each occurrence until the answer is "replace all". Pure: the question is a
// callback, and the field is rebuilt once however many occurrences change.

#include "search/RegexMatch.h"
#include "table/CaseFold.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The answers of the confirmation, by the buttons' ids.
enum ReplaceAnswer : int {
    AnswerCancel = 2,
    AnswerReplace = 3,
    AnswerSkip = 4,
    AnswerReplaceAll = 5,
    AnswerSkipField = 6,
};

// What the search text is: plain text, one of the patterns below, or a
// regular expression.
enum class ReplaceMode { Plain, Pattern, Regex };

// "^" inserts before the field, "$" appends, "*" replaces the whole field.
enum class ReplacePattern { None, Begin, End, Whole };
// The pattern a search text names exactly, or None.
ReplacePattern patternOf(std::string_view text) noexcept;

struct ReplaceRequest {
    std::string search;
    std::string replacement;
    bool caseSensitive = false;
    bool wholeWord = false;
    ReplaceMode mode = ReplaceMode::Plain;
    // The letters of the document's encoding; never null.
    const CaseFold* fold = &CaseFold::utf8();
    // Set for a regular expression (search is then unused): this thread's
    // matcher of the compiled pattern, the replacement with its groups, and
    // the document's bytes as the pattern sees them.
    RegexMatcher* regex = nullptr;
    const RegexReplacement* regexReplacement = nullptr;
    FieldUtf8 utf8;
};

// Asked before a replacement: the field as it stands now and the byte range
// to show marked in it; returns a ReplaceAnswer.
using ReplaceQuestion = std::function<int(std::string_view field, std::size_t offset, std::size_t length)>;

struct FieldReplaceResult {
    // -1 cancelled, 0 nothing replaced, 1 at least one replacement.
    int result = 0;
    // True when `text` holds the new field: also after a cancel that came
    // behind earlier replacements in this field, which stay.
    bool changed = false;
    std::string text;
    // With result -1: PCRE2's reason when a match could not be decided
    // (empty after a cancel).
    std::string failure;
};

// Works through field as the replace run does: each occurrence is asked
// about unless answer is already AnswerReplaceAll; answer keeps the last
// answer for the run. A replacement is never searched again; skipping an
// occurrence resumes one byte behind its start. With wholeWord, occurrences
// inside longer words are passed over, judged on the field as it stands
// after the replacements before them.
//   "aaa", a -> aa, all:            "aaaaaa"
//   "cat concat cat", whole word:  "dog concat dog"
// A regular expression replaces its matches left to right, none
// overlapping; an empty match steps over one character; groups in the new
// text are the field's own bytes.
//   "Bob-42", (\w+)-(\d+) -> \2:\1:  "42:Bob"
FieldReplaceResult replaceInField(std::string_view field, const ReplaceRequest& request, int& answer,
                                  const ReplaceQuestion& ask);

// Line breaks (CR LF, CR, LF) become single spaces: a field holds none.
std::string lineBreaksToSpaces(std::string_view text);
