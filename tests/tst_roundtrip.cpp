// Files opened and saved without an edit come back byte for byte: header
// lines with the header delimiter in their titles, quoted and empty titles,
// the separators detection finds, lines before the header.

#include "support/DocumentFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "search/ReplaceCommands.h"
#include "search/ReplaceSettings.h"
#include "table/CRowvexView.h"
#include "sort/SortCommands.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"
#include "table/Workers.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QTest>

// Opens small files through the document manager, saves them and compares bytes, first untouched,
// then after an edit, a sort, an undo or a change of format. The data functions supply file
// content with the expected dialect, titles or output; the test functions write it to disk, open
// it and fetch the result with saved or written. Together they pin one rule: a line keeps the
// bytes it was read with while its record is unchanged and those bytes still read back the same in
// their new place. Otherwise it is built from its values, and several tests reopen the output to
// compare records.
class TestRoundTrip : public QObject, private DocumentFixture {
    Q_OBJECT

private:
    // Titles in model order, taken through headerData. A test with a local of the same name has to
    // call this as TestRoundTrip::titles, since the local hides it.
    static QStringList titles(CRowvexDoc* doc)
    {
        QStringList out;
        const RecordModel* m = doc->view()->recordModel();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Flags the document modified first, so that a save with no edit behind it goes the same way
    // as one after an edit. A refused or failed save gives a marker text, because the QVERIFY
    // macros return without a value and cannot be used in a function that returns bytes. Tests
    // that answer No compare with that marker.
    QByteArray saved(CRowvexDoc* doc)
    {
        doc->setModified(true);
        if (!doc->save())
            return QByteArray("<not saved>");
        return testfiles::readBytes(doc->path());
    }

private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    // Qt Test calls init and cleanup around each data row, not just around each function, so a row
    // runs between its own setUp and tearDown.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void openAndSave_data();
    void openAndSave();
    void saveWidthKeepsTitlesWhole();
    void changedTitleRewritesTheHeader();
    void titleWithDelimiterWithoutQuoteAsksFirst();
    void soleEmptyTitle();
    void otherLineEndsReachTheLinesBeforeTheHeader();
    void headerQuoteNeverClosed_data();
    void headerQuoteNeverClosed();
    void recordsAsRead_data();
    void recordsAsRead();
    void otherDialectRewritesEveryRecord();
    void sortedLineEndsStayApart_data();
    void sortedLineEndsStayApart();
    void undoGivesTheLineBack_data();
    void undoGivesTheLineBack();
    void quoteNeverClosed_data();
    void quoteNeverClosed();
    void realisticFiles_data();
    void realisticFiles();
    void unicodeText_data();
    void unicodeText();
    void notUtf16AsksAsBinary();
};

void TestRoundTrip::openAndSave_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<char>("quote");
    QTest::addColumn<QStringList>("titles");
    // Records that only the record store's own bytes will bring back as
    // they were (quoting of unquoted-needless fields): the header's line is
    // checked alone.
    QTest::addColumn<bool>("recordsRewritten");
    const char none = 0;
    using L = QStringList;
    // A colon can part a title from a number in a header cell, as with the width of 120 in
    // saveWidthKeepsTitlesWhole. Here it is plain text, and a reader that cut there would lose the
    // rest of the title.
    QTest::newRow("time in a title") << QByteArray("Дата;Время (чч:мм);Сумма\r\n01.02.2024;10:30;100\r\n") << ';'
                                     << none << L{"Дата", "Время (чч:мм)", "Сумма"} << false;
    QTest::newRow("address in a title") << QByteArray("name,http://example.org/x,y\n1,2,3\n4,5,6\n") << ','
                                        << none << L{"name", "http://example.org/x", "y"} << false;
    QTest::newRow("pandas index title") << QByteArray("Unnamed: 0,a,b\n0,1,2\n1,3,4\n") << ',' << none
                                        << L{"Unnamed: 0", "a", "b"} << false;
    // No semicolon, comma or tab occurs, so the default ';' applies and the header is one title;
    // the colons must not make three columns of it.
    QTest::newRow("colons between words") << QByteArray("city:region:country\nMoscow:RU:x\n") << ';' << none
                                          << L{"city:region:country"} << false;
    // City carries no numbers, so those in the other two cells count as part of their titles and
    // are not split off.
    QTest::newRow("numbers after colons, not in every cell")
        << QByteArray("Name:120:1:-3;City;Date:80:2:4\r\nSmith;Rome;01-02-2003\r\n") << ';' << none
        << L{"Name:120:1:-3", "City", "Date:80:2:4"} << false;
    QTest::newRow("quoted title holds the delimiter")
        << QByteArray("id,\"Amount, USD\",note\n1,\"2,5\",x\n2,3,y\n") << ',' << '"' << L{"id", "Amount, USD", "note"}
        << false;
    QTest::newRow("empty titles") << QByteArray("a,b,,,c\n1,2,3,4,5\n6,7,8,9,0\n") << ',' << none
                                  << L{"a", "b", "", "", "c"} << false;
    // The comma after 5 is followed by an empty third field, not by nothing: the header has three
    // titles.
    QTest::newRow("comma, empty last field") << QByteArray("a,b,c\n1,2,3\n4,5,\n") << ',' << none
                                             << L{"a", "b", "c"} << false;
    // A single semicolon in one field must not win over the two tabs in each line, although ';' is
    // the default.
    QTest::newRow("tab, a semicolon inside a field")
        << QByteArray("name\tnote\tsum\nA\tx;y\t1\nB\tz\t2\nC\tw\t3\n") << '\t' << none << L{"name", "note", "sum"}
        << false;
    // The delimiter after B adds no third column, yet it must be there again in the saved header.
    // changedTitleRewritesTheHeader shows when it goes.
    QTest::newRow("header with a trailing delimiter") << QByteArray("A;B;\r\n1;2\r\n") << ';' << none << L{"A", "B"}
                                                      << false;
    QTest::newRow("header with its own line end") << QByteArray("A;B\n1;2\r\n3;4\r\n") << ';' << none
                                                  << L{"A", "B"} << false;
    QTest::newRow("header without line end") << QByteArray("A;B") << ';' << none << L{"A", "B"} << false;
    QTest::newRow("quoted line break in a title")
        << QByteArray("id,\"two\r\nlines\",x\r\n1,2,3\r\n") << ',' << '"' << L{"id", "two\r\nlines", "x"}
        << false;
    QTest::newRow("leading blank lines") << QByteArray("\r\n\nA;B\r\n1;2\r\n") << ';' << none << L{"A", "B"}
                                         << false;
    // Each line below the first holds one comma and one semicolon, so counting cannot choose
    // between them. The sep= line does, and B;C stays one title.
    QTest::newRow("sep= names the delimiter") << QByteArray("sep=,\r\nA,B;C\r\n1,2;3\r\n") << ',' << none
                                              << L{"A", "B;C"} << false;
    QTest::newRow("sep= of the default") << QByteArray("sep=;\nA;B\n1;2\n") << ';' << none << L{"A", "B"} << false;
    // The same text names no delimiter once a blank line stands before it. It is then the header,
    // with the title sep= and a trailing delimiter.
    QTest::newRow("sep= as a title further down") << QByteArray("\nsep=;\n1\n") << ';' << none << L{"sep="}
                                                  << false;
    QTest::newRow("R, empty row-name title")
        << QByteArray("\"\",\"x\",\"y\"\n\"1\",1.5,\"a\"\n\"2\",2.5,\"b\"\n") << ',' << '"' << L{"", "x", "y"} << true;
    // The records have three fields under two titles. An empty title is put in front, so that x
    // and y stand over their values and not over the row names, but it must not appear in the
    // saved header.
    QTest::newRow("R row names under no title")
        << QByteArray("\"x\",\"y\"\n\"1\",1.5,\"a\"\n\"2\",2.5,\"b\"\n\"3\",3.5,\"c\"\n") << ',' << '"'
        << L{"", "x", "y"} << true;
    // The records again have one delimiter more than the header, but nothing follows it in either
    // of them, so the titles are not shifted.
    QTest::newRow("every row ends in the delimiter")
        << QByteArray("\"x\";\"y\"\n1;2;\n3;4;\n") << ';' << '"' << L{"x", "y"} << true;
    QTest::newRow("pandas, every field quoted")
        << QByteArray("\"id\",\"name\"\n\"1\",\"Smith\"\n\"2\",\"Brown\"\n") << ',' << '"' << L{"id", "name"} << true;
}

void TestRoundTrip::openAndSave()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, delimiter);
    QFETCH(char, quote);
    QFETCH(QStringList, titles);
    QFETCH(bool, recordsRewritten);
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("t.csv"), bytes));
    QVERIFY(doc);
    QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
    QCOMPARE(doc->view()->delimiter(DelimiterKind::Data), delimiter);
    QCOMPARE(doc->view()->delimiter(DelimiterKind::Quote), quote);
    QCOMPARE(TestRoundTrip::titles(doc), titles);
    const QByteArray out = saved(doc);
    QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
    // The end of the header line, searched from the first title to step over blank lines and sep=
    // before it. With "leading blank lines", A is at 3 and the next LF at 7, so headerEnd is 8. A
    // file without LF gives -1 + 1 = 0, an empty comparison; the full one below still covers it.
    const qsizetype headerEnd = bytes.indexOf('\n', bytes.indexOf(titles.front().toUtf8())) + 1;
    QCOMPARE(out.left(headerEnd), bytes.left(headerEnd));
    QCOMPARE(out, bytes);
}

void TestRoundTrip::saveWidthKeepsTitlesWhole()
{
    FrameSettings::current().saveWidth = 1;
    const QByteArray bytes("Дата;Время (чч:мм);Сумма\r\n01.02.2024;10:30;100\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("w.csv"), bytes));
    QVERIFY(doc);
    doc->view()->setColumnWidthAt(1, 120);
    const QByteArray out = saved(doc);
    const QByteArray header = out.left(out.indexOf("\r\n"));
    // The width follows the title after a colon. Reading has to split at the last colon, or the
    // title would come back as "Время (чч".
    QVERIFY2(header.contains(";Время (чч:мм):120;"), header.constData());
    manager->closeAllDocuments();
    CRowvexDoc* again = manager->openDocumentFile(doc->path());
    QVERIFY(again);
    QCOMPARE(titles(again), (QStringList{"Дата", "Время (чч:мм)", "Сумма"}));
    QCOMPARE(again->view()->columnWidthAt(1), 120);
    // A second save must repeat the first, so that titles do not grow or shrink from one save to
    // the next.
    QCOMPARE(saved(again), out);

    // Numbers after colons at a title's end stay the title's.
    CRowvexDoc* numbers = manager->openDocumentFile(write(QStringLiteral("n.csv"), "x:1:2;b\r\n1;2\r\n"));
    QVERIFY(numbers);
    QCOMPARE(titles(numbers), (QStringList{"x:1:2", "b"}));
    // saveWidth is still set for this save. Reading back must take off what the save added and
    // leave 1:2 to the title.
    const QByteArray written = saved(numbers);
    manager->closeAllDocuments();
    CRowvexDoc* back = manager->openDocumentFile(numbers->path());
    QVERIFY(back);
    QCOMPARE(titles(back), (QStringList{"x:1:2", "b"}));
    QCOMPARE(saved(back), written);
}

void TestRoundTrip::changedTitleRewritesTheHeader()
{
    // The file's own bytes go only while the header says what they said.
    const QByteArray bytes("A;B;\n1;2\n");
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("c.csv"), bytes));
    QVERIFY(doc);
    doc->view()->recordModel()->setTitle(1, "Bee");
    // With a title changed, the header is built from the titles and loses its trailing delimiter.
    // The record line is not affected.
    QCOMPARE(saved(doc), QByteArray("A;Bee\n1;2\n"));
}

void TestRoundTrip::titleWithDelimiterWithoutQuoteAsksFirst()
{
    const QByteArray bytes("A;B\r\n1;2\r\n");
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("q.csv"), bytes));
    QVERIFY(doc);
    QCOMPARE(doc->view()->delimiter(DelimiterKind::Quote), char(0));
    doc->view()->recordModel()->setTitle(1, "B;C");
    // Queued before the save, because the save itself puts the question. The message counts
    // columns from 1, so index 1 is named as column 2.
    ui->queueAnswer(Ui::AnswerNo);
    QCOMPARE(saved(doc), QByteArray("<not saved>"));
    QCOMPARE(ui->messageTexts(),
             QStringList{"Колонка 2 «B;C»: заголовок содержит разделитель данных «;» или перенос строки, а символ "
                         "кавычек не задан. Такой файл не прочитается с теми же колонками.\n\nВсё равно сохранить?"});
    // Refusing must leave the file as it was, neither emptied nor half written.
    QCOMPARE(testfiles::readBytes(doc->path()), bytes);
    ui->clear();
    ui->queueAnswer(Ui::AnswerYes);
    // Saved anyway, the title goes out unquoted; this header would read back as three titles.
    QCOMPARE(saved(doc), QByteArray("A;B;C\r\n1;2\r\n"));
}

void TestRoundTrip::soleEmptyTitle()
{
    // A header line of one empty title would be blank: read back, a line
    // before the header, the first record taken for the header.
    FrameSettings::current().delimiters.quote = '"';
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("e.csv"), "h\n1\n2\n"));
    QVERIFY(doc);
    doc->view()->recordModel()->setTitle(0, "");
    const QByteArray out = saved(doc);
    // The pair of quotes keeps the line from being blank. It reads back as one empty title, which
    // leaves 1 and 2 as the two records.
    QCOMPARE(out, QByteArray("\"\"\n1\n2\n"));
    manager->closeAllDocuments();
    CRowvexDoc* again = manager->openDocumentFile(doc->path());
    QVERIFY(again);
    QCOMPARE(titles(again), QStringList{QString()});
    QCOMPARE(again->view()->rowCount(), 2);
    QCOMPARE(saved(again), out);
    manager->closeAllDocuments();

    // Without a quote character the save asks first.
    FrameSettings::current().delimiters.quote = 0;
    const QByteArray bytes("h\n1\n2\n");
    CRowvexDoc* plain = manager->openDocumentFile(write(QStringLiteral("p.csv"), bytes));
    QVERIFY(plain);
    plain->view()->recordModel()->setTitle(0, "");
    ui->queueAnswer(Ui::AnswerNo);
    QCOMPARE(saved(plain), QByteArray("<not saved>"));
    QCOMPARE(ui->messageTexts(),
             QStringList{"Единственная колонка без заголовка: строка заголовка будет пустой, а символ кавычек не "
                         "задан. Такой файл не прочитается с теми же колонками.\n\nВсё равно сохранить?"});
    QCOMPARE(testfiles::readBytes(plain->path()), bytes);
}

void TestRoundTrip::otherLineEndsReachTheLinesBeforeTheHeader()
{
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("e.csv"), "sep=;\r\n\r\nA;B\r\n1;2\r\n"));
    QVERIFY(doc);
    QCOMPARE(titles(doc), (QStringList{"A", "B"}));
    // A copy to change: writeFile uses it in place of the view's own format and returns 0 on
    // success.
    DocumentFormat form = doc->view()->format();
    form.lineEnd = LineEnd::Lf;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(doc->view()->writeFile(out, &form), 0);
    // The lines before the header are kept as read in a plain save. Under another line end they
    // have to be converted as well, or the output would mix CR LF with LF.
    QCOMPARE(out.data(), QByteArray("sep=;\n\nA;B\n1;2\n"));
}

void TestRoundTrip::headerQuoteNeverClosed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::newRow("three records") << QByteArray("\"h1;h2\r\na\r\nc\r\ne\r\n") << 3;
    // The quotes around y and z come more than 10,000 lines after the header, where the reader no
    // longer joins lines to it. They form one record with a line break inside, so with the 20,000
    // x lines there are 20,001.
    QTest::newRow("records in runs after it")
        << QByteArray("\"h1;h2\r\n") + QByteArray("x\r\n").repeated(20000) + "\"y\r\nz\"\r\n" << 20001;
}

void TestRoundTrip::headerQuoteNeverClosed()
{
    // The header is read as the opening line of an unclosed quote, alone;
    // every line after it is a record.
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    FrameSettings::current().delimiters.quote = '"';
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("u.csv"), bytes));
    QVERIFY(doc);
    // The open quote keeps ';' from splitting the line, and the quote character itself stays in
    // the title.
    QCOMPARE(titles(doc), QStringList{"\"h1;h2"});
    QCOMPARE(doc->view()->rowCount(), rows);
    QCOMPARE(ui->messages.size(), 1); // the quote left open
    ui->clear();
    QCOMPARE(saved(doc), bytes);
}

namespace {

// The file's lines, each with its line end; a last line without one is
// given `end` (where a save puts it once the line no longer comes last).
QList<QByteArray> linesOf(QByteArray bytes, const QByteArray& end)
{
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        bytes += end;
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool cr = bytes[i] == '\r';
        if (bytes[i] != '\n' && !cr)
            continue;
        // Steps over the LF of a CR LF so that the pair ends one line: "a\r\nb\n" gives two lines,
        // not three. A CR alone also ends a line.
        if (cr && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << bytes.mid(from, i + 1 - from);
        from = i + 1;
    }
    return lines;
}

// The kind of line end at the first LF. Without an LF, indexOf gives -1 and the answer is LF; i >
// 0 also keeps the look back inside the array.
QByteArray firstLineEnd(const QByteArray& bytes)
{
    const qsizetype i = bytes.indexOf('\n');
    return i > 0 && bytes[i - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

} // namespace

void TestRoundTrip::recordsAsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<char>("quote");
    // A field that is edited: list row, column, and its value as read.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    const char none = 0;
    QTest::newRow("trailing blanks") << QByteArray("a;b\r\n1;x  \r\n2;  y \r\n3;z\t\r\n") << ';' << none << 1 << 1
                                     << QByteArray("  y ");
    // The header gives three columns. The empty surplus after them, one delimiter in the first
    // record and two in the second, must be in the saved lines again.
    QTest::newRow("trailing delimiters") << QByteArray("a;b;c\r\n1;2;3;\r\n4;5;6;;\r\n7;8;9\r\n") << ';' << none << 1
                                         << 1 << QByteArray("5");
    QTest::newRow("surplus fields") << QByteArray("a;b\r\n1;2;3\r\n4;5\r\n6;7;8;9\r\n") << ';' << none << 2 << 0
                                    << QByteArray("6");
    QTest::newRow("fewer fields") << QByteArray("a;b;c\r\n1\r\n4;5\r\n7;8;9\r\n") << ';' << none << 1 << 1
                                  << QByteArray("5");
    // A blank line is a record of its own, so 3;4 is list row 2, behind 1;2 and the blank one.
    QTest::newRow("blank lines") << QByteArray("a;b\r\n1;2\r\n\r\n3;4\r\n\r\n") << ';' << none << 2 << 1
                                 << QByteArray("4");
    QTest::newRow("mixed line ends") << QByteArray("a;b\r\n1;2\n3;4\r\n5;6\n7;8\r") << ';' << none << 1 << 0
                                     << QByteArray("3");
    QTest::newRow("last line without line end") << QByteArray("a;b\r\n1;2\r\n3;4") << ';' << none << 1 << 1
                                                << QByteArray("4");
    // In the quoted cases the first column runs 2, 1, 3, so neither the file's order nor its
    // reverse is already the sorted one.
    QTest::newRow("every field quoted")
        << QByteArray("\"id\",\"name\",\"note\"\n\"2\",\"Smith\",\"a \"\"b\"\"\"\n\"1\",\"Brown\",\"\"\n\"3\",\"Lee\",\"x,y\"\n")
        << ',' << '"' << 0 << 1 << QByteArray("Smith");
    QTest::newRow("quoted where not needed")
        << QByteArray("id;name;sum\r\n2;\"Smith\";10\r\n1;Brown;\"5\"\r\n3;\"a;b\";7\r\n") << ';' << '"' << 0 << 2
        << QByteArray("10");
    // Editing the field with the line break would change the number of lines, which the test
    // compares, so the plain record is edited.
    QTest::newRow("doubled quotes and line breaks")
        << QByteArray("id,text,n\r\n2,\"say \"\"hi\"\"\",1\r\n1,\"two\r\nlines\",2\r\n3,plain,3\r\n") << ',' << '"' << 2
        << 1 << QByteArray("plain");
    QTest::newRow("quoted surplus")
        << QByteArray("\"a\";\"b\"\n\"2\";\"x\";\"y\"\n\"1\";\"z\"\n\"3\";\"w\"\n") << ';' << '"' << 1 << 1
        << QByteArray("z");
}

void TestRoundTrip::recordsAsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, delimiter);
    QFETCH(char, quote);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    FrameSettings::current().delimiters.quote = quote;
    const QString path = write(QStringLiteral("r.csv"), bytes);
    CRowvexDoc* doc = manager->openDocumentFile(path);
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    QCOMPARE(view.delimiter(DelimiterKind::Data), delimiter);
    QCOMPARE(view.delimiter(DelimiterKind::Quote), quote);
    RecordModel& model = *view.recordModel();
    // The value as the user sees it: quotes gone, nothing trimmed.
    QCOMPARE(QByteArray::fromStdString(std::string(model.record(row).field(std::size_t(column)))), value);
    QCOMPARE(saved(doc), bytes);

    // One edit: one line differs.
    QVERIFY(edits::setFields(view, {{model.idAt(row), column, "EDIT"}}));
    // A last line without a line end gets this one on both sides, so that it compares equal to
    // itself.
    const QByteArray end = firstLineEnd(bytes);
    const QList<QByteArray> before = linesOf(bytes, end);
    const QList<QByteArray> after = linesOf(saved(doc), end);
    // The counts must agree before the loop, which indexes after by the size of before.
    QCOMPARE(after.size(), before.size());
    int differ = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            ++differ;
            QVERIFY2(after[i].contains("EDIT"), after[i].constData());
        }
    // Exactly one: the edit reached the file, and the lines around it kept their bytes.
    QCOMPARE(differ, 1);
    // Undone, the record is as it was read.
    view.undoStack().undo();
    // Undo has to restore the line's bytes and not just its values, or needless quotes, surplus
    // delimiters and odd line ends would be gone.
    QCOMPARE(saved(doc), bytes);

    // Sorted: the file's lines in another order, byte for byte.
    view.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, -1);
    const QByteArray sorted = saved(doc);
    // Shows that the sort moved something, since an untouched file would also pass the comparison
    // below. Files with two CR LF in a row are let off.
    QVERIFY(sorted != bytes || bytes.contains("\r\n\r\n"));
    QList<QByteArray> a = linesOf(bytes, end), b = linesOf(sorted, end);
    // Lines of a quoted line break come apart here; as a bag they still match.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    QCOMPARE(b, a);
}

void TestRoundTrip::otherDialectRewritesEveryRecord()
{
    // Saved with another line end, every record takes it, blanks and all.
    const QByteArray bytes("a;b\r\n1;x  \n\"2\";y\r\n3;z;\r\n");
    FrameSettings::current().delimiters.quote = '"';
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("o.csv"), bytes));
    QVERIFY(doc);
    DocumentFormat form = doc->view()->format();
    form.lineEnd = LineEnd::Lf;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(doc->view()->writeFile(out, &form), 0);
    // Built from its values, a record loses what was not part of them: the quotes around 2 and the
    // delimiter after z. The blanks after x belong to the value and stay.
    QCOMPARE(out.data(), QByteArray("a;b\n1;x  \n2;y\n3;z\n"));
}

namespace {

// What a save writes, on `threads` threads formatting a row or two at a time.
QByteArray written(CRowvexView& view, unsigned threads)
{
    // One row per thread divides even a file of a few rows, so that neighbouring lines are
    // formatted apart.
    work::setThreads(threads);
    CRowvexView::setSaveRowsPerThread(threads > 1 ? 1 : 0);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const int r = view.writeFile(buffer);
    // Both settings outlive the call, so they go back to 0 before the result is looked at, whether
    // or not the write succeeded.
    work::setThreads(0);
    CRowvexView::setSaveRowsPerThread(0);
    return r == 0 ? out : QByteArray("<not written>");
}

} // namespace

void TestRoundTrip::sortedLineEndsStayApart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("expected");
    // A lone CR and the LF of a blank line after it would read back as one
    // CR LF line end: the blank line is ended by CR LF instead.
    QTest::newRow("blank LF line after a lone-CR header")
        << QByteArray("a;b\r1;2\r\n\n3;4\r") << 1 << QByteArray("a;b\r\r\n1;2\r\n3;4\r");
    // Descending order is 5, 3, 1 and then the blank line. 1;b keeps its CR, so the blank line's
    // LF has to become CR LF.
    QTest::newRow("blank LF line after a lone-CR record")
        << QByteArray("h;i\n1;b\r5;a\n\n3;c\n") << -1 << QByteArray("h;i\n5;a\n3;c\n1;b\r\r\n");
    // 1;b had no line end and is no longer last. It gets a CR, like the header, and the blank line
    // behind it then needs CR LF.
    QTest::newRow("last line without line end, CR file")
        << QByteArray("h;i\r5;a\r\n\n1;b") << -1 << QByteArray("h;i\r5;a\r\n1;b\r\r\n");
    // Just the first blank line has a lone CR before it and changes. The second follows that CR
    // LF, so its LF already stands alone.
    QTest::newRow("blank lines after lone CRs, CR file")
        << QByteArray("h;i\r2;a\r\n\n\n1;b\r") << -1 << QByteArray("h;i\r2;a\r\n1;b\r\r\n\n");
    // LF followed by CR does not form a pair, so the blank line keeps its CR at the end.
    QTest::newRow("blank CR line after a lone CR") << QByteArray("h;i\n2;a\r\r1;b\n") << -1
                                                    << QByteArray("h;i\n2;a\r1;b\n\r");
    // A blank line is a record only with its line end, last or not.
    QTest::newRow("one column, blank line last")
        << QByteArray("h\n\nx") << -1 << QByteArray("h\nx\n\n");
}

void TestRoundTrip::sortedLineEndsStayApart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, direction);
    QFETCH(QByteArray, expected);
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("s.csv"), bytes));
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    view.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, direction);
    std::vector<std::vector<std::string>> records;
    for (int row = 0; row < view.rowCount(); ++row)
        records.push_back(view.recordModel()->record(row).fields());
    QCOMPARE(written(view, 1), expected);
    // How a blank line is ended depends on the line before it, which another thread may have
    // formatted. The output must not show where the work was divided.
    QCOMPARE(written(view, 3), expected);

    // Read back: the same records in the sorted order.
    CRowvexDoc* again = manager->openDocumentFile(write(QStringLiteral("again.csv"), expected));
    QVERIFY(again);
    // A blank line merged into the line end before it would show here as a missing record.
    QCOMPARE(again->view()->rowCount(), int(records.size()));
    for (int row = 0; row < again->view()->rowCount(); ++row)
        QCOMPARE(again->view()->recordModel()->record(row).fields(), records[std::size_t(row)]);
}

void TestRoundTrip::undoGivesTheLineBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("quote");
    // A field edit (row, column, value; with `also` >= 0 that column too,
    // in the same step), or with column -1 a replace of `value` by "Я" in
    // every field.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("also");
    const char none = 0;
    // Setting column 2 of a one-field record fills in the fields between. Undo has to remove them
    // and not just empty them: 1 must not come back as 1;;.
    QTest::newRow("field past a short line's end") << QByteArray("a;b;c\r\n1\r\n4;5;6\r\n") << none << 0 << 2
                                                   << QByteArray("E") << -1;
    QTest::newRow("field past the end, trailing blanks")
        << QByteArray("a;b;c\n1;x  \n4;5;6\n") << none << 0 << 2 << QByteArray("E") << -1;
    // The new value needs quotes, while those around Smith are needless. The edited line may be
    // built anew, but undo has to bring the needless ones back.
    QTest::newRow("quoted where not needed, edited to need it")
        << QByteArray("id;name;sum\r\n2;\"Smith\";10\r\n1;Brown;5\r\n") << '"' << 0 << 2 << QByteArray("x;y") << -1;
    // Text after a closing quote is not a form that a save would build from values, so this line
    // can be restored from its own bytes alone.
    QTest::newRow("a line of its own, edited to need quotes")
        << QByteArray("a;b\r\n\"x\"y;c\r\n1;2\r\n") << '"' << 0 << 1 << QByteArray("p;q") << -1;
    // Two fields change in one step, so a single undo has to give back the whole line, with its
    // surplus delimiter.
    QTest::newRow("two fields of a line of its own in one step")
        << QByteArray("a;b;c\r\n\"x\"y;c;d;\r\n1;2;3\r\n") << '"' << 0 << 1 << QByteArray("p;q") << 2;
    QTest::newRow("replace in two fields of a line of its own")
        << QByteArray("a;b;c\r\n1;ab;ab;\r\n2;x;y\r\n") << none << 0 << -1 << QByteArray("a") << -1;
    QTest::newRow("replace in a fully quoted file")
        << QByteArray("\"id\",\"name\"\n\"1\",\"abc\"\n\"2\",\"xyz\"\n") << '"' << 0 << -1 << QByteArray("a") << -1;
    // The LF here, in a file whose header ends in CR LF, is what a line restored from its values
    // alone would lose.
    QTest::newRow("replace on a line with its own line end")
        << QByteArray("a;b\r\n1;ab\n2;x\r\n") << none << 0 << -1 << QByteArray("a") << -1;
    QTest::newRow("replace, quoted where not needed")
        << QByteArray("a;b;c\r\n\"ab\";\"b\";ab\r\n2;x;y\r\n") << '"' << 0 << -1 << QByteArray("a") << -1;
}

void TestRoundTrip::undoGivesTheLineBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, quote);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    QFETCH(int, also);
    FrameSettings::current().delimiters.quote = quote;
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("u.csv"), bytes));
    QVERIFY(doc);
    CRowvexView& view = *doc->view();
    QCOMPARE(view.delimiter(DelimiterKind::Quote), quote);
    RecordModel& model = *view.recordModel();
    if (column >= 0) {
        // Both values travel in one call, so that they form one undo step.
        std::vector<edits::FieldValue> values{{model.idAt(row), column, value.toStdString()}};
        if (also >= 0)
            values.push_back({model.idAt(row), also, value.toStdString()});
        QVERIFY(edits::setFields(view, values));
    } else {
        // These settings are shared, so they are reset first and nothing from an earlier row is
        // left in them.
        ReplaceSettings::shared() = ReplaceSettings();
        ReplaceSettings::shared().searchText = value.toStdString();
        ReplaceSettings::shared().replacementText = "Я";
        view.clearSelection();
        view.selectRow(row);
        ui->queueDialog([](QDialog&) { return 5; }); // replace all
        ReplaceCommands replace(view);
        QVERIFY(replace.replaceRun(-1));
        QVERIFY(replace.changedRecords() > 0);
        ui->clear();
    }
    const QByteArray edited = saved(doc);
    // An edit that changed nothing would let the undo checks below pass without testing anything.
    QVERIFY(edited != bytes);
    view.undoStack().undo();
    QCOMPARE(saved(doc), bytes);
    // Redo and a second undo show that both forms of the line survive being exchanged more than
    // once.
    view.undoStack().redo();
    QCOMPARE(saved(doc), edited);
    view.undoStack().undo();
    QCOMPARE(saved(doc), bytes);
}

void TestRoundTrip::quoteNeverClosed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("direction"); // of a sort on the first column, 0: none
    QTest::addColumn<int>("row");       // of an edit of the first field to "x;y", -1: none
    // In the first row, b;"open written raw before z;x" would read as one field running over both
    // lines. Written as b;"""open" the line closes its own quote and still reads as "open.
    QTest::addColumn<QByteArray>("expected");
    // A quote never closed leaves its line alone; a sort puts a line that
    // closes it after it: the line is written with its quote closed.
    QTest::newRow("closed by a line sorted after it")
        << QByteArray("h;i\nz;x\"\nb;\"open\n") << 1 << -1 << QByteArray("h;i\nb;\"\"\"open\"\nz;x\"\n");
    // Left raw, the quote before open would run on to the one after y and join both records.
    QTest::newRow("a quoted line break sorted after it")
        << QByteArray("h;i\nz;\"x\ny\"\nb;\"open\n") << 1 << -1
        << QByteArray("h;i\nb;\"\"\"open\"\nz;\"x\ny\"\n");
    // Lines the reader took as they stood after it stay so in any order.
    QTest::newRow("nothing after it closes") << QByteArray("h;i\n\"a;1\n\"b;2\nc;3\n") << -1 << -1
                                             << QByteArray("h;i\nc;3\n\"b;2\n\"a;1\n");
    // With one column the whole of b;"open is the value, so the quotes enclose its delimiter too.
    // The line was last without a line end and now gets one.
    QTest::newRow("a last line without line end, one column")
        << QByteArray("h\nz\"\nb;\"open") << 1 << -1 << QByteArray("h\n\"b;\"\"open\"\nz\"\n");
    // Nothing moved: the quote after x stands before the open one, and the line after it holds
    // none, so the bytes stay.
    QTest::newRow("unsorted, unedited") << QByteArray("h;i\nz;x\"\nb;\"open\nc\n") << 0 << -1
                                        << QByteArray("h;i\nz;x\"\nb;\"open\nc\n");
    // The header line's quote, closed by an edited line.
    QTest::newRow("header line, closed by an edit") << QByteArray("\"h1;h2\r\na\r\nb\r\n") << 0 << 1
                                                    << QByteArray("\"\"\"h1;h2\"\r\na\r\n\"x;y\"\r\n");
    // A quote closes a field where a delimiter or a line end follows it. The one in "a is followed
    // by a letter, so the header line may stay as it is after the sort.
    QTest::newRow("header line, nothing closes it") << QByteArray("\"h1;h2\r\nb\r\n\"a\r\n") << 1 << -1
                                                    << QByteArray("\"h1;h2\r\n\"a\r\nb\r\n");
    // Where the reader gives up joining: after 10,000 lines, or past 1 MB.
    const QByteArray b("b\n");
    QTest::newRow("closed by the last line the reader takes")
        << "\"h\n" + b.repeated(9998) + "d\nc\"\n" << 1 << -1 << "\"\"\"h\"\n" + b.repeated(9998) + "c\"\nd\n";
    // One more b puts c" at 1 + 9999 + 1 = 10,001 after the sort, out of reach, so the header
    // keeps its bytes.
    QTest::newRow("closed by the first line past them")
        << "\"h\n" + b.repeated(9999) + "d\nc\"\n" << 1 << -1 << "\"h\n" + b.repeated(9999) + "c\"\nd\n";
    // Each line is 600,001 bytes with its LF: one stays below 1 MB, both together do not.
    const QByteArray big = QByteArray(600000, 'b') + '\n', bigger = QByteArray(600000, 'e') + '\n';
    // The sort moves the line of e behind c", so about 600,000 bytes lie before the closing quote
    // where 1.2 million did.
    QTest::newRow("closed within the bytes the reader takes")
        << "\"h\n" + big + bigger + "c\"\n" << 1 << -1 << "\"\"\"h\"\n" + big + "c\"\n" + bigger;
    // f sorts last, so both long lines still lie between the header and the closing quote.
    QTest::newRow("closed past them") << "\"h\n" + bigger + big + "f\"\n" << 1 << -1 << "\"h\n" + big + bigger + "f\"\n";
}

void TestRoundTrip::quoteNeverClosed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, direction);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    FrameSettings::current().delimiters.quote = '"';
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("q.csv"), bytes));
    QVERIFY(doc);
    ui->clear(); // the quote left open
    CRowvexView& view = *doc->view();
    if (direction)
        view.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 0, 1, direction);
    // The new value is written in quotes because of its delimiter, and its last quote can close
    // one left open on an earlier line.
    if (row >= 0)
        QVERIFY(edits::setFields(view, {{view.recordModel()->idAt(row), 0, "x;y"}}));
    // Titles and records are noted after the sort or edit and before writing, as the reference for
    // the file read back.
    QStringList titles = TestRoundTrip::titles(doc);
    std::vector<std::vector<std::string>> records;
    for (int r = 0; r < view.rowCount(); ++r)
        records.push_back(view.recordModel()->record(r).fields());
    // Whether an open quote may stay depends on lines further down, which other threads may be
    // formatting; both runs have to decide alike.
    QCOMPARE(written(view, 1), expected);
    QCOMPARE(written(view, 3), expected);

    // Read back: the same titles and records.
    CRowvexDoc* again = manager->openDocumentFile(write(QStringLiteral("again.csv"), expected));
    QVERIFY(again);
    // A header written with its quote closed must still give the quote character as part of the
    // title.
    QCOMPARE(TestRoundTrip::titles(again), titles);
    QCOMPARE(again->view()->rowCount(), int(records.size()));
    for (int r = 0; r < again->view()->rowCount(); ++r)
        QCOMPARE(again->view()->recordModel()->record(r).fields(), records[std::size_t(r)]);
}

void TestRoundTrip::realisticFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The header decides the number: the trailing ';' of the bank export adds no column, while the
    // empty first title of the R and pandas files counts as one.
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("encoding");
    // A bank statement in windows-1251: ';', CR LF, a trailing ';' on every
    // line, amounts with a decimal comma, blanks after some texts.
    QTest::newRow("bank export, windows-1251")
        << QByteArray("\xc4\xe0\xf2\xe0;\xd1\xf3\xec\xec\xe0;\xcd\xe0\xe7\xed\xe0\xf7\xe5\xed\xe8\xe5 \xef\xeb\xe0\xf2\xe5\xe6\xe0;\r\n"
                      "01.02.2024;-1 250,00;\xce\xef\xeb\xe0\xf2\xe0 \xef\xee \xf1\xf7\xe5\xf2\xf3 \xb9 15   ;\r\n"
                      "02.02.2024;15 000,00;\xc7\xe0\xf0\xef\xeb\xe0\xf2\xe0 \xe7\xe0 \xff\xed\xe2\xe0\xf0\xfc;\r\n"
                      "05.02.2024;-340,50;\xca\xee\xec\xe8\xf1\xf1\xe8\xff \xe1\xe0\xed\xea\xe0;\r\n")
        << 3 << QByteArray("windows-1251");
    // write.csv: quoted strings, bare numbers, NA, row names under an empty title.
    QTest::newRow("R write.csv with row names")
        << QByteArray("\"\",\"name\",\"height\",\"city\"\n\"1\",\"Ann\",1.62,\"Oslo\"\n\"2\",\"Bob\",NA,\"Rome\"\n"
                      "\"3\",\"Cid \"\"Jr\"\"\",1.8,NA\n")
        << 4 << QByteArray("UTF-8");
    // to_csv(quoting=QUOTE_NONNUMERIC): text quoted, numbers not, an index column.
    QTest::newRow("pandas to_csv, non-numeric quoted")
        << QByteArray(",\"product\",\"price\",\"note\"\n0,\"tea\",2.5,\"\"\n1,\"coffee, ground\",7.0,\"new\"\n"
                      "2,\"cocoa\",3.25,\"says \"\"hot\"\"\"\n")
        << 4 << QByteArray("UTF-8");
    // RFC 4180: CR LF, a quoted field with a line break and one with a comma.
    QTest::newRow("RFC 4180 sample")
        << QByteArray("field_name,field_name,field_name\r\naaa,bbb,ccc\r\n\"a\r\nb\",\"b,c\",ddd\r\nzzz,yyy,xxx")
        << 3 << QByteArray("UTF-8");
    // Records run from a blank line to six fields under four titles. Padding or cutting them to
    // four on saving would change the lines of 2 and 3.
    QTest::newRow("ragged rows")
        << QByteArray("id;name;city;zip\n1;Ann;Oslo;0150\n2;Bob\n3;Cid;Rome;00100;extra;more\n4;;;\n\n5;Eve;Kyiv;01001\n")
        << 4 << QByteArray("UTF-8");
}

void TestRoundTrip::realisticFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    QFETCH(QByteArray, encoding);
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("real.csv"), bytes));
    QVERIFY(doc);
    // Dialect and encoding have to be found without a question to the user.
    QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
    QCOMPARE(doc->view()->columnCount(), columns);
    // Checked apart from the bytes, since a wrong guess at the encoding can still give back the
    // same bytes.
    QCOMPARE(doc->view()->format().encoding.name(), encoding);
    QCOMPARE(saved(doc), bytes);
}

namespace {
QByteArray utf16Of(const QString& text, QStringConverter::Encoding e)
{
    // WriteBom puts the mark in front, so the result can be compared with a whole saved file.
    QStringEncoder encoder(e, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}
} // namespace

void TestRoundTrip::unicodeText_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("little endian") << int(QStringConverter::Utf16LE) << QByteArray("UTF-16LE");
    QTest::newRow("big endian") << int(QStringConverter::Utf16BE) << QByteArray("UTF-16BE");
}

void TestRoundTrip::unicodeText()
{
    // A spreadsheet's "Unicode text": UTF-16 with its mark, tabs, CR LF.
    QFETCH(int, encoding);
    QFETCH(QByteArray, name);
    const auto e = QStringConverter::Encoding(encoding);
    const QString text = QStringLiteral("Дата\tСумма\tПримечание\r\n01.02.2024\t100,50\t\"кафе \"\"Ёлка\"\"\"\r\n"
                                        "02.02.2024\t-7\t😀 смайл  \r\n");
    const QByteArray bytes = utf16Of(text, e);
    CRowvexDoc* doc = manager->openDocumentFile(write(QStringLiteral("u16.txt"), bytes));
    QVERIFY(doc);
    QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join(u'|')));
    CRowvexView& view = *doc->view();
    QCOMPARE(view.format().encoding.name(), name);
    QCOMPARE(view.delimiter(DelimiterKind::Data), '\t');
    QCOMPARE(titles(doc), (QStringList{"Дата", "Сумма", "Примечание"}));
    RecordModel& model = *view.recordModel();
    // The emoji takes two UTF-16 units, so this also checks that a surrogate pair comes through
    // whole. The two blanks behind the text must stay.
    QCOMPARE(view.displayText(model.record(1).field(2)), QStringLiteral("😀 смайл  "));
    QCOMPARE(saved(doc), bytes);

    QVERIFY(edits::setFields(view, {{model.idAt(0), 1, "99"}}));
    const QByteArray edited = saved(doc);
    // The first two bytes are the byte order mark, which an edit must not drop.
    QVERIFY(edited.startsWith(bytes.left(2)));
    QString expected = text;
    // The same edit made on the text gives the expected file. The tabs in the pattern confine it
    // to that one field.
    expected.replace(QStringLiteral("\t100,50\t"), QStringLiteral("\t99\t"));
    QCOMPARE(edited, utf16Of(expected, e));

    // Saved as UTF-8, the same text.
    DocumentFormat form = view.format();
    form.encoding = text::Encoding();
    // The copied format still describes the UTF-16 file, so encoding and mark are both replaced,
    // while the line ends stay CR LF.
    form.byteOrderMark = false;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(view.writeFile(out, &form), 0);
    QCOMPARE(QString::fromUtf8(out.data()), expected);
}

// The literal is given with its length, 14, because the zero bytes in it would end it early. It is
// split after FE, since the letter a would otherwise be read as one more hex digit.
void TestRoundTrip::notUtf16AsksAsBinary()
{
    // A mark, then a surrogate without its pair: no UTF-16 text.
    const QByteArray bytes("\xFF\xFE" "a\0;\0b\0\x00\xD8\r\0\n\0", 14);
    // The question comes up while the file is being opened; with No, openDocumentFile gives back
    // null and no document.
    ui->queueAnswer(Ui::AnswerNo);
    QVERIFY(!manager->openDocumentFile(write(QStringLiteral("bad.txt"), bytes)));
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messageTexts().front().contains(QStringLiteral("bad.txt")), qPrintable(ui->messageTexts().front()));
}

// With Qt Widgets in use this main creates a QApplication, which the documents' views need.
QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
