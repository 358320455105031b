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
// The default delimiter stays unless it gives one column on each of the
// first lines while another of ',', tab, ';', '|' gives one same column
// count above one on every sampled line (empty lines aside); among several,
// the most columns win, then the order above. Independently, a dialect
// without a quote character takes '"' when some field of the sample starts
// with '"', is closed, and holds the delimiter, a line break or a doubled
// '""'; a stray quote inside a field ("5\"") never counts.
DialectGuess detectDialect(std::string_view sample, bool complete, const Dialect& defaults);

// Whether the sample shows quoting with q for delimiter d, as above.
bool quotingEvident(std::string_view sample, bool complete, char d, char q = '"');

} // namespace csv
