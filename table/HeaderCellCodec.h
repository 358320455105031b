#pragma once
// The metadata a header cell may carry after its title: the column's width
// and, for a sort key, its rank and type ("Title:120:1:-2" with H = ':').
// Reading and writing it is apart from the line codec: it works on one cell
// already split from the header line.

#include "table/SortKeys.h"

#include <string>
#include <string_view>

namespace csv {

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
