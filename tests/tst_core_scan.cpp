// The run scanners and the reading loops built on them: the scalar kernels
// give what the vector ones give, and readRecords gives, in every dialect,
// the records the line reader and the record splitter give.

#include "table/CsvCodec.h"
#include "table/LineReader.h"
#include "table/PlainScan.h"
#include "table/QuotedScan.h"
#include "table/TableReader.h"

#include <QtTest>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What one scan handed on, as text, so that two scans compare as strings.
struct ScanResult {
    std::vector<std::string> records;
    std::size_t stoppedAt = 0;
    csv::LineEndCounts ends;
    bool operator==(const ScanResult& o) const
    {
        return records == o.records && stoppedAt == o.stoppedAt && ends.lf == o.ends.lf && ends.crlf == o.ends.crlf
            && ends.cr == o.ends.cr;
    }
};

bool hasHigh(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) & 0x80u)
            return true;
    return false;
}

std::string describeFields(const char* base, const csv::ScanBounds& b, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += '[';
        out.append(base + b.begin[i], b.end[i] - b.begin[i]);
        out += ']';
    }
    return out;
}

// The run is text[0, size); the bytes after it are the padding a run has.
ScanResult scanPlain(const std::string& text, std::size_t size, const csv::ScanOptions& options, int stopAfter)
{
    ScanResult out;
    csv::ScanBounds bounds(options.fields);
    int seen = 0;
    out.stoppedAt = csv::scanPlainRun(
        std::string_view(text).substr(0, size), options, bounds, out.ends, [&](const csv::PlainLine& l) {
            const std::string_view bytes(text.data() + l.start, l.size);
            std::string r = std::to_string(l.start) + ' ' + std::to_string(l.size) + ' ' + std::to_string(l.total)
                + ' ' + std::to_string(int(l.end)) + ' ' + describeFields(text.data(), bounds, options.fields);
            if (hasHigh(bytes) && !l.maybeHigh)
                r += " <high byte missed>";
            out.records.push_back(r);
            return ++seen != stopAfter;
        });
    return out;
}

ScanResult scanQuoted(const std::string& text, std::size_t size, const csv::ScanOptions& options, int stopAfter)
{
    ScanResult out;
    csv::ScanBounds bounds(options.fields);
    int seen = 0;
    out.stoppedAt = csv::scanQuotedRun(
        std::string_view(text).substr(0, size), options, bounds, out.ends, [&](const csv::QuotedRecord& q) {
            const std::string_view bytes(text.data() + q.start, q.size);
            std::string r = std::to_string(q.start) + ' ' + std::to_string(q.size) + ' ' + std::to_string(q.lines)
                + ' ' + std::to_string(int(q.end)) + ' ' + std::to_string(q.bounded) + std::to_string(q.undone);
            if (q.bounded)
                r += ' ' + std::to_string(q.total) + ' '
                    + describeFields(q.undone ? bounds.scratch.data() : text.data(), bounds, options.fields);
            if (hasHigh(bytes) && !q.maybeHigh)
                r += " <high byte missed>";
            out.records.push_back(r);
            return ++seen != stopAfter;
        });
    return out;
}

// Bytes that matter to a scan, and some that do not, weighted so that every
// 32-byte block holds several of them.
std::string randomRun(std::mt19937& rng, char d, char q)
{
    const std::string pieces[] = {std::string(1, d), std::string(1, q), std::string(2, q), "\r\n", "\n", "\r",
                                  "a", "bc", " ", "\xd0\x96", "\xff", std::string(1, '\0')};
    std::string s;
    // Block edges: the bytes of interest land right before, on and after a
    // 32-byte boundary (and the 16-byte one inside it).
    if (rng() % 2) {
        const std::size_t edges[] = {14, 15, 16, 17, 30, 31, 32, 33, 62, 63, 64, 65};
        s.assign(edges[rng() % std::size(edges)], 'x');
    }
    for (std::size_t k = rng() % 40; k > 0; --k)
        s += pieces[rng() % std::size(pieces)];
    return s;
}

} // namespace

class TestScan : public QObject {
    Q_OBJECT

private slots:
    void kernelsAgree_data();
    void kernelsAgree();
    void runsMatchTheLineReader_data();
    void runsMatchTheLineReader();
};

void TestScan::kernelsAgree_data()
{
    QTest::addColumn<bool>("quoted");
    QTest::newRow("plain") << false;
    QTest::newRow("quoted") << true;
}

// Both kernels over random runs (block edges, CR LF split over a block,
// doubled quotes on a boundary, bytes past the run that look like line
// ends), stopped now and then by the callback: the same records, bounds,
// offsets and line ends.
void TestScan::kernelsAgree()
{
    QFETCH(bool, quoted);
    std::mt19937 rng(quoted ? 23 : 22);
    const char delimiters[] = {';', ',', '\t'};
    for (int round = 0; round < 30000; ++round) {
        csv::ScanOptions options;
        options.fields = 1 + rng() % 5;
        options.delimiter = delimiters[rng() % std::size(delimiters)];
        options.quote = quoted ? (rng() % 2 ? '"' : '\'') : 0;
        if (rng() % 3 == 0) {
            options.maxJoinedBytes = 1 + rng() % 64;
            options.maxJoinedLines = 1 + rng() % 4;
        }
        std::string text = randomRun(rng, options.delimiter, options.quote ? options.quote : '"');
        const std::size_t size = text.size();
        text += std::string(8, '\n') + std::string(8, options.delimiter) + std::string(16, '"');
        const int stopAfter = rng() % 4 == 0 ? int(1 + rng() % 4) : 0;

        options.kernel = csv::ScanKernel::Vector;
        const ScanResult vector = quoted ? scanQuoted(text, size, options, stopAfter)
                                         : scanPlain(text, size, options, stopAfter);
        options.kernel = csv::ScanKernel::Scalar;
        const ScanResult scalar = quoted ? scanQuoted(text, size, options, stopAfter)
                                         : scanPlain(text, size, options, stopAfter);
        if (!(vector == scalar)) {
            std::string shown;
            for (const std::string& r : vector.records)
                shown += "\n  vector " + r;
            for (const std::string& r : scalar.records)
                shown += "\n  scalar " + r;
            QFAIL(qPrintable(QStringLiteral("round %1, run %2 bytes, stopped %3 / %4:%5")
                                 .arg(round)
                                 .arg(size)
                                 .arg(vector.stoppedAt)
                                 .arg(scalar.stoppedAt)
                                 .arg(QString::fromStdString(shown))));
        }
        for (const std::string& r : vector.records)
            QVERIFY2(r.find("<high") == std::string::npos, r.c_str());
        for (const std::string& r : scalar.records)
            QVERIFY2(r.find("<high") == std::string::npos, r.c_str());
    }
}

namespace {

// Every record a reading loop gives, with the reader's counts at the end.
class Collect : public csv::RecordSink {
public:
    bool record(int number, const std::vector<std::string_view>& fields) override
    {
        numbers.push_back(number);
        records.emplace_back(fields.begin(), fields.end());
        return true;
    }
    void quoteNotClosed(std::uint64_t line) override { unclosed.push_back(line); }
    std::vector<int> numbers;
    std::vector<std::vector<std::string>> records;
    std::vector<std::uint64_t> unclosed;
};

struct Read {
    Collect sink;
    int next = 0;
    csv::LineEndCounts ends;
    bool lastHadEnd = false;
};

// The file after its first line, read by readRecords (runs) or by readRecordLines.
void readAfterHeader(const std::string& file, std::size_t chunk, const csv::ReadOptions& options, bool runs,
                     std::size_t maxJoinedLines, Read& out)
{
    csv::MemorySource source(file, chunk);
    csv::LineReader reader(source);
    if (options.quote)
        reader.setQuoting(options.delimiter, options.quote, 4096, maxJoinedLines);
    std::string_view header;
    if (!reader.nextLine(header))
        return;
    out.next = runs ? csv::readRecords(reader, options, out.sink)
                    : csv::readRecordLines(reader, options.columns, options.delimiter, options.quote, options.first,
                                           out.sink);
    out.ends = reader.lineEnds();
    out.lastHadEnd = reader.lastLineHadEnd();
}

} // namespace

void TestScan::runsMatchTheLineReader_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<char>("quote");
    QTest::addColumn<int>("path");
    QTest::newRow("plain") << ';' << char(0) << int(csv::ReadPath::PlainRuns);
    QTest::newRow("plain, tab") << '\t' << char(0) << int(csv::ReadPath::PlainRuns);
    QTest::newRow("quoted") << ',' << '"' << int(csv::ReadPath::QuotedRuns);
    QTest::newRow("quoted, single quote") << ';' << '\'' << int(csv::ReadPath::QuotedRuns);
    QTest::newRow("quote is a line end") << ';' << '\n' << int(csv::ReadPath::Lines);
}

// Random files (stray quotes, quoted line breaks past the joining bounds,
// mixed line ends, runs cut anywhere by small reads) read in runs, with the
// vector and the scalar kernel: the records, their numbers, the unclosed
// quotes and the line ends the line-by-line loop gives.
void TestScan::runsMatchTheLineReader()
{
    QFETCH(char, delimiter);
    QFETCH(char, quote);
    QFETCH(int, path);
    std::mt19937 rng(24);
    for (int round = 0; round < 300; ++round) {
        const char q = quote ? quote : '"';
        const std::string pieces[] = {std::string(1, delimiter), std::string(1, q), std::string(2, q), "\r\n",
                                      "\n", "\r", "abc", " ", "\xd0\x96", std::string(1, '\0')};
        std::string file = "A" + std::string(1, delimiter) + "B" + std::string(1, delimiter) + "C\r\n";
        for (std::size_t k = rng() % 3000; k > 0; --k)
            file += pieces[rng() % std::size(pieces)];
        if (round % 50 == 0)
            file += std::string(1, q) + std::string(5000, 'x') + "\n" + std::string(1, q) + "\n";

        csv::ReadOptions options;
        options.columns = 1 + rng() % 4;
        options.delimiter = delimiter;
        options.quote = quote;
        options.first = 2;
        options.inputBytes = file.size();
        QCOMPARE(int(csv::readPathFor(options)), path);
        const std::size_t chunk = 1 + rng() % 700;
        const std::size_t maxLines = 1 + rng() % 6;
        Read lines;
        readAfterHeader(file, chunk, options, false, maxLines, lines);
        for (const csv::ScanKernel kernel : {csv::ScanKernel::Vector, csv::ScanKernel::Scalar}) {
            options.kernel = kernel;
            Read runs;
            readAfterHeader(file, chunk, options, true, maxLines, runs);
            const QString where = QStringLiteral("round %1, kernel %2").arg(round).arg(int(kernel));
            QVERIFY2(runs.sink.records.size() == lines.sink.records.size(), qPrintable(where));
            for (std::size_t r = 0; r < lines.sink.records.size(); ++r)
                QVERIFY2(runs.sink.records[r] == lines.sink.records[r], qPrintable(where + " record " + QString::number(r)));
            QVERIFY2(runs.sink.numbers == lines.sink.numbers, qPrintable(where));
            QVERIFY2(runs.sink.unclosed == lines.sink.unclosed, qPrintable(where));
            QCOMPARE(runs.next, lines.next);
            QCOMPARE(runs.ends.lf, lines.ends.lf);
            QCOMPARE(runs.ends.crlf, lines.ends.crlf);
            QCOMPARE(runs.ends.cr, lines.ends.cr);
            QCOMPARE(runs.lastHadEnd, lines.lastHadEnd);
        }
    }
}

QTEST_APPLESS_MAIN(TestScan)
#include "tst_core_scan.moc"
