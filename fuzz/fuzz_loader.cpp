// Fuzzes the table reading loops on in-memory input, as loading runs them:
// the header line (field count, titles, widths, sort keys), then every
// record in runs (readRecords: the plain or the quoted scan, or lines where
// the dialect takes no runs), built into records as the view builds them,
// then the table written back. The first two bytes pick the dialect, the
// scan kernel, the joining bounds and the read size. No input may crash;
// the runs must give, record by record, what the line-by-line loop gives
// (fields, numbers, unclosed quotes, line ends), every record must hold one
// field per column, the keys must name columns of the table, and a written
// record must read back as the same fields.
#include "table/CsvCodec.h"
#include "table/LineReader.h"
#include "table/Record.h"
#include "table/RecordArena.h"
#include "table/TableReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::size_t MaxColumns = 16384;
constexpr std::size_t MaxRecords = 100000;

// What a reading loop gave.
class Collect : public csv::RecordSink {
public:
    explicit Collect(std::size_t n) : n_(n) {}
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        check(fields.size() == n_);
        return keep(number, arena_.build(fields));
    }
    // As loading's sink takes a run's record: from its bounds (padded ones
    // read 16 bytes past each field) or its field views.
    bool runRecord(int number, const csv::RunRecord& r) override
    {
        check(r.count == n_);
        if (!r.base) {
            check(r.fields && r.fields->size() == n_);
            return keep(number, arena_.build(*r.fields));
        }
        std::size_t total = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            check(r.begin[i] <= r.end[i]);
            check(r.end[i] - r.begin[i] <= r.longest);
            total += r.end[i] - r.begin[i];
        }
        check(total == r.total);
        return keep(number, r.padded ? arena_.buildPadded(r.base, r.begin, r.end, n_, r.total)
                                     : arena_.buildBounds(r.base, r.begin, r.end, n_, r.total));
    }
    void quoteNotClosed(std::uint64_t lineNumber) override { unclosed.push_back(lineNumber); }
    void outOfMemory(int) override { std::abort(); }

    std::vector<int> numbers;
    std::vector<Record> records;
    std::vector<std::uint64_t> unclosed;

private:
    bool keep(int number, Record&& r)
    {
        numbers.push_back(number);
        records.push_back(std::move(r));
        return records.size() < MaxRecords;
    }
    std::size_t n_;
    RecordArena arena_;
};

struct Dialect {
    char d = ';';
    char h = ':';
    char q = 0;
    std::size_t maxBytes = csv::LineReader::defaultMaxJoinedBytes;
    std::size_t maxLines = csv::LineReader::defaultMaxJoinedLines;
    csv::ScanKernel kernel = csv::ScanKernel::Vector;
    std::size_t chunk = 1;
    bool saveWidth = false;
};

Dialect dialectOf(std::uint8_t a, std::uint8_t b)
{
    static const char delimiters[] = {';', ',', '\t', '|'};
    // The quote of a quoted table, or none; a line-end byte as the quote
    // takes the line-by-line path.
    static const char quotes[] = {0, '"', '\'', '"', 0, '"', '\'', '\n'};
    // Small joining bounds bring the records the scan leaves to the reader
    // (past the bounds) into inputs of a few hundred bytes.
    static const std::size_t maxBytes[] = {csv::LineReader::defaultMaxJoinedBytes, 16, 100, 1000};
    static const std::size_t maxLines[] = {csv::LineReader::defaultMaxJoinedLines, 1, 2, 5};
    Dialect x;
    x.d = delimiters[a & 3];
    x.q = quotes[(a >> 2) & 7];
    x.kernel = (a >> 5) & 1 ? csv::ScanKernel::Scalar : csv::ScanKernel::Vector;
    x.chunk = 1 + ((a >> 6) | (b >> 6 << 2)) * 97;
    x.maxBytes = maxBytes[b & 3];
    x.maxLines = maxLines[(b >> 2) & 3];
    x.saveWidth = (b >> 4) & 1;
    return x;
}

// One reading of the input: its header, then its records by runs or by lines.
struct Reading {
    Reading(std::string_view input, const Dialect& x) : source(input, x.chunk), reader(source)
    {
        if (x.q)
            reader.setQuoting(x.d, x.q, x.maxBytes, x.maxLines);
    }
    csv::MemorySource source;
    csv::LineReader reader;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const Dialect x = dialectOf(data[0], data[1]);
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    Reading byRuns(input, x);
    Reading byLines(input, x);
    std::string_view line;
    if (!byRuns.reader.nextLine(line))
        return 0;
    const std::size_t n = csv::countFields(line, x.d, x.q);
    if (n == 0 || n > MaxColumns)
        return 0;
    const csv::HeaderLine header = csv::readHeaderLine(line, n, x.d, x.h, x.q);
    check(header.titles.size() == n && header.widths.size() == n);
    for (int k = 0; k < SortKeys::Count; ++k)
        check(header.keys.column[k] >= -1 && header.keys.column[k] < int(n));
    std::string_view again;
    check(byLines.reader.nextLine(again) && again == line);

    csv::ReadOptions options;
    options.columns = n;
    options.delimiter = x.d;
    options.quote = x.q;
    options.first = 2;
    options.inputBytes = input.size();
    options.kernel = x.kernel;
    Collect runs(n);
    const int next = csv::readRecords(byRuns.reader, options, runs);
    Collect lines(n);
    const int nextLine = csv::readRecordLines(byLines.reader, n, x.d, x.q, 2, lines);

    // Record by record, what the line-by-line loop gives.
    check(next == nextLine);
    check(next == int(runs.records.size()) + 2);
    check(runs.records.size() == lines.records.size());
    for (std::size_t r = 0; r < runs.records.size(); ++r) {
        check(runs.numbers[r] == int(r) + 2 && lines.numbers[r] == int(r) + 2);
        for (std::size_t c = 0; c < n; ++c)
            check(runs.records[r].field(c) == lines.records[r].field(c));
    }
    check(runs.unclosed == lines.unclosed);
    const csv::LineEndCounts& a = byRuns.reader.lineEnds();
    const csv::LineEndCounts& b = byLines.reader.lineEnds();
    check(a.lf == b.lf && a.crlf == b.crlf && a.cr == b.cr);
    check(byRuns.reader.lastLineHadEnd() == byLines.reader.lastLineHadEnd());
    if (runs.records.size() < MaxRecords)
        check(byRuns.reader.bytesConsumed() == byLines.reader.bytesConsumed());

    // Written back as saving writes it: each record reads back as its fields.
    for (std::size_t c = 0; c < n; ++c)
        (void)csv::headerCellSuffix(x.saveWidth, x.h, header.widths[c], 0, 0);
    std::string out;
    for (const Record& r : runs.records) {
        out.clear();
        csv::appendRecord(out, r, n, x.d, x.q);
        if (x.q && x.q != '\n') {
            const std::vector<std::string> back = csv::splitRecord(out, n, x.d, x.q);
            for (std::size_t c = 0; c < n; ++c)
                check(back[c] == r.field(c));
        }
    }
    return 0;
}
