#pragma once
// What the replace dialog asked for last: one set for the whole program.

#include <string>

struct ReplaceSettings {
    std::string searchText;
    std::string replacementText;
    // Entry of the field list: a display position, or the all-fields entry
    // (the position just past the last column).
    int fieldEntry = 0;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool usePattern = false;
    bool onlySelected = false;

    // The program's one set.
    static ReplaceSettings& shared();
};
