#pragma once
// What the start of a file says about its form before it is read: a
// byte-order mark, a spreadsheet's "sep=X" line, the separators and the
// encoding, found out as loading finds them. Pure C++ over bytes.

#include "table/DialectDetect.h"

#include <string>
#include <string_view>

namespace csv {

struct FormatGuess {
    DialectGuess dialect; // the separators (a "sep=X" line's X counts as given, not found)
    bool byteOrderMark = false;
    char sepLine = 0; // X of a first line "sep=X", or 0
    // The encoding by the text converters' name, "UTF-8" for valid UTF-8 (and
    // after a byte-order mark); "" when the bytes do not tell (the caller's
    // default code page then).
    std::string encoding;
};

// head: the file's first bytes; complete: they are the whole file.
// defaults: the separators taken when nothing else is found; detect: off,
// only the mark and a "sep=X" line are looked at.
FormatGuess guessFormat(std::string_view head, bool complete, const Dialect& defaults, bool detect = true);
// The same without the encoding (loading finds that out over its lines).
FormatGuess guessSeparators(std::string_view head, bool complete, const Dialect& defaults, bool detect = true);

} // namespace csv
