#include "table/DialectDetect.h"

#include "table/LineReader.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace csv {

namespace {

// The sample's lines as a reader with (d, q) delivers them.
std::vector<std::string> sampleLines(std::string_view sample, bool complete, char d, char q)
{
    MemorySource source(sample);
    LineReader reader(source);
    reader.setQuoting(d, q);
    std::vector<std::string> lines;
    std::string_view line;
    // One more than needed, so that a cut last line can be dropped.
    while (lines.size() <= DialectSampleLines && reader.nextLine(line))
        lines.emplace_back(line);
    // An incomplete sample may stop in the middle of a line, so its last line is dropped. The
    // exception is when the extra line was read and bytes remain after it.
    if (!complete && !lines.empty() && (lines.size() <= DialectSampleLines || reader.bytesConsumed() >= sample.size()))
        lines.pop_back();
    if (lines.size() > DialectSampleLines)
        lines.resize(DialectSampleLines);
    return lines;
}

// Fields of a line as a reader of the candidate would see them, a trailing
// delimiter counting as an empty last field: "4,5," has three, as "1,2,3".
std::size_t countFields(std::string_view line, char d, char q)
{
    const std::size_t L = line.size();
    std::size_t n = 1;
    std::size_t pos = 0;
    while (pos < L) {
        std::size_t e = L; // the delimiter after this field; L: none
        if (q && line[pos] == q) {
            // Unclosed, the field is the rest of the line.
            for (std::size_t i = pos + 1; i < L;) {
                if (line[i] == q && (i + 1 == L || line[i + 1] == d)) {
                    e = i + 1;
                    break;
                }
                i += line[i] == q && line[i + 1] == q ? 2 : 1;
            }
        } else {
            e = std::min(line.find(d, pos), L);
        }
        if (e >= L)
            break;
        ++n;
        pos = e + 1;
    }
    return n;
}

// Every field of the line starts with q and is closed before a delimiter or
// the line end (as "\"a\",\"b\"" is).
bool allFieldsQuoted(std::string_view line, char d, char q)
{
    const std::size_t n = line.size();
    std::size_t pos = 0;
    if (n == 0)
        return false;
    while (pos < n) {
        if (line[pos] != q)
            return false;
        std::size_t i = pos + 1;
        bool closed = false;
        while (i < n) {
            if (line[i] == q) {
                if (i + 1 == n || line[i + 1] == d) {
                    closed = true;
                    break;
                }
                if (line[i + 1] != q)
                    return false;
                i += 2;
                continue;
            }
            ++i;
        }
        if (!closed)
            return false;
        if (i + 1 == n)
            return true;
        pos = i + 2;
        if (pos == n)
            return false; // a trailing delimiter leaves an empty, unquoted field
    }
    return true;
}

bool lineShowsQuoting(std::string_view line, char d, char q)
{
    const std::size_t n = line.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (line[pos] != q) {
            const std::size_t e = line.find(d, pos);
            if (e == std::string_view::npos)
                return false;
            pos = e + 1;
            continue;
        }
        bool evidence = false;
        bool closed = false;
        std::size_t i = pos + 1;
        while (i < n) {
            const char c = line[i];
            if (c == q) {
                // Tested before the doubled quote, so an empty field "" at the end of the line or
                // before d closes here.
                if (i + 1 == n || line[i + 1] == d) {
                    closed = true;
                    break;
                }
                if (line[i + 1] == q) {
                    evidence = true;
                    i += 2;
                    continue;
                }
            } else if (c == d || c == '\n' || c == '\r') {
                evidence = true;
            }
            ++i;
        }
        if (!closed)
            return false; // the rest of the line is one unterminated field
        // Evidence counts only once the field has closed: with d = ';', "a;b";c returns true,
        // while "a";b closes without evidence and the scan goes on.
        if (evidence)
            return true;
        // Skips the quote and its delimiter; after a quote on the last byte pos becomes n + 1,
        // which still ends the loop.
        pos = i + 2;
    }
    return false;
}

} // namespace

bool quotingEvident(std::string_view sample, bool complete, char d, char q)
{
    const std::vector<std::string> lines = sampleLines(sample, complete, d, q);
    for (const std::string& line : lines)
        if (lineShowsQuoting(line, d, q))
            return true;
    // Quoted throughout, as R and pandas write: a header of several quoted
    // titles, or every line quoted field by field.
    std::size_t quoted = 0;
    std::size_t filled = 0;
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        if (filled++ == 0 && countFields(line, d, q) > 1 && allFieldsQuoted(line, d, q))
            return true;
        quoted += allFieldsQuoted(line, d, q);
    }
    return filled > 1 && quoted == filled;
}

namespace {

// How well one delimiter splits the sample into a table.
struct Fit {
    std::size_t columns = 0; // the rows' most common field count
    std::size_t agreeing = 0; // lines of that count (the header also one field short)
    std::size_t lines = 0;
    bool headerExact = false; // the header has the rows' count, not one fewer
    bool rowNames = false;    // the header has one fewer, for the rows' names
    bool headerQuoted = false;
    // At least 90 % of the lines agree, on more than one column.
    bool consistent() const { return columns > 1 && agreeing * 10 >= lines * 9; }
};

// headerQuoted: the header's fields are all quoted, as R writes the titles
// above its row names.
Fit fitOf(const std::vector<std::size_t>& counts, bool headerQuoted)
{
    Fit fit;
    fit.lines = counts.size();
    if (counts.empty())
        return fit;
    // Rows are the lines after the header; a header alone is its own count.
    std::vector<std::size_t> rows(counts.begin() + (counts.size() > 1 ? 1 : 0), counts.end());
    std::sort(rows.begin(), rows.end());
    std::size_t best = 0;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j < rows.size() && rows[j] == rows[i])
            ++j;
        // The wider count wins a tie: a ragged tail is mostly short lines.
        if (j - i >= best) {
            best = j - i;
            fit.columns = rows[i];
        }
        i = j;
    }
    fit.agreeing = counts.size() > 1 ? best : 0;
    const std::size_t header = counts.front();
    fit.headerExact = header == fit.columns;
    // A header one field short is a row-name table only when it looks like
    // one: quoted titles, or several columns (one-column notes with a comma
    // in every line are no table).
    const bool rowNames = header + 1 == fit.columns && (headerQuoted || fit.columns > 2);
    if (fit.headerExact || rowNames)
        ++fit.agreeing;
    fit.rowNames = rowNames;
    fit.headerQuoted = headerQuoted;
    return fit;
}

// The fit of delimiter d with quote q over the sample's non-empty lines;
// rowsEndEmpty: every row ends with the delimiter (an empty last field).
Fit fitFor(std::string_view sample, bool complete, char d, char q, bool* rowsEndEmpty = nullptr)
{
    std::vector<std::size_t> counts;
    bool headerQuoted = false;
    bool endEmpty = true;
    for (const std::string& line : sampleLines(sample, complete, d, q)) {
        if (line.empty())
            continue;
        if (counts.empty())
            headerQuoted = q && allFieldsQuoted(line, d, q);
        else
            endEmpty = endEmpty && line.back() == d;
        counts.push_back(countFields(line, d, q));
    }
    if (rowsEndEmpty)
        *rowsEndEmpty = endEmpty && counts.size() > 1;
    return fitOf(counts, headerQuoted);
}

} // namespace

DialectGuess detectDialect(std::string_view sample, bool complete, const Dialect& defaults)
{
    DialectGuess guess;
    guess.dialect = defaults;
    auto quoteFor = [&](char d) -> char {
        if (defaults.quote)
            return defaults.quote;
        return quotingEvident(sample, complete, d) ? '"' : 0;
    };
    // Column counts of the non-empty sampled lines.
    auto fit = [&](char d) { return fitFor(sample, complete, d, quoteFor(d)); };

    // The default stays when it makes a table whose header matches its rows.
    // Else the best table of the candidates wins: a header that matches over
    // one a field short (a ';' inside the fields of a tab file gives the
    // latter), then the most agreeing lines, the most columns, the default,
    // the order below. Without any table the default stays.
    const Fit own = fit(defaults.data);
    if (!(own.consistent() && own.headerExact)) {
        Fit best = own.consistent() ? own : Fit();
        char chosen = defaults.data;
        for (const char c : {',', '\t', ';', '|'}) {
            if (c == defaults.data)
                continue;
            const Fit f = fit(c);
            if (!f.consistent())
                continue;
            const bool better = !best.consistent()
                || std::make_tuple(f.headerExact, f.agreeing, f.columns)
                    > std::make_tuple(best.headerExact, best.agreeing, best.columns);
            if (better) {
                best = f;
                chosen = c;
            }
        }
        if (chosen != defaults.data) {
            guess.dialect.data = chosen;
            guess.delimiterFound = true;
        }
    }
    if (!defaults.quote && quotingEvident(sample, complete, guess.dialect.data)) {
        guess.dialect.quote = '"';
        guess.quoteFound = true;
    }
    keepHeaderApart(guess.dialect);
    return guess;
}

void keepHeaderApart(Dialect& r)
{
    if (r.header == r.data || (r.quote && r.header == r.quote)) {
        for (const char c : {':', ';', '|', '#', '~'}) {
            if (c != r.data && c != r.quote) {
                r.header = c;
                break;
            }
        }
    }
}

bool untitledRowNames(std::string_view sample, bool complete, const Dialect& dialect)
{
    bool rowsEndEmpty = false;
    const Fit f = fitFor(sample, complete, dialect.data, dialect.quote, &rowsEndEmpty);
    return f.consistent() && f.rowNames && f.headerQuoted && !rowsEndEmpty;
}

char separatorLine(std::string_view line)
{
    constexpr std::string_view Sep = "sep=";
    if (line.size() != Sep.size() + 1 || line.substr(0, Sep.size()) != Sep)
        return 0;
    const char c = line.back();
    return c == '\r' || c == '\n' ? 0 : c;
}

} // namespace csv
