#pragma once
// The line codec of the table's CSV format: fields <-> one line, on bytes.
// Pure functions; D is the data delimiter, Q the quote character (0 = none).
// Every byte, NUL and bytes above 0x7F included, is an ordinary byte; only D
// and Q (and, for the plain splitter's last field, white space) are special.

#include "table/HeaderCellCodec.h"

#include <cstddef>
#include <cstdint>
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
void splitRecordInto(std::string_view line, std::size_t n, char d, char q, std::vector<std::string_view>& fields,
                     std::string& scratch);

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
PlainSplit splitPlainBounds(std::string_view line, std::size_t n, char d, std::size_t* begin, std::size_t* end,
                            bool quoted = false) noexcept;

// The one pass for a line with quoting on: the fields splitRecordInto(line,
// n, d, q, ...) gives, as bounds, found in one scan over delimiters and
// quotes. The bounds are offsets into the line, or, when `scratch` is not
// empty afterwards, into scratch: a field with QQ pairs is undone into it
// after a copy of the line. An unclosed quote, and a surplus field that
// would have to be joined to a quoted last one, give false (the bounds are
// then unspecified) and are left to splitRecordInto. Throws only when
// scratch cannot grow.
bool splitQuotedBounds(std::string_view line, std::size_t n, char d, char q, std::size_t* begin, std::size_t* end,
                       PlainSplit& out, std::string& scratch);

// Joins n fields; with `order`, output position p takes field order[p] (an
// index outside the fields gives an empty field; positions past the end of
// `order` take field p). Fields missing from the record are empty.
// The quoted join encloses a field in Q (with every Q doubled) when it holds
// D, Q, CR or LF, and writes every other field as it is.
std::string joinRecordPlain(const Record& record, std::size_t n, char d, const std::vector<int>* order = nullptr);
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

// Which fields appendFieldsQuoted encloses in Q: those holding D, Q, CR or LF
// (the quoted join's choice), every field, or those whose bit is set in the
// marks (field i: bit i % 8 of byte i / 8).
enum class Enclose : unsigned char { Needed, Every, Marked };
// Whether the fields may hold Q, or are known to hold none.
enum class FieldQuotes : unsigned char { Unknown, None };
// Appends n fields (1 to 64) lying side by side in `bytes` (field i ends at
// ends[i], as Record::fieldBytes gives them), joined with D; an enclosed field
// gets its Q doubled. One scan of the bytes finds the fields holding D, Q, CR
// or LF (none when the marks or every field are enclosed and the fields are
// known to hold no Q), and the line is written into room made once (the
// save's path for quoted records).
constexpr std::size_t MostFieldsQuotedAtOnce = 64;
void appendFieldsQuoted(std::string& out, std::string_view bytes, const std::uint32_t* ends, std::size_t n, char d,
                        char q, Enclose which, const unsigned char* marks, FieldQuotes quotes);

} // namespace csv
