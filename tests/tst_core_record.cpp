/*
 * Checks three things that build on one another: the block holding a record's fields, the note a
 * record keeps of how its line was written, and the arena that blocks are cut from. A test builds
 * records on the heap or in an arena, reads them back and compares them with plain strings held
 * beside them. For the kept line, the round trip is the measure: what csv::keptLineOf or
 * csv::keptLineSeen decides is put into a Record and written again, and must give the line's
 * bytes. The arena tests compare byte counts, some of them process-wide, so they start from a
 * baseline and drop their records before clearing an arena.
 */
#include "table/CsvCodec.h"
#include "table/KeptLine.h"
#include "table/QuotedScan.h"
#include "table/Record.h"
#include "table/RecordArena.h"

#include <QScopeGuard>
#include <QTest>

#include <array>
#include <random>

// The record block must give back every field byte for byte whatever its
// size (the offset width changes at 256 and 65536 bytes) and whatever it holds.
class TestRecord : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row its _data twin adds and fetches the columns by name,
    // so a column name or type changed in one of the two has to change in the other.
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void keptLineOf_data();
    void keptLineOf();
    void keptFromScan_data();
    void keptFromScan();
    void keptAfterEdit_data();
    void keptAfterEdit();
    void editKeepsQuotesDoubled();
    void writtenAsKept();
    void editing();
    void copyIsIndependent();
    void arenaGivesEmptyChunksBack_data();
    void arenaGivesEmptyChunksBack();
    void arenaFilledAhead();
    void oneArenaFilledAhead();
    void arenaAndHeapRecordsSideBySide();
};

// The rows sit on both sides of each limit of the block layout. What counts is the total of the
// field bytes, so the same 63 fields need one-byte offsets at 4 bytes each (252) and two-byte
// offsets at 5 bytes each (315).
void TestRecord::fieldsRoundTrip_data()
{
    QTest::addColumn<int>("fieldLength");
    QTest::addColumn<int>("fieldCount");
    QTest::newRow("empty record") << 0 << 0;
    QTest::newRow("empty fields") << 0 << 5;
    QTest::newRow("one-byte offsets, at the limit") << 51 << 5; // 255 bytes
    QTest::newRow("two-byte offsets") << 52 << 5;               // 260 bytes
    QTest::newRow("two-byte offsets, at the limit") << 65535 << 1;
    QTest::newRow("four-byte offsets") << 70000 << 2;
    QTest::newRow("250 columns") << 3 << 250;
    // The block header is one byte up to 63 fields with offsets of 1 or 2 bytes.
    QTest::newRow("63 fields") << 4 << 63;
    // 64 fields of 3 bytes are only 192 bytes, so the offsets stay at one byte and the field count
    // alone makes the header longer.
    QTest::newRow("64 fields") << 3 << 64;
    QTest::newRow("63 fields, two-byte offsets") << 5 << 63;
    QTest::newRow("64 fields, two-byte offsets") << 5 << 64;
}

// Builds the same fields through the constructors and through both arena builders, then compares
// content, kept line and block size. A layout change that touches only one way of building shows
// up here.
void TestRecord::fieldsRoundTrip()
{
    QFETCH(int, fieldLength);
    QFETCH(int, fieldCount);
    std::vector<std::string> fields;
    for (int i = 0; i < fieldCount; ++i) {
        // A step of 7 runs through all 256 byte values before it repeats, so a field of 256 bytes
        // or more holds every one of them. Field 0 starts with NUL.
        std::string f(std::size_t(fieldLength), 'a');
        for (int k = 0; k < fieldLength; ++k)
            f[std::size_t(k)] = char((i * 31 + k * 7) & 0xFF); // NUL and bytes above 0x7F included
        fields.push_back(f);
    }
    const Record r(fields);
    QCOMPARE(r.size(), std::size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        QVERIFY(r.field(std::size_t(i)) == fields[std::size_t(i)]);
    // One index past the last field is allowed and reads as empty, which also covers field 0 of
    // the empty record.
    QVERIFY(r.field(std::size_t(fieldCount)).empty());
    QCOMPARE(r.fields(), fields);
    QVERIFY(!r.keepsLine());

    // A record that keeps a line of its own: the fields read the same, the
    // line comes back after them, through a copy and an arena too.
    const std::string line = "x;" + std::string(std::size_t(fieldLength), '\xFF') + ";\r";
    // The kept bytes have nothing to do with the fields, so the record has to store them as they
    // are and cannot rebuild them from its content.
    const KeptLine kept{KeptLine::Own, 3, line};
    std::vector<std::string_view> views(fields.begin(), fields.end());
    RecordArena arena;
    // Start and end offsets of each field in one joined buffer, the input of buildBounds. With
    // five fields of 51 bytes they run 0 to 51, 51 to 102 and so on up to 255.
    std::vector<std::size_t> begin, end;
    std::string joined;
    for (const std::string& f : fields) {
        begin.push_back(joined.size());
        joined += f;
        end.push_back(joined.size());
    }
    const Record heap(views.data(), views.size(), &kept);
    const Record copied(heap);
    // A copy of a copy and two arena blocks. The arena is declared before them, so the records are
    // gone before its memory is.
    const Record built[] = {Record(copied), arena.build(views, &kept),
                            arena.buildBounds(joined.data(), begin.data(), end.data(), views.size(), joined.size(),
                                              &kept)};
    for (const Record& k : built) {
        QCOMPARE(k.size(), std::size_t(fieldCount));
        QCOMPARE(k.fields(), fields);
        QVERIFY(k.keepsLine());
        QCOMPARE(k.keptLine().shape, KeptLine::Own);
        QCOMPARE(k.keptLine().lineEnd, 3);
        QVERIFY(k.keptLine().bytes == line);
        // The size depends on the content only, not on whether the block lies on the heap or in an
        // arena.
        QCOMPARE(k.blockSize(), heap.blockSize());
    }
    const KeptLine quoted{KeptLine::AllQuoted, 0, {}};
    const Record all = arena.build(views, &quoted);
    QCOMPARE(all.fields(), fields);
    QCOMPARE(all.keptLine().shape, KeptLine::AllQuoted);
    QCOMPARE(all.keptLine().lineEnd, 0);
    // Keeping a shape without bytes costs 3 bytes where the short header would have done and 1
    // byte where the header is long already. So 63 fields of 4 bytes grow by 3, while 64 fields of
    // 3 bytes, or two of 70000, grow by 1.
    QCOMPARE(all.blockSize(), Record(fields).blockSize() + (fieldCount < 64 && fieldLength * fieldCount < 65536 ? 3 : 1));
}

namespace {
// The views point into the strings of keep, so keep must outlive them and stay unchanged while
// they are used.
std::vector<std::string_view> viewsOf(const QList<QByteArray>& list, std::vector<std::string>& keep)
{
    keep.clear();
    for (const QByteArray& b : list)
        keep.push_back(b.toStdString());
    // Views are taken only after the last push_back: a growing vector moves its strings, and the
    // bytes of a short string move with them.
    return std::vector<std::string_view>(keep.begin(), keep.end());
}
} // namespace

// Each row gives a line without its line end, the fields read from it and what has to be kept to
// write it again, in a file whose usual end is CRLF. Nothing is kept if the dialect's writer gives
// the same bytes. Otherwise 0 keeps just the line end, 1 says every field is quoted, 3 marks the
// quoted fields, and 2 keeps the whole line because the fields cannot give it back.
void TestRecord::keptLineOf_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("end"); // csv::LineEnding
    QTest::addColumn<char>("quote");
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<int>("kept"); // -1: nothing, else the shape
    using L = QList<QByteArray>;
    const int crlf = int(csv::LineEnding::CrLf), lf = int(csv::LineEnding::Lf);
    const char none = 0, q = '"';
    QTest::newRow("plain, as written") << QByteArray("a;b  ") << crlf << none << L{"a", "b  "} << -1;
    // The bytes are what the writer would put, but the line ends in LF where the file uses CRLF,
    // so the end alone must be kept.
    QTest::newRow("plain, own line end") << QByteArray("a;b") << lf << none << L{"a", "b"} << 0;
    QTest::newRow("plain, trailing delimiter") << QByteArray("a;b;") << crlf << none << L{"a", "b"} << 2;
    QTest::newRow("plain, fewer fields") << QByteArray("a") << crlf << none << L{"a", ""} << 2;
    // The last field takes the surplus, delimiter included. Without a quote character it is
    // written bare, which gives a;b;c again, so nothing is kept.
    QTest::newRow("plain, surplus") << QByteArray("a;b;c") << crlf << none << L{"a", "b;c"} << -1;
    QTest::newRow("quoted, none needed") << QByteArray("a;b") << crlf << q << L{"a", "b"} << -1;
    QTest::newRow("quoted where needed") << QByteArray("\"a;\"\"\";b") << crlf << q << L{"a;\"", "b"} << -1;
    // The same surplus with a quote character: the writer would put quotes around b;c because of
    // the delimiter, so the record has to note that this field stood unquoted.
    QTest::newRow("quoted surplus") << QByteArray("a;b;c") << crlf << q << L{"a", "b;c"} << 3;
    QTest::newRow("every field quoted") << QByteArray("\"a\";\"b\"") << crlf << q << L{"a", "b"} << 1;
    QTest::newRow("every field quoted, own end") << QByteArray("\"a\";\"\"\"\"") << lf << q << L{"a", "\""} << 1;
    QTest::newRow("quoted needlessly") << QByteArray("\"a\";b") << crlf << q << L{"a", "b"} << 3;
    QTest::newRow("quoted needlessly, doubled quote") << QByteArray("x;\"a\"\"b\"") << crlf << q << L{"x", "a\"b"} << -1;
    // The second field is c while the line says b. No way of quoting turns these fields into that
    // line, which leaves only the line itself.
    QTest::newRow("not the fields") << QByteArray("\"a\";\"b\"") << crlf << q << L{"a", "c"} << 2;
    QTest::newRow("trailing delimiter, quoted") << QByteArray("\"a\";b;") << crlf << q << L{"a", "b"} << 2;
    // As long as the minimal form, yet other bytes.
    QTest::newRow("same length, other bytes")
        << QByteArray("\"a\";\"b\";c\"d\"e") << crlf << q << L{"a", "b", "c\"d\"e"} << 3;
    // A lone Q inside a quoted field is read as it stands; written, it would be doubled.
    QTest::newRow("lone quote inside quotes") << QByteArray("\"a\"b\";c") << crlf << q << L{"a\"b", "c"} << 2;
    // Two empty fields would be written as a lone delimiter, so the blank line is kept as its own,
    // empty, bytes.
    QTest::newRow("blank line") << QByteArray("") << crlf << none << L{"", ""} << 2;
}

// Asks for the decision twice, with the fields as separate strings and as parts of the line, and
// expects the same answer. Then it writes the fields as kept to see that the answer is enough.
void TestRecord::keptLineOf()
{
    QFETCH(QByteArray, line);
    QFETCH(int, end);
    QFETCH(char, quote);
    QFETCH(QList<QByteArray>, fields);
    QFETCH(int, kept);
    std::vector<std::string> keep;
    const std::vector<std::string_view> views = viewsOf(fields, keep);
    std::string scratch;
    KeptLine out;
    const bool keeps = csv::keptLineOf(std::string_view(line.constData(), std::size_t(line.size())),
                                       csv::LineEnding(end), csv::LineEnding::CrLf, views.data(), views.size(), ';',
                                       quote, scratch, out);
    QCOMPARE(keeps ? int(out.shape) : -1, kept);
    // As the loader hands them: fields that lie in the line, where they can.
    const std::string_view bytes(line.constData(), std::size_t(line.size()));
    std::vector<std::size_t> from(views.size() + 1), to(views.size() + 1);
    csv::PlainSplit split;
    std::string undone;
    // The second form needs fields that are stretches of the line. A row drops out if there is no
    // quote character, if the split fails, or if doubled quotes were undone into a separate
    // buffer. The split runs before undone is looked at, because it is what fills it.
    bool lieInLine = quote && !views.empty()
        && csv::splitQuotedBounds(bytes, views.size(), ';', quote, from.data(), to.data(), split, undone)
        && undone.empty();
    // Rows whose expected fields differ from what the line holds, such as c against b, cannot be
    // expressed as stretches of it and are left to the first form.
    for (std::size_t i = 0; lieInLine && i < views.size(); ++i)
        lieInLine = views[i] == bytes.substr(from[i], to[i] - from[i]);
    // Here the caller also passes the number of fields the split found in the line, which can
    // differ from the number of fields in the record.
    if (lieInLine) {
        KeptLine inPlace;
        const bool keepsInPlace = csv::keptLineOf(
            bytes, csv::LineEnding(end), csv::LineEnding::CrLf, views.size(), split.total, ';', quote,
            [&](std::size_t i) { return bytes.substr(from[i], to[i] - from[i]); }, scratch, inPlace);
        QCOMPARE(keepsInPlace ? int(inPlace.shape) : -1, kept);
    }
    if (keeps) {
        QCOMPARE(int(out.lineEnd), end);
        if (out.shape == KeptLine::Own)
            QVERIFY(out.bytes == std::string_view(line.constData(), std::size_t(line.size())));
        // Written as kept, the fields give the line back.
        if (out.shape != KeptLine::Own) {
            // The shape is read back from a Record rather than taken from out, so storing it in
            // the block is part of the round trip.
            const Record r(views.data(), views.size(), &out);
            std::string written;
            csv::appendKeptFields(written, r, views.size(), ';', quote, r.keptLine());
            QCOMPARE(QByteArray::fromStdString(written), line);
        }
    }
}

// What the quoted scan saw of a record decides what it keeps as walking its
// line does, with either kernel; `regular` records take the scan's word.
void TestRecord::keptFromScan_data()
{
    // The third column counts the records that the scan marks as regular. It may be lower than the
    // number of records in the text: the second row holds four and expects three.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("regular"); // records the scan's word decides
    QTest::newRow("plain and quoted where needed")
        << QByteArray("a;b;c\r\n\"a;b\";c;d\r\n\"x\ny\";\"\r\";z\n") << 3 << 3;
    QTest::newRow("quoted needlessly, all and some")
        << QByteArray("\"a\";\"b\";\"c\"\r\n\"a\";b;c\r\na;\"b;\";\"c\"\r\n\"\";;\r\n") << 3 << 3;
    QTest::newRow("quotes the writer would not put")
        << QByteArray("\"a\"b\";c;d\r\na\"b;c;d\r\n\"a\"\"b\";c;d\r\nx;\"\"\"\";y\r\n") << 3 << 0;
    QTest::newRow("fields short, surplus, trailing delimiter")
        << QByteArray("a;b\r\na;b;c;d\r\n\"a\";b;\r\n\"a\";b;\"c\";\r\na;b;c;\r\na;b;c") << 3 << 1;
    QTest::newRow("one field") << QByteArray("\"a\"\n\"a;\"\r\nb\r\n\"\"\r") << 1 << 4;
    // 69 quoted fields with a delimiter and one without make 70, past the 64 up to which the scan
    // gives its word, so no record here counts as regular.
    const QByteArray row = QByteArray("\"v\";").repeated(69) + "\"v\"\r\n";
    QTest::newRow("past 64 fields") << row + row << 70 << 0;
}

// For each regular record, compares the answer drawn from the scan's notes with the one from
// walking the line's bytes, then writes the record and expects the line back.
void TestRecord::keptFromScan()
{
    QFETCH(QByteArray, text);
    QFETCH(int, fields);
    QFETCH(int, regular);
    const std::size_t n = std::size_t(fields);
    std::string padded(text.constData(), std::size_t(text.size()));
    // The run below leaves out these 32 bytes, so a kernel that reads up to that far past the last
    // record still stays inside the string.
    padded.append(32, '\0');
    const std::string_view run(padded.data(), std::size_t(text.size()));
    for (const csv::ScanKernel kernel : {csv::ScanKernel::Vector, csv::ScanKernel::Scalar}) {
        csv::ScanOptions options;
        options.fields = n;
        options.quote = '"';
        options.kernel = kernel;
        // One set of bounds serves the whole run and is filled anew for each record, so the
        // callback has to finish with begin, end and scratch before it returns.
        csv::ScanBounds bounds(n);
        csv::LineEndCounts ends;
        int seen = 0;
        csv::scanQuotedRun(run, options, bounds, ends, [&](const csv::QuotedRecord& r) {
            if (!r.quotes.regular)
                return true;
            ++seen;
            const std::string_view line = run.substr(r.start, r.size);
            // With doubled quotes undone, the bounds index the scratch buffer, otherwise the run
            // itself. Taking the wrong base would give offsets into unrelated bytes.
            const char* base = r.undone ? bounds.scratch.data() : run.data();
            std::string walked, fromScan;
            KeptLine byWalk, byScan;
            const bool keepsByWalk = csv::keptLineOf(
                line, r.end, csv::LineEnding::CrLf, n, r.total, ';', '"',
                [&](std::size_t i) {
                    return std::string_view(base + bounds.begin[i], bounds.end[i] - bounds.begin[i]);
                },
                walked, byWalk);
            const bool keepsByScan = csv::keptLineSeen(r.end, csv::LineEnding::CrLf, n, r.quotes, fromScan, byScan);
            // QCOMPARE leaves its function with a plain return, which does not compile in a
            // callback that returns bool. The inner lambda returns nothing, so a failed check ends
            // this record's checks and the scan goes on.
            [&] {
                QCOMPARE(keepsByScan, keepsByWalk);
                if (keepsByWalk) {
                    QCOMPARE(int(byScan.shape), int(byWalk.shape));
                    QCOMPARE(int(byScan.lineEnd), int(byWalk.lineEnd));
                    QCOMPARE(QByteArray::fromStdString(std::string(byScan.bytes)),
                             QByteArray::fromStdString(std::string(byWalk.bytes)));
                }
                // Written as the scan's word says (no quote inside a field
                // to look for), the record gives its line back.
                std::vector<std::string_view> fields(n);
                for (std::size_t i = 0; i < n; ++i)
                    fields[i] = std::string_view(base + bounds.begin[i], bounds.end[i] - bounds.begin[i]);
                // A record with nothing to keep gets a null pointer. appendAsKept then reports
                // false but still has to write the line, in the dialect's own form.
                const Record record(fields.data(), n, keepsByScan ? &byScan : nullptr);
                std::string written;
                KeptLine kept;
                QCOMPARE(csv::appendAsKept(written, record, n, ';', '"', kept), keepsByScan);
                QCOMPARE(QByteArray::fromStdString(written), QByteArray::fromStdString(std::string(line)));
            }();
            return true;
        });
        // Without this count the test would pass even if the scan called no record regular, as the
        // comparisons above would never run.
        QCOMPARE(seen, regular);
    }
}

// The lines are read into three columns with one field replaced. An empty last column means that
// the line cannot be patched and the record falls back to the dialect's way of writing.
void TestRecord::keptAfterEdit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<char>("quote");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written"); // the line kept after the edit; empty: the dialect's
    const char none = 0, q = '"';
    // Only the edited field changes its form: x;y holds the delimiter and gets quotes, while the
    // needless quotes of a and c and the trailing delimiter stay.
    QTest::newRow("quoting of the others stays") << QByteArray("\"a\";b;\"c\";") << q << 1 << QByteArray("x;y")
                                                 << QByteArray("\"a\";\"x;y\";\"c\";");
    QTest::newRow("a quoted field stays quoted") << QByteArray("\"a\";b;;") << q << 0 << QByteArray("z")
                                                 << QByteArray("\"z\";b;;");
    QTest::newRow("plain trailing delimiters stay") << QByteArray("a;b;c;;") << none << 1 << QByteArray("")
                                                    << QByteArray("a;;c;;");
    // The line has one field, so there is no place in it for a value in column 2.
    QTest::newRow("a field the line lacks") << QByteArray("a") << none << 2 << QByteArray("z") << QByteArray();
    // Without a quote character, x;y put into the line would be read back as two fields and push
    // the others along.
    QTest::newRow("a delimiter that would split") << QByteArray("a;b;c;") << none << 0 << QByteArray("x;y")
                                                  << QByteArray();
}

void TestRecord::keptAfterEdit()
{
    QFETCH(QByteArray, line);
    QFETCH(char, quote);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    const std::string_view bytes(line.constData(), std::size_t(line.size()));
    const std::vector<std::string> fields = csv::splitRecord(bytes, 3, ';', quote);
    const KeptLine own{KeptLine::Own, 1, bytes};
    std::vector<std::string_view> views(fields.begin(), fields.end());
    const Record old(views.data(), views.size(), &own);
    // out.bytes is a view, so the storage handed in with it stays alive and untouched until the
    // result has been compared.
    std::string storage;
    KeptLine out;
    // True even where the line itself is lost, because the record's own line end, 1 here, is still
    // worth keeping. The shape tells the two cases apart.
    QVERIFY(csv::keptAfterEdit(old, std::size_t(column), value.toStdString(), ';', quote, storage, out));
    QCOMPARE(int(out.lineEnd), 1);
    QCOMPARE(out.shape, written.isEmpty() ? KeptLine::Fields : KeptLine::Own);
    QCOMPARE(QByteArray(out.bytes.data(), qsizetype(out.bytes.size())), written);
    // A record that keeps nothing keeps nothing after an edit either.
    QVERIFY(!csv::keptAfterEdit(Record(fields), std::size_t(column), "v", ';', quote, storage, out));
}

// A record read with every field (or the marked ones) quoted and no quote
// inside is written without a look for quotes to double; a value edited in
// may hold one, and gets it doubled.
void TestRecord::editKeepsQuotesDoubled()
{
    // Goes through both shapes that can carry the promise of no quote inside a field, first with
    // an edit of one field, then with all fields given at once.
    const char q = '"';
    const std::vector<std::string_view> fields{"a", "b", "c"};
    // One bit for each field, the lowest for the first: 0x5 is binary 101, so a and c are quoted
    // and b is not.
    const char marks[] = {0x5};
    const KeptLine shapes[] = {{KeptLine::AllQuoted, 2, {}, true}, {KeptLine::Marked, 2, {marks, 1}, true}};
    for (const KeptLine& read : shapes) {
        const Record old(fields.data(), fields.size(), &read);
        QVERIFY(old.keptLine().noQuoteInFields);
        std::string storage;
        KeptLine kept;
        // The promise held for the old values only. If it passed to the new record unchanged, the
        // quotes around hi would be written single and would end the field early on the next read.
        QVERIFY(csv::keptAfterEdit(old, 0, "say \"hi\"", ';', q, storage, kept));
        const std::vector<std::string_view> edited{"say \"hi\"", "b", "c"};
        const Record r(edited.data(), edited.size(), &kept);
        std::string out;
        KeptLine written;
        QVERIFY(csv::appendAsKept(out, r, 3, ';', q, written));
        QCOMPARE(QByteArray::fromStdString(out), read.shape == KeptLine::AllQuoted
                                                      ? QByteArray("\"say \"\"hi\"\"\";\"b\";\"c\"")
                                                      : QByteArray("\"say \"\"hi\"\"\";b;\"c\""));
        // Several fields at once.
        const std::vector<std::string_view> both{"\"", "b", "c\""};
        // This form takes the whole new field list. A field that is a lone quote has to come out
        // as four: the opening one, the doubled one and the closing one.
        QVERIFY(csv::keptAfterEdit(old, both, ';', q, storage, kept));
        const Record r2(both.data(), both.size(), &kept);
        // The writer appends, so the text of the first edit has to go before the string is used
        // again.
        out.clear();
        QVERIFY(csv::appendAsKept(out, r2, 3, ';', q, written));
        QCOMPARE(QByteArray::fromStdString(out), read.shape == KeptLine::AllQuoted
                                                      ? QByteArray("\"\"\"\";\"b\";\"c\"\"\"")
                                                      : QByteArray("\"\"\"\";b;\"c\"\"\""));
    }
}

// The save's writer of kept shapes against the field-by-field rule, over
// fields of every length class, with D, Q, CR and LF anywhere (at the edges
// of its 16-byte blocks too), up to and past 64 fields, from the heap and
// from an arena.
void TestRecord::writtenAsKept()
{
    // The seed is fixed and the numbers come straight from the generator, so a round named in a
    // failure comes out the same on the next run.
    std::mt19937 rng(23);
    const std::string plain = "abcdefgh";
    const std::string special = "ab;\"\r\n";
    RecordArena arena;
    for (int round = 0; round < 20000; ++round) {
        // Every 200th round has 60 to 67 fields and so falls on both sides of 64. The others have
        // 1 to 12.
        const std::size_t n = round % 200 == 0 ? 60 + rng() % 8 : 1 + rng() % 12;
        std::vector<std::string> fields(n);
        // Two rounds in three hold plain letters only, so the promise of no quote inside can be
        // made often enough to be tested.
        const bool rough = rng() % 3 == 0;
        for (std::string& f : fields) {
            // Most lengths run from 0 to 17, just around one 16-byte block. One in eight may reach
            // 89 and spans several blocks.
            const std::size_t len = rng() % 8 == 0 ? rng() % 90 : rng() % 18;
            for (std::size_t k = 0; k < len; ++k)
                f += rough && rng() % 6 == 0 ? special[rng() % special.size()] : plain[rng() % plain.size()];
        }
        bool holdsQuote = false;
        for (const std::string& f : fields)
            holdsQuote = holdsQuote || f.find('"') != std::string::npos;
        // Field i is bit i % 8 of byte i / 8, so field 10 is bit 2 of byte 1. The byte count is
        // rounded up: 12 fields take 2 bytes, with the last 4 bits left at zero.
        const std::string marks = [&] {
            std::string m((n + 7) / 8, '\0');
            for (std::size_t i = 0; i < n; ++i)
                if (rng() % 2)
                    m[i / 8] = char(m[i / 8] | (1 << (i % 8)));
            return m;
        }();
        KeptLine kept;
        kept.shape = KeptLine::Shape(std::array{KeptLine::Fields, KeptLine::AllQuoted, KeptLine::Marked}[rng() % 3]);
        kept.lineEnd = 1;
        if (kept.shape == KeptLine::Marked)
            kept.bytes = marks;
        // The promise is made only if it is true and the shape does not depend on what the fields
        // hold. About half of the rounds that could make it leave it out, so both paths of the
        // writer are run.
        kept.noQuoteInFields = !holdsQuote && kept.shape != KeptLine::Fields && rng() % 2;
        std::string expected;
        for (std::size_t i = 0; i < n; ++i) {
            if (i)
                expected += ';';
            // With every field quoted or with marks, the shape alone decides, even for an unmarked
            // field that holds a delimiter. Only the Fields shape looks at the content.
            const bool quoted = kept.shape == KeptLine::AllQuoted
                || (kept.shape == KeptLine::Marked && ((marks[i / 8] >> (i % 8)) & 1))
                || (kept.shape == KeptLine::Fields && fields[i].find_first_of(";\"\r\n") != std::string::npos);
            if (quoted) {
                expected += '"';
                for (const char c : fields[i])
                    expected += c == '"' ? std::string("\"\"") : std::string(1, c);
                expected += '"';
            } else {
                expected += fields[i];
            }
        }
        const std::vector<std::string_view> views(fields.begin(), fields.end());
        const Record records[] = {Record(views.data(), n, &kept), arena.build(views, &kept)};
        for (const Record& r : records) {
            // The text starts with an x to show that the writer appends and leaves alone what is
            // already in the buffer.
            std::string out = "x";
            KeptLine written;
            QVERIFY(csv::appendAsKept(out, r, n, ';', '"', written));
            QCOMPARE(int(written.shape), int(kept.shape));
            if (out != "x" + expected)
                QFAIL(qPrintable(QStringLiteral("round %1: %2 instead of %3")
                                     .arg(round)
                                     .arg(QString::fromStdString(out), QString::fromStdString(expected))));
            out = "x";
            // The general writer has to agree with the same expected text, which ties the two
            // functions to one rule.
            csv::appendKeptFields(out, r, n, ';', '"', r.keptLine());
            QCOMPARE(out, "x" + expected);
        }
    }
}

// Follows one record through a series of edits, each starting from the result of the one before,
// so their order matters for the expected lists.
void TestRecord::editing()
{
    Record r(std::vector<std::string>{"a", "bb", "ccc"});
    r.setField(1, std::string(300, 'x')); // grows past one-byte offsets
    QCOMPARE(r.size(), std::size_t(3));
    QVERIFY(r.field(0) == "a");
    QVERIFY(r.field(1) == std::string(300, 'x'));
    QVERIFY(r.field(2) == "ccc");
    r.setField(1, r.field(2)); // a view into the record itself
    QVERIFY(r.field(1) == "ccc");
    // Index 0 puts a field in front. Index 4 equals the count after that and appends.
    r.insertField(0, "first");
    r.insertField(4, "last");
    QCOMPARE(r.fields(), (std::vector<std::string>{"first", "a", "ccc", "ccc", "last"}));
    r.removeField(2);
    QCOMPARE(r.fields(), (std::vector<std::string>{"first", "a", "ccc", "last"}));
    r.removeField(9); // out of range: no change
    QCOMPARE(r.size(), std::size_t(4));
}

// The length is given for the string with the NUL, as a plain literal would end at its first byte.
void TestRecord::copyIsIndependent()
{
    Record a(std::vector<std::string>{"x", std::string("\0y", 2)});
    Record b = a;
    b.setField(0, "changed");
    QVERIFY(a.field(0) == "x");
    QVERIFY(a.field(1) == std::string_view("\0y", 2));
    QVERIFY(b.field(0) == "changed");
}

// Arena blocks of odd sizes lie back to back at any byte; heap and arena
// records share one vector, move, swap and are edited (an edit makes a heap
// block): each must keep its own bytes and free only what it owns.
void TestRecord::arenaAndHeapRecordsSideBySide()
{
    RecordArena arena;
    std::vector<Record> records;
    std::vector<std::vector<std::string>> expected;
    // First fields of 0 to 6 bytes, second ones of 0 to 2 NULs and a number of 1 to 4 digits keep
    // the block sizes changing, so arena blocks start at ever different alignments.
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::string> fields{std::string(std::size_t(i % 7), char('a' + i % 26)),
                                        std::string(std::size_t(i % 3), '\0'), std::to_string(i)};
        std::vector<std::string_view> views(fields.begin(), fields.end());
        records.push_back(i % 5 == 0 ? Record(views) : arena.build(views));
        expected.push_back(fields);
    }
    QVERIFY(!records[0].inArena());
    QVERIFY(records[1].inArena());
    // Index 0 is a heap record and index 1 an arena one, so the swaps also exchange blocks of
    // different owners. The comma keeps the expected list in step within the same loop body.
    for (std::size_t i = 0; i + 1 < records.size(); i += 2)
        std::swap(records[i], records[i + 1]), std::swap(expected[i], expected[i + 1]);
    for (std::size_t i = 0; i < records.size(); i += 3) {
        records[i].setField(1, "edited");
        expected[i][1] = "edited";
        QVERIFY(!records[i].inArena());
    }
    // Moving out leaves a null record behind. It is moved back before the loop below, which reads
    // every index.
    Record moved = std::move(records[7]);
    QVERIFY(records[7].isNull());
    records[7] = std::move(moved);
    for (std::size_t i = 0; i < records.size(); ++i)
        QCOMPARE(records[i].fields(), expected[i]);
    records.clear();
}

void TestRecord::arenaGivesEmptyChunksBack_data()
{
    QTest::addColumn<bool>("ahead");
    QTest::newRow("chunks mapped when needed") << false;
    QTest::newRow("chunks filled ahead") << true;
}

// Fills chunks with blocks of one size, so that which record lies in which chunk can be worked out
// from its index. The byte counts are the same in both rows because bytesHeld leaves out a chunk
// filled ahead.
void TestRecord::arenaGivesEmptyChunksBack()
{
    QFETCH(bool, ahead);
    RecordArena::fillAhead(ahead);
    // fillAhead is a setting for the whole process. The guard turns it off even when a failed
    // check leaves the function early, so later tests do not inherit it.
    const auto reset = qScopeGuard([] { RecordArena::fillAhead(false); });
    // Records of 64 kB: a chunk holds a few of them.
    RecordArena arena;
    const std::string big(65536 - 16, 'q');
    std::vector<Record> records;
    std::vector<std::string> values;
    const auto add = [&] {
        std::string v = std::to_string(records.size());
        values.push_back(v.insert(0, 6 - v.size(), '0')); // every block the same size
        const std::string_view f[] = {values.back(), big};
        records.push_back(arena.build(f, 2));
    };
    // Stops at the record that makes the arena take its third chunk, so the first two chunks are
    // full and the third holds a single record.
    while (arena.bytesHeld() < 3 * RecordArena::ChunkBytes)
        add();
    const std::size_t each = RecordArena::footprint(records[0]);
    // Rounds down: a rest at the end of a chunk too small for another block stays unused.
    const std::size_t perChunk = RecordArena::ChunkBytes / each;
    QCOMPARE(arena.bytesHeld(), 3 * RecordArena::ChunkBytes);

    // All but one of the first chunk's records: the chunk stays.
    for (std::size_t i = 0; i + 1 < perChunk; ++i)
        QVERIFY(arena.discard(records[i]));
    QCOMPARE(arena.bytesHeld(), 3 * RecordArena::ChunkBytes);
    // The last one: the chunk goes, the others' records still read.
    QVERIFY(arena.discard(records[perChunk - 1]));
    QCOMPARE(arena.bytesHeld(), 2 * RecordArena::ChunkBytes);
    QCOMPARE(arena.bytesUsed(), (records.size() - perChunk) * each);
    for (std::size_t i = perChunk; i < records.size(); ++i) {
        QVERIFY(records[i].field(0) == values[i]);
        QVERIFY(records[i].field(1) == big);
    }

    // The chunk records are cut from stays while empty, and goes when the
    // next one is started.
    const std::size_t current = records.size() - 1 - (records.size() - 1) % perChunk;
    // These are the records of the chunk still being cut from, just one at this point.
    for (std::size_t i = current; i < records.size(); ++i)
        QVERIFY(arena.discard(records[i]));
    QCOMPARE(arena.bytesHeld(), 2 * RecordArena::ChunkBytes);
    // Uses up the rest of the current chunk while discarding each record at once. The chunk ends
    // up full and empty of live records, yet is held, since no other has been started.
    while (records.size() < current + perChunk) {
        add();
        QVERIFY(arena.discard(records.back()));
    }
    QCOMPARE(arena.bytesHeld(), 2 * RecordArena::ChunkBytes);
    add(); // a new chunk
    // One chunk was taken and the used-up one given back, so the total stays at two.
    QCOMPARE(arena.bytesHeld(), 2 * RecordArena::ChunkBytes);
    QVERIFY(records.back().field(0) == values.back());

    // A block of another arena, or of none, is not this one's.
    Record heap(std::vector<std::string>{"h"});
    QVERIFY(!arena.discard(heap));
    RecordArena other;
    QVERIFY(!arena.discard(other.copy(heap)));
    QCOMPARE(arena.bytesHeld(), 2 * RecordArena::ChunkBytes);
}

// One arena may fill ahead while the others do not (a relayout's does):
// its next chunk is asked for as soon as it takes one; clearing it turns
// that off again.
void TestRecord::oneArenaFilledAhead()
{
    // mappedBytes counts the chunks of all arenas in the process, so the checks below look at the
    // growth from this value.
    const std::size_t before = RecordArena::mappedBytes();
    RecordArena arena;
    RecordArena other;
    arena.setFillsAhead(true);
    std::vector<Record> records;
    std::vector<std::string> values;
    while (arena.bytesHeld() < 2 * RecordArena::ChunkBytes) {
        values.push_back(std::to_string(values.size()) + std::string(1000, 'x'));
        const std::string_view f[] = {values.back()};
        records.push_back(arena.build(f, 1));
        records.push_back(other.build(f, 1));
    }
    // The extra chunk belongs to the first arena alone. The other one was fed the same records and
    // has nothing asked for ahead.
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld() + other.bytesHeld() + RecordArena::ChunkBytes);
    for (std::size_t i = 0; i < records.size(); ++i)
        QVERIFY(records[i].field(0) == values[i / 2]);
    // Records in an arena point into its chunks, so they have to go before it is cleared.
    records.clear();
    arena.clear();
    QCOMPARE(RecordArena::mappedBytes() - before, other.bytesHeld());
    const std::string_view f[] = {values.front()};
    Record r = arena.build(f, 1);
    // No extra chunk in the sum this time: the arena took a chunk again after clear and asked for
    // no further one.
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld() + other.bytesHeld());
    r = Record();
    arena.clear();
    other.clear();
    QCOMPARE(RecordArena::mappedBytes(), before);
}

// The chunk filled ahead is memory of the arena's (counted from the moment
// it is asked for) until it is taken: given back after a load, on clearing,
// and by an arena that another absorbs.
void TestRecord::arenaFilledAhead()
{
    RecordArena::fillAhead(true);
    const auto reset = qScopeGuard([] { RecordArena::fillAhead(false); });
    const std::size_t before = RecordArena::mappedBytes();
    RecordArena arena;
    std::vector<Record> records;
    std::vector<std::string> values;
    while (arena.bytesHeld() < 3 * RecordArena::ChunkBytes) {
        values.push_back(std::to_string(values.size()) + std::string(1000, 'x'));
        const std::string_view f[] = {values.back()};
        records.push_back(arena.build(f, 1));
    }
    // The chunk asked for ahead is in the process-wide count but not in the arena's own, hence the
    // extra term.
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld() + RecordArena::ChunkBytes);
    for (std::size_t i = 0; i < records.size(); ++i)
        QVERIFY(records[i].field(0) == values[i]);
    arena.releaseRest();
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld());

    // Moved while its next chunk is being filled, then absorbed.
    RecordArena part;
    const std::string_view f[] = {values.front()};
    Record first = part.build(f, 1);
    // The chunk and the pending fill pass to the new arena, and the record built before the move
    // stays readable.
    RecordArena moved(std::move(part));
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld() + moved.bytesHeld() + RecordArena::ChunkBytes);
    arena.reserveFor(moved);
    arena.absorb(moved);
    QVERIFY(first.field(0) == values.front());
    // Neither the absorbed arena nor its chunk filled ahead adds to the sum any more: its used
    // chunk now counts as this arena's, and the one ahead was given back.
    QCOMPARE(RecordArena::mappedBytes() - before, arena.bytesHeld());
    records.clear();
    first = Record();
    arena.clear();
    QCOMPARE(RecordArena::mappedBytes(), before);
}

// Runs the slots without creating an application object, which is enough as long as no test needs
// an event loop. The moc include that follows is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_APPLESS_MAIN(TestRecord)
#include "tst_core_record.moc"
