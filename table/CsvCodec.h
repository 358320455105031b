#pragma once
// The line codec of the table's CSV format: fields <-> one line, on bytes.
// Pure functions; D is the data delimiter, Q the quote character (0 = none).
// Every byte, NUL and bytes above 0x7F included, is an ordinary byte; only D
// and Q (and, for the plain splitter's last field, white space) are special.

#include "table/SortKeys.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Record;

namespace csv {

// The separator characters one table is read and written with.
struct Dialect {
    char data = ';';   // between fields and header cells
    char header = ':'; // between a header cell's title and its metadata
    char quote = 0;    // encloses fields; 0: no quoting
    friend bool operator==(const Dialect&, const Dialect&) = default;
};

// Next field of `line` starting at `pos` (pos < line.size()); moves pos past
// the field and its delimiter. A field that starts with Q is quoted: it ends at
// a Q that is the last byte or followed by D, QQ inside stands for one Q. When
// no closing Q exists the field is the rest of the line, opening Q included
// (with QQ still undone). pos never moves past line.size().
std::string nextField(std::string_view line, std::size_t& pos, char d, char q);

// As many fields as the line holds; an empty line gives none, a trailing D adds none.
std::vector<std::string> splitFields(std::string_view line, char d, char q);

// Exactly n (>= 1) fields; surplus fields are appended to the last one, joined with D.
// Nothing is trimmed. n = 0 gives no fields.
std::vector<std::string> splitRecordQuoted(std::string_view line, std::size_t n, char d, char q);

// Exactly n (>= 1) fields without quoting; the last field takes the rest of
// the line less trailing D bytes (its blanks are its own). n = 0 gives no
// fields.
std::vector<std::string> splitRecordPlain(std::string_view line, std::size_t n, char d);

// Picks the quoted or plain splitter by q.
std::vector<std::string> splitRecord(std::string_view line, std::size_t n, char d, char q);

// The loader's splitter: the same fields as splitRecord(line, n, d, q), as
// views into `line` or into `scratch`. Both vectors are reused from call to
// call, so once they have grown to the longest line and the widest record no
// call allocates. The views stay valid until `scratch` is changed or `line`'s
// bytes go away (the next call reuses scratch).
void splitRecordInto(std::string_view line, std::size_t n, char d, char q,
                     std::vector<std::string_view>& fields, std::string& scratch);

// The loader's one pass over a line without quoting: the fields
// splitRecordInto(line, n, d, 0, ...) gives, as bounds in the line (field i
// is line[begin[i], end[i]); begin and end hold n entries each), found in one
// scan that also tells whether the line is ASCII. With `quoted`, the fields
// splitRecordInto(line, n, d, q, ...) gives for a line that holds no q (the
// last field is then not trimmed; a delimiter ending the line ends a field).
struct PlainSplit {
    std::size_t total = 0;   // bytes of all fields
    std::size_t longest = 0; // bytes of the longest field
    bool ascii = true;
};
PlainSplit splitPlainBounds(std::string_view line, std::size_t n, char d, std::size_t* begin,
                            std::size_t* end, bool quoted = false) noexcept;

// The one pass for a line with quoting on: the fields splitRecordInto(line,
// n, d, q, ...) gives, as bounds, found in one scan over delimiters and
// quotes. The bounds are offsets into the line, or, when `scratch` is not
// empty afterwards, into scratch: a field with QQ pairs is undone into it
// after a copy of the line. An unclosed quote, and a surplus field that
// would have to be joined to a quoted last one, give false (the bounds are
// then unspecified) and are left to splitRecordInto. Throws only when
// scratch cannot grow.
bool splitQuotedBounds(std::string_view line, std::size_t n, char d, char q, std::size_t* begin,
                       std::size_t* end, PlainSplit& out, std::string& scratch);

// Joins n fields; with `order`, output position p takes field order[p] (an
// index outside the fields gives an empty field; positions past the end of
// `order` take field p). Fields missing from the record are empty.
// The quoted join encloses a field in Q (with every Q doubled) when it holds
// D, Q, CR or LF, and writes every other field as it is.
std::string joinRecordPlain(const Record& record, std::size_t n, char d,
                            const std::vector<int>* order = nullptr);
std::string joinRecordQuoted(const Record& record, std::size_t n, char d, char q,
                             const std::vector<int>* order = nullptr);
std::string joinRecordPlain(const std::vector<std::string>& fields, std::size_t n, char d,
                            const std::vector<int>* order = nullptr);
std::string joinRecordQuoted(const std::vector<std::string>& fields, std::size_t n, char d, char q,
                             const std::vector<int>* order = nullptr);
// Appends the joined line (quoted when q is set, else plain), without any
// line end, to `out` (the fast path of saving: no allocation besides the
// growth of `out`).
void appendRecord(std::string& out, const Record& record, std::size_t n, char d, char q,
                  const std::vector<int>* order = nullptr);

// Header metadata of one header cell.
struct HeaderCell {
    std::string title;
    short width = 0; // signed 16-bit, 0 when absent
    short rank = 0;  // 1..3 when the cell names a sort key, else as read
    short type = 0;  // signed SortType as read
};

// Leading number of a metadata sub-text: white space skipped, optional sign,
// decimal digits; no digits give 0; the value is taken as its low 16 bits.
short headerNumber(std::string_view text);

// Reads the metadata at the end of one header cell: "H width" or "H width H
// rank H type" (decimal integers, each may be negative as the writer writes
// 16-bit values; the longer form is tried first), as headerCellSuffix writes
// it. True when the cell ends so; the title is then the text before, which
// may hold H itself ("Время (чч:мм):120" is "Время (чч:мм)" of width 120).
// False otherwise: the title is the whole cell, the numbers 0.
bool readHeaderCell(std::string_view cell, char h, HeaderCell& out);

// Applies cell c's rank and type to the key state (later cells win): rank 1..3
// makes c that key; a type of magnitude 1..7 then sets the key's type, and for
// rank 1 its sign sets `reversed`. A key whose cell gives no type keeps the
// type it had (General in fresh keys).
void applyHeaderCell(const HeaderCell& cell, int c, SortKeys& keys);

// Builds the metadata suffix of one header cell: "" when saveWidth is off,
// else H width (as a signed 16-bit value) and, for a key (keyNumber 1..3),
// H key H signedType.
std::string headerCellSuffix(bool saveWidth, char h, int width, int keyNumber, int signedType);

// The whole cell a save with widths writes: title and suffix, or, for a
// title that ends in numbers after H ("x:1:2", which would lend them to the
// width), the long form with key 0 and type 0. readHeaderCell gives back the
// title, the width and the key.
std::string headerCellWithMetadata(std::string_view title, char h, int width, int keyNumber, int signedType);

} // namespace csv
