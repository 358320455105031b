#pragma once
// The lines of a file before its records as loading read them, and what they
// said: saving writes them back byte for byte while the columns still say
// the same.

#include "table/CsvCodec.h"
#include "table/PlainScan.h"
#include "table/SortKeys.h"
#include "table/TextCodec.h"

#include <string>
#include <vector>

struct HeaderAsRead {
    // Lines before the header (blank lines, a "sep=X" line), their line ends
    // included; written back as they are.
    std::string leading;
    bool sepLine = false; // leading starts with "sep=X", X the data delimiter
    // The header line's bytes and its own line end ("" for a last line without one).
    std::string line;
    std::string lineEnd;
    bool read = false; // the table's header came from a file

    // What the header line said, in column order, as loading left it.
    std::vector<std::string> titles;
    std::vector<int> widths;
    SortKeys keys;
    bool metadata = false; // its cells carried widths (and keys)
    csv::Dialect dialect;
    text::Encoding encoding;

    // Whether the header line can be written back as read: same separators
    // and encoding, the same titles in the same order and, when it carried
    // metadata, the same widths and keys. Titles and widths by column index.
    bool saysTheSame(const std::vector<std::string>& columnTitles, const std::vector<int>& columnWidths,
                     const std::vector<int>& order, const SortKeys& keysNow, const csv::Dialect& d,
                     const text::Encoding& e) const
    {
        if (!read || !(d == dialect) || !(e == encoding) || columnTitles != titles)
            return false;
        for (std::size_t p = 0; p < order.size(); ++p)
            if (order[p] != int(p))
                return false;
        return !metadata || (columnWidths == widths && keysNow == keys);
    }
};

// What the records' kept lines are in (see KeptLine): the load's separators
// and encoding, the line end of a record that keeps none (the header line's),
// and the document's line end the load gave. A save in these writes every
// record that was not edited as it was read, in the table's order.
struct RecordsAsRead {
    bool read = false;
    char delimiter = ';';
    char quote = 0;
    text::Encoding encoding;
    csv::LineEnding lineEnd = csv::LineEnding::CrLf;
    int documentLineEnd = 0; // the load's DocumentFormat::lineEnd
    // The load met a quote that was never closed (or closed too far on), or
    // a last line without a line end that leaves one open: a line, header
    // line included, may leave a quote open (see OpenQuotes).
    bool quoteLeftOpen = false;
};
