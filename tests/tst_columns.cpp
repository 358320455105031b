/*
 * Checks adding, duplicating, deleting, renaming, moving and sizing columns, by way of the name
 * dialog, the header dialog and direct commands. Answers to modal dialogs are queued on the
 * scripted user interface before the command that opens them is run. The tests then compare all
 * records, the titles, the widths and the undo stack with what is expected. The fixture shows its
 * columns as C, A, B while their indexes stay A, B, C, so a mix-up of display position and column
 * index shows up as a wrong title, width or field.
 */
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "edit/CColumnNameDlg.h"
#include "edit/CHeaderEditDlg.h"
#include "edit/ColumnCommands.h"
#include "res/Commands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/SortKeys.h"
#include "table/UndoStack.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
// 3 columns A, B, C and 10 records "a<i>", "b<i>", "c<i>"; column C shown
// first and column B 150 px wide.
void fill(CRowvexView& v, int rows = 10)
{
    // Each field names its column and record, as in "b3", so a field that ends up in the wrong
    // place can be told at a glance.
    TableFixture::Records records;
    for (int i = 0; i < rows; ++i) {
        const std::string s = std::to_string(i);
        records.push_back({"a" + s, "b" + s, "c" + s});
    }
    TableFixture::fill(v, {"A", "B", "C"}, records);
    // Moves display position 2 to the front. Records and column indexes do not change, so the
    // width set next belongs to B, index 1, though B is now shown last.
    v.header()->moveSection(2, 0);
    v.setColumnWidthAt(1, 150);
}

// Every record of the table (hidden ones too) as "f0|f1|..." lines.
QStringList table(const CRowvexView& v)
{
    // Reads the whole table in index order, so neither a filter nor a column move changes the
    // result. Operations on columns must reach hidden records too, and this is how the tests see
    // them.
    QStringList out;
    const RecordModel& m = *v.recordModel();
    for (int i = 0; i < m.tableCount(); ++i) {
        QStringList f;
        const Record& r = m.tableRecord(i);
        for (std::size_t k = 0; k < r.size(); ++k)
            f.append(QString::fromStdString(std::string(r.field(k))));
        out.append(f.join(u'|'));
    }
    return out;
}

// Goes by display position, unlike table(), which goes by column index.
QStringList titles(const CRowvexView& v)
{
    QStringList out;
    for (int p = 0; p < v.columnCount(); ++p)
        out.append(QString::fromStdString(v.columnTitle(p)));
    return out;
}

// Hides the records whose first field ends in an odd digit.
void hideOdd(CRowvexView& v)
{
    std::vector<bool> keep;
    for (int i = 0; i < v.recordModel()->tableCount(); ++i)
        keep.push_back(i % 2 == 0);
    // One flag per record of the table. With ten records the five even ones stay listed and the
    // others remain in the table, hidden.
    v.recordModel()->listSubset(keep);
}
} // namespace

class TestColumns : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void undoKeepsLaterMoves_data();
    void undoKeepsLaterMoves();
    void namesRefused_data();
    void namesRefused();
    void longNameCutOnCharacter();
    void headerDialog();
    void headerDialogFollowsDisplayOrder();
    void widths();
    void widthByDataSeesLastRow();
};

// Four operations, each with and without a filter. Record 3 is among those hideOdd() hides, so the
// filtered rows prove that hidden records are changed as well. Adding has no source column and
// passes -1; a new column is shown last, even when it is a duplicate.
void TestColumns::operations_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("record3"); // fourth record of the table afterwards
    QTest::addColumn<QStringList>("shown"); // titles by display position
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shownName"); // in the name box on opening
    for (bool filtered : {false, true}) {
        const char* f = filtered ? " filtered" : "";
        QTest::addRow("add%s", f) << int(CColumnNameDlg::Add) << -1 << filtered << "a3|b3|c3|"
                                  << QStringList{"C", "A", "B", "X"} << "Добавить Колонка" << "";
        QTest::addRow("duplicate B%s", f) << int(CColumnNameDlg::Duplicate) << 1 << filtered << "a3|b3|c3|b3"
                                          << QStringList{"C", "A", "B", "X"} << "Дублировать Колонка" << "B";
        QTest::addRow("delete A%s", f) << int(CColumnNameDlg::Delete) << 0 << filtered << "b3|c3"
                                       << QStringList{"C", "B"} << "Удалить Колонка" << "A";
        QTest::addRow("rename C%s", f) << int(CColumnNameDlg::Rename) << 2 << filtered << "a3|b3|c3"
                                       << QStringList{"X", "A", "B"} << "Переименовать Колонка" << "C";
    }
}

void TestColumns::operations()
{
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(bool, filtered);
    QFETCH(QString, record3);
    QFETCH(QStringList, shown);
    QFETCH(QString, caption);
    QFETCH(QString, shownName);
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    // Watches the model during the whole test and reports a broken signal or index rule as a test
    // failure.
    QAbstractItemModelTester tester(v.recordModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (filtered)
        hideOdd(v);
    SortKeys keys;
    keys.column[0] = 1;
    v.setSortKeys(keys);
    // Set after the sort keys, so that the clean state checked after undo is the one with the keys
    // in place.
    v.undoStack().setClean();
    v.setRowsSelected(2, 3, true);
    const QStringList before = table(v);
    const QStringList titlesBefore = titles(v);

    ColumnCommands commands(v);
    // Enter first: it cancels a deletion and carries out the others.
    auto dialog = [&](bool enter) {
        // The handler runs after this lambda has returned, so its parameter is captured by value;
        // a reference to it would dangle by then.
        ui.queueDialog([&, enter](QDialog& d) {
            auto& dlg = static_cast<CColumnNameDlg&>(d);
            // QCOMPARE leaves the function with a plain return, which does not fit a handler that
            // returns a result. The inner lambda takes that return, and the dialog is answered
            // even when a check fails.
            [&] {
                QCOMPARE(dlg.windowTitle(), caption);
                QCOMPARE(dlg.nameEdit()->text(), shownName);
                QCOMPARE(dlg.nameEdit()->isReadOnly(), mode == CColumnNameDlg::Delete);
            }();
            // For a deletion the box is read-only and shows the name of the column to go, so it is
            // left as it is.
            if (dlg.mode() != CColumnNameDlg::Delete)
                dlg.nameEdit()->setText(QStringLiteral("X"));
            if (enter) {
                dlg.show();
                QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
            } else {
                dlg.okButton()->click();
            }
            return dlg.result();
        });
    };
    dialog(true);
    // Enter confirms every mode but deletion, where the call must report that nothing was done.
    QCOMPARE(commands.runNameDialog(CColumnNameDlg::Mode(mode), column), mode != CColumnNameDlg::Delete);
    if (mode == CColumnNameDlg::Delete) {
        QCOMPARE(table(v), before);
        // The deletion is tried again, this time by clicking the OK button.
        dialog(false);
        QVERIFY(commands.runNameDialog(CColumnNameDlg::Mode(mode), column));
    }
    // One step in all: the deletion cancelled with Enter must not have left one.
    QCOMPARE(v.undoStack().count(), 1);
    QCOMPARE(v.recordModel()->recordCount(), filtered ? 5 : 10); // the filter still holds

    const QStringList after = table(v);
    QCOMPARE(after.size(), 10);
    QCOMPARE(after.at(3), record3);
    // The number of separators plus one is the number of fields, here for all ten records, hidden
    // ones included.
    for (const QString& r : after) // one field per column in every record
        QCOMPARE(r.count(u'|') + 1, v.columnCount());
    QCOMPARE(titles(v), shown);
    QVERIFY(!v.sortKeys().inUse());
    QVERIFY(!v.undoStack().isClean());
    QCOMPARE(v.selectedCount(), 2); // the selection stays
    // Column B keeps its width unless it is the one deleted (then it is 0).
    if (mode != CColumnNameDlg::Delete)
        QCOMPARE(v.columnWidthAt(1), 150);
    else
        QCOMPARE(v.columnWidthAt(0), 150);

    v.undoStack().undo();
    QCOMPARE(table(v), before);
    QCOMPARE(v.recordModel()->recordCount(), filtered ? 5 : 10);
    QCOMPARE(titles(v), titlesBefore);
    QCOMPARE(v.columnWidthAt(1), 150);
    // The key is compared as a short because QCOMPARE wants both sides to have the same type.
    QCOMPARE(v.sortKeys().column[0], short(1));
    // Undo returns to the state marked clean above, so the table counts as unmodified again.
    QVERIFY(v.undoStack().isClean());
    v.undoStack().redo();
    QCOMPARE(table(v), after);
    QCOMPARE(titles(v), shown);
}

void TestColumns::undoKeepsLaterMoves_data()
{
    // The columns from and to are display positions at the time of the move, after the operation.
    // For a duplicate of A the table then shows C, A, B, X; moving 2 to 0 gives B, C, A, X, and
    // undo takes X out.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("from"); // a column moved by the user after the operation
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("shown"); // titles by display position after undo
    // The table shows C, A, B.
    QTest::newRow("rename C, then C moved last") << int(CColumnNameDlg::Rename) << 2 << 0 << 2
                                                << QStringList{"A", "B", "C"};
    QTest::newRow("add, then the new one moved first") << int(CColumnNameDlg::Add) << -1 << 3 << 0
                                                      << QStringList{"C", "A", "B"};
    QTest::newRow("add, then C moved last") << int(CColumnNameDlg::Add) << -1 << 0 << 3
                                           << QStringList{"A", "B", "C"};
    QTest::newRow("duplicate A, then B moved first") << int(CColumnNameDlg::Duplicate) << 0 << 2 << 0
                                                    << QStringList{"B", "C", "A"};
    // After the deletion C, B is shown, and after the move B, C. Undo puts A back at display
    // position 1, where it was before, between the two.
    QTest::newRow("delete A, then B moved first") << int(CColumnNameDlg::Delete) << 0 << 1 << 0
                                                 << QStringList{"B", "A", "C"};
}

// Undo puts back what the operation changed and leaves the places the user
// gave the other columns since.
void TestColumns::undoKeepsLaterMoves()
{
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, shown);
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    // With B at 150 from the fixture, two columns have widths of their own, so a width given back
    // to the wrong column is noticed.
    v.setColumnWidthAt(0, 120);
    ColumnCommands commands(v);
    // One handler serves all four modes. For a deletion the name typed here has no effect on the
    // result.
    ui.queueDialog([](QDialog& d) {
        static_cast<CColumnNameDlg&>(d).nameEdit()->setText(QStringLiteral("X"));
        static_cast<CColumnNameDlg&>(d).okButton()->click();
        return d.result();
    });
    QVERIFY(commands.runNameDialog(CColumnNameDlg::Mode(mode), column));
    // The move is not a step of its own on the undo stack: the single undo below takes back the
    // operation before it.
    v.header()->moveSection(from, to);
    v.undoStack().undo();
    QCOMPARE(titles(v), shown);
    QCOMPARE(v.columnWidthAt(0), 120);
    QCOMPARE(v.columnWidthAt(1), 150);
    QCOMPARE(table(v).at(0), QStringLiteral("a0|b0|c0"));
}

void TestColumns::namesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("closes");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("data delimiter") << QStringLiteral("a;b") << false;
    QTest::newRow("header delimiter") << QStringLiteral("a:b") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("cyrillic") << QStringLiteral("Имя") << true;
    // The name is cut to 255 bytes before it is checked, so the delimiter at the end is gone by
    // then and the name is accepted.
    QTest::newRow("delimiter past the kept 255") << QString(255, u'x') + QStringLiteral(";b") << true;
}

void TestColumns::namesRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, closes);
    ScriptedUi ui;
    CRowvexView v;
    // Sets the two delimiters that the refused names contain, ";" for data and ":" for the header.
    v.setDialect(csv::Dialect{';', ':', 0});
    fill(v);
    ColumnCommands commands(v);
    bool closed = false;
    // A refused name leaves the dialog open without a result, so the handler notes right after the
    // click whether it was accepted.
    ui.queueDialog([&](QDialog& d) {
        auto& dlg = static_cast<CColumnNameDlg&>(d);
        dlg.nameEdit()->setText(name);
        dlg.okButton()->click();
        closed = dlg.result() == QDialog::Accepted;
        return dlg.result();
    });
    QCOMPARE(commands.runNameDialog(CColumnNameDlg::Add, -1), closes);
    QCOMPARE(closed, closes);
    QCOMPARE(v.columnCount(), closes ? 4 : 3);
    // A refused name must not leave an undo step behind.
    QCOMPARE(v.undoStack().count(), closes ? 1 : 0);
    // An empty name just does nothing; a refused one says why.
    QCOMPARE(ui.messages.size(), closes || name.isEmpty() ? 0 : 1);
    // Guards first(), which needs a list that is not empty; most rows of the data end without a
    // message or with exactly one.
    if (!ui.messages.isEmpty())
        QCOMPARE(ui.messages.first().text,
                 QStringLiteral("Имя колонки не может содержать разделитель данных «;», разделитель "
                                "заголовка «:» или перевод строки."));
}

void TestColumns::longNameCutOnCharacter()
{
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    ColumnCommands commands(v);
    // 200 letters of two bytes are 400 bytes, over the limit of 255 bytes for a title. The cut has
    // to fall between letters.
    QVERIFY(commands.addColumn(QString(200, QChar(u'ж'))));
    const std::string& t = v.recordModel()->title(3);
    QCOMPARE(int(t.size()), 254); // 127 two-byte letters: 255 would split one
    QCOMPARE(QString::fromUtf8(t.data(), qsizetype(t.size())), QString(127, QChar(u'ж')));
    QVERIFY(commands.addColumn(QString(300, QChar(u'x'))));
    // One byte per letter, so here the limit can be used to the full.
    QCOMPARE(int(v.recordModel()->title(4).size()), 255);
}

void TestColumns::headerDialog()
{
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    v.header()->moveSection(0, 2); // back to A, B, C
    ColumnCommands commands(v);
    CHeaderEditDlg dlg(v, commands);
    // Reads the list afresh on each call, since every button may have changed it.
    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < dlg.list()->count(); ++i)
            out.append(dlg.list()->item(i)->text());
        return out;
    };
    QCOMPARE(listed(), (QStringList{"A", "B", "C"}));
    dlg.button(8)->click(); // up on the first title: nothing
    QCOMPARE(listed(), (QStringList{"A", "B", "C"}));
    // The dialog starts at position 0, and the click on up has not changed that, so this swaps A
    // and B.
    dlg.button(9)->click(); // down on title 0
    QCOMPARE(listed(), (QStringList{"B", "A", "C"}));
    // The move takes effect in the table at once, without waiting for the dialog to be closed.
    QCOMPARE(titles(v), (QStringList{"B", "A", "C"}));
    QCOMPARE(table(v).at(0), QStringLiteral("a0|b0|c0")); // records unchanged
    // Position 2 is the last of three, so there is no place further down.
    dlg.setPosition(2);
    dlg.button(9)->click(); // down on the last: nothing
    QCOMPARE(listed(), (QStringList{"B", "A", "C"}));
    QCOMPARE(dlg.position(), 2);
    // Deleting the last title leaves the new last one selected.
    ui.queueDialog([](QDialog& d) {
        static_cast<CColumnNameDlg&>(d).okButton()->click();
        return d.result();
    });
    // Deletes C, the title at position 2. The click opens the name dialog, whose answer therefore
    // had to be queued first.
    dlg.button(4)->click();
    QCOMPARE(listed(), (QStringList{"B", "A"}));
    QCOMPARE(dlg.list()->currentRow(), 1);
    // One column left: no delete.
    ui.queueDialog([](QDialog& d) {
        static_cast<CColumnNameDlg&>(d).okButton()->click();
        return d.result();
    });
    dlg.button(4)->click();
    // A table keeps at least one column, so the button is switched off when just one is left.
    QVERIFY(!dlg.button(4)->isEnabled());
    QCOMPARE(v.columnCount(), 1);
}

// With C shown first, the dialog's positions name display places: rename and
// duplicate at position 0 work on column C; closing marks the table modified.
void TestColumns::headerDialogFollowsDisplayOrder()
{
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    v.undoStack().setClean();
    ColumnCommands commands(v);
    // The header dialog is opened by the command further down. The answers for the name dialogs
    // are queued inside its handler, each right before the click that opens one, so that they are
    // taken in that order.
    ui.queueDialog([&](QDialog& d) {
        auto& dlg = static_cast<CHeaderEditDlg&>(d);
        dlg.list()->setCurrentRow(0);
        ui.queueDialog([](QDialog& name) {
            auto& n = static_cast<CColumnNameDlg&>(name);
            [&] { QCOMPARE(n.nameEdit()->text(), QStringLiteral("C")); }();
            n.nameEdit()->setText(QStringLiteral("X"));
            n.okButton()->click();
            return n.result();
        });
        // Renames the column at position 0, which is C with index 2.
        dlg.button(5)->click();
        ui.queueDialog([](QDialog& name) {
            auto& n = static_cast<CColumnNameDlg&>(name);
            n.nameEdit()->setText(QStringLiteral("Y"));
            n.okButton()->click();
            return n.result();
        });
        // The selection is still on the renamed column, so this duplicates it; the copy is added
        // as the last column.
        dlg.button(6)->click();
        [&] {
            QCOMPARE(dlg.list()->count(), 4);
            QCOMPARE(dlg.list()->item(0)->text(), QStringLiteral("X"));
            QCOMPARE(dlg.list()->item(3)->text(), QStringLiteral("Y"));
            QCOMPARE(dlg.list()->currentRow(), 3); // the new column
        }();
        // Closes the dialog; the handler then passes its result on.
        dlg.button(1)->click();
        return dlg.result();
    });
    v.setContext(-2, 0, false);
    commands.runCommand(Commands::EditHeader);
    QCOMPARE(titles(v), (QStringList{"X", "A", "B", "Y"}));
    // The fourth field repeats the one of C, index 2. Had position 0 been taken as an index, it
    // would be "a4".
    QCOMPARE(table(v).at(4), QStringLiteral("a4|b4|c4|c4"));
    QVERIFY(!v.undoStack().isClean());
    // Rename and duplicate are one step each, and closing the dialog adds none.
    QCOMPARE(v.undoStack().count(), 2);
}

void TestColumns::widths()
{
    ScriptedUi ui;
    CRowvexView v;
    fill(v);
    // The space taken by the row header and by the frame on both sides is added, so that 1000
    // pixels are left for the columns. The scroll bar is switched off because it would take some
    // of them.
    v.resize(1000 + v.verticalHeader()->width() + 2 * v.frameWidth(), 400);
    v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    ColumnCommands commands(v);
    QCOMPARE(v.viewport()->width(), 1000);
    // 1000 pixels over three columns give 333 each; the odd pixel is left over.
    commands.align();
    for (int c = 0; c < 3; ++c)
        QCOMPARE(v.columnWidthAt(c), 333);

    SortKeys keys;
    // Column A is the first key and C the second; B is not sorted by, so its title needs no room
    // for a mark.
    keys.column[0] = 0;
    keys.column[1] = 2;
    v.setSortKeys(keys);
    commands.alignLeft();
    QCOMPARE(v.columnWidthAt(2), v.titleWidth(QStringLiteral("C")) + 30); // the second key
    QCOMPARE(v.columnWidthAt(1), v.titleWidth(QStringLiteral("B")));

    v.setContext(-2, 1, false);
    // B already has the width of its title from alignLeft(). Making it too narrow first shows that
    // the next command really sets it.
    v.setColumnWidthAt(1, 5);
    commands.widthByTitle();
    QCOMPARE(v.columnWidthAt(1), v.titleWidth(QStringLiteral("B")));
    // Each column gets the wider of its data and its title with the sort mark, so neither is cut
    // off.
    commands.exactSize();
    for (int c = 0; c < 3; ++c)
        QCOMPARE(v.columnWidthAt(c), std::max(commands.dataWidth(c), commands.titleWidthWithMark(c)));
}

void TestColumns::widthByDataSeesLastRow()
{
    ScriptedUi ui;
    CRowvexView v;
    v.createColumns({"A"});
    // The 100001 inserts are bracketed as one bulk insert, which must be ended before the widths
    // are measured.
    v.beginBulkInsert();
    for (int i = 0; i < 100000; ++i)
        v.insertRecord(i, std::vector<std::string>{"x"});
    // The widest record comes last, so a width taken from a sample at the start of the table would
    // be far too small. It holds a line break, which is drawn as a single sign.
    const QString wide = QStringLiteral("Широкое поле в самой последней записи таблицы, WWWWWWWWWW\r\nи ещё строка");
    v.insertRecord(100000, std::vector<std::string>{wide.toStdString()});
    v.endBulkInsert();
    ColumnCommands commands(v);
    // replace() changes the string it is called on, so it works on a copy. CR LF becomes one arrow
    // sign, as it is shown in the cell.
    const int expected = QFontMetrics(v.font()).horizontalAdvance(
        QString(wide).replace(QStringLiteral("\r\n"), QString(QChar(u'\u21B5'))));
    const int got = commands.dataWidth(0);
    // Up to 16 pixels more than the bare text are allowed for the margins of a cell; less than the
    // text would cut it off.
    QVERIFY2(got >= expected && got <= expected + 16, qPrintable(QStringLiteral("%1 vs %2").arg(got).arg(expected)));
    v.setContext(-2, 0, false);
    // The command must set the very width that dataWidth() returned for the column in the context.
    commands.widthByData();
    QCOMPARE(v.columnWidthAt(0), got);
}

QTEST_MAIN(TestColumns)
#include "tst_columns.moc"
