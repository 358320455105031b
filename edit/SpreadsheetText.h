#pragma once
// Records as other programs put them on the clipboard: lines of fields
// separated by tabs, in UTF-8, a field holding a tab, a quote or a line
// break written between quotes with its quotes doubled (as spreadsheets do).
// Pure C++ over bytes.
//
//     a<TAB>"say ""hi"""<TAB>"two\nlines"\n
//
// Reading undoes exactly that: a field that starts with '"' runs to the
// quote that is not doubled; a quote elsewhere is an ordinary character.

#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// Appends one field, quoted when it holds delimiter, '"', CR or LF.
void appendField(std::string& out, std::string_view field, char delimiter = '\t');

// The line ends written between records: CR LF on Windows, LF elsewhere.
std::string_view lineEnd();

// Splits text into records at its line breaks (CR LF, LF or CR outside
// quotes) and each record into fields at delimiter. A line break that ends
// the text starts no further record; an empty line inside it is a record of
// one empty field. A zero byte ends the text.
std::vector<std::vector<std::string>> readRecords(std::string_view text, char delimiter);

// The delimiter other programs' text uses: a tab when the text holds one,
// else the given one (a single column, or text written with the table's own).
char delimiterOf(std::string_view text, char otherwise);

} // namespace sheet
