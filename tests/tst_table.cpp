/*
 * Drives a table view through Qt Test and checks it at three levels: the bytes kept in a record,
 * the text the model hands out, and what is painted or put in a tooltip. Records go in as vectors
 * of byte strings after the columns are created, and the tests then read back counts, selection,
 * header state or drawn text. Views are built afresh in each test, but the program settings and
 * the current tooltip belong to the whole process, so changes to them can reach later tests.
 */
#include "base/FrameSettings.h"
#include "support/DrawnText.h"
#include "support/ScriptedUi.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {
// Each literal is copied up to its first zero byte, so tests needing embedded zeros or computed
// content build the vector themselves.
std::vector<std::string> row(std::initializer_list<const char*> f)
{
    return std::vector<std::string>(f.begin(), f.end());
}

// Reads the display text, which may be shortened or contain replacement characters; recordAt() is
// the way to the stored bytes.
QString cellText(CRowvexView& v, int r, int c)
{
    return v.model()->data(v.model()->index(r, c)).toString();
}
} // namespace

// Qt Test runs the private slots in declaration order. displayCut_data is not a test: its name
// ties it to displayCut, which runs once per row it adds.
class TestTable : public QObject {
    Q_OBJECT
private slots:
    void insertAndClear();
    void insertFailureLeavesTableAlone();
    void modelStaysConsistent();
    void displayCut_data();
    void displayCut();
    void undecodableBytesKept();
    void draggedColumn();
    void delimitersPerDocument();
    void selectionOperations();
    void bulkInsertShowsRowsOnce();
    void tooltipIsPlainText();
    void tooltipOfAHugeField();
    void narrowCellsEndInAnEllipsis();
    void headerShowsKeyPicture();
};

void TestTable::insertAndClear()
{
    ScriptedUi ui;
    CRowvexView v;
    v.createColumns(row({"A", "B"}));
    QCOMPARE(v.columnCount(), 2);
    QCOMPARE(v.columnWidthAt(0), v.titleWidth(QStringLiteral("A")));
    QCOMPARE(v.insertRecord(0, row({"1", "x"})), 0);
    // The result 0 means success, not the row used. Position 99 with one row present lands at row
    // 1, and the next insert at 0 pushes it to row 2.
    QCOMPARE(v.insertRecord(99, row({"2", "y"})), 0); // past the end: appended
    QCOMPARE(v.insertRecord(0, row({"0", "w"})), 0);
    QCOMPARE(v.rowCount(), 3);
    QVERIFY(v.recordAt(0).field(0) == "0");
    QVERIFY(v.recordAt(2).field(0) == "2");
    QCOMPARE(v.selectedCount(), 0); // inserted rows are not selected
    QVERIFY(ui.messages.isEmpty());

    v.clearTable();
    QCOMPARE(v.rowCount(), 0);
    QCOMPARE(v.columnCount(), 0);
    v.createColumns(row({"Only"}));
    v.clearTable(); // no rows: still removes the columns
    QCOMPARE(v.columnCount(), 0);
}

void TestTable::insertFailureLeavesTableAlone()
{
    ScriptedUi ui;
    CRowvexView v;
    v.createColumns(row({"A"}));
    v.insertRecord(0, row({"kept"}));
    // More fields than a record can hold: the record cannot be built.
    const std::vector<std::string> tooMany(70000, "x");
    QCOMPARE(v.insertRecord(5, tooMany), -1);
    QCOMPARE(v.rowCount(), 1);
    // The message must quote the requested position, 5, although the table holds a single row.
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, QStringLiteral("Ошибка памяти! Запись 5 не добавлена."));
    QCOMPARE(ui.messages[0].caption, QStringLiteral("Tabrix"));
    QCOMPARE(ui.messages[0].buttons, Ui::Ok);
    QCOMPARE(ui.messages[0].icon, Ui::Warning);
}

void TestTable::modelStaysConsistent()
{
    CRowvexView v;
    // Attached before the columns exist, so the tester watches each later change, including the
    // final clear, and reports a broken model signal as a test failure.
    QAbstractItemModelTester tester(v.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    v.createColumns(row({"A", "B", "C"}));
    // Multiples of three go to the front (7 rows), the other 13 are appended, so both kinds of
    // insert are announced to the tester.
    for (int i = 0; i < 20; ++i)
        v.insertRecord(i % 3 == 0 ? 0 : 1000, row({"a", "b", "c"}));
    v.beginBulkInsert();
    for (int i = 0; i < 50; ++i)
        v.insertRecord(v.rowCount(), row({"d", "e", "f"}));
    v.endBulkInsert();
    QCOMPARE(v.model()->rowCount(), 70);
    // The arguments are a first row and a count: 70 rows less 10 leaves 60, whereas a range from 5
    // to 10 would remove fewer.
    v.recordModel()->removeRecords(5, 10);
    QCOMPARE(v.rowCount(), 60);
    v.clearTable();
}

void TestTable::displayCut_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("shownChars");
    QTest::newRow("300 ASCII bytes") << QByteArray(300, 'a') << 254;
    QTest::newRow("254 ASCII bytes") << QByteArray(254, 'a') << 254;
    // 253 ASCII bytes and a two-byte letter: cutting at 254 would split it.
    QTest::newRow("two-byte letter across the cut") << QByteArray(253, 'a') + "Ж" + QByteArray(10, 'b') << 253;
    // 252 bytes plus the two-byte letter make exactly 254, so the letter is kept and 253
    // characters show. The row above also gives 253, but there the letter is dropped whole.
    QTest::newRow("two-byte letter before the cut") << QByteArray(252, 'a') + "Ж" + QByteArray(10, 'b') << 253;
}

void TestTable::displayCut()
{
    QFETCH(QByteArray, field);
    QFETCH(int, shownChars);
    CRowvexView v;
    v.createColumns(row({"A"}));
    v.insertRecord(0, std::vector<std::string>{field.toStdString()});
    QCOMPARE(cellText(v, 0, 0).size(), shownChars);
    // Half a letter left at the cut would decode to a replacement character.
    QVERIFY(!cellText(v, 0, 0).contains(QChar::ReplacementCharacter));
    QVERIFY(v.recordAt(0).field(0) == std::string_view(field.constData(), std::size_t(field.size())));
}

void TestTable::undecodableBytesKept()
{
    CRowvexView v;
    v.createColumns(row({"A"}));
    // The length is passed because the literal holds a zero byte; without it the string would end
    // after four bytes. 0xFF and 0xFE never occur in valid UTF-8.
    const std::string bytes("ok\xff\xfe\0end", 8);
    v.insertRecord(0, std::vector<std::string>{bytes});
    QVERIFY(cellText(v, 0, 0).contains(QChar::ReplacementCharacter));
    QVERIFY(v.recordAt(0).field(0) == bytes);
}

void TestTable::draggedColumn()
{
    CRowvexView v;
    v.createColumns(row({"First", "Second", "Third"}));
    SortKeys keys;
    // The key names a column by its original index, while sortKeyPosition() answers with the place
    // where that column is shown.
    keys.column[0] = 2;
    v.setSortKeys(keys);
    QCOMPARE(v.sortKeyPosition(0), 2);
    v.header()->moveSection(2, 0); // drag the third column to the front
    QCOMPARE(v.columnAtPosition(0), 2);
    QCOMPARE(v.columnAtPosition(1), 0);
    QCOMPARE(QString::fromStdString(v.columnTitle(0)), QStringLiteral("Third"));
    // The same key now reports 0 because its column moved; key slot 1 was never set and gives -1.
    QCOMPARE(v.sortKeyPosition(0), 0);
    QCOMPARE(v.sortKeyPosition(1), -1);
}

void TestTable::delimitersPerDocument()
{
    // A view takes the program's separators when it is made and keeps its
    // own from then on; a new setting applies to views made later.
    FrameSettings& s = FrameSettings::current();
    // A copy, not a reference: the settings object is shared and gets overwritten below, and the
    // last line puts this value back.
    const DelimiterSettings saved = s.delimiters;
    CRowvexView v;
    QCOMPARE(v.delimiter(DelimiterKind::Data), ';');
    QCOMPARE(v.delimiter(DelimiterKind::Header), ':');
    QCOMPARE(v.delimiter(DelimiterKind::Quote), '\0');
    QCOMPARE(v.delimiter(DelimiterKind(7)), ';'); // any other kind: the data delimiter
    s.delimiters = {'\t', '=', '"'};
    QCOMPARE(v.delimiter(DelimiterKind::Data), ';');
    CRowvexView w;
    QCOMPARE(w.delimiter(DelimiterKind::Data), '\t');
    QCOMPARE(w.delimiter(DelimiterKind::Header), '=');
    QCOMPARE(w.delimiter(DelimiterKind::Quote), '"');
    // Changes v alone; w must still answer with its tab afterwards.
    v.setDialect(csv::Dialect{',', ':', '\''});
    QCOMPARE(v.delimiter(DelimiterKind::Data), ',');
    QCOMPARE(v.delimiter(DelimiterKind::Quote), '\'');
    QCOMPARE(w.delimiter(DelimiterKind::Data), '\t');
    s.delimiters = saved;
}

void TestTable::selectionOperations()
{
    CRowvexView v;
    v.resize(400, 300);
    v.createColumns(row({"A"}));
    for (int i = 0; i < 100; ++i)
        v.insertRecord(i, std::vector<std::string>{std::to_string(i)});
    QCOMPARE(v.focusedRow(), -1);
    v.selectRow(3);
    v.selectRow(80); // others keep their state
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(v.selectedRows(), (std::vector<int>{3, 80}));
    QCOMPARE(v.focusedRow(), 80);
    // A hundred rows in a view 300 pixels high would have to be 3 pixels each to fit, so row 80 is
    // visible only if selecting it scrolled there.
    QVERIFY(v.visualRect(v.model()->index(80, 0)).intersects(v.viewport()->rect()));
    v.clearSelection();
    QCOMPARE(v.selectedCount(), 0);
    QCOMPARE(v.focusedRow(), 80); // focus stays
}

void TestTable::bulkInsertShowsRowsOnce()
{
    CRowvexView v;
    v.createColumns(row({"A"}));
    int announcements = 0;
    connect(v.model(), &QAbstractItemModel::rowsInserted, &v, [&] { ++announcements; });
    v.beginBulkInsert();
    // At step i the table holds i rows, so position i + 1 is past the end and each record is
    // appended, keeping the numbers in order.
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(v.insertRecord(i + 1, std::vector<std::string>{std::to_string(i)}), 0);
    QCOMPARE(v.rowCount(), 1000); // pending rows count and can be read
    QVERIFY(v.recordAt(999).field(0) == "999");
    v.endBulkInsert();
    // The whole batch must arrive as a single rowsInserted signal, not a thousand.
    QCOMPARE(announcements, 1);
    QCOMPARE(v.model()->rowCount(), 1000);
}

void TestTable::tooltipIsPlainText()
{
    CRowvexView v;
    v.resize(300, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.createColumns(row({"A"}));
    // Too narrow for the text, so the cell is cut and has reason to offer a tooltip.
    v.setColumnWidthAt(0, 30);
    v.insertRecord(0, row({"<img src=x> and <b>bold</b> text that is cut"}));
    const QRect cell = v.visualRect(v.model()->index(0, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), v.viewport()->mapToGlobal(cell.center()));
    // sendEvent() returns after the event is handled, so the tooltip text can be read straight
    // away.
    QCoreApplication::sendEvent(v.viewport(), &help);
    const QString tip = QToolTip::text();
    QVERIFY2(tip.contains(QStringLiteral("&lt;img src=x&gt;")), qPrintable(tip));
    QVERIFY(!tip.contains(QStringLiteral("<b>")));
}

void TestTable::tooltipOfAHugeField()
{
    // A field of megabytes: the tip shows the messages' share of it, and
    // nothing in the way measures or converts the rest.
    CRowvexView v;
    v.resize(300, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.createColumns(row({"A"}));
    std::string huge = "<b>start</b> ";
    // The 13-byte start is subtracted, giving a field of exactly 3,000,000 bytes.
    huge.append(3'000'000 - huge.size(), 'x');
    v.insertRecord(0, std::vector<std::string>{huge});
    const QRect cell = v.visualRect(v.model()->index(0, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), v.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(v.viewport(), &help);
    const QString tip = QToolTip::text();
    // The leading paragraph tag makes Qt treat the tip as rich text, so the field's own markup has
    // to appear escaped.
    QVERIFY2(tip.startsWith(QStringLiteral("<p")) && tip.contains(QStringLiteral("&lt;b&gt;start")), qPrintable(tip.left(80)));
    QVERIFY2(tip.size() < 1200, qPrintable(QString::number(tip.size())));
    QVERIFY(tip.contains(QChar(0x2026)));
    // The tooltip is shared by the whole process; hiding it keeps this text from lingering into
    // the next test.
    QToolTip::hideText();
}

void TestTable::narrowCellsEndInAnEllipsis()
{
    CRowvexView v;
    v.resize(400, 200);
    v.createColumns(row({"Id", "Date"}));
    v.insertRecord(0, row({"1000000", "18-01-2019"}));
    v.insertRecord(1, row({"7", "1-1-20"}));
    const QFontMetrics fm(v.font());
    // Widths come from the view's own font, so the outcome doesn't hang on one font size: room for
    // about four digits cuts "1000000" but leaves "7" whole.
    v.setColumnWidthAt(0, fm.horizontalAdvance(QStringLiteral("1000")) + 8);
    v.setColumnWidthAt(1, fm.horizontalAdvance(QStringLiteral("18-01-1")) + 8);
    const QStringList drawn = testdraw::drawnTexts(*v.viewport());
    QStringList cut;
    for (const QString& t : drawn)
        if (t.endsWith(QChar(0x2026)))
            cut << t;
    // Both cut cells are marked; the ones that fit are drawn whole.
    QCOMPARE(cut.size(), 2);
    QVERIFY2(QStringLiteral("1000000").startsWith(cut.at(0).chopped(1)), qPrintable(cut.at(0)));
    QVERIFY2(QStringLiteral("18-01-2019").startsWith(cut.at(1).chopped(1)), qPrintable(cut.at(1)));
    QVERIFY2(drawn.contains(QStringLiteral("7")) && drawn.contains(QStringLiteral("1-1-20")), qPrintable(drawn.join(u'|')));
}

void TestTable::headerShowsKeyPicture()
{
    CRowvexView v;
    v.resize(400, 200);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.createColumns(row({"Name", "City"}));
    v.insertRecord(0, row({"b", "x"}));
    v.insertRecord(1, row({"a", "y"}));
    const int width = v.columnWidthAt(0);
    auto pictureArea = [&] {
        // The picture sits at the right end of the section, after the title.
        return v.header()->grab().toImage().copy(width - 19, 0, 17, v.header()->height());
    };
    // Section 0 starts at x = 0, so with a width of 60 the copied strip covers x from 41 to 57. It
    // is grabbed anew on each call and can be compared between states.
    const QImage before = pictureArea();
    SortKeys keys;
    keys.column[0] = 0;
    v.setSortKeys(keys);
    QCOMPARE(v.header()->sortPicture(0), CRowvexHeader::AscendingPicture);
    const QImage ascending = pictureArea();
    QVERIFY(ascending != before);
    keys.reversed = true;
    v.setSortKeys(keys); // reversed: another picture
    QCOMPARE(v.header()->sortPicture(0), CRowvexHeader::DescendingPicture);
    // Compared with the ascending image, since differing from the empty header would not show that
    // the direction changed.
    QVERIFY(pictureArea() != ascending);
}

// Supplies main() with an application object. The moc include must follow the class, because a
// Q_OBJECT class defined in a .cpp file has its generated code compiled here.
QTEST_MAIN(TestTable)
#include "tst_table.moc"
