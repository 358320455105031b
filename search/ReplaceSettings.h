#pragma once
// What the replace dialog asked for last: one set for the whole program.

#include "search/FieldReplace.h"

#include <QByteArray>
#include <string>

struct ReplaceSettings {
    std::string searchText;
    std::string replacementText;
    // The encoding the two texts are written in: the one of the document
    // they were typed for (empty: UTF-8). A regular expression is always
    // held as UTF-8 (it is matched against the fields as UTF-8).
    QByteArray encoding;
    // Entry of the field list: a display position, or the all-fields entry
    // (the position just past the last column).
    int fieldEntry = 0;
    bool caseSensitive = false;
    bool wholeWord = false;
    ReplaceMode mode = ReplaceMode::Plain;
    bool onlySelected = false;

    // The program's one set.
    static ReplaceSettings& shared();
};
