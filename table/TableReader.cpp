#include "table/TableReader.h"

#include "table/CsvCodec.h"
#include "table/LineReader.h"
#include "table/QuotedScan.h"

#include <new>

namespace csv {

std::size_t countFields(std::string_view line, char d, char q)
{
    std::size_t n = 0;
    std::size_t pos = 0;
    // Without a quote character a plain search is enough. A delimiter at the very end opens no
    // further field: with ';' the line "a;b;" moves pos through 0, 2 and 4 and counts 2. An empty
    // line counts 0.
    if (!q) {
        while (pos < line.size()) {
            const std::size_t e = line.find(d, pos);
            ++n;
            if (e == std::string_view::npos)
                break;
            pos = e + 1;
        }
        return n;
    }
    while (pos < line.size()) {
        nextField(line, pos, d, q);
        ++n;
    }
    return n;
}

HeaderLine readHeaderLine(std::string_view line, std::size_t n, char d, char h, char q)
{
    HeaderLine header;
    header.titles = splitRecord(line, n, d, q);
    header.widths.assign(n, 0);
    std::vector<HeaderCell> cells(n);
    for (std::size_t c = 0; c < n; ++c)
        if (!readHeaderCell(header.titles[c], h, cells[c]))
            return header;
    header.metadata = n > 0;
    for (std::size_t c = 0; c < n; ++c) {
        header.widths[c] = cells[c].width;
        applyHeaderCell(cells[c], int(c), header.keys);
        header.titles[c] = std::move(cells[c].title);
    }
    return header;
}

bool RecordSink::runRecord(int number, const RunRecord& r)
{
    if (r.fields)
        return record(number, *r.fields);
    runFields_.resize(r.count);
    for (std::size_t i = 0; i < r.count; ++i)
        runFields_[i] = std::string_view(r.base + r.begin[i], r.end[i] - r.begin[i]);
    return record(number, runFields_);
}

namespace {

// The splitting state of the line-by-line loop.
struct LineSplit {
    std::vector<std::string_view> fields;
    std::string scratch;
};

enum class Took : unsigned char { Next, Stop, OutOfMemory };

// One line of the line reader as record `number`: whole to a sink that takes
// lines, else split into its n fields.
Took takeLine(LineReader& reader, std::string_view line, std::size_t n, char d, char q, int number, RecordSink& sink,
              LineSplit& split)
{
    sink.lineRead(line);
    if (reader.isUnterminated())
        sink.quoteNotClosed(reader.lineNumber());
    if (sink.takesLines())
        return sink.recordLine(number, line, lineEndingOf(reader.lastLineEnd())) ? Took::Next : Took::Stop;
    try {
        splitRecordInto(line, n, d, q, split.fields, split.scratch);
    } catch (const std::bad_alloc&) {
        // One line too long for the memory left; nothing of it is kept.
        std::string().swap(split.scratch);
        sink.outOfMemory(number);
        return Took::OutOfMemory;
    }
    return sink.record(number, split.fields) ? Took::Next : Took::Stop;
}

// The lines the reader read ahead for a quote it gave up joining, one by one
// as the line-by-line loop takes them. The runs go on after them.
Took takeLinesAhead(LineReader& reader, const ReadOptions& o, RecordSink& sink, LineSplit& split, int& number)
{
    std::string_view line;
    while (reader.linesAhead()) {
        if (!reader.nextLine(line))
            break;
        const Took t = takeLine(reader, line, o.columns, o.delimiter, o.quote, number, sink, split);
        if (t != Took::Next)
            return t;
        ++number;
    }
    return Took::Next;
}

// After the first run of a load: room for about as many more records as the
// rest of the input holds at the bytes per record of that run (a guess; the
// table still grows past it).
void expectFromFirstRun(LineReader& reader, const ReadOptions& options, std::size_t bytes, std::uint64_t records,
                        RecordSink& sink)
{
    const double perRecord = double(bytes) / double(records);
    const double rest = double(options.inputBytes) - double(reader.bytesConsumed());
    if (options.inputBytes > 0 && rest > 0)
        sink.expectRecords(std::size_t(records) + std::size_t(rest / perRecord * 1.02) + 64);
}

// Without quoting every line is one record: the lines come in runs from the
// reader's buffer, and one scan of each run finds the lines and their fields.
int readPlainRuns(LineReader& reader, const ReadOptions& options, RecordSink& sink)
{
    ScanOptions scan;
    scan.fields = options.columns;
    scan.delimiter = options.delimiter;
    scan.kernel = options.kernel;
    ScanBounds bounds(options.columns);
    int number = options.first;
    LineSplit split;
    // Lines the reader holds read ahead (with quoting on) come first.
    if (takeLinesAhead(reader, options, sink, split, number) != Took::Next)
        return number;
    bool estimated = false;
    std::string_view run;
    while (reader.nextRun(run)) {
        LineEndCounts ends;
        std::uint64_t lines = 0;
        bool lastEnded = true;
        bool stop = false;
        scanPlainRun(run, scan, bounds, ends, [&](const PlainLine& line) {
            ++lines;
            lastEnded = line.end != LineEnding::None;
            RunRecord r;
            r.count = options.columns;
            r.bytes = run.substr(line.start, line.size);
            r.lineEnd = line.end;
            r.maybeHigh = line.maybeHigh;
            r.base = run.data();
            r.begin = bounds.begin.data();
            r.end = bounds.end.data();
            r.total = line.total;
            r.longest = line.size;
            r.padded = true;
            if (!sink.runRecord(number, r)) {
                stop = true;
                return false;
            }
            ++number;
            return true;
        });
        reader.tookRun(ends, lines, lastEnded);
        if (!estimated && lines > 0) {
            estimated = true;
            expectFromFirstRun(reader, options, run.size(), lines, sink);
        }
        if (!sink.runEnded(run.size()) || stop)
            return number;
    }
    if (reader.outOfMemory())
        sink.outOfMemory(number);
    return number;
}

// With quoting on the lines come in runs too; a record whose quoted field
// runs past its run (or past the joining bounds) is read line by line, the
// reader joining it, and the runs go on after it.
int readQuotedRuns(LineReader& reader, const ReadOptions& options, RecordSink& sink)
{
    const std::size_t n = options.columns;
    const char d = options.delimiter;
    const char q = options.quote;
    ScanOptions scan;
    scan.fields = n;
    scan.delimiter = d;
    scan.quote = q;
    scan.maxJoinedBytes = reader.maxJoinedBytes();
    scan.maxJoinedLines = reader.maxJoinedLines();
    scan.kernel = options.kernel;
    ScanBounds bounds(n);
    // A record the scan leaves unbounded is split here, in one pass when it can be.
    std::vector<std::size_t> begin(n), end(n);
    LineSplit split;
    int number = options.first;
    // A header line whose quote never closed leaves the lines after it read ahead.
    if (takeLinesAhead(reader, options, sink, split, number) != Took::Next)
        return number;
    bool estimated = false;
    std::string_view run;
    while (reader.nextRun(run)) {
        LineEndCounts ends;
        std::uint64_t lines = 0;
        std::uint64_t records = 0;
        bool lastEnded = true;
        bool stop = false;
        bool memoryOut = false;
        std::size_t took = 0;
        const auto onRecord = [&](const QuotedRecord& found) {
            lines += found.lines;
            ++records;
            lastEnded = found.end != LineEnding::None;
            RunRecord r;
            r.count = n;
            r.bytes = run.substr(found.start, found.size);
            r.lineEnd = found.end;
            r.lines = found.lines;
            r.maybeHigh = found.maybeHigh;
            if (found.bounded) {
                r.base = found.undone ? bounds.scratch.data() : run.data();
                r.begin = bounds.begin.data();
                r.end = bounds.end.data();
                r.total = found.total;
                r.longest = found.size;
                r.padded = true;
                r.quotes = found.quotes;
            } else {
                try {
                    PlainSplit one;
                    if (splitQuotedBounds(r.bytes, n, d, q, begin.data(), end.data(), one, split.scratch)) {
                        r.base = split.scratch.empty() ? r.bytes.data() : split.scratch.data();
                        r.begin = begin.data();
                        r.end = end.data();
                        r.total = one.total;
                        r.longest = one.longest;
                    } else {
                        splitRecordInto(r.bytes, n, d, q, split.fields, split.scratch);
                        r.fields = &split.fields;
                    }
                } catch (const std::bad_alloc&) {
                    std::string().swap(split.scratch);
                    memoryOut = true;
                    return false;
                }
            }
            if (!sink.runRecord(number, r)) {
                stop = true;
                return false;
            }
            ++number;
            return true;
        };
        try {
            took = scanQuotedRun(run, scan, bounds, ends, onRecord);
        } catch (const std::bad_alloc&) {
            memoryOut = true;
        }
        if (memoryOut) {
            // No room for a record's copy: the load ends there.
            sink.runEnded(0);
            sink.outOfMemory(number);
            return number;
        }
        reader.tookRun(ends, lines, lastEnded);
        if (!estimated && records > 0) {
            estimated = true;
            expectFromFirstRun(reader, options, took, records, sink);
        }
        if (!sink.runEnded(took) || stop)
            return number;
        if (took == run.size())
            continue;
        reader.giveBack(run.size() - took);
        std::string_view line;
        if (!reader.nextLine(line))
            continue;
        if (takeLine(reader, line, n, d, q, number, sink, split) != Took::Next)
            return number;
        ++number;
        if (takeLinesAhead(reader, options, sink, split, number) != Took::Next)
            return number;
    }
    if (reader.outOfMemory())
        sink.outOfMemory(number);
    return number;
}

bool isLineEndByte(char c) noexcept
{
    return c == '\n' || c == '\r';
}

} // namespace

int readRecordLines(LineReader& reader, std::size_t n, char d, char q, int first, RecordSink& sink)
{
    LineSplit split;
    std::string_view line;
    int k = first;
    while (reader.nextLine(line)) {
        const Took t = takeLine(reader, line, n, d, q, k, sink, split);
        if (t == Took::OutOfMemory)
            return k;
        if (t == Took::Stop)
            break;
        ++k;
    }
    if (reader.outOfMemory())
        sink.outOfMemory(k);
    return k;
}

ReadPath readPathFor(const ReadOptions& o) noexcept
{
    if (o.columns == 0)
        return ReadPath::Lines;
    if (o.quote == 0)
        return ReadPath::PlainRuns;
    if (o.quote != o.delimiter && !isLineEndByte(o.delimiter) && !isLineEndByte(o.quote))
        return ReadPath::QuotedRuns;
    return ReadPath::Lines;
}

int readRecords(LineReader& reader, const ReadOptions& options, RecordSink& sink)
{
    switch (readPathFor(options)) {
    case ReadPath::PlainRuns: return readPlainRuns(reader, options, sink);
    case ReadPath::QuotedRuns: return readQuotedRuns(reader, options, sink);
    case ReadPath::Lines: break;
    }
    return readRecordLines(reader, options.columns, options.delimiter, options.quote, options.first, sink);
}

} // namespace csv
