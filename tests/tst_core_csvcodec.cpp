// The CSV line codec, the header metadata and the line reader.

#include "table/CsvCodec.h"
#include "table/EncodingDetect.h"
#include "table/LineReader.h"
#include "table/PlainScan.h"
#include "table/TableReader.h"
#include "table/Record.h"
#include "tests/support/ReferenceLines.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QtTest>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Every allocation through operator new is counted per thread (the test
// library's watchdog thread allocates too), so the hot paths can be shown to
// allocate nothing once warmed up.
namespace {
// Being thread_local, the counter needs no atomic operations, and a test reads only what its own
// thread has allocated.
thread_local long allocationCount = 0;
}

// Replaces the global operator new for the whole program. The memory comes from malloc, so the
// matching operator delete has to release it with free.
void* operator new(std::size_t size)
{
    ++allocationCount;
    // malloc(0) may return null, but operator new must return a real pointer even for size 0, so
    // at least one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#include "support/ReplacedNew.h"

namespace {

// The length is passed along, so a NUL in the data does not end the copy. str() does the same in
// the other direction, and the result owns its bytes in both cases.
QByteArray bytes(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string str(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Works for vectors of strings as well as of views, so the results of the different splitters can
// be held against one expected list. Each element is copied, and the list stays valid after the
// source is gone.
template <class Strings>
QByteArrayList toList(const Strings& v)
{
    QByteArrayList out;
    for (const auto& s : v)
        out.append(bytes(s));
    return out;
}

using reference::RefLine;
using reference::referenceLines;

// Hands out its bytes one read at a time, then fails.
class FailingSource : public csv::ByteSource {
public:
    // Keeps a view and no copy, so the text handed in has to outlive the source.
    explicit FailingSource(std::string_view data) : data_(data) {}
    long read(char* buf, std::size_t max) override
    {
        // The failure comes only after all bytes have been given out. A reader thus holds good
        // data when the error arrives: for "a\nb" a large first read returns 3 and the next
        // returns -1.
        if (pos_ == data_.size())
            return -1;
        const std::size_t n = std::min(max, data_.size() - pos_);
        std::memcpy(buf, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<long>(n);
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Lengths run from 0 to maxLength inclusive, so empty fields occur. A character listed twice in
// the alphabet is drawn twice as often, which the callers use to get many delimiters and quotes.
// The alphabet may not be empty, as its size is a divisor.
std::string randomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLength)
{
    std::string s(rng() % (maxLength + 1), '\0');
    for (char& c : s)
        c = alphabet[rng() % alphabet.size()];
    return s;
}

} // namespace

// Three groups of tests share the helpers around them. The codec tests hold several splitters and
// joiners against each other, so a rule changed in one of them has to change in all. The header
// tests read and write the metadata inside title cells. The reader tests feed the same text in
// pieces of different sizes and expect the same lines each time.
class TestCsvCodec : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void nextFieldPosition();
    void join_data();
    void join();
    void joinOrder();
    void splitIntoMatchesSplitRecord();
    void joinSplitRoundTrip();
    void appendRecordMatchesFieldJoin();
    void noAllocationAfterWarmUp();

    void headerNumber_data();
    void headerNumber();
    void headerCell_data();
    void headerCell();
    void headerLine_data();
    void headerLine();
    void headerSuffix_data();
    void headerSuffix();

    void lines_data();
    void lines();
    void linesRandom();
    void runsOfLoneCrLines();
    void lineFarLongerThanBuffer();
    void joinedLines_data();
    void joinedLines();
    void joinedRandom();
    void joinBounds();
    void lineEndCounts();
    void readError();
};

// kind: "fields" for splitFields, "quoted" or "plain" for the record splitters
// with n fields (splitRecord and splitRecordInto are checked alongside).
void TestCsvCodec::split_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("n");
    QTest::addColumn<char>("q");
    QTest::addColumn<QByteArrayList>("expected");
    const char a = '\'';
    using L = QByteArrayList;

    // A record has a fixed number of fields, here 2. What goes beyond it is not dropped but stays
    // in the last field together with its delimiters: "b;c".
    QTest::newRow("surplus quoted") << "quoted" << QByteArray("a;b;c") << 2 << a << L{"a", "b;c"};
    QTest::newRow("surplus plain") << "plain" << QByteArray("a;b;c") << 2 << a << L{"a", "b;c"};
    QTest::newRow("missing quoted") << "quoted" << QByteArray("a;b") << 4 << a << L{"a", "b", "", ""};
    QTest::newRow("missing plain") << "plain" << QByteArray("a;b") << 4 << a << L{"a", "b", "", ""};
    // Without quoting, delimiters at the end of the rest are removed: the last field starts as
    // "b;;" and ends as "b".
    QTest::newRow("trailing D plain") << "plain" << QByteArray("a;b;;") << 2 << a << L{"a", "b"};
    // With quoting, the same line is split first and gathered afterwards. The fields are a, b and
    // an empty one, as a final delimiter only closes a field; b and the empty field joined give
    // "b;".
    QTest::newRow("trailing D quoted") << "quoted" << QByteArray("a;b;;") << 2 << a << L{"a", "b;"};
    QTest::newRow("trailing spaces plain") << "plain" << QByteArray("a;b  ") << 2 << a << L{"a", "b  "};
    QTest::newRow("trailing spaces quoted") << "quoted" << QByteArray("a;b  ") << 2 << a << L{"a", "b  "};
    // After the opening quote, x;y is content, the next two quotes stand for one, and the third
    // closes the field just before the delimiter.
    QTest::newRow("doubled quote") << "fields" << QByteArray("'x;y''';z") << 0 << a << L{"x;y'", "z"};
    QTest::newRow("doubled quote record") << "quoted" << QByteArray("'x;y''';z") << 2 << a << L{"x;y'", "z"};
    // A quote that is never closed is kept as text, and the field then reaches to the end of the
    // line, delimiters included.
    QTest::newRow("unterminated") << "fields" << QByteArray("'abc;def") << 0 << a << L{"'abc;def"};
    QTest::newRow("unterminated record") << "quoted" << QByteArray("'abc;def") << 2 << a << L{"'abc;def", ""};
    QTest::newRow("quote inside plain") << "fields" << QByteArray("ab'c;d") << 0 << a << L{"ab'c", "d"};
    // A closing quote counts only before a delimiter or the end of the line. Here a c follows it,
    // so the quote does not close and the whole line is one field.
    QTest::newRow("quote not closing") << "fields" << QByteArray("'ab'c;d") << 0 << a << L{"'ab'c;d"};
    QTest::newRow("empty quoted first") << "fields" << QByteArray("'';x") << 0 << a << L{"", "x"};
    QTest::newRow("empty quoted last") << "fields" << QByteArray("x;''") << 0 << a << L{"x", ""};
    // A delimiter ends a field and does not start another one, so "a;" holds one field and "a;;"
    // holds two.
    QTest::newRow("count a;") << "fields" << QByteArray("a;") << 0 << a << L{"a"};
    QTest::newRow("count a;;") << "fields" << QByteArray("a;;") << 0 << a << L{"a", ""};
    QTest::newRow("count ;a") << "fields" << QByteArray(";a") << 0 << a << L{"", "a"};
    QTest::newRow("count a;;b") << "fields" << QByteArray("a;;b") << 0 << a << L{"a", "", "b"};
    QTest::newRow("count a;b;") << "fields" << QByteArray("a;b;") << 0 << a << L{"a", "b"};
    // An empty line has no fields at all. The record splitters in the next rows still pad it to
    // the number asked for.
    QTest::newRow("empty line fields") << "fields" << QByteArray() << 0 << a << L{};
    QTest::newRow("empty line record") << "quoted" << QByteArray() << 3 << a << L{"", "", ""};
    QTest::newRow("empty line plain") << "plain" << QByteArray() << 2 << a << L{"", ""};
    // A quote opens a field only as its very first character. After the space it is ordinary text,
    // and the delimiter splits the line.
    QTest::newRow("space before quote") << "fields" << QByteArray(" 'a;b'") << 0 << a << L{" 'a", "b'"};
    QTest::newRow("quotes ignored when off") << "plain" << QByteArray("'a;b'") << 2 << a << L{"'a", "b'"};
    // Surplus fields lose their quotes before they are gathered: b;c and d'e become "b;c;d'e", and
    // not the raw text of the line.
    QTest::newRow("surplus unquoted") << "quoted" << QByteArray("a;'b;c';'d''e'") << 2 << a << L{"a", "b;c;d'e"};
    QTest::newRow("surplus after plain") << "quoted" << QByteArray("a;b;'c''';d") << 2 << a << L{"a", "b;c';d"};
    QTest::newRow("closing quote last") << "fields" << QByteArray("a;'b'") << 0 << a << L{"a", "b"};
    QTest::newRow("lone quote") << "fields" << QByteArray("'") << 0 << a << L{"'"};
    QTest::newRow("two quotes") << "fields" << QByteArray("''") << 0 << a << L{""};
    QTest::newRow("four quotes") << "fields" << QByteArray("''''") << 0 << a << L{"'"};
    // Doubled quotes are reduced even in a field that turns out to be open. The opening quote
    // stays, giving 'a'b;c.
    QTest::newRow("unterminated pairs undone") << "fields" << QByteArray("'a''b;c") << 0 << a << L{"'a'b;c"};
    QTest::newRow("plain keeps blanks, drops trailing D")
        << "plain" << QByteArray("a;b;c; \t\v\f ;;") << 2 << a << L{"a", "b;c; \t\v\f "};
    QTest::newRow("plain trims nothing") << "plain" << QByteArray(" a ; b ") << 2 << a << L{" a ", " b "};
    QTest::newRow("quoted trims nothing") << "quoted" << QByteArray(" a ; b ") << 2 << a << L{" a ", " b "};
    // The length 7 is spelled out because the literal starts with a NUL. Bytes that are not valid
    // UTF-8 must pass through unchanged.
    QTest::newRow("any byte") << "fields" << QByteArray("\0\xC3\xA9;\xFF''", 7) << 0 << a
                              << L{QByteArray("\0\xC3\xA9", 3), "\xFF''"};
    QTest::newRow("CR inside quoted") << "fields" << QByteArray("'a\r\nb';c") << 0 << a << L{"a\r\nb", "c"};

    const char dq = '"';
    QTest::newRow("dq doubled") << "fields" << QByteArray("\"x;y\"\"\";z") << 0 << dq << L{"x;y\"", "z"};
    QTest::newRow("dq unterminated") << "fields" << QByteArray("\"abc;def") << 0 << dq << L{"\"abc;def"};
    QTest::newRow("dq not closing") << "fields" << QByteArray("\"ab\"c;d") << 0 << dq << L{"\"ab\"c;d"};
    QTest::newRow("dq apostrophe plain") << "fields" << QByteArray("'a;b'") << 0 << dq << L{"'a", "b'"};
    QTest::newRow("dq surplus") << "quoted" << QByteArray("\"a;b\";\"c\";d") << 2 << dq << L{"a;b", "c;d"};
}

// The one-pass splitter's fields, as a list; checks its totals on the way.
QByteArrayList boundsList(const std::string& line, std::size_t n, bool quoted = false)
{
    // The splitter writes into arrays the caller supplies, so both need room for n entries. The
    // bounds are offsets into the line, and no field is copied.
    std::vector<std::size_t> begin(n), end(n);
    // The quoted flag matters even for a line without quotes: it selects how trailing delimiters
    // are treated. "a;b;;" in two fields ends with "b;" when set and with "b" when not.
    const csv::PlainSplit split = csv::splitPlainBounds(line, n, ';', begin.data(), end.data(), quoted);
    QByteArrayList out;
    std::size_t total = 0, longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out.append(QByteArray(line.data() + begin[i], qsizetype(end[i] - begin[i])));
        total += end[i] - begin[i];
        longest = std::max(longest, end[i] - begin[i]);
    }
    // An extra list element reports wrong totals, because QCOMPARE returns without a value and
    // cannot be used in a function that returns a list. The surplus element makes the caller's
    // comparison fail.
    if (split.total != total || split.longest != longest || split.ascii != csv::isAscii(line))
        out.append("<wrong totals>");
    return out;
}

// The run scan's fields of one line (without CR or LF) ended by LF, as a list;
// bytes after the line's end that a scan must not take in. Checks its totals.
QByteArrayList scannedList(const std::string& line, std::size_t n)
{
    // Scanning in blocks may look beyond the view. The 32 delimiters behind the line would show up
    // as wrong fields or totals if they were taken in.
    const std::string run = line + "\n" + std::string(32, ';');
    csv::ScanOptions options;
    options.fields = n;
    // These arrays are filled anew for each line of the run. The two references below name them,
    // so the callback has to use the bounds before it returns.
    csv::ScanBounds bounds(n);
    const std::vector<std::size_t>& begin = bounds.begin;
    const std::vector<std::size_t>& end = bounds.end;
    csv::LineEndCounts ends;
    QByteArrayList out;
    int lines = 0;
    csv::scanPlainRun(std::string_view(run).substr(0, line.size() + 1), options, bounds, ends,
                      [&](const csv::PlainLine& l) {
                          ++lines;
                          std::size_t total = 0;
                          for (std::size_t i = 0; i < n; ++i) {
                              out.append(QByteArray(run.data() + begin[i], qsizetype(end[i] - begin[i])));
                              total += end[i] - begin[i];
                          }
                          // The check for high bytes is one-sided: maybeHigh may be set for a pure
                          // ASCII line, but a line with a high byte may not be reported without
                          // it.
                          if (l.total != total || l.start != 0 || l.size != line.size()
                              || (!l.maybeHigh && !csv::isAscii(line)))
                              out.append("<wrong totals>");
                          return true;
                      });
    // The run holds one line ended by one LF, so any other count means that the scan split too
    // much or passed the end of its view.
    if (lines != 1 || ends.lf != 1)
        out.append("<wrong lines>");
    return out;
}

// Lines as loading reads them: the first by nextLine when headerFirst, the
// rest in runs that scanPlainRun splits; and what the reader counted.
struct RunLines {
    QByteArrayList lines;
    csv::LineEndCounts ends;
    bool lastHadEnd = false;
    std::uint64_t consumed = 0;
};

// Reads the text along the loading path: perhaps one line alone, then runs whose lines are split
// outside the reader. What is learned in a run has to be handed back with tookRun before the next
// one is fetched.
RunLines readRuns(const std::string& text, std::size_t chunk, bool headerFirst)
{
    csv::MemorySource source(text, chunk);
    csv::LineReader reader(source);
    RunLines out;
    std::string_view line;
    if (headerFirst && reader.nextLine(line))
        out.lines.append(bytes(line));
    std::string_view run;
    const csv::ScanOptions options;
    csv::ScanBounds bounds(1);
    while (reader.nextRun(run)) {
        csv::LineEndCounts ends;
        std::uint64_t count = 0;
        // Each line overwrites this flag, so after the scan it describes the last line of the run.
        // That is the one that can lack a line end.
        bool lastEnded = true;
        csv::scanPlainRun(run, options, bounds, ends, [&](const csv::PlainLine& l) {
            out.lines.append(QByteArray(run.data() + l.start, qsizetype(l.size)));
            ++count;
            lastEnded = l.end != csv::LineEnding::None;
            return true;
        });
        // The scan, not the reader, saw the line ends of this run. Without this report the
        // reader's own totals, read after the loop, would miss them.
        reader.tookRun(ends, count, lastEnded);
    }
    out.ends = reader.lineEnds();
    out.lastHadEnd = reader.lastLineHadEnd();
    out.consumed = reader.bytesConsumed();
    // A read error is added as one more line, so that callers comparing the lines notice it
    // without a separate check.
    if (reader.hasError())
        out.lines.append("<error>");
    return out;
}

// The one pass over a line with quotes, as a list; false when it hands the
// line on. `undone`: some field had QQ pairs undone.
bool quotedBoundsList(const std::string& line, std::size_t n, char q, QByteArrayList& out, bool* undone = nullptr)
{
    std::vector<std::size_t> begin(n), end(n);
    csv::PlainSplit split;
    // The scratch string starts with old content on purpose. The code below takes an empty scratch
    // to mean that the bounds refer to the line, so the splitter has to clear it when no pair was
    // undone.
    std::string scratch = "left over";
    // A false result is no failure: the line needs the general splitter. The caller's list is left
    // as it was and must not be compared.
    if (!csv::splitQuotedBounds(line, n, ';', q, begin.data(), end.data(), split, scratch))
        return false;
    // Bounds are offsets into one of two texts. When doubled quotes were undone the fields lie in
    // scratch, otherwise in the line itself.
    const char* base = scratch.empty() ? line.data() : scratch.data();
    if (undone)
        *undone = !scratch.empty();
    out.clear();
    std::size_t total = 0, longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out.append(QByteArray(base + begin[i], qsizetype(end[i] - begin[i])));
        total += end[i] - begin[i];
        longest = std::max(longest, end[i] - begin[i]);
    }
    // The ASCII flag is judged on the whole line, not on the fields, so quotes and delimiters are
    // part of what it covers.
    if (split.total != total || split.longest != longest || split.ascii != csv::isAscii(line))
        out.append("<wrong totals>");
    return true;
}

void TestCsvCodec::split()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, line);
    QFETCH(int, n);
    QFETCH(char, q);
    QFETCH(QByteArrayList, expected);
    const std::string text = str(line);
    if (kind == "fields") {
        QCOMPARE(toList(csv::splitFields(text, ';', q)), expected);
        return;
    }
    // A zero byte as the quote character means that quoting is off, and the functions that take a
    // quote choose the plain rules by it.
    const char quote = kind == "quoted" ? q : '\0';
    const auto count = static_cast<std::size_t>(n);
    if (quote)
        QCOMPARE(toList(csv::splitRecordQuoted(text, count, ';', quote)), expected);
    else
        QCOMPARE(toList(csv::splitRecordPlain(text, count, ';')), expected);
    QCOMPARE(toList(csv::splitRecord(text, count, ';', quote)), expected);
    std::vector<std::string_view> fields;
    std::string scratch;
    // The fields returned are views into the line or into scratch, so both must stay alive and
    // unchanged while the fields are compared.
    csv::splitRecordInto(text, count, ';', quote, fields, scratch);
    QCOMPARE(toList(fields), expected);
    // The one pass also stands for the quoting splitter on lines without a quote.
    if (!quote || text.find(quote) == std::string::npos)
        QCOMPARE(boundsList(text, count, quote != 0), expected);
    // The run scan ends a line at CR or LF by itself, so a row containing either would give more
    // than one line and cannot be compared.
    if (!quote && text.find_first_of("\r\n") == std::string::npos)
        QCOMPARE(scannedList(text, count), expected);
    QByteArrayList bounds;
    if (quote && quotedBoundsList(text, count, quote, bounds))
        QCOMPARE(bounds, expected);
}

// The position is both input and output: it starts at 0 and has to be passed on as the last call
// left it. After 'a' at 0 to 2 and the delimiter at 3 it is 4, and after b it is 6. After the last
// field it equals the line's length, which is the sign to stop.
void TestCsvCodec::nextFieldPosition()
{
    const std::string line = "'a';b;'c'";
    std::size_t pos = 0;
    QCOMPARE(csv::nextField(line, pos, ';', '\''), std::string("a"));
    QCOMPARE(pos, std::size_t(4));
    QCOMPARE(csv::nextField(line, pos, ';', '\''), std::string("b"));
    QCOMPARE(pos, std::size_t(6));
    QCOMPARE(csv::nextField(line, pos, ';', '\''), std::string("c"));
    QCOMPARE(pos, line.size()); // past the closing quote, but not past the line
}

void TestCsvCodec::join_data()
{
    QTest::addColumn<QByteArrayList>("fields");
    QTest::addColumn<char>("q");
    QTest::addColumn<QByteArray>("expected");
    using L = QByteArrayList;
    QTest::newRow("D is quoted") << L{"a;b"} << '\'' << QByteArray("'a;b'");
    // The field gets outer quotes and each inner quote is doubled, so the text ends in three: two
    // for the inner quote and one that closes.
    QTest::newRow("Q is doubled") << L{"say 'hi'"} << '\'' << QByteArray("'say ''hi'''");
    // White space alone does not call for quotes, since the splitters trim nothing and the spaces
    // come back as they were.
    QTest::newRow("spaces kept") << L{" a "} << '\'' << QByteArray(" a ");
    QTest::newRow("empty stays empty") << L{"", "x", ""} << '\'' << QByteArray(";x;");
    QTest::newRow("lone Q") << L{"'"} << '\'' << QByteArray("''''");
    // A bare line break would end the line when the file is read again, so LF, CR and both
    // together force quotes.
    QTest::newRow("line breaks are quoted") << L{"a\nb", "c\r\nd", "e\rf"} << '"'
        << QByteArray("\"a\nb\";\"c\r\nd\";\"e\rf\"");
    QTest::newRow("dq") << L{"say \"hi\"", "a;b", "it's"} << '"'
                        << QByteArray("\"say \"\"hi\"\"\";\"a;b\";it's");
    QTest::newRow("plain") << L{"a;b", "c'"} << '\0' << QByteArray("a;b;c'");
}

void TestCsvCodec::join()
{
    QFETCH(QByteArrayList, fields);
    QFETCH(char, q);
    QFETCH(QByteArray, expected);
    std::vector<std::string> v;
    for (const QByteArray& f : fields)
        v.push_back(str(f));
    const Record record(v);
    const std::size_t n = v.size();
    const std::string joined =
        q ? csv::joinRecordQuoted(v, n, ';', q) : csv::joinRecordPlain(v, n, ';');
    QCOMPARE(bytes(joined), expected);
    // The joiners accept a vector of strings as well as a Record, and both have to produce the
    // same bytes.
    QCOMPARE(q ? csv::joinRecordQuoted(record, n, ';', q) : csv::joinRecordPlain(record, n, ';'),
             joined);
    // The existing "x" shows that appendRecord adds to the string and does not replace it, which
    // lets a caller gather many records in one buffer.
    std::string out = "x";
    csv::appendRecord(out, record, n, ';', q);
    QCOMPARE(out, "x" + joined);
    // This holds only while the fields of a plain row contain exactly one delimiter in total, as
    // "a;b" and "c'" do; a new plain row has to keep to that.
    if (!q) // a plain field holding D reads back as two
        QCOMPARE(csv::splitFields(joined, ';', 0).size(), n + 1);
}

void TestCsvCodec::joinOrder()
{
    const Record record(std::vector<std::string>{"a", "b;", "c"});
    // An order lists, for each output position, the column to write there: position 0 takes column
    // 2, position 1 column 0 and position 2 column 1.
    const std::vector<int> order{2, 0, 1};
    QCOMPARE(csv::joinRecordQuoted(record, 3, ';', '\'', &order), std::string("c;a;'b;'"));
    QCOMPARE(csv::joinRecordPlain(record, 3, ';', &order), std::string("c;a;b;"));
    const std::vector<std::string> v{"a", "b", "c"};
    QCOMPARE(csv::joinRecordPlain(v, 3, ';', &order), std::string("c;a;b"));
    // Fields the record lacks are empty.
    QCOMPARE(csv::joinRecordPlain(v, 5, ';'), std::string("a;b;c;;"));
    std::string out;
    csv::appendRecord(out, record, 3, ';', '"', &order);
    QCOMPARE(out, std::string("c;a;\"b;\""));
}

void TestCsvCodec::splitIntoMatchesSplitRecord()
{
    std::mt19937 rng(20240611);
    // The length is given because the literal has a NUL in the middle. Delimiters and quotes
    // appear twice to make nested and broken quoting frequent.
    const std::string alphabet("ab;;''\"\" \t\r\n\0\xC3\xFF", 16);
    const char quotes[] = {'\'', '\0', '"'};
    // Both containers are reused in all rounds, so a splitter that failed to clear fields or text
    // from the line before would be caught.
    std::vector<std::string_view> fields;
    std::string scratch;
    int quotedOnePass = 0;
    int undoneOnePass = 0;
    QByteArrayList bounds;
    for (int round = 0; round < 30000; ++round) {
        // Short lines, and some of several blocks of 16 bytes.
        const std::string line = randomText(rng, alphabet, round % 100 == 0 ? 400 : round % 3 == 0 ? 60 : 24);
        const std::size_t n = 1 + rng() % 6;
        const char q = quotes[rng() % 3];
        const auto expected = csv::splitRecord(line, n, ';', q);
        QCOMPARE(expected.size(), n);
        csv::splitRecordInto(line, n, ';', q, fields, scratch);
        // The plain pass may be used when quoting is off or when the line holds no quote
        // character. The other flags likewise record which of the faster ways apply to this line.
        const bool onePass = !q || line.find(q) == std::string::npos;
        bool undone = false;
        // Lines that the quoted pass hands on are left out of its comparison. They are counted the
        // other way round below, so a pass that declined nearly everything would not go unnoticed.
        const bool quotedPass = q && quotedBoundsList(line, n, q, bounds, &undone);
        quotedOnePass += quotedPass;
        undoneOnePass += quotedPass && undone;
        const bool scanned = !q && line.find_first_of("\r\n") == std::string::npos;
        // The fast ways are compared only where their condition holds, and each must give exactly
        // the fields of splitRecord.
        if (toList(fields) != toList(expected) || (onePass && boundsList(line, n, q != 0) != toList(expected))
            || (quotedPass && bounds != toList(expected)) || (scanned && scannedList(line, n) != toList(expected)))
            QFAIL(qPrintable("line " + QString::fromLatin1(bytes(line).toPercentEncoding())
                             + " n " + QString::number(n) + " q " + QString::number(q)));
    }
    // Enough quoted lines stay on the one pass, QQ pairs undone in it too,
    // for the comparison to mean something.
    QVERIFY(quotedOnePass > 3000);
    QVERIFY(undoneOnePass > 100);
}

// Joining and splitting must cancel out for any content when quoting is on. Without quoting that
// can hold only for fields free of delimiters, which is why the second half draws from an alphabet
// without one.
void TestCsvCodec::joinSplitRoundTrip()
{
    std::mt19937 rng(7);
    const std::string alphabet("a;;''\"\" \r\n\0\xC3\xFF", 13);
    const std::string plainAlphabet("a'\" \r\0\xC3\xFF", 8);
    const char quotes[] = {'\'', '"'};
    for (int round = 0; round < 5000; ++round) {
        const std::size_t n = 1 + rng() % 8;
        const char q = quotes[round % 2];
        std::vector<std::string> v(n);
        for (auto& f : v)
            f = randomText(rng, alphabet, 6);
        const Record record(v);
        const std::string line = csv::joinRecordQuoted(record, n, ';', q);
        QCOMPARE(toList(csv::splitRecord(line, n, ';', q)), toList(v));
        // A joined line never needs the fallback of the loader's one pass.
        QByteArrayList bounds;
        QVERIFY(quotedBoundsList(line, n, q, bounds));
        QCOMPARE(bounds, toList(v));

        // Starts from the identity and shuffles it, so each column appears exactly once and
        // nothing is lost in the reordered line.
        std::vector<int> order(n);
        for (std::size_t p = 0; p < n; ++p)
            order[p] = static_cast<int>(p);
        std::shuffle(order.begin(), order.end(), rng);
        // Position p of the reordered line holds the column order[p], so the fields split back are
        // compared through the order.
        const auto back = csv::splitRecord(csv::joinRecordQuoted(record, n, ';', q, &order), n, ';', q);
        for (std::size_t p = 0; p < n; ++p)
            QCOMPARE(back[p], v[static_cast<std::size_t>(order[p])]);

        // Plain: fields without D, the last without trailing white space.
        for (auto& f : v)
            f = randomText(rng, plainAlphabet, 6);
        v.back() += 'z';
        const Record plain(v);
        QCOMPARE(toList(csv::splitRecord(csv::joinRecordPlain(plain, n, ';'), n, ';', 0)), toList(v));
    }
}

void TestCsvCodec::appendRecordMatchesFieldJoin()
{
    // The save's join reads a record's block directly; it must write what
    // the join of the same fields as strings writes, for every offset width,
    // short and long fields, fields to quote, and any column order.
    std::mt19937 rng(31);
    const std::string letters("abcdefgh", 8);
    const std::string quoting("ab;'\"\r\n", 7);
    const char quotes[] = {'\0', '"', '\''};
    for (int round = 0; round < 20000; ++round) {
        // Every 500th round uses 70 fields, so records much wider than the usual 1 to 12 are
        // covered too.
        const std::size_t m = round % 500 == 0 ? 70 : 1 + rng() % 12;
        std::vector<std::string> v(m);
        for (std::string& f : v) {
            // One field in fifty may grow up to 300 bytes, which takes offsets beyond 255, the
            // limit of one byte.
            const std::size_t longest = rng() % 50 == 0 ? 300 : 20;
            f = randomText(rng, rng() % 4 == 0 ? quoting : letters, longest);
        }
        // 70000 is above 65535, so the offsets behind this first field no longer fit into two
        // bytes.
        if (round % 1000 == 0)
            v[0] = std::string(70000, 'w'); // four-byte offsets
        const Record record(v);
        // A third of the rounds write exactly the record's fields. The others write between 1 and
        // m + 3, so both shortened records and missing columns occur.
        const std::size_t n = rng() % 3 == 0 ? m : 1 + rng() % (m + 3);
        std::vector<int> order;
        const int kind = int(rng() % 3);
        if (kind == 1) { // a permutation
            for (std::size_t p = 0; p < n; ++p)
                order.push_back(int(p));
            std::shuffle(order.begin(), order.end(), rng);
        } else if (kind == 2) { // repeats, gaps, columns the record lacks
            // The values run from -1 to m + 1. With m = 4 that is -1 to 5, of which only 0 to 3
            // exist, so both joins have to treat columns outside the record alike.
            for (std::size_t p = 0; p < n; ++p)
                order.push_back(int(rng() % (m + 3)) - 1);
        }
        const std::vector<int>* o = kind == 0 ? nullptr : &order;
        const char q = quotes[rng() % 3];
        // The join of the plain strings serves as the reference, because it does not depend on how
        // a Record stores its fields.
        const std::string expected = q ? csv::joinRecordQuoted(v, n, ';', q, o) : csv::joinRecordPlain(v, n, ';', o);
        std::string out = "x";
        csv::appendRecord(out, record, n, ';', q, o);
        if (out != "x" + expected)
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromStdString(expected))));
    }
}

// Measures the loops of loading and saving after a warm-up. Buffers may grow during the first pass
// over the lines, and from then on the same work must need no allocation.
void TestCsvCodec::noAllocationAfterWarmUp()
{
    std::mt19937 rng(99);
    const std::string alphabet("abc;'' ", 7);
    std::vector<std::string> lines;
    std::vector<Record> records;
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::string> v(10);
        for (auto& f : v)
            f = randomText(rng, alphabet, 12);
        records.emplace_back(v);
        lines.push_back(csv::joinRecordQuoted(v, 10, ';', '\''));
        // Every seventh line gets more than ten fields. Its last field must then be put together
        // in scratch, so the measured loop covers that way too.
        if (i % 7 == 0)
            lines.back() += ";'surplus''';x"; // surplus fields gathered in scratch
    }
    std::vector<std::string_view> fields;
    std::string scratch;
    // The warm-up goes through every line, not just one, so that fields and scratch reach the
    // largest size the measured passes will need.
    for (const auto& line : lines)
        csv::splitRecordInto(line, 10, ';', '\'', fields, scratch);

    std::string out;
    // The output is reserved beforehand, so its own growth is not counted. Ten fields of about six
    // characters each, with delimiters and added quotes, stay well below 200 bytes on average.
    out.reserve(lines.size() * 200);
    std::size_t total = 0;
    const long before = allocationCount;
    for (int pass = 0; pass < 20; ++pass) {
        for (const auto& line : lines) {
            csv::splitRecordInto(line, 10, ';', '\'', fields, scratch);
            // Adding up a length uses the result of each split, and the check at the end shows
            // that there was real content. Index 9 is valid because the splitter gives exactly ten
            // fields.
            total += fields[9].size();
            csv::splitRecordInto(line, 10, ';', '\0', fields, scratch);
            total += fields[9].size();
        }
    }
    // A second reading here separates the two loops, so a failure tells whether splitting or
    // joining allocated.
    const long beforeSave = allocationCount;
    for (const Record& r : records) {
        csv::appendRecord(out, r, 10, ';', '\'');
        out += "\r\n";
    }
    const long after = allocationCount;
    // The checks come after the last reading of the counter, so nothing the test macros allocate
    // can enter the result.
    QCOMPARE(beforeSave - before, 0L);
    QCOMPARE(after - beforeSave, 0L);
    QVERIFY(total > 0);
}

void TestCsvCodec::headerNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("120") << 120;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("white space and sign") << QByteArray(" \t-42x") << -42;
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("double sign") << QByteArray("--5") << 0;
    QTest::newRow("space after sign") << QByteArray("- 5") << 0;
    // The number is kept in 16 signed bits and wraps round: 65616 - 65536 is 80. In the rows
    // below, 32768 becomes -32768 and 65535 becomes -1.
    QTest::newRow("wrap 65616") << QByteArray("65616") << 80;
    QTest::newRow("wrap 70000") << QByteArray("70000") << 4464;
    QTest::newRow("wrap 32768") << QByteArray("32768") << -32768;
    QTest::newRow("wrap -32769") << QByteArray("-32769") << 32767;
    QTest::newRow("wrap 65535") << QByteArray("65535") << -1;
    // The digits may run on without limit. The result is the remainder modulo 65536, which is 2770
    // here, the same as if the full number had been held.
    QTest::newRow("many digits") << QByteArray("123456789012345678901234567890") << 2770;
}

void TestCsvCodec::headerNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(int(csv::headerNumber(str(text))), value);
}

void TestCsvCodec::headerCell_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<bool>("metadata");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("type");
    QTest::newRow("title only") << QByteArray("Name") << false << QByteArray("Name") << 0 << 0 << 0;
    QTest::newRow("width") << QByteArray("City:95") << true << QByteArray("City") << 95 << 0 << 0;
    // Three numbers at the end are the width, the rank of the sort key and its type, where a
    // negative type stands for a reversed order.
    QTest::newRow("key") << QByteArray("Name:120:1:-3") << true << QByteArray("Name") << 120 << 1 << -3;
    // The cell is read from its end. The last three parts are not all numbers, so only the very
    // last one counts, as a width, and the rest stays in the title.
    QTest::newRow("bad width: only the last number") << QByteArray("Total:abc:1:3") << true
                                                     << QByteArray("Total:abc:1") << 3 << 0 << 0;
    // The last part is no number, so nothing before it is looked at and the whole cell is the
    // title.
    QTest::newRow("letters last") << QByteArray("Total:1:3:abc") << false << QByteArray("Total:1:3:abc") << 0 << 0
                                  << 0;
    QTest::newRow("H in title") << QByteArray("Time: start") << false << QByteArray("Time: start") << 0 << 0 << 0;
    QTest::newRow("H in title with width") << QByteArray("Время (чч:мм):120") << true
                                           << QByteArray("Время (чч:мм)") << 120 << 0 << 0;
    QTest::newRow("a clock time alone reads as a width") << QByteArray("at 10:30") << true << QByteArray("at 10") << 30 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0 << 0 << 0;
    QTest::newRow("empty title") << QByteArray(":30") << true << QByteArray() << 30 << 0 << 0;
    // Only the last three numbers are taken, even where more follow each other. The 1 in front of
    // them belongs to the title.
    QTest::newRow("from the end") << QByteArray("A:1:2:3:4") << true << QByteArray("A:1") << 2 << 3 << 4;
    QTest::newRow("two numbers: the last is the width") << QByteArray("A:7:8") << true << QByteArray("A:7") << 8
                                                        << 0 << 0;
    QTest::newRow("wrapped width") << QByteArray("A:65616") << true << QByteArray("A") << 80 << 0 << 0;
    QTest::newRow("sign only") << QByteArray("A:-") << false << QByteArray("A:-") << 0 << 0 << 0;
    // A plus sign or a space is refused here although headerNumber accepts both. This keeps titles
    // such as "Unnamed: 0" whole.
    QTest::newRow("plus is no number") << QByteArray("A:+5") << false << QByteArray("A:+5") << 0 << 0 << 0;
    QTest::newRow("space is no number") << QByteArray("A: 5") << false << QByteArray("A: 5") << 0 << 0 << 0;
}

void TestCsvCodec::headerCell()
{
    QFETCH(QByteArray, cell);
    QFETCH(bool, metadata);
    QFETCH(QByteArray, title);
    QFETCH(int, width);
    QFETCH(int, rank);
    QFETCH(int, type);
    csv::HeaderCell c;
    // When there is no metadata the title must still be filled with the whole cell and the numbers
    // must be 0, so the fields are checked for both results.
    QCOMPARE(csv::readHeaderCell(str(cell), ':', c), metadata);
    QCOMPARE(bytes(c.title), title);
    QCOMPARE(int(c.width), width);
    QCOMPARE(int(c.rank), rank);
    QCOMPARE(int(c.type), type);
}

// A header line read the way loading reads it.
void TestCsvCodec::headerLine_data()
{
    // Titles and widths have one entry for each cell. Columns and types have three, one for each
    // possible sort key; an unused key has column -1 and type 1.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<char>("d");
    QTest::addColumn<QByteArrayList>("titles");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<bool>("reversed");
    using L = QByteArrayList;
    using I = QList<int>;
    // Name has rank 1 and type -3, so the first key is column 0 with type 3, reversed. Date has
    // rank 2 and type 4 and becomes the second key on column 2.
    QTest::newRow("every cell with metadata") << QByteArray("Name:120:1:-3;City:95;Date:80:2:4") << ';'
                                              << L{"Name", "City", "Date"} << I{120, 95, 80} << I{0, 2, -1}
                                              << I{3, 4, 1} << true;
    // It is all or nothing: one cell without numbers turns the whole line into plain titles, and
    // the numbers in the other cells remain part of their text.
    QTest::newRow("one cell without: none has any") << QByteArray("Name:120:1:-3;City;Date:80:2:4") << ';'
                                                    << L{"Name:120:1:-3", "City", "Date:80:2:4"} << I{0, 0, 0}
                                                    << I{-1, -1, -1} << I{1, 1, 1} << false;
    QTest::newRow("time in a title") << QByteArray("Дата;Время (чч:мм);Сумма") << ';'
                                     << L{"Дата", "Время (чч:мм)", "Сумма"} << I{0, 0, 0} << I{-1, -1, -1}
                                     << I{1, 1, 1} << false;
    QTest::newRow("time in a title, saved with widths")
        << QByteArray("Дата:80;Время (чч:мм):120;Сумма:60") << ';' << L{"Дата", "Время (чч:мм)", "Сумма"}
        << I{80, 120, 60} << I{-1, -1, -1} << I{1, 1, 1} << false;
    QTest::newRow("address") << QByteArray("name,http://example.org/x,y") << ','
                             << L{"name", "http://example.org/x", "y"} << I{0, 0, 0} << I{-1, -1, -1} << I{1, 1, 1}
                             << false;
    QTest::newRow("pandas index") << QByteArray("Unnamed: 0,a") << ',' << L{"Unnamed: 0", "a"} << I{0, 0}
                                  << I{-1, -1, -1} << I{1, 1, 1} << false;
    QTest::newRow("H between words") << QByteArray("city:region:country") << ';' << L{"city:region:country"}
                                     << I{0} << I{-1, -1, -1} << I{1, 1, 1} << false;
    // The direction is taken from the first key alone. The minus on rank 2 is dropped, leaving
    // type 4 and an order that is not reversed.
    QTest::newRow("second key sign ignored") << QByteArray("Price:150:2:-4") << ';' << L{"Price"} << I{150}
                                             << I{-1, 0, -1} << I{1, 4, 1} << false;
    // There are only three sort keys, so a rank of 4 sets none. The width from the same cell is
    // still used.
    QTest::newRow("rank 4 ignored") << QByteArray("Date:80:4:2") << ';' << L{"Date"} << I{80} << I{-1, -1, -1}
                                    << I{1, 1, 1} << false;
    // Both cells claim rank 1. The later one replaces column, type and direction, so the reversal
    // set by X is gone as well.
    QTest::newRow("later rank wins") << QByteArray("X:10:1:-3;Y:20:1:2") << ';' << L{"X", "Y"} << I{10, 20}
                                     << I{1, -1, -1} << I{2, 1, 1} << false;
    // Type 9 does not exist, so the later cell changes only the column. Type 3 and the reversed
    // direction of the earlier cell stay in force.
    QTest::newRow("invalid type keeps type") << QByteArray("X:10:1:-3;Y:20:1:9") << ';' << L{"X", "Y"}
                                             << I{10, 20} << I{1, -1, -1} << I{3, 1, 1} << true;
    QTest::newRow("no metadata") << QByteArray("Name;City;Date") << ';' << L{"Name", "City", "Date"}
                                 << I{0, 0, 0} << I{-1, -1, -1} << I{1, 1, 1} << false;
    QTest::newRow("empty titles stay empty") << QByteArray("a,b,,,c") << ',' << L{"a", "b", "", "", "c"}
                                             << I{0, 0, 0, 0, 0} << I{-1, -1, -1} << I{1, 1, 1} << false;
    // Quotes are removed before the metadata is looked for. The cell reads a;b:5:7, of which only
    // the final 7 is a width, and the delimiter inside does not split it.
    QTest::newRow("quoted title holds D and H") << QByteArray("'a;b:5:7';c:9") << ';' << L{"a;b:5", "c"}
                                                << I{7, 9} << I{-1, -1, -1} << I{1, 1, 1} << false;
}

void TestCsvCodec::headerLine()
{
    QFETCH(QByteArray, line);
    QFETCH(char, d);
    QFETCH(QByteArrayList, titles);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, types);
    QFETCH(bool, reversed);
    const std::string text = str(line);
    // The cells are counted first, with the same delimiter and quote, since the header reader has
    // to be told how many fields to produce.
    const std::size_t n = csv::countFields(text, d, '\'');
    const csv::HeaderLine header = csv::readHeaderLine(text, n, d, ':', '\'');
    QByteArrayList gotTitles;
    for (const std::string& t : header.titles)
        gotTitles.append(bytes(t));
    QCOMPARE(gotTitles, titles);
    QCOMPARE(QList<int>(header.widths.begin(), header.widths.end()), widths);
    // The expected flag is derived from the first width, so a row with metadata needs a first
    // width other than 0.
    QCOMPARE(header.metadata, widths.front() != 0);
    const SortKeys& keys = header.keys;
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    QCOMPARE((QList<int>{keys.column[0], keys.column[1], keys.column[2]}), columns);
    QCOMPARE((QList<int>{keys.type[0], keys.type[1], keys.type[2]}), types);
    QCOMPARE(keys.reversed, reversed);
}

void TestCsvCodec::headerSuffix_data()
{
    QTest::addColumn<bool>("saveWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("expected");
    // With saving switched off nothing is written, whatever width and key are passed.
    QTest::newRow("off") << false << 120 << 1 << -3 << QByteArray();
    QTest::newRow("width only") << true << 95 << 0 << 0 << QByteArray(":95");
    QTest::newRow("first key reversed") << true << 120 << 1 << -3 << QByteArray(":120:1:-3");
    QTest::newRow("second key") << true << 80 << 2 << 4 << QByteArray(":80:2:4");
    // The width is cut to 16 bits when written, just as it is when read: 70000 - 65536 is 4464.
    QTest::newRow("16-bit width") << true << 70000 << 0 << 0 << QByteArray(":4464");
    QTest::newRow("negative width") << true << -5 << 3 << 7 << QByteArray(":-5:3:7");
}

void TestCsvCodec::headerSuffix()
{
    QFETCH(bool, saveWidth);
    QFETCH(int, width);
    QFETCH(int, key);
    QFETCH(int, type);
    QFETCH(QByteArray, expected);
    const std::string suffix = csv::headerCellSuffix(saveWidth, ':', width, key, type);
    QCOMPARE(bytes(suffix), expected);
    if (!saveWidth)
        return;
    // What the writer appends is read back, whatever the title holds.
    csv::HeaderCell cell;
    // The title itself ends in a number and contains the separator. It must come back untouched
    // with either suffix, the one with a width alone or the one with three numbers.
    QVERIFY(csv::readHeaderCell("Ti:tle:1" + suffix, ':', cell));
    QCOMPARE(cell.title, std::string("Ti:tle:1"));
    QCOMPARE(cell.width, static_cast<short>(width));
    QCOMPARE(int(cell.rank), key);
    // Without a key the suffix holds no type, so 0 is read back even if a type was passed in.
    QCOMPARE(int(cell.type), key ? type : 0);
}

void TestCsvCodec::lines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("expected");
    using L = QByteArrayList;
    const QByteArray longLine(40000, 'x');
    // One byte less than the reader's buffer, so the character that follows lands on the last
    // place of the buffer. With CR LF the pair is then divided between two fillings and must still
    // count as one line end.
    const QByteArray edge(static_cast<qsizetype>(csv::LineReader::bufferSize - 1), 'y');
    QTest::newRow("LF") << QByteArray("a\nb\n") << L{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << L{"a", "b"};
    QTest::newRow("empty input") << QByteArray() << L{};
    QTest::newRow("only LF") << QByteArray("\n") << L{""};
    QTest::newRow("only CR LF") << QByteArray("\r\n") << L{""};
    QTest::newRow("empty lines") << QByteArray("a\n\n\r\nb\n") << L{"a", "", "", "b"};
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\n") << L{"a", "b"};
    QTest::newRow("lone CRs") << QByteArray("a\rbc\rde") << L{"a", "bc", "de"};
    QTest::newRow("CR CR") << QByteArray("a\r\r") << L{"a", ""};
    // Only a CR directly before an LF forms a pair. The first CR ends "a" by itself, and the pair
    // then ends an empty line.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
    QTest::newRow("CR at end") << QByteArray("a\r") << L{"a"};
    // In this order the two are separate line ends: the LF ends "a" and the CR ends an empty line.
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << L{"a", "", "b"};
    QTest::newRow("NUL and high bytes") << QByteArray("\0\xFF\n\xC3\xA9", 5)
                                        << L{QByteArray("\0\xFF", 2), "\xC3\xA9"};
    QTest::newRow("longer than buffer") << longLine + "\r\nz" << L{longLine, "z"};
    QTest::newRow("long last line") << "a\n" + longLine << L{"a", longLine};
    QTest::newRow("CR at buffer end") << edge + "\rqz\n" << L{edge, "qz"};
    QTest::newRow("CR LF across buffer end") << edge + "\r\nz" << L{edge, "z"};
    QTest::newRow("LF at buffer end") << edge + "\nz" << L{edge, "z"};
}

void TestCsvCodec::lines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, expected);
    const std::string text = str(input);
    // A piece size of 1 puts every CR LF pair into two reads, and -1 as an unsigned size means no
    // limit. The lines may not depend on how the source cuts its data.
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(16384),
                              static_cast<std::size_t>(-1)}) {
        csv::MemorySource source(text, chunk);
        csv::LineReader reader(source);
        QByteArrayList got;
        std::string_view line;
        while (reader.nextLine(line))
            got.append(bytes(line));
        QCOMPARE(got, expected);
        // At the end the count must equal the size of the text, with line ends included although
        // they are not part of the lines.
        QCOMPARE(reader.bytesConsumed(), std::uint64_t(text.size()));
        QVERIFY(!reader.hasError());
        // Asking again after the end has to give false again and not an extra empty line.
        QVERIFY(!reader.nextLine(line));
        // Read in runs (after a first line read alone, as a load does), the
        // same lines, line ends and end.
        for (bool headerFirst : {false, true}) {
            const RunLines runs = readRuns(text, chunk, headerFirst);
            QCOMPARE(runs.lines, expected);
            QCOMPARE(runs.consumed, std::uint64_t(text.size()));
            QCOMPARE(runs.lastHadEnd, reader.lastLineHadEnd());
            QCOMPARE(runs.ends.crlf, reader.lineEnds().crlf);
            QCOMPARE(runs.ends.lf, reader.lineEnds().lf);
            QCOMPARE(runs.ends.cr, reader.lineEnds().cr);
        }
    }
}

void TestCsvCodec::linesRandom()
{
    std::mt19937 rng(4242);
    std::string text;
    while (text.size() < 300000) {
        // One stretch in ten may be up to 19999 characters long, so lines both far below and well
        // above the small piece sizes occur.
        const std::size_t run = rng() % 10 == 0 ? rng() % 20000 : rng() % 30;
        text += std::string(run, char('a' + rng() % 3));
        // CR is listed twice to get many lone ones, while NUL and ';' are no line ends and only
        // prolong the line. A CR LF pair arises when an LF follows with an empty stretch between.
        const char ends[] = {'\n', '\r', '\r', '\0', ';'};
        text += ends[rng() % 5];
    }
    const auto expected = referenceLines(text);
    for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(16384),
                              std::size_t(100000)}) {
        csv::MemorySource source(text, chunk);
        csv::LineReader reader(source);
        std::string_view line;
        std::size_t i = 0;
        while (reader.nextLine(line)) {
            QVERIFY(i < expected.size());
            QVERIFY(line == expected[i].text);
            // The count must stand at the end of the line just returned, even though the reader
            // may already have fetched more from the source.
            QCOMPARE(reader.bytesConsumed(), expected[i].end);
            ++i;
        }
        QCOMPARE(i, expected.size());
        // One of the piece sizes also reads its first line alone, so the change from single lines
        // to runs is tried on random text.
        const RunLines runs = readRuns(text, chunk, chunk == 7);
        QCOMPARE(runs.ends.cr, reader.lineEnds().cr);
        QCOMPARE(runs.lines.size(), qsizetype(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k)
            QVERIFY(runs.lines[qsizetype(k)] == bytes(expected[k].text));
        QCOMPARE(runs.consumed, std::uint64_t(text.size()));
    }
}

void TestCsvCodec::runsOfLoneCrLines()
{
    // Lines ended by lone CRs come in runs too: the file is not buffered whole
    // waiting for an LF.
    std::string text;
    while (text.size() < 2000000)
        text += "abc;d\r";
    csv::MemorySource source(text);
    csv::LineReader reader(source);
    std::string_view run;
    std::size_t runs = 0, bytes = 0;
    while (reader.nextRun(run)) {
        // Half of the text is a generous limit. A reader that waited for an LF would find none and
        // would return everything as one run.
        QVERIFY(run.size() < text.size() / 2);
        // A run consists of complete lines. The text ends with a CR, so this holds for the last
        // run as well.
        QCOMPARE(run.back(), '\r');
        ++runs;
        bytes += run.size();
    }
    QVERIFY(runs > 2);
    QCOMPARE(bytes, text.size());
}

void TestCsvCodec::joinedLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("expected");
    // The numbers count lines of the file, not records: a record that spans two lines starts at 1,
    // and the next one then starts at 3.
    QTest::addColumn<QList<int>>("lineNumbers");
    using L = QByteArrayList;
    using N = QList<int>;
    QTest::newRow("LF inside quotes") << QByteArray("1;\"first line\nsecond line\";Moscow\n2;x;y\n")
                                      << L{"1;\"first line\nsecond line\";Moscow", "2;x;y"} << N{1, 3};
    QTest::newRow("CR LF inside quotes") << QByteArray("a;\"x\r\ny\"\r\nb\r\n") << L{"a;\"x\r\ny\"", "b"}
                                         << N{1, 3};
    QTest::newRow("lone CR inside quotes") << QByteArray("\"x\ry\"\rb") << L{"\"x\ry\"", "b"} << N{1, 3};
    QTest::newRow("several breaks") << QByteArray("\"a\n\nb\n\";c\nz") << L{"\"a\n\nb\n\";c", "z"} << N{1, 5};
    QTest::newRow("opening quote at the line end") << QByteArray("1;\"\nabc\"\n") << L{"1;\"\nabc\""} << N{1};
    // The two quotes at the end of the first line are one doubled quote, so the field is still
    // open and the next line belongs to it.
    QTest::newRow("doubled quote at the end stays open")
        << QByteArray("\"a\"\"\nb\"\n") << L{"\"a\"\"\nb\""} << N{1};
    QTest::newRow("closed quote, no join") << QByteArray("\"a;b\";c\nd\n") << L{"\"a;b\";c", "d"} << N{1, 2};
    // The quote follows a 5 and so opens nothing. Counting quotes alone would wrongly join the
    // next line.
    QTest::newRow("quote inside a plain field") << QByteArray("5\";x\ny\n") << L{"5\";x", "y"} << N{1, 2};
    QTest::newRow("space before the quote") << QByteArray(" \"a\nb\"\n") << L{" \"a", "b\""} << N{1, 2};
    QTest::newRow("quote after a closed field") << QByteArray("\"a\";\"b\nc\"\n") << L{"\"a\";\"b\nc\""} << N{1};
    // The reader has to look ahead for the closing quote. When the input ends without one, the
    // lines already fetched are given out one by one with their own numbers.
    QTest::newRow("never closed: lines stay apart")
        << QByteArray("h\n1;\"open\n2;b\n3;c\n") << L{"h", "1;\"open", "2;b", "3;c"} << N{1, 2, 3, 4};
    QTest::newRow("never closed, no final line end")
        << QByteArray("\"a\nb") << L{"\"a", "b"} << N{1, 2};
}

void TestCsvCodec::joinedLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, expected);
    QFETCH(QList<int>, lineNumbers);
    const std::string text = str(input);
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(5), static_cast<std::size_t>(-1)}) {
        csv::MemorySource source(text, chunk);
        csv::LineReader reader(source);
        // Quoting is set before the first line is read, and without it a reader splits at every
        // line end.
        reader.setQuoting(';', '"');
        QByteArrayList got;
        QList<int> numbers;
        std::string_view line;
        while (reader.nextLine(line)) {
            got.append(bytes(line));
            numbers.append(int(reader.lineNumber()));
        }
        QCOMPARE(got, expected);
        QCOMPARE(numbers, lineNumbers);
        QCOMPARE(reader.bytesConsumed(), std::uint64_t(text.size()));
    }
}

void TestCsvCodec::joinedRandom()
{
    std::mt19937 rng(1414);
    const char alphabet[] = {'a', ';', '"', '"', '\n', '\r', 'b', ';'};
    // Lines of many blocks of 16 bytes, with quotes at any place in a block.
    const std::string longLines = std::string(24, 'a') + "\";\";\"\"\n";
    // Odd rounds draw from the pool of mostly plain letters and so get long lines with few quotes.
    // Even rounds use the small alphabet, where quotes and line ends crowd together.
    for (int round = 0; round < 600; ++round) {
        std::string text;
        const bool wide = round % 2 == 1;
        const std::size_t len = rng() % (wide ? 800 : 200);
        for (std::size_t i = 0; i < len; ++i)
            text.push_back(wide ? longLines[rng() % longLines.size()] : alphabet[rng() % sizeof alphabet]);
        // The limit of 4 lines given here must match the one set on the reader below, as it
        // decides when an open quote is given up.
        const auto expected = reference::referenceJoinedLines(text, ';', '"', 4);
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), static_cast<std::size_t>(-1)}) {
            csv::MemorySource source(text, chunk);
            csv::LineReader reader(source);
            // The byte limit of 1048576 is far above the texts of at most 799 bytes, so only the
            // line limit takes effect here.
            reader.setQuoting(';', '"', 1 << 20, 4);
            std::vector<std::string> got;
            std::string_view line;
            while (reader.nextLine(line))
                got.emplace_back(line);
            QVERIFY2(got == expected, qPrintable(QByteArray::fromStdString(text).toPercentEncoding()));
        }
    }
}

void TestCsvCodec::joinBounds()
{
    // A quote open for more lines than allowed: the opening line alone, marked,
    // and every following line as it stands; joining then works again.
    std::string text = "h\n1;\"never closed\n";
    for (int i = 0; i < 12; ++i)
        text += "x" + std::to_string(i) + "\n";
    text += "ok;\"a\nb\"\n";
    {
        csv::MemorySource source(text);
        csv::LineReader reader(source);
        // Twelve lines follow the open quote and the limit is 10, so the reader gives up before
        // the quote in the last record could close the field.
        reader.setQuoting(';', '"', 1 << 20, 10);
        std::string_view line;
        QVERIFY(reader.nextLine(line));
        QVERIFY(!reader.isUnterminated());
        QVERIFY(reader.nextLine(line));
        QVERIFY(line == "1;\"never closed");
        QVERIFY(reader.isUnterminated());
        QCOMPARE(reader.lineNumber(), std::uint64_t(2));
        for (int i = 0; i < 12; ++i) {
            QVERIFY(reader.nextLine(line));
            QVERIFY(line == "x" + std::to_string(i));
            QVERIFY(!reader.isUnterminated());
            QCOMPARE(reader.lineNumber(), std::uint64_t(3 + i));
        }
        QVERIFY(reader.nextLine(line));
        QVERIFY(line == "ok;\"a\nb\"");
        QCOMPARE(reader.lineNumber(), std::uint64_t(15));
        QVERIFY(!reader.nextLine(line));
    }
    {
        // The byte bound: two long lines exceed 100 bytes.
        const std::string longText = "\"" + std::string(80, 'a') + "\n" + std::string(80, 'b') + "\n\"\n";
        csv::MemorySource source(longText);
        csv::LineReader reader(source);
        // Now the line limit is out of reach and the bytes decide: 81 for the first line and 80
        // for the second are more than 100.
        reader.setQuoting(';', '"', 100, 10000);
        std::string_view line;
        QVERIFY(reader.nextLine(line));
        QVERIFY(reader.isUnterminated());
        QCOMPARE(line.size(), std::size_t(81));
        QVERIFY(reader.nextLine(line));
        QCOMPARE(line.size(), std::size_t(80));
        // The last line is a lone quote that opens a field nothing closes. It is returned as it
        // stands, and the input ends after it.
        QVERIFY(reader.nextLine(line));
        QVERIFY(line == "\"");
        QVERIFY(!reader.nextLine(line));
    }
}

void TestCsvCodec::lineEndCounts()
{
    csv::MemorySource source("a\r\nb\nc\rd\r\ne");
    csv::LineReader reader(source);
    std::string_view line;
    // The loop body is empty because only the counters are of interest, and they are complete once
    // the last line has been read.
    while (reader.nextLine(line)) {
    }
    // Each line end is counted under one kind only: a pair adds to crlf and not to lf or cr as
    // well. The final e has no line end and adds to none.
    QCOMPARE(reader.lineEnds().crlf, std::uint64_t(2));
    QCOMPARE(reader.lineEnds().lf, std::uint64_t(1));
    QCOMPARE(reader.lineEnds().cr, std::uint64_t(1));
    QVERIFY(!reader.lastLineHadEnd());
}

void TestCsvCodec::lineFarLongerThanBuffer()
{
    // A single line of 52428800 bytes. Searching it again from the start after every read would
    // make the time grow with the square of its length.
    std::string text(50u << 20, 'x');
    text += "\r\nend";
    QElapsedTimer timer;
    timer.start();
    csv::MemorySource source(text);
    csv::LineReader reader(source);
    std::string_view line;
    QVERIFY(reader.nextLine(line));
    QCOMPARE(line.size(), std::size_t(50u << 20));
    QVERIFY(reader.nextLine(line));
    QVERIFY(line == "end");
    QVERIFY(!reader.nextLine(line));
    // The five seconds are a wide margin for slow machines. The limit is meant to catch quadratic
    // time, not to measure speed.
    QVERIFY2(timer.elapsed() < 5000, "a long line must be read in linear time");
}

void TestCsvCodec::readError()
{
    FailingSource source("a\nb");
    csv::LineReader reader(source);
    std::string_view line;
    // The line "a" was complete before the error and must still be delivered. An error may not
    // discard lines already ended.
    QVERIFY(reader.nextLine(line));
    QVERIFY(line == "a");
    QVERIFY(!reader.nextLine(line)); // "b" is cut short by the error
    QVERIFY(reader.hasError());
    // The error is final: a further call gives no line and does not hand out the unfinished "b"
    // either.
    QVERIFY(!reader.nextLine(line));
}

// No application object is created, so the tests here can use nothing that needs one, such as an
// event loop.
QTEST_APPLESS_MAIN(TestCsvCodec)
#include "tst_core_csvcodec.moc"
