// The five export writers on a byte sink: their exact bytes, what real
// readers make of them (XML parsers, an HTML5 parser), the worksheet's record
// sequence and code page, and checked writes.

#include "output/ByteScan.h"
#include "output/CCsvWriter.h"
#include "output/CHtmlWriter.h"
#include "output/CTxtWriter.h"
#include "output/CXlsWriter.h"
#include "output/CXmlWriter.h"
#include "output/TextEncoding.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <string>
#include <vector>

using output::FieldList;
using output::TextEncoding;
using Fields = std::vector<std::string>;

namespace {

// Accepts `budget` bytes, then refuses every write (a disk that fills up).
class FailingSink : public output::ByteSink {
public:
    // The budget is counted in bytes over the sink's whole life, not for each write.
    explicit FailingSink(std::size_t budget) : budget_(budget) {}
    bool write(std::string_view bytes) override
    {
        // An oversized write is taken in part before it is refused. With a budget of 10, a write
        // of 4 bytes leaves 6; a following write of 9 stores its first 6 bytes and returns false,
        // so data ends at exactly 10 bytes. From then on the budget is 0 and even one more byte is
        // refused, while an empty write still succeeds.
        if (bytes.size() > budget_) {
            data.append(bytes.substr(0, budget_));
            budget_ = 0;
            return false;
        }
        budget_ -= bytes.size();
        data.append(bytes);
        return true;
    }
    std::string data;

private:
    std::size_t budget_;
};

// The second title holds spaces and an ampersand, so it has to change in an XML element name and
// be escaped in HTML. The Cyrillic letters take two bytes each in UTF-8, which tells byte counts
// from character counts.
const Fields titles2 = {"Имя", "Цена & налог"};
// One cell holds markup for the HTML and XML writers to escape, another holds the semicolon that
// exportFixture uses as the CSV separator.
const std::vector<Fields> rows2 = {{"Иван", "<b>x</b>"}, {"Ян", "a;b"}};

// The length is passed along because the worksheet's bytes contain zeros, and a conversion from a
// C string would stop at the first of them.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// One worksheet record with its four-byte header taken off; data is the body alone.
struct BiffRecord {
    unsigned type;
    std::string data;
};

// Walks the file header by header: two bytes of type, two bytes of body length, both with the low
// byte first, then the body. For 42 00 02 00 e3 04 this gives type 0x42 and the body e3 04, and
// the next record starts 6 bytes on. A body cut off by the end of the file comes back shorter, and
// fewer than four bytes left over are ignored, so a test has to check sizes itself.
std::vector<BiffRecord> biffRecords(const std::string& file)
{
    std::vector<BiffRecord> out;
    std::size_t pos = 0;
    while (pos + 4 <= file.size()) {
        // The cast to unsigned char comes first because char may be signed: a byte such as 0xe3
        // would otherwise widen to a negative number and spoil the high bits of the result.
        auto u16 = [&](std::size_t at) { return unsigned((unsigned char)file[at]) | (unsigned((unsigned char)file[at + 1]) << 8); };
        const unsigned type = u16(pos);
        const unsigned len = u16(pos + 2);
        out.push_back({type, file.substr(pos + 4, len)});
        pos += 4 + len;
    }
    return out;
}

// Feeds input to the program's standard input and returns standard output followed by standard
// error as one text. A tool's complaints therefore show up in the result the caller compares, not
// only in the exit code. A crash is reported as -1.
QString runTool(const QString& program, const QStringList& args, const QByteArray& input, int* exitCode)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    // Both xmllint and the Python script read their input to its end, so without this end of file
    // they would wait until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table from which the slot of the same name without the ending is run, once per row.
class TestWriters : public QObject {
    Q_OBJECT
private slots:
    void exactBytes_data();
    void exactBytes();
    void csvQuotesOnlyWhenAsked();
    void txtAlignsByCharacters();
    void htmlReadByHtml5Parser();
    void htmlControlBytes();
    void htmlScanKernelsAgree();
    void txtTabIsSpace();
    void xmlNames_data();
    void xmlNames();
    void xmlReadBack();
    void xmlSingleByteCodePage();
    void xlsRecordsAndCodePage();
    void xlsCutAndReplaced();
    void xlsCodePageChoice();
    void failingSink_data();
    void failingSink();
    void closedWriter();
    void noColumns();
    void recordsLargerThanTheBuffer();
    void recordsWriteAsTheirTexts_data();
    void recordsWriteAsTheirTexts();
    void utf8Decoding_data();
    void utf8Decoding();
};

// Runs one writer over the 2x2 fixture, the driver's call order included.
static std::string exportFixture(const QString& format, output::ByteSink& sink)
{
    // The results of open and of the record calls are dropped on purpose of the check: only close
    // decides between "ok" and "failed". The failingSink test thus demands that a write refused
    // earlier is still reported by close. A format name that matches none of the four tests below
    // ends in the worksheet branch.
    if (format == "csv") {
        CCsvWriter w;
        w.open(sink, ';', '"');
        w.writeRecord(titles2);
        for (const Fields& r : rows2)
            w.writeRecord(r);
        return w.close() == 0 ? "ok" : "failed";
    }
    if (format == "txt") {
        CTxtWriter w;
        // The widths are the longest text of each column in characters: "Иван" has 4, "Цена &
        // налог" has 12.
        w.open(sink, {4, 12});
        w.writeRecord(titles2);
        for (const Fields& r : rows2)
            w.writeRecord(r);
        return w.close() == 0 ? "ok" : "failed";
    }
    if (format == "html") {
        CHtmlWriter w;
        // The two widths come back in the expected page as the header cells' widths, and their sum
        // as the table width of 160.
        w.open(sink, "a<b", titles2, {60, 100});
        for (const Fields& r : rows2)
            w.writeRecord(r);
        return w.close() == 0 ? "ok" : "failed";
    }
    if (format == "xml") {
        CXmlWriter w;
        w.open(sink, titles2);
        for (const Fields& r : rows2)
            w.writeRecord(r);
        return w.close() == 0 ? "ok" : "failed";
    }
    CXlsWriter w;
    w.open(sink);
    // The worksheet takes its titles as an ordinary row 0, so the data row with index k goes to
    // row k + 1.
    w.writeRow(0, titles2);
    for (std::size_t k = 0; k < rows2.size(); ++k)
        w.writeRow(int(k + 1), rows2[k]);
    return w.close() == 0 ? "ok" : "failed";
}

void TestWriters::exactBytes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("expected");
    // Quotes appear around a;b alone, because it contains the separator; spaces, the ampersand and
    // angle brackets do not call for them.
    QTest::newRow("csv") << "csv"
                         << QByteArray("Имя;Цена & налог\r\nИван;<b>x</b>\r\nЯн;\"a;b\"\r\n");
    // Each field is padded to its width and one space parts the columns: "Ян" gets 2 spaces to
    // reach 4, plus the separator. The last column is padded as well, so a;b is followed by 9
    // spaces to reach 12.
    QTest::newRow("txt") << "txt"
                         << QByteArray("Имя  Цена & налог\r\nИван <b>x</b>    \r\nЯн   a;b         \r\n");
    // The title stands in plain double quotes inside TITLE but without them in the heading,
    // escaped in both places. Widths are given in the header cells only, and no line end follows
    // the closing HTML tag.
    QTest::newRow("html")
        << "html"
        << QByteArray("<HTML>\r\n<HEAD>\r\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                      "<TITLE>\"a&lt;b\"</TITLE>\r\n<STYLE>\r\n"
                      "BODY\r\n{\r\n   font-family : Arial;\r\n   font-size : 9pt;\r\n}\r\n"
                      "TABLE\r\n{\r\n   font-size : 9pt;\r\n}\r\n"
                      "DIV.title\r\n{\r\n   color: BLUE;\r\n   font-weight: bold;\r\n   font-family : Arial;\r\n"
                      "   font-size : 24pt;\r\n}\r\n"
                      "DIV.head\r\n{\r\n   font-weight: bold;\r\n   color: WHITE;\r\n   font-size : 9pt;\r\n}\r\n"
                      "DIV.row\r\n{\r\n   font-family : Arial;\r\n   font-size : 9pt;\r\n}\r\n"
                      "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n<CENTER>\r\n<DIV CLASS=\"title\">a&lt;b</DIV>\r\n<P>\r\n"
                      "<TABLE border=\"0\" cellspacing=\"0\" cellpadding=\"2\" width=\"160\">\r\n<TR>\r\n"
                      "<TD BGCOLOR=\"DARKBLUE\" width=\"60\"><DIV CLASS=\"head\">Имя</DIV></TD>\r\n"
                      "<TD BGCOLOR=\"DARKBLUE\" width=\"100\"><DIV CLASS=\"head\">Цена &amp; налог</DIV></TD>\r\n"
                      "</TR>\r\n"
                      "<TR>\r\n<TD><DIV CLASS=\"row\">Иван</DIV></TD>\r\n"
                      "<TD><DIV CLASS=\"row\">&lt;b&gt;x&lt;/b&gt;</DIV></TD>\r\n</TR>\r\n"
                      "<TR>\r\n<TD><DIV CLASS=\"row\">Ян</DIV></TD>\r\n<TD><DIV CLASS=\"row\">a;b</DIV></TD>\r\n"
                      "</TR>\r\n"
                      "</TABLE>\r\n<P>\r\n<HR>\r\n<CENTER>\r\n<FONT COLOR=\"BLUE\">\r\n"
                      "Generated by Vandrel Tabrix\r\n</BODY>\r\n</HTML>");
    // The second title becomes a name with three underscores, one each for the space, the
    // ampersand and the second space.
    QTest::newRow("xml") << "xml"
                         << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<XML>\r\n"
                                       "    <record>\r\n    <Имя>Иван</Имя>\r\n"
                                       "    <Цена___налог>&lt;b&gt;x&lt;/b&gt;</Цена___налог>\r\n  </record>\r\n"
                                       "    <record>\r\n    <Имя>Ян</Имя>\r\n"
                                       "    <Цена___налог>a;b</Цена___налог>\r\n  </record>\r\n"
                                       "</XML>\r\n<!-- Generated by Vandrel Tabrix -->\r\n");
    // fromHex skips characters that are not hex digits, so the spaces only group the digits. A
    // cell's body is row, column, three zero bytes, a length byte and the text: the first cell has
    // length 0b, which is 8 + 3 for the three letters of "Имя" in windows-1251. The code page e3
    // 04 is 0x04e3, or 1251.
    QTest::newRow("xls") << "xls"
                         << QByteArray::fromHex("0900040002001000"               // BOF
                                                "42000200e304"                   // CODEPAGE 1251
                                                "31000a00c80000000541726961 6c"  // FONT Arial
                                                "430004000000 4000"              // XF
                                                "04000b0000000000000000 03c8ecff" // Имя
                                                "0400140000000100000000 0cd6e5ede0202620ede0ebeee3"
                                                "04000c0001000000000000 04c8e2e0ed"
                                                "0400100001000100000000 083c623e783c2f623e"
                                                "04000a0002000000000000 02dfed"
                                                "04000b0002000100000000 03613b62"
                                                "0a000000"); // EOF
}

void TestWriters::exactBytes()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, expected);
    output::StringSink sink;
    // This comes before the byte comparison because the sink is complete only once close has
    // succeeded; a failed export is then reported as such and not as a difference in bytes.
    QCOMPARE(exportFixture(format, sink), std::string("ok"));
    QCOMPARE(bytes(sink.data), expected);
}

void TestWriters::csvQuotesOnlyWhenAsked()
{
    output::StringSink sink;
    CCsvWriter w;
    // A quote character of 0 turns quoting off. The comma inside the first field and the quotes
    // inside the second are then expected to come out untouched, with nothing doubled or wrapped.
    QCOMPARE(w.open(sink, ',', 0), 0);
    QCOMPARE(w.writeRecord(Fields {"a,b", "\"q\"", ""}), 0);
    const Record record(Fields {"x", "y", "z"});
    // The list gives both the choice and the order of fields: {2, 0} takes z, then x, and leaves y
    // out.
    const std::vector<int> order = {2, 0};
    QCOMPARE(w.writeRecord(FieldList(record, order)), 0);
    QCOMPARE(w.close(), 0);
    QCOMPARE(bytes(sink.data), QByteArray("a,b,\"q\",\r\nz,x\r\n"));
}

void TestWriters::txtAlignsByCharacters()
{
    // Every line's second column must start at the same character, whatever
    // the bytes per character of the first.
    const std::vector<Fields> lines = {{"Имя", "Город"}, {"Иван", "Москва"}, {"Bob", "Oslo"}, {"Ёлка-Ёж", "х"}};
    // Filled below with the longest text of each column: 7 for "Ёлка-Ёж" and 6 for "Москва".
    // Counted in bytes the first would be 13.
    std::vector<std::uint32_t> widths = {0, 0};
    const TextEncoding utf8 = TextEncoding::utf8();
    for (const Fields& l : lines)
        for (std::size_t i = 0; i < 2; ++i)
            widths[i] = std::max<std::uint32_t>(widths[i], std::uint32_t(utf8.characterCount(l[i])));
    output::StringSink sink;
    CTxtWriter w;
    QCOMPARE(w.open(sink, widths), 0);
    for (const Fields& l : lines)
        QCOMPARE(w.writeRecord(l), 0);
    QCOMPARE(w.close(), 0);
    const QStringList out = QString::fromUtf8(bytes(sink.data)).split("\r\n");
    // The four lines each end in a line break, so the split yields a fifth, empty part.
    QCOMPARE(out.size(), 5);
    QCOMPARE(out.last(), QString());
    for (int i = 0; i < 4; ++i) {
        // Seven characters of the first column, one separator, six of the second. QString counts
        // UTF-16 units, which equal characters here because no letter in the fixture needs two
        // units.
        QCOMPARE(out[i].size(), 7 + 1 + 6);
        // The second column starts at index 8, after 7 + 1 characters, in each line.
        QCOMPARE(out[i].mid(8), QString::fromUtf8(lines[i][1]).leftJustified(6));
    }
}

void TestWriters::htmlReadByHtml5Parser()
{
    // The system's interpreter: python3-html5lib installs there, not into
    // whatever other python3 comes first on the path.
    const QString python = QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    // A missing interpreter fails the test and does not skip it, so a machine without the tool
    // cannot report success.
    QVERIFY2(!python.isEmpty(), "python3 with html5lib is needed (scripts/tabrix.sh installs it)");
    const Fields titles = {"First Name", "a<b", "1st", "a:b", " ", "Имя", "Цена & налог"};
    const Fields row = {"<script>alert(1)</script>", "&amp;", "\"q\" 'a'", "x>y", "", "Иван", "<b>x</b>"};
    output::StringSink sink;
    CHtmlWriter w;
    // Written unescaped, this title would end the TITLE element early and start a script. The
    // parser's view of the page then differs in two places: the title text and the count of
    // scripts.
    QCOMPARE(w.open(sink, "</TITLE><script>x()</script>", titles, std::vector<int>(titles.size(), 50)), 0);
    QCOMPARE(w.writeRecord(row), 0);
    QCOMPARE(w.close(), 0);

    // Prints, one per line: the page title, then every header and data cell's
    // text, then the number of script elements.
    const char* script = R"(
import sys, html5lib
doc = html5lib.parse(sys.stdin.buffer.read(), treebuilder="etree", namespaceHTMLElements=False)
out = [doc.find(".//title").text]
for td in doc.iter("td"):
    div = td.find("div")
    out.append("".join(div.itertext()) if div is not None else "")
out.append(str(len(list(doc.iter("script")))))
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
)";
    int code = 0;
    // Since runTool appends standard error, a warning printed by Python would add to the lines and
    // break the comparison below too.
    const QString result = runTool(python, {"-c", script}, bytes(sink.data), &code);
    QVERIFY2(code == 0, qPrintable(result));
    // The expected list follows document order: the page title in its quotes, seven headers, seven
    // cells, then the script count, 16 lines in all. Header cells are TD elements as well, which
    // is why one loop in the script collects both kinds.
    QStringList expected = {"\"</TITLE><script>x()</script>\""};
    for (const std::string& t : titles)
        expected << QString::fromStdString(t);
    for (const std::string& f : row)
        expected << QString::fromStdString(f);
    // No script element may exist, although both the page title and the first cell spell one out.
    expected << "0";
    QCOMPARE(result.split('\n'), expected);
}

void TestWriters::htmlControlBytes()
{
    // No HTML text may hold control bytes (libxml2 stops at each with
    // "Invalid char"); tab, line feed and carriage return are text. Both
    // ways of writing a record: a list of texts, and a record's own bytes
    // (scanned sixteen at a time, so the bytes sit past the first sixteen).
    const std::string controls = "\x01\x02\x0b\x0c\x1b\x1f";
    const Fields titles = {"t" + controls, "plain"};
    // The controls start at offset 18 of the first field, behind ten digits and eight letters. The
    // second field holds the three control bytes that have to stay.
    const Record record(Fields {"0123456789abcdefgh" + controls + "ij", "tab\tcr\rlf\n"});
    const std::vector<int> columns = {0, 1};
    output::StringSink sink;
    CHtmlWriter w;
    QCOMPARE(w.open(sink, "p\x01", titles, {50, 50}), 0);
    // The literal is split because a hex escape takes as many hex digits as follow it: unsplit,
    // the letter b would become part of the escape.
    QCOMPARE(w.writeRecord(Fields {"a\x01" "b", "\x1b[0m"}), 0);
    QCOMPARE(w.writeRecord(FieldList(record, columns)), 0);
    QCOMPARE(w.close(), 0);
    // Bytes of 0x80 and above are negative where char is signed, so without the cast each byte of
    // a Cyrillic letter would fail the comparison with 0x20.
    for (const char c : sink.data)
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n',
                 qPrintable(QString::number(int(c))));
    const QByteArray page = bytes(sink.data);
    // One reference is expected for each of the six control bytes; a run of them is not merged
    // into one.
    const QByteArray six = QByteArray("&#xFFFD;").repeated(6);
    QVERIFY(page.contains("<DIV CLASS=\"head\">t" + six + "</DIV>"));
    QVERIFY(page.contains("<TITLE>\"p&#xFFFD;\"</TITLE>"));
    QVERIFY(page.contains("<DIV CLASS=\"row\">a&#xFFFD;b</DIV>"));
    QVERIFY(page.contains("<DIV CLASS=\"row\">0123456789abcdefgh" + six + "ij</DIV>"));
    QVERIFY(page.contains("<DIV CLASS=\"row\">tab\tcr\rlf\n</DIV>"));

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    QVERIFY2(!xmllint.isEmpty(), "xmllint is needed (libxml2-utils, installed by scripts/tabrix.sh)");
    int code = 0;
    const QString messages = runTool(xmllint, {"--html", "--noout", "-"}, page, &code);
    // The page's own ending leaves FONT and CENTER open, which libxml2 notes; nothing else.
    QStringList errors = messages.split('\n', Qt::SkipEmptyParts).filter("error");
    errors.removeIf([](const QString& e) { return e.contains("Opening and ending tag mismatch: body and "); });
    QVERIFY2(errors.isEmpty(), qPrintable(messages));
}

void TestWriters::htmlScanKernelsAgree()
{
    // Every byte value at every place of a run (inside a word or a block of
    // sixteen, and in the tail): the fast kernel, the word kernel and the
    // byte rule give the same answer.
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        // The rule the kernels are measured against. Tab, line feed and carriage return count as
        // not plain although htmlControlBytes expects them unchanged in the page, so a false
        // answer does not by itself mean that a byte gets replaced. 0x7f and the bytes from 0x80
        // up are plain.
        const bool plain = c != '&' && c != '<' && c != '>' && c != '"' && b >= 0x20;
        // Forty bytes make two blocks of sixteen and a tail of eight, so the byte under test
        // visits each place in both blocks and in the tail.
        for (std::size_t at = 0; at < 40; ++at) {
            std::string s(40, 'a');
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = i % 2 ? char(0xC0 + i) : char('a' + i % 26); // plain bytes, high ones among them
            // Only this byte can make the run not plain, so a kernel that overlooks its position
            // answers true and is caught.
            s[at] = c;
            if (output::scan::htmlPlain(s) != plain || output::scan::detail::htmlPlainWords(s) != plain)
                QFAIL(qPrintable(QString("byte %1 at %2").arg(b).arg(at)));
        }
    }
}

void TestWriters::txtTabIsSpace()
{
    // A tab would widen to the next tab stop in any reader and push the
    // columns behind it out of line: it is written as one space, counted as
    // one character like before. From a list of texts and from a record.
    const Record record(Fields {"\tx", "y"});
    const std::vector<int> columns = {0, 1};
    output::StringSink sink;
    CTxtWriter w;
    // With width 4, "a<tab>b" counts as 3 characters and gets 1 space of padding plus the
    // separator, hence two spaces before c. "<tab>x" counts as 2 and gets three. The third record
    // repeats the first with two-byte letters and has to line up with it.
    QCOMPARE(w.open(sink, {4, 1}), 0);
    QCOMPARE(w.writeRecord(Fields {"a\tb", "c"}), 0);
    QCOMPARE(w.writeRecord(FieldList(record, columns)), 0);
    QCOMPARE(w.writeRecord(Fields {"ё\tж", "d"}), 0);
    QCOMPARE(w.close(), 0);
    QCOMPARE(bytes(sink.data), QByteArray("a b  c\r\n x   y\r\nё ж  d\r\n"));
}

void TestWriters::xmlNames_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("space") << QByteArray("First Name") << QByteArray("First_Name");
    QTest::newRow("angle") << QByteArray("a<b") << QByteArray("a_b");
    // A digit is allowed in a name but not at its start, so it is kept and an underscore is put
    // before it. The leading hyphen further down is treated alike, while a space or a bracket is
    // replaced.
    QTest::newRow("digit first") << QByteArray("1st") << QByteArray("_1st");
    // The colon is replaced because XML namespaces read it as the end of a prefix.
    QTest::newRow("colon") << QByteArray("a:b") << QByteArray("a_b");
    QTest::newRow("only space") << QByteArray(" ") << QByteArray("_");
    QTest::newRow("cyrillic") << QByteArray("Имя") << QByteArray("Имя");
    QTest::newRow("ampersand") << QByteArray("Цена & налог") << QByteArray("Цена___налог");
    // An element cannot go without a name, so an empty title still yields one underscore.
    QTest::newRow("empty") << QByteArray("") << QByteArray("_");
    QTest::newRow("hyphen first") << QByteArray("-x.y") << QByteArray("_-x.y");
    QTest::newRow("invalid utf-8") << QByteArray("a\xff" "b") << QByteArray("a_b");
    QTest::newRow("quote") << QByteArray("\"x\"") << QByteArray("_x_");
}

void TestWriters::xmlNames()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, name);
    QCOMPARE(bytes(CXmlWriter::elementName(title.toStdString(), TextEncoding::utf8())), name);
}

void TestWriters::xmlReadBack()
{
    // Different titles may end in the same name: "a<b" and "a:b" both give a_b, the space and the
    // empty title both give a single underscore. The names are expected to repeat, so a reader has
    // to tell such columns apart by position.
    const Fields titles = {"First Name", "a<b", "1st", "a:b", " ", "Имя", "Цена & налог", "", "x"};
    // The odd values each stand for one case. XML parsers turn a bare carriage return into a line
    // feed, so it survives only as a character reference. The bytes ef bf be are well-formed UTF-8
    // for U+FFFE, which XML forbids. The pair c0 80 is two invalid bytes and comes back as two
    // replacement characters, while a lone d0 gives one.
    const std::vector<Fields> records = {
        {"<b>x</b>", "a & b", "]]>", "\x01 ctl", "", "Иван", "cr\rlf\ntab\t", "bad\xff", "\xd0"},
        {"  lead", "'\"", "&lt;", "\xef\xbf\xbe", "x", "Ёж", "€", "\xc0\x80", "z"},
    };
    output::StringSink sink;
    CXmlWriter w;
    QCOMPARE(w.open(sink, titles), 0);
    for (const Fields& r : records)
        QCOMPARE(w.writeRecord(r), 0);
    QCOMPARE(w.close(), 0);

    const QString fffd(QChar(0xFFFD));
    const QList<QStringList> expected = {
        {"<b>x</b>", "a & b", "]]>", fffd + " ctl", "", "Иван", "cr\rlf\ntab\t", "bad" + fffd, fffd},
        {"  lead", "'\"", "&lt;", fffd, "x", "Ёж", "€", fffd + fffd, "z"},
    };

    QXmlStreamReader reader(bytes(sink.data));
    QList<QStringList> read;
    QStringList names;
    // atEnd also becomes true on an error, so the loop ends for malformed XML as well; hasError is
    // what tells the two apart afterwards.
    while (!reader.atEnd()) {
        reader.readNext();
        // The root element matches neither branch, because the list is still empty when it is met.
        // Each record element opens a new row, and any later start element is a field of the last
        // row.
        if (reader.isStartElement() && reader.name() == u"record") {
            read.append(QStringList());
        } else if (reader.isStartElement() && !read.isEmpty()) {
            // Names are gathered from the first record only, one per column.
            if (read.size() == 1)
                names << reader.name().toString();
            // readElementText moves the reader to the field's end tag, so the next readNext goes
            // on with the following field.
            read.last() << reader.readElementText();
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(read, expected);
    QCOMPARE(names, QStringList({"First_Name", "a_b", "_1st", "a_b", "_", "Имя", "Цена___налог", "_", "x"}));

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    QVERIFY2(!xmllint.isEmpty(), "xmllint is needed (libxml2-utils, installed by scripts/tabrix.sh)");
    int code = 0;
    const QString messages = runTool(xmllint, {"--noout", "-"}, bytes(sink.data), &code);
    // With --noout xmllint prints nothing for a well-formed document, so any message counts as a
    // failure even when the exit code is 0.
    QVERIFY2(code == 0 && messages.isEmpty(), qPrintable(messages));
}

void TestWriters::xmlSingleByteCodePage()
{
    // A table held in windows-1251: the declaration names it, its bytes stay,
    // an undefined byte (0x98) becomes a reference to U+FFFD.
    const TextEncoding cp1251 = TextEncoding::windows1251();
    output::StringSink sink;
    CXmlWriter w;
    // These bytes are "Имя" in windows-1251. The element name is expected to keep them and not to
    // be turned into UTF-8, since the declaration names the code page.
    QCOMPARE(w.open(sink, {"\xc8\xec\xff"}, cp1251), 0);
    // "Иван" followed by the undefined byte. U+FFFD has no byte in windows-1251, but a character
    // reference is plain ASCII and fits any such code page.
    QCOMPARE(w.writeRecord(Fields {"\xc8\xe2\xe0\xed\x98"}), 0);
    QCOMPARE(w.close(), 0);
    QCOMPARE(bytes(sink.data),
             QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<XML>\r\n    <record>\r\n"
                        "    <\xc8\xec\xff>\xc8\xe2\xe0\xed&#xFFFD;</\xc8\xec\xff>\r\n  </record>\r\n"
                        "</XML>\r\n<!-- Generated by Vandrel Tabrix -->\r\n"));
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    QVERIFY(!xmllint.isEmpty());
    int code = 0;
    const QString messages = runTool(xmllint, {"--noout", "-"}, bytes(sink.data), &code);
    QVERIFY2(code == 0 && messages.isEmpty(), qPrintable(messages));
}

void TestWriters::xlsRecordsAndCodePage()
{
    output::StringSink sink;
    CXlsWriter w;
    QCOMPARE(w.open(sink), 0);
    QCOMPARE(w.writeRow(0, Fields {"abc", ""}), 0);
    QCOMPARE(w.writeCell(1, 2, "abc"), 0);
    QCOMPARE(w.close(), 0);
    const std::vector<BiffRecord> recs = biffRecords(sink.data);
    std::vector<unsigned> types;
    for (const BiffRecord& r : recs)
        types.push_back(r.type);
    // Four records come before the cells and one after them, so the cells sit at indexes 4, 5 and
    // 6. The checks below rely on these places.
    QCOMPARE(types, (std::vector<unsigned> {0x09, 0x42, 0x31, 0x43, 0x04, 0x04, 0x04, 0x0A}));
    QCOMPARE(bytes(recs[1].data), QByteArray::fromHex("e304"));
    // An empty text still takes a record: row 0, column 1, three zero bytes and a length byte of
    // 0.
    QCOMPARE(bytes(recs[5].data), QByteArray::fromHex("000001000000 0000")); // empty cell: length 8, L = 0
    // A cell at row 1, column 2 holding abc.
    QVERIFY(sink.data.find(std::string("\x04\x00\x0b\x00\x01\x00\x02\x00\x00\x00\x00\x03" "abc", 15))
            != std::string::npos);
    // Both counters are read after close, so they have to keep their values until then.
    QCOMPARE(w.shortenedCells(), std::size_t(0));
    QCOMPARE(w.replacedCharacters(), std::size_t(0));
}

void TestWriters::xlsCutAndReplaced()
{
    // 300 Cyrillic letters (600 bytes) become 255 single bytes; characters
    // outside windows-1251 become "?" and are counted.
    std::string longCyrillic;
    for (int i = 0; i < 300; ++i)
        longCyrillic += "Ж";
    output::StringSink sink;
    CXlsWriter w;
    QCOMPARE(w.open(sink), 0);
    // One cell for each case: too long, partly outside the code page, and long but within the
    // limit.
    QCOMPARE(w.writeRow(1, Fields {longCyrillic, "a€中文", std::string(200, 'x')}), 0);
    QCOMPARE(w.close(), 0);
    const std::vector<BiffRecord> recs = biffRecords(sink.data);
    // Four leading records, three cells and the end record.
    QCOMPARE(int(recs.size()), 4 + 3 + 1);
    // The limit applies to characters after conversion, not to the 600 bytes of UTF-8. The length
    // field is a single byte, so 255 is the most it can state.
    QCOMPARE(int(recs[4].data.size()), 8 + 255);
    QCOMPARE(int((unsigned char)recs[4].data[7]), 255);
    QCOMPARE(recs[4].data.substr(8), std::string(255, '\xc6'));
    // Taken from offset 7 to include the length byte: 4 characters, where the euro sign has its
    // own byte 0x88 in windows-1251 and the two Chinese characters become question marks.
    QCOMPARE(bytes(recs[5].data.substr(7)), QByteArray("\x04" "a\x88??"));
    QCOMPARE(int(recs[6].data.size()), 8 + 200);
    QCOMPARE(w.shortenedCells(), std::size_t(1));
    // Only the two Chinese characters count. The 45 letters cut from the first cell are recorded
    // as one shortened cell and not as replacements.
    QCOMPARE(w.replacedCharacters(), std::size_t(2));
    QCOMPARE(w.writeRow(65536, Fields {"x"}), -1);
}

void TestWriters::xlsCodePageChoice()
{
    CXlsWriter::CodePageChooser cyrillic(TextEncoding::utf8());
    // Neither code page holds both texts: windows-1252 has no Cyrillic letters and windows-1251
    // has no é. The Cyrillic page is expected to win here.
    cyrillic.add("Имя");
    cyrillic.add("café");
    QCOMPARE(cyrillic.result().codePage(), 1251);
    CXlsWriter::CodePageChooser western(TextEncoding::utf8());
    // Both é and ü exist in windows-1252 and not in windows-1251, which settles the choice.
    western.add("café");
    western.add("Müller");
    QCOMPARE(western.result().codePage(), 1252);
    CXlsWriter::CodePageChooser ascii(TextEncoding::utf8());
    // Plain ASCII fits both code pages alike; the expected answer for this tie is 1251.
    ascii.add("plain");
    QCOMPARE(ascii.result().codePage(), 1251);
    // A table already held in a single-byte code page keeps it. The byte c8 is a letter in both
    // pages, so the text alone would not decide.
    CXlsWriter::CodePageChooser held(TextEncoding::windows1252());
    held.add("\xc8");
    QCOMPARE(held.result().codePage(), 1252);
}

void TestWriters::failingSink_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("budget");
    // Ten rows: a sink that refuses from the first byte, and one that fails within the first bytes
    // of output, for each of the five formats.
    for (const char* f : {"csv", "txt", "html", "xml", "xls"})
        for (int budget : {0, 10})
            QTest::addRow("%s after %d bytes", f, budget) << QString(f) << budget;
}

void TestWriters::failingSink()
{
    QFETCH(QString, format);
    QFETCH(int, budget);
    FailingSink sink {std::size_t(budget)};
    QCOMPARE(exportFixture(format, sink), std::string("failed"));
    // The sink stores a prefix up to its budget, so this size shows that the writer offered at
    // least that many bytes before the refusal.
    QCOMPARE(int(sink.data.size()), budget);
}

void TestWriters::closedWriter()
{
    output::StringSink sink;
    CCsvWriter csv;
    // A writer that was never opened has no sink, so both the record call and close have to answer
    // -1.
    QCOMPARE(csv.writeRecord(Fields {"a"}), -1);
    QCOMPARE(csv.close(), -1);
    QCOMPARE(csv.open(sink, ';', 0), 0);
    QCOMPARE(csv.close(), 0);
    // The first close ends the use of the writer; a second one is an error and not a harmless
    // repeat, and records are refused again.
    QCOMPARE(csv.close(), -1);
    QCOMPARE(csv.writeRecord(Fields {"a"}), -1);
    CXlsWriter xls;
    QCOMPARE(xls.writeRow(0, Fields {"a"}), -1);
    QCOMPARE(xls.close(), -1);
    CXmlWriter xml;
    QCOMPARE(xml.writeRecord(Fields {"a"}), -1);
    CHtmlWriter html;
    QCOMPARE(html.writeRecord(Fields {"a"}), -1);
    CTxtWriter txt;
    QCOMPARE(txt.writeRecord(Fields {"a"}), -1);
    // Opening and closing the CSV writer without a record adds nothing to the sink, and the
    // refused calls leave no trace in it either.
    QCOMPARE(bytes(sink.data), QByteArray());
}

void TestWriters::noColumns()
{
    const Fields none;
    output::StringSink csvSink, txtSink, xmlSink, xlsSink;
    CCsvWriter csv;
    csv.open(csvSink, ';', 0);
    csv.writeRecord(none);
    csv.writeRecord(none);
    QCOMPARE(csv.close(), 0);
    // A record without fields is still a record: each one leaves its line end.
    QCOMPARE(bytes(csvSink.data), QByteArray("\r\n\r\n"));
    CTxtWriter txt;
    txt.open(txtSink, {});
    txt.writeRecord(none);
    QCOMPARE(txt.close(), 0);
    QCOMPARE(bytes(txtSink.data), QByteArray("\r\n"));
    CXmlWriter xml;
    xml.open(xmlSink, none);
    xml.writeRecord(none);
    QCOMPARE(xml.close(), 0);
    // The record element is written even though it has no children.
    QVERIFY(xmlSink.data.find("    <record>\r\n  </record>\r\n") != std::string::npos);
    CXlsWriter xls;
    xls.open(xlsSink);
    xls.writeRow(0, none);
    QCOMPARE(xls.close(), 0);
    // The four leading records and the end record; a row without fields adds no cell.
    QCOMPARE(int(biffRecords(xlsSink.data).size()), 5);
}

// Writers gather about a megabyte before handing it over; a record larger
// than that must still come out whole and in order.
void TestWriters::recordsLargerThanTheBuffer()
{
    // 3,145,728 ampersands, each of which grows to the five bytes of its entity, so this one field
    // becomes 15,728,640 bytes of output.
    const std::string big(3 << 20, '&');
    output::StringSink htmlSink, xmlSink, txtSink;
    CHtmlWriter html;
    html.open(htmlSink, "t", {}, {});
    QCOMPARE(html.writeRecord(Fields {"a", big, "b"}), 0);
    QCOMPARE(html.writeRecord(Fields {"c"}), 0);
    QCOMPARE(html.close(), 0);
    std::string amps;
    for (std::size_t i = 0; i < big.size(); ++i)
        amps += "&amp;";
    // The text searched for runs from the first field over the large one into the next record, so
    // a piece lost, doubled or moved at either end of the large field breaks the match.
    QVERIFY(htmlSink.data.find("<TD><DIV CLASS=\"row\">a</DIV></TD>\r\n<TD><DIV CLASS=\"row\">" + amps
                               + "</DIV></TD>\r\n<TD><DIV CLASS=\"row\">b</DIV></TD>\r\n</TR>\r\n<TR>\r\n"
                                 "<TD><DIV CLASS=\"row\">c</DIV>")
            != std::string::npos);
    CXmlWriter xml;
    xml.open(xmlSink, {"x"});
    QCOMPARE(xml.writeRecord(Fields {big}), 0);
    QCOMPARE(xml.close(), 0);
    QVERIFY(xmlSink.data.find("<x>" + amps + "</x>") != std::string::npos);
    CTxtWriter txt;
    // Many short records instead of one large one: each is 4 bytes, with "c" padded to the width
    // of 2, and the whole output is compared so that no line can go missing or change places.
    txt.open(txtSink, {2});
    for (int i = 0; i < 200000; ++i)
        QCOMPARE(txt.writeRecord(Fields {i % 2 ? "ab" : "c"}), 0);
    QCOMPARE(txt.close(), 0);
    std::string expected;
    for (int i = 0; i < 200000; ++i)
        expected += i % 2 ? "ab\r\n" : "c \r\n";
    QVERIFY(txtSink.data == expected);
}

// A record's fields are cleared for writing as they are by one scan of the
// whole record; a special byte anywhere in it (either side of every 16-byte
// step, in a column that is not exported too) must still be handled as in
// the same fields given as texts.
void TestWriters::recordsWriteAsTheirTexts_data()
{
    QTest::addColumn<QString>("format");
    // The last row is no format of its own: it runs the XML writer with fewer titles than columns.
    for (const char* f : {"csv", "txt", "html", "xml", "xml, a column without a title"})
        QTest::newRow(f) << f;
}

void TestWriters::recordsWriteAsTheirTexts()
{
    QFETCH(QString, format);
    // Markup, the separator, a carriage return, a control byte, 0x7f, the stray UTF-8 byte 0x80
    // and letters of two and three bytes. The plain "a" is the counterpart that needs no special
    // handling.
    const std::vector<std::string> specials = {"&", "<", ">", "\"", "\x01", "\x7f", "\x80", "И", "€", "\r", "a", ";"};
    std::vector<Record> records;
    for (const std::string& c : specials)
        for (std::size_t at = 0; at < 40; ++at) {
            // The number of letters in front moves the special byte through 40 neighbouring
            // offsets. With 12 specials and 4 records for each offset, 1920 records result.
            std::string middle = std::string(at, 'm') + c + "tail";
            records.emplace_back(Fields {"abc", middle, "0123456789abcdefghij"});
            records.emplace_back(Fields {"abc", "x", middle});
            records.emplace_back(Fields {"abc", "x", std::string(at, 'm') + c}); // last in the record
            records.emplace_back(Fields {middle, "", "x"}); // the special byte in a column left out
        }
    // The order is reversed against the record, so writing fields in stored order would show up as
    // a difference.
    const std::vector<int> columns = {2, 1, 5}; // 5: past the record, an empty field
    const TextEncoding utf8 = TextEncoding::utf8();
    std::vector<std::uint32_t> widths(columns.size(), 0);
    std::vector<Fields> texts;
    for (const Record& r : records) {
        Fields t;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // The texts are picked with the same column list, so both runs describe the same
            // output and differ only in how the fields reach the writer.
            t.emplace_back(r.field(std::size_t(columns[i])));
            widths[i] = std::max(widths[i], std::uint32_t(utf8.characterCount(t.back())));
        }
        texts.push_back(t);
    }
    // Produces the complete output of one format, either from the records with a column list or
    // from the texts copied out of them. Everything else, widths and titles included, is the same
    // for both runs.
    auto run = [&](bool asRecords) {
        output::StringSink sink;
        auto each = [&](auto&& write) {
            // On failure QCOMPARE executes a bare return, which compiles only in a function
            // without a result. That is why the loop sits in its own lambda and not directly in
            // run, which returns the bytes.
            for (std::size_t k = 0; k < records.size(); ++k)
                QCOMPARE(asRecords ? write(FieldList(records[k], columns)) : write(FieldList(texts[k])), 0);
        };
        if (format == "csv") {
            CCsvWriter w;
            w.open(sink, ';', '"');
            each([&](const FieldList& f) { return w.writeRecord(f); });
            w.close();
        } else if (format == "txt") {
            CTxtWriter w;
            w.open(sink, widths);
            each([&](const FieldList& f) { return w.writeRecord(f); });
            w.close();
        } else if (format == "html") {
            CHtmlWriter w;
            w.open(sink, "t", {"a", "b", "c"}, {1, 2, 3});
            each([&](const FieldList& f) { return w.writeRecord(f); });
            w.close();
        } else {
            CXmlWriter w;
            // With two titles for three columns, the third column has none. Both ways of writing
            // have to treat it alike.
            w.open(sink, format == "xml" ? Fields {"a", "b", "c"} : Fields {"a", "b"});
            each([&](const FieldList& f) { return w.writeRecord(f); });
            w.close();
        }
        return sink.data;
    };
    const std::string fromTexts = run(false);
    // Two empty outputs would be equal as well, so the comparison is worth something only after
    // this check that more than 38,400 bytes were written.
    QVERIFY(fromTexts.size() > records.size() * 20);
    QVERIFY(run(true) == fromTexts);
}

void TestWriters::utf8Decoding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("invalid");
    QTest::newRow("ascii") << QByteArray("abc") << 3 << 0;
    QTest::newRow("cyrillic") << QByteArray("Иван") << 4 << 0;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << 1 << 0;
    // An invalid byte counts as one character, so the total is 3: a, the stray byte and b.
    QTest::newRow("stray continuation") << QByteArray("a\x80" "b") << 3 << 1;
    // c0 can never start a valid sequence, and af is then a stray continuation byte. Each counts
    // by itself, giving 2 characters, both invalid.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << 2 << 2;
    QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf") << 3 << 3;
    // These bytes would spell U+D800, a surrogate, which UTF-8 does not allow. The sequence is not
    // skipped as a whole but counted byte by byte.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 3 << 3;
    QTest::newRow("cut short") << QByteArray("\xd0") << 1 << 1;
    // The sequence would decode to U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 4 << 4;
    // A broken lead byte must not swallow what follows it: d0 is invalid, A stands, the next d0 is
    // invalid, and d0 96 is the letter Ж. That makes 4 characters, 2 of them invalid.
    QTest::newRow("two-byte lead, no continuation") << QByteArray("\xd0" "A\xd0\xd0\x96") << 4 << 2;
    // Ж, the stray 80, a, the euro sign, then c1 and bf each on its own: 6 characters, 3 invalid.
    QTest::newRow("mixed") << QByteArray("Ж\x80" "a€\xc1\xbf") << 6 << 3;
}

void TestWriters::utf8Decoding()
{
    QFETCH(QByteArray, input);
    QFETCH(int, characters);
    QFETCH(int, invalid);
    const TextEncoding utf8 = TextEncoding::utf8();
    const std::string s = input.toStdString();
    int n = 0;
    int bad = 0;
    // next moves pos itself, and the loop header only counts the characters. The loop therefore
    // ends only if each call advances by at least one byte, on invalid input too.
    for (std::size_t pos = 0; pos < s.size(); ++n) {
        bool valid = true;
        utf8.next(s, pos, &valid);
        bad += !valid;
    }
    QCOMPARE(n, characters);
    QCOMPARE(bad, invalid);
    // The direct count has to agree with stepping through the text, because column widths are
    // computed from it.
    QCOMPARE(int(utf8.characterCount(s)), characters);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file included after it
// supplies the meta-object code, which is necessary there because the Q_OBJECT class is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestWriters)
#include "tst_core_writers.moc"
