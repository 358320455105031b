/*
 * Guesses the data delimiter, quote and header delimiter of a CSV sample, starting from given
 * defaults. Each trial of a delimiter and quote reads the sample into lines again, because the
 * line reader is told both characters. The default delimiter is replaced only if it leaves the
 * first lines as single fields and another splits all non-empty sampled lines into one equal,
 * larger count. Quoting is then judged against the chosen delimiter, and the header delimiter is
 * settled last, since it must differ from both.
 */
#include "table/DialectDetect.h"

#include "table/LineReader.h"

#include <string>
#include <vector>

namespace csv {

namespace {

constexpr std::size_t FirstLines = 5;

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

std::size_t countFields(std::string_view line, char d, char q)
{
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (q) {
            nextField(line, pos, d, q);
        } else {
            const std::size_t e = line.find(d, pos);
            // A delimiter ending the line moves pos to line.size(), so "a;b;" counts 2 fields, as
            // splitFields would give.
            pos = e == std::string_view::npos ? line.size() : e + 1;
        }
        ++n;
    }
    return n;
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
    for (const std::string& line : sampleLines(sample, complete, d, q))
        if (lineShowsQuoting(line, d, q))
            return true;
    return false;
}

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
    auto counts = [&](char d, char q) {
        std::vector<std::size_t> out;
        for (const std::string& line : sampleLines(sample, complete, d, q))
            if (!line.empty())
                out.push_back(countFields(line, d, q));
        return out;
    };

    const std::vector<std::size_t> own = counts(defaults.data, quoteFor(defaults.data));
    // An empty sample gives no counts, so the default delimiter stays.
    bool single = !own.empty();
    for (std::size_t i = 0; i < own.size() && i < FirstLines; ++i)
        single = single && own[i] <= 1;
    if (single) {
        std::size_t best = 1;
        for (const char c : {',', '\t', ';', '|'}) {
            if (c == defaults.data)
                continue;
            const std::vector<std::size_t> n = counts(c, quoteFor(c));
            bool same = !n.empty() && n.front() > 1;
            for (const std::size_t k : n)
                same = same && k == n.front();
            // Strictly greater, so on a tie the earlier candidate wins.
            if (same && n.front() > best) {
                best = n.front();
                guess.dialect.data = c;
                guess.delimiterFound = true;
            }
        }
    }
    if (!defaults.quote && quotingEvident(sample, complete, guess.dialect.data)) {
        guess.dialect.quote = '"';
        guess.quoteFound = true;
    }
    // The header delimiter must stay apart from the other two.
    Dialect& r = guess.dialect;
    if (r.header == r.data || (r.quote && r.header == r.quote)) {
        // Five candidates against at most two taken characters, so one is always free.
        for (const char c : {':', ';', '|', '#', '~'}) {
            if (c != r.data && c != r.quote) {
                r.header = c;
                break;
            }
        }
    }
    return guess;
}

} // namespace csv
