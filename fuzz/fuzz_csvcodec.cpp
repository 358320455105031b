// Splitting, joining and header metadata of the line codec on arbitrary bytes.
// Input: D, Q, H, n, then the line.

#include "table/CsvCodec.h"
#include "table/Record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxRecordFields = 0xFFFF;

// Aborts instead of using assert, so a failed check also stops builds with NDEBUG, and the fuzzer
// records the input as a crash.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A fixed set, independent of the locale and defined for negative char values, unlike
// std::isspace.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The low 16 bits of the leading number, by plain long arithmetic.
short referenceNumber(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && isSpace(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    // Reduced after each digit, so a number of any length cannot overflow: 70000 becomes 4464.
    unsigned long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = (v * 10 + static_cast<unsigned>(t[i] - '0')) % 65536;
    // Two's complement in 16 bits: -1 becomes 65535, which the cast turns back into -1. The outer
    // remainder keeps -0 at 0 instead of 65536.
    if (negative)
        v = (65536 - v) % 65536;
    return static_cast<short>(static_cast<std::uint16_t>(v));
}

// Compares the ways of splitting a line with each other. n must be at least 1, since fields[n - 1]
// is read; q = 0 means no quoting.
void checkSplit(std::string_view line, std::size_t n, char d, char q)
{
    std::vector<std::string> all;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t before = pos;
        all.push_back(csv::nextField(line, pos, d, q));
        // Each call must move forward and stay within the line; without progress this loop would
        // never end.
        check(pos > before && pos <= line.size());
    }
    check(all == csv::splitFields(line, d, q));

    const auto fields = csv::splitRecord(line, n, d, q);
    check(fields.size() == n);
    std::vector<std::string_view> views;
    std::string scratch;
    csv::splitRecordInto(line, n, d, q, views, scratch);
    check(views.size() == n);
    for (std::size_t i = 0; i < n; ++i)
        check(views[i] == fields[i]);

    if (q) {
        // Surplus fields are the later fields joined with D.
        std::string last;
        // With n = 2, the line a,b,c must give "a" and "b,c". When the line has fewer than n
        // fields, last stays empty and so must the final field.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i + 1 < n)
                check(fields[i] == all[i]);
            else {
                if (i + 1 > n)
                    last.push_back(d);
                last += all[i];
            }
        }
        check(fields[n - 1] == last);
    } else {
        // Without a quote character, D can remain only in the last field, where surplus text
        // gathers, and never at its end.
        for (std::size_t i = 0; i + 1 < n; ++i)
            check(fields[i].find(d) == std::string::npos);
        if (!fields[n - 1].empty())
            check(fields[n - 1].back() != d);
    }
}

// Any bytes must survive quoting, so there are no exceptions here as in checkPlainRoundTrip. Needs
// a non-zero q different from d, and at least one field.
void checkQuotedRoundTrip(const std::vector<std::string>& fields, char d, char q)
{
    const std::size_t n = fields.size();
    const Record record(fields);
    const std::string line = csv::joinRecordQuoted(fields, n, d, q);
    check(csv::joinRecordQuoted(record, n, d, q) == line);
    // Starts non-empty to show that appendRecord adds to the string and does not replace it.
    std::string appended = "x";
    csv::appendRecord(appended, record, n, d, q);
    check(appended == "x" + line);
    check(csv::splitRecord(line, n, d, q) == fields);
    std::vector<std::string_view> views;
    std::string scratch;
    csv::splitRecordInto(line, n, d, q, views, scratch);
    for (std::size_t i = 0; i < n; ++i)
        check(views[i] == fields[i]);

    // The reversed order, 2, 1, 0 for three fields, so that back[0] must equal fields[2].
    std::vector<int> order(n);
    for (std::size_t p = 0; p < n; ++p)
        order[p] = static_cast<int>(n - 1 - p);
    const auto back = csv::splitRecord(csv::joinRecordQuoted(record, n, d, q, &order), n, d, q);
    for (std::size_t p = 0; p < n; ++p)
        check(back[p] == fields[n - 1 - p]);
}

void checkPlainRoundTrip(const std::vector<std::string>& fields, char d)
{
    // Without quotes, a field holding D would read back as two, so such input is left out.
    for (const auto& f : fields)
        if (f.find(d) != std::string::npos)
            return;
    // A last field ending in white space is not required to come back either.
    if (!fields.back().empty() && isSpace(fields.back().back()))
        return;
    const std::size_t n = fields.size();
    const Record record(fields);
    const std::string line = csv::joinRecordPlain(record, n, d);
    check(csv::joinRecordPlain(fields, n, d) == line);
    std::string appended;
    // Quote 0 selects the unquoted form, which must match joinRecordPlain.
    csv::appendRecord(appended, record, n, d, 0);
    check(appended == line);
    check(csv::splitRecordPlain(line, n, d) == fields);
}

void checkHeader(const std::vector<std::string>& cells, char h)
{
    SortKeys keys;
    // When H is a digit or a minus sign it can occur inside the numbers themselves, so searching
    // for the last H would cut a number apart.
    const bool numbersSafe = (h < '0' || h > '9') && h != '-';
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string_view cell = cells[c];
        csv::HeaderCell hc;
        const bool metadata = csv::readHeaderCell(cell, h, hc);
        if (!metadata) {
            check(hc.title == cell && hc.width == 0 && hc.rank == 0 && hc.type == 0);
            continue;
        }
        // The metadata is a suffix of the cell: the title is its front.
        check(hc.title.size() < cell.size() && cell.substr(0, hc.title.size()) == hc.title);
        check(cell[hc.title.size()] == h);
        if (numbersSafe) {
            const std::string_view last = cell.substr(cell.rfind(h) + 1);
            // The last number is the type, or the width when rank and type are both 0.
            check(hc.type == referenceNumber(last)
                  || (hc.rank == 0 && hc.type == 0 && hc.width == referenceNumber(last)));
        }
        csv::applyHeaderCell(hc, static_cast<int>(c), keys);

        if (numbersSafe) {
            // Ranks outside 1 to 3 are written as 0, and the type is then expected back as 0 too:
            // rank 5 with type 2 returns as 0 and 0.
            const int key = hc.rank >= 1 && hc.rank <= 3 ? hc.rank : 0;
            const std::string written = csv::headerCellWithMetadata(hc.title, h, hc.width, key, hc.type);
            csv::HeaderCell again;
            check(csv::readHeaderCell(written, h, again));
            check(again.title == hc.title && again.width == hc.width);
            check(again.rank == key && again.type == (key ? hc.type : 0));
        }
    }
    // Whatever numbers the cells held, each key must name an existing column or -1, with a type
    // from 0 to 7.
    for (int k = 0; k < 3; ++k) {
        check(keys.column[k] >= -1 && keys.column[k] < static_cast<int>(cells.size()));
        check(keys.type[k] >= 0 && keys.type[k] <= 7);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char d = static_cast<char>(data[0]);
    char q = static_cast<char>(data[1]);
    if (q == d)
        q = 0;
    const char h = static_cast<char>(data[2]);
    // From 1 to 12 fields: a byte of 25 gives 2.
    const std::size_t n = 1 + data[3] % 12;
    const std::string_view line(reinterpret_cast<const char*>(data) + 4, size - 4);

    checkSplit(line, n, d, q);
    const char otherQ = d == '"' ? '\'' : '"';
    // The second pass takes the other mode: unquoted if the first had a quote, else with one that
    // differs from D.
    checkSplit(line, n, d, q ? '\0' : otherQ);

    std::vector<std::string> fields = csv::splitFields(line, d, q);
    // An empty line splits into no fields, but the round trips read fields.back() and need one.
    if (fields.empty())
        fields.emplace_back();
    // A Record holds at most 65,535 fields (more throws std::length_error by
    // contract); the round trips are checked on the fields it can hold.
    if (fields.size() > MaxRecordFields)
        fields.resize(MaxRecordFields);
    checkQuotedRoundTrip(fields, d, q ? q : otherQ);
    checkPlainRoundTrip(fields, d);
    checkHeader(csv::splitRecord(line, n, d, q), h);
    return 0;
}
