/*
 * Strips a byte-order mark, reads a "sep=X" first line and has the lines after it judged for
 * separators, X outranking whatever they suggest. The encoding is settled afterwards: by the mark,
 * else by a UTF-8 check, else by letter statistics.
 */
#include "table/FormatGuess.h"

#include "table/EncodingDetect.h"

#include <algorithm>

namespace csv {

FormatGuess guessSeparators(std::string_view head, bool complete, const Dialect& defaults, bool detect)
{
    FormatGuess g;
    std::string_view body = head;
    if (startsWithUtf8Bom(body)) {
        g.byteOrderMark = true;
        body.remove_prefix(Utf8Bom.size());
    }
    Dialect base = defaults;
    const std::size_t firstEnd = body.find_first_of("\r\n");
    g.sepLine = separatorLine(body.substr(0, firstEnd));
    if (g.sepLine) {
        base.data = g.sepLine;
        keepHeaderApart(base);
    }
    g.dialect.dialect = base;
    if (detect) {
        // The sample starts at the line break, so "sep=;\na;b" leaves "\na;b", whose empty first
        // line is not counted. Without a break firstEnd is npos, and min keeps substr from
        // throwing.
        const std::string_view sample = g.sepLine ? body.substr(std::min(firstEnd, body.size())) : body;
        g.dialect = detectDialect(sample, complete, base);
        if (g.sepLine) {
            // Detection may have taken another delimiter and moved the header off that one, so X
            // is put back and the header checked again.
            g.dialect.dialect.data = g.sepLine;
            g.dialect.delimiterFound = false;
            keepHeaderApart(g.dialect.dialect);
        }
    }
    return g;
}

FormatGuess guessFormat(std::string_view head, bool complete, const Dialect& defaults, bool detect)
{
    FormatGuess g = guessSeparators(head, complete, defaults, detect);
    std::string_view body = head;
    if (g.byteOrderMark)
        body.remove_prefix(Utf8Bom.size());
    if (g.byteOrderMark) {
        g.encoding = "UTF-8";
    } else if (detect) {
        // Whole lines only: a cut character at the end proves nothing.
        const std::size_t lastEnd = body.find_last_of("\r\n");
        const std::string_view whole = complete || lastEnd == std::string_view::npos ? body : body.substr(0, lastEnd);
        // Plain ASCII passes too and is answered as UTF-8.
        if (isValidUtf8(whole)) {
            g.encoding = "UTF-8";
        } else {
            CharsetGuesser guesser;
            guesser.feed(whole);
            g.encoding = guesser.result();
        }
    }
    return g;
}

} // namespace csv
