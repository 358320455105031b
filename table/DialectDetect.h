#pragma once
// Guessing a file's separators from its first lines. Pure C++ over bytes.

#include "table/CsvCodec.h"

#include <cstddef>
#include <string_view>

namespace csv {

struct DialectGuess {
    Dialect dialect;
    bool delimiterFound = false; // another data delimiter than the default was taken
    bool quoteFound = false;     // '"' was taken as the quote character
};

// The most lines looked at.
inline constexpr std::size_t DialectSampleLines = 100;

// sample: the file's first bytes (after any byte-order mark); complete: the
// sample is the whole file (else its last, possibly cut line is ignored).
//
// Each candidate delimiter (the default, ',', tab, ';', '|') is counted on
// the sampled lines (empty lines aside; a trailing delimiter counts as an
// empty last field). It makes a table when one count above one holds on at
// least 90 % of the lines, the header allowed one field fewer than the rows
// (row names: when its titles are quoted or the rows have three or more).
// The default stays when it makes a table whose header has the rows' count;
// else the best table wins: a header of the rows' count over one a field
// short, then more agreeing lines, more columns, the order above; without
// any, the default stays. Independently, a dialect without a
// quote character takes '"' when some field of the sample starts with '"',
// is closed, and holds the delimiter, a line break or a doubled '""' (a stray
// quote inside a field, "5\"", never counts), or when the header's several
// fields, or every field of every line, are quoted.
DialectGuess detectDialect(std::string_view sample, bool complete, const Dialect& defaults);

// The header line is one field short of the rows for their names, as R
// writes a table with row names: its titles quoted, the rows agreeing by the
// rules above and not all ending in the delimiter. The table then gets an
// untitled first column.
bool untitledRowNames(std::string_view sample, bool complete, const Dialect& dialect);

// The X of a line "sep=X" (a spreadsheet's note of the delimiter), or 0.
char separatorLine(std::string_view line);

// Moves the header delimiter off the data delimiter and the quote.
void keepHeaderApart(Dialect& dialect);

// Whether the sample shows quoting with q for delimiter d, as above.
bool quotingEvident(std::string_view sample, bool complete, char d, char q = '"');

} // namespace csv
