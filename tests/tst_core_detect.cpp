// What a file is: its code page, whether it is text at all, and its separators.

#include "table/DialectDetect.h"
#include "table/EncodingDetect.h"

#include <QStringEncoder>
#include <QtTest>

#include <cstdint>
#include <random>
#include <string>

namespace {

// Turns the text into the bytes a file in the named encoding would hold. The size goes along
// explicitly, so the result does not depend on a terminating zero. Qt promises only the Unicode
// encodings, Latin-1 and the system one; names such as windows-1251 or IBM866 work only where its
// build supports them.
std::string encoded(const QString& text, const char* encoding)
{
    QStringEncoder enc(encoding);
    const QByteArray b = enc.encode(text);
    return std::string(b.constData(), std::size_t(b.size()));
}

// One Russian text serves three code pages and UTF-8, so those rows differ only in how the letters
// map to bytes, and the expected answer can come from nothing else.
QString russianText()
{
    return QStringLiteral(
        "Фамилия;Город;Примечание\n"
        "Иванов;Москва;Постоянный клиент, оплата по счёту\n"
        "Петрова;Санкт-Петербург;Заказ доставлен вовремя\n"
        "Сидоров;Новосибирск;Просил перезвонить после обеда\n"
        "Кузнецова;Екатеринбург;Новый адрес склада на улице Ленина\n"
        "Смирнов;Казань;Скидка на следующую покупку\n");
}

// German and French words whose accented letters all exist in windows-1252. Most bytes stay ASCII
// here, whereas the Russian sample is mostly high bytes.
QString westernText()
{
    return QStringLiteral(
        "Name;Stadt;Bemerkung\n"
        "Müller;Köln;Größere Bestellung für die Bäckerei\n"
        "Lefèvre;Besançon;Livraison prévue à la fin du mois, très urgent\n"
        "Schäfer;Düsseldorf;Überweisung erhalten, Rückfrage wegen Gebühren\n"
        "Garçon;Nîmes;Déjà payé, reçu envoyé par la poste\n");
}

} // namespace

// Each slot ending in _data fills a table that QtTest builds first, then it runs the slot of the
// same name once per row. Column names and types must match the QFETCH calls there, or the row
// fails at run time. The remaining slots build their own input.
class TestDetect : public QObject {
    Q_OBJECT
private slots:
    void codePage_data();
    void codePage();
    void utf8_data();
    void utf8();
    void utf8AgainstCodePoints();
    void binary_data();
    void binary();
    void dialect_data();
    void dialect();
    void dialectHeaderDelimiterStaysApart();
    void untitledRowNames_data();
    void untitledRowNames();
};

void TestDetect::codePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // An empty expected name means the guesser must name no code page at all.
    auto row = [](const char* name, const std::string& s, const char* expected) {
        QTest::newRow(name) << QByteArray(s.data(), qsizetype(s.size())) << QString::fromLatin1(expected);
    };
    row("windows-1251", encoded(russianText(), "windows-1251"), "windows-1251");
    row("KOI8-R", encoded(russianText(), "KOI8-R"), "KOI8-R");
    row("IBM866", encoded(russianText(), "IBM866"), "IBM866");
    row("windows-1252", encoded(westernText(), "windows-1252"), "windows-1252");
    row("ASCII only: nothing to tell", std::string("a;b;c\n1;2;3\n"), "");
    row("UTF-8 is not a code page", encoded(russianText(), "UTF-8"), "");
}

void TestDetect::codePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // One guesser takes the whole sample, as its answer rests on all lines together; the result is
    // asked for only after the last. Splitting removes the line feeds, and a final one leaves an
    // empty last piece, so empty input is fed too.
    csv::CharsetGuesser guesser;
    // Fed line by line, as the loader does.
    for (const QByteArray& line : bytes.split('\n'))
        guesser.feed(std::string_view(line.constData(), std::size_t(line.size())));
    QCOMPARE(QString::fromStdString(guesser.result()), expected);
}

void TestDetect::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ASCII") << QByteArray("plain;text") << true;
    QTest::newRow("Cyrillic") << QStringLiteral("Москва").toUtf8() << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    // Forty ASCII bytes fill two sixteen-byte blocks and half a third, so the two-byte character
    // comes after whole blocks without a high byte.
    QTest::newRow("long ASCII run then two bytes") << QByteArray(40, 'a') + "\xC3\xA9" << true;
    // 0xCC announces a two-byte character, but 0xEE after it is another lead and no continuation
    // byte.
    QTest::newRow("cp1251 letters") << QByteArray("\xCC\xEE\xF1\xEA\xE2\xE0") << false;
    // The bits decode to 0x2F, which fits in one byte. The three-byte row below spells the same
    // value, and UTF-8 allows only the shortest form.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false;
    // Decodes to U+D800, the first surrogate, though its byte pattern is otherwise regular.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    // Decodes to 0x110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut short") << QByteArray("ab\xD0") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << false;
    // The lead sits at offset 15, the last byte of a sixteen-byte block, and the next block is
    // pure ASCII. A check that skips ASCII blocks must still remember the unfinished character. In
    // the row below, 0x9C at offset 16 completes it.
    QTest::newRow("lead ending a block, ASCII after") << QByteArray(15, 'a') + "\xD0" + QByteArray(16, 'b') << false;
    QTest::newRow("lead ending a block, its byte after") << QByteArray(15, 'a') + "\xD0\x9C" + QByteArray(16, 'b') << true;
}

void TestDetect::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const std::string_view v(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(csv::isValidUtf8(v), valid);
    // The expected answer is worked out byte by byte. Without the cast, a signed char would make
    // high bytes negative and so less than 0x80.
    QCOMPARE(csv::isAscii(v), std::all_of(v.begin(), v.end(), [](char c) {
                                  return static_cast<unsigned char>(c) < 0x80;
                              }));
}

void TestDetect::binary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << QByteArray("a;b\r\n1;2\r\n\tx\f") << false;
    QTest::newRow("cp1251 text") << QByteArray("\xCC\xEE\xF1\xEA\xE2\xE0;\xCA\xE8\xE5\xE2\r\n") << false;
    // The length is given because the constructor would otherwise stop at the NUL and drop the
    // very byte under test.
    QTest::newRow("one NUL") << QByteArray("a;b\r\n1;2\0", 9) << true;
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << true;
    QByteArray controls;
    // Puts 0x01 at 0, 10, up to 90: ten control bytes in a hundred and no NUL, so the answer must
    // come from their share.
    for (int i = 0; i < 100; ++i)
        controls += (i % 10 == 0) ? '\x01' : 'a';
    QTest::newRow("one in ten a control byte") << controls << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestDetect::binary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QCOMPARE(csv::looksBinary(std::string_view(bytes.constData(), std::size_t(bytes.size()))), binary);
}

void TestDetect::dialect_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<char>("defaultQuote");
    QTest::addColumn<char>("data");
    QTest::addColumn<char>("quote");
    // Zero stands for no quote character, both in the defaults passed in and in the expected
    // result.
    const char none = 0;
    QTest::newRow("comma") << QByteArray("a,b,c\n1,2,3\n4,5,6\n") << true << none << ',' << none;
    QTest::newRow("tab") << QByteArray("a\tb\n1\t2\n") << true << none << '\t' << none;
    QTest::newRow("pipe") << QByteArray("a|b|c|d\r\n1|2|3|4\r\n") << true << none << '|' << none;
    QTest::newRow("semicolon stays") << QByteArray("a;b;c\n1;2;3\n") << true << none << ';' << none;
    QTest::newRow("semicolon with decimal commas not second-guessed")
        << QByteArray("x;y\n1,5;2,5\n3,25;4,75\n") << true << none << ';' << none;
    // The second line has three commas but only two outside the quotes, matching the header's two.
    // Counting without quotes would make the table ragged.
    QTest::newRow("comma, quoted field holds a comma")
        << QByteArray("id,name,city\n1,\"Smith, John\",Rome\n2,Brown,Milan\n") << true << none << ',' << '"';
    QTest::newRow("semicolon, quoted field holds a line break")
        << QByteArray("1;\"first line\nsecond line\";Moscow\n2;x;y\n") << true << none << ';' << '"';
    QTest::newRow("doubled quote") << QByteArray("a;b\n\"say \"\"hi\"\"\";x\n") << true << none << ';' << '"';
    QTest::newRow("stray inch mark is no quoting") << QByteArray("size;name\n5\";screw\n\"7;bolt\n") << true
                                                   << none << ';' << none;
    QTest::newRow("plain quoted words are no evidence") << QByteArray("a;b\n\"x\";\"y\"\n") << true << none << ';'
                                                        << none;
    // Two, three and one fields: commas give no steady width, so the default semicolon remains.
    QTest::newRow("ragged commas keep the default") << QByteArray("a,b\n1,2,3\n4\n") << true << none << ';' << none;
    QTest::newRow("a set quote is kept") << QByteArray("a,b\n'x,y',z\n") << true << '\'' << ',' << '\'';
    // The sample is marked incomplete, so its last line may be cut anywhere. Its five fields must
    // not count against the two of the lines before.
    QTest::newRow("cut last line ignored") << QByteArray("a,b\n1,2\n3,4,5,6,") << false << none << ',' << none;
    QTest::newRow("tab file with quoted tabs")
        << QByteArray("h1\th2\th3\n\"a\tb\"\tc\td\n") << true << none << '\t' << '"';
    QTest::newRow("comma, empty last field on a line")
        << QByteArray("a,b,c\n1,2,3\n4,5,\n") << true << none << ',' << none;
    QTest::newRow("comma, empty last field on every row")
        << QByteArray("a,b,c\n1,2,\n4,5,\n7,,\n") << true << none << ',' << none;
    QTest::newRow("tab, a semicolon inside one field")
        << QByteArray("name\tnote\tsum\nA\tx;y\t1\nB\tz\t2\nC\tw\t3\n") << true << none << '\t' << none;
    // Semicolons split each data row in two under a one-field header, much like row names without
    // a title. Tabs give two fields on every line, header included, and must win.
    QTest::newRow("tab, a semicolon inside a field of every row")
        << QByteArray("name\tnote\nA\tx;y\nB\tz;w\nC\tv;u\n") << true << none << '\t' << none;
    QTest::newRow("R with an empty row-name title")
        << QByteArray("\"\",\"x\",\"y\"\n\"1\",1.5,\"a\"\n\"2\",2.5,\"b\"\n") << true << none << ',' << '"';
    // Two titles stand over three fields, because the row names have no title. The steady
    // difference of one must not pass for raggedness.
    QTest::newRow("R row names: header one field short")
        << QByteArray("\"x\",\"y\"\n\"1\",1.5,\"a\"\n\"2\",2.5,\"b\"\n\"3\",3.5,\"c\"\n") << true << none << ','
        << '"';
    QTest::newRow("pandas, every field quoted")
        << QByteArray("\"id\",\"name\"\n\"1\",\"Smith\"\n\"2\",\"Brown\"\n") << true << none << ',' << '"';
    // Twenty lines with one ragged, five in a hundred, are tolerated; the next row has one in five
    // and falls back to the default.
    QTest::newRow("one line in twenty ragged still a table")
        << QByteArray("a,b,c\n" + QByteArray("1,2,3\n").repeated(18) + "4,5\n") << true << none << ',' << none;
    QTest::newRow("one line in five ragged is no table")
        << QByteArray("a,b,c\n1,2,3\n1,2,3\n1,2,3\n4,5\n") << true << none << ';' << none;
    QTest::newRow("semicolon, decimal commas in every row")
        << QByteArray("a;b;c\n1,5;2;3\n4;5,5;6\n7;8;9,25\n") << true << none << ';' << none;
    // Commas give one title over two fields, the row-name shape again, but a header without a
    // single comma is no evidence for it. Two titles over three fields, in the next row, are.
    QTest::newRow("one-column notes with a comma in every line")
        << QByteArray("note\nhello, world\nsee you, then\nyes, no\n") << true << none << ';' << none;
    QTest::newRow("row names under unquoted titles, three columns")
        << QByteArray("x,y\nr1,1,2\nr2,3,4\n") << true << none << ',' << none;
    QTest::newRow("semicolon with row names keeps it")
        << QByteArray("x;y\n1;a,b;c\n2;d,e;f\n") << true << none << ';' << none;
}

void TestDetect::dialect()
{
    QFETCH(QByteArray, sample);
    QFETCH(bool, complete);
    QFETCH(char, defaultQuote);
    QFETCH(char, data);
    QFETCH(char, quote);
    csv::Dialect defaults;
    defaults.quote = defaultQuote;
    const csv::DialectGuess g =
        csv::detectDialect(std::string_view(sample.constData(), std::size_t(sample.size())), complete, defaults);
    QCOMPARE(g.dialect.data, data);
    QCOMPARE(g.dialect.quote, quote);
    // Found means changed from the default: a semicolon file reports false even though its
    // delimiter is right. The quote follows the same rule.
    QCOMPARE(g.delimiterFound, data != ';');
    QCOMPARE(g.quoteFound, quote != defaultQuote);
    QVERIFY(g.dialect.header != g.dialect.data);
}

// The header delimiter starts out as the very character the sample is separated by, so detection
// has to move it away while still choosing the pipe for data.
void TestDetect::dialectHeaderDelimiterStaysApart()
{
    csv::Dialect defaults;
    defaults.header = '|';
    const csv::DialectGuess g = csv::detectDialect("a|b\n1|2\n", true, defaults);
    QCOMPARE(g.dialect.data, '|');
    QVERIFY(g.dialect.header != '|');
}

void TestDetect::untitledRowNames_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<char>("data");
    QTest::addColumn<char>("quote");
    QTest::addColumn<bool>("rowNames");
    QTest::newRow("R, quoted titles") << QByteArray("\"x\",\"y\"\n\"1\",1,2\n\"2\",3,4\n") << ',' << '"' << true;
    QTest::newRow("titles as many as fields") << QByteArray("\"\",\"x\",\"y\"\n\"1\",1,2\n") << ',' << '"' << false;
    QTest::newRow("unquoted titles") << QByteArray("x;y\n1;a;b\n2;c;d\n") << ';' << char(0) << false;
    // The closing semicolon makes three fields under two titles, but the last is empty in every
    // row, so this is no row-name column.
    QTest::newRow("rows ending in the delimiter") << QByteArray("\"x\";\"y\"\n1;2;\n3;4;\n") << ';' << '"' << false;
    QTest::newRow("ragged rows") << QByteArray("\"x\",\"y\"\n1,2,3\n1,2\n1,2,3,4\n") << ',' << '"' << false;
}

void TestDetect::untitledRowNames()
{
    QFETCH(QByteArray, sample);
    QFETCH(char, data);
    QFETCH(char, quote);
    QFETCH(bool, rowNames);
    // The middle value, the header delimiter, stays a colon, which differs from the delimiters and
    // quotes in the table.
    const csv::Dialect dialect{data, ':', quote};
    QCOMPARE(csv::untitledRowNames(std::string_view(sample.constData(), std::size_t(sample.size())), true, dialect),
             rowNames);
}

namespace {

// Well-formed UTF-8 by its code points: shortest form, no surrogates, at most U+10FFFF.
bool wellFormed(std::string_view s)
{
    // Indexed by sequence length: the smallest code point that needs that many bytes. Entry 0 only
    // fills the place, since length 0 is rejected before the lookup.
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 110 means two bytes, 1110 three, 11110 four. A
        // continuation byte or anything from 0xF8 up gives 0 and is refused.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        // The shifted mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. For D0 9C that is 0x10, and the loop makes it 0x10 << 6 | 0x1C = 0x41C.
        std::uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

} // namespace

// Compares the block-wise check with the plain decoder above on 60000 generated strings. The
// decoder works one character at a time, so it has no block edges to get wrong.
void TestDetect::utf8AgainstCodePoints()
{
    // Texts of ASCII, Cyrillic, three- and four-byte characters, with now and
    // then a stray byte or a cut sequence, across every alignment of the
    // sixteen-byte blocks.
    const char* const pieces[] = {"a", " ", "12", "\xD0\x9C", "\xD1\x8F", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  "\xED\x9F\xBF", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"};
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    int invalid = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string s;
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng() % 100;
            // Three draws in a hundred add a stray byte and one removes the last byte. On an empty
            // string that removal falls through to adding a piece.
            if (r < 3)
                s += char(0x80 + rng() % 0x80); // any high byte
            else if (r < 4 && !s.empty())
                s.pop_back(); // may cut a sequence
            else
                s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        }
        const bool expected = wellFormed(s);
        invalid += !expected;
        if (csv::isValidUtf8(s) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(expected).arg(QString::fromLatin1(QByteArray::fromStdString(s).toHex(' ')))));
    }
    // Strings average about twenty pieces, so these small odds spoil roughly half of them. The
    // bounds catch a change to the odds that would leave one answer almost untested.
    QVERIFY(invalid > 10000 && invalid < 50000); // both answers well represented
}

QTEST_APPLESS_MAIN(TestDetect)
#include "tst_core_detect.moc"
