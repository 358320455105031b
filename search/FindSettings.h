#pragma once
// What the find dialog asked for last; one set per view.

#include <string>

struct FindSettings {
    static constexpr int MaxText = 20;
    // A regular expression may be longer.
    static constexpr int MaxRegex = 1000;

    std::string text;
    // The encoding text is written in (empty: the document's): a document
    // reopened in another encoding still finds what was typed.
    std::string encoding;
    // Entry of the field list: a display position, or the all-fields entry
    // (the position just past the last column).
    int fieldEntry = 0;
    bool allFields = false;
    // Column index derived from fieldEntry when the dialog was confirmed.
    int column = 0;
    bool caseSensitive = false;
    bool anywhere = false;
    bool wholeWord = false;
    bool sortedSearch = false;
    // text is a regular expression (held as UTF-8, encoding "UTF-8"),
    // searched anywhere in the field.
    bool regex = false;
};
