// Searching and moving through a real view: go to record, next selected,
// invert selection, find and find next (sequential and sorted).

#include "res/Commands.h"
#include "res/Strings.h"
#include "search/CFindDlg.h"
#include "search/CGoToRecordDlg.h"
#include "search/FindCommands.h"
#include "search/GotoCommands.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "document/CRowvexDoc.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using Rows = std::vector<std::vector<std::string>>;

// QObject has to be the first base for moc; view, ui, fill(), setUp() and tearDown() come from the
// fixture. The tests fill the view, set selection and focus, and read the outcome back from view
// and ui.
class TestSearch : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goToRecord_data();
    void goToRecord();
    void nextSelectedWraps();
    void invertTwiceRestoresSelection();
    void invertAllSelectedLeavesNone();

    void findStartAndEndOfFile();
    void findAllFieldsAndMissingColumn();
    void findDialogRules();
    void sortedSearch_data();
    void sortedSearch();
    void sortedSearchFallsBackAfterChange();

private:
    QList<int> selected() const;
    void select(const QList<int>& rows);
};

void TestSearch::init()
{
    setUp(FeatureCommands::None);
}

void TestSearch::cleanup()
{
    tearDown();
}

QList<int> TestSearch::selected() const
{
    QList<int> out;
    for (int r : view->selectedRows())
        out << r;
    return out;
}

// selectRow() adds to the selection and takes the focus. The old selection is therefore cleared
// first, and the focus ends on the last row given: select({1, 3}) leaves it on 3. An empty list
// only clears.
void TestSearch::select(const QList<int>& rows)
{
    view->clearSelection();
    for (int r : rows)
        view->selectRow(r);
}

// ---- go to record, next selected, invert ----

void TestSearch::goToRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<int>("focus");

    const QList<int> before{1, 3};
    // Typed numbers count from 1 and rows from 0, so with five records 1 to 5 are accepted and
    // become rows 0 to 4.
    QTest::newRow("1 selects only the first") << "1" << QList<int>{0} << 0;
    QTest::newRow("last") << "5" << QList<int>{4} << 4;
    QTest::newRow("0") << "0" << before << 3;
    QTest::newRow("-1") << "-1" << before << 3;
    QTest::newRow("n+1") << "6" << before << 3;
    QTest::newRow("abc") << "abc" << before << 3;
    QTest::newRow("digits then letters are no number") << "5abc" << before << 3;
    QTest::newRow("digits then a blank and more") << "2 3" << before << 3;
    QTest::newRow("a sign alone") << "+" << before << 3;
    QTest::newRow("blanks around, signed") << " +2 " << QList<int>{1} << 1;
    QTest::newRow("too large to be an int") << "99999999999" << before << 3;
    // 4294967297 is 2^32 + 1; cut to 32 bits it would be 1 and select row 0. It has to be refused,
    // not shortened.
    QTest::newRow("wraps to 1 if read modulo 2^32") << "4294967297" << before << 3;
}

void TestSearch::goToRecord()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, selection);
    QFETCH(int, focus);
    fill({"a"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    select({1, 3});
    GotoCommands commands(*view);
    // The queued function stands in for the user when the dialog opens: it types the text and
    // accepts. It captures by reference, which works because the command runs before this function
    // returns.
    ui->queueDialog([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->setText(typed);
        return int(QDialog::Accepted);
    });
    QVERIFY(commands.hasCommand(Commands::GoToRecord));
    commands.runCommand(Commands::GoToRecord);
    QCOMPARE(ui->dialogTitles, QStringList{"Перейти к записи"});
    QCOMPARE(selected(), selection);
    QCOMPARE(view->focusedRow(), focus);
    // Refused numbers are dropped silently, so this holds for the bad inputs as well as the good
    // ones.
    QVERIFY(ui->messages.isEmpty());
}

void TestSearch::nextSelectedWraps()
{
    fill({"a"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}});
    GotoCommands commands(*view);
    select({1, 2, 4});
    // NoUpdate moves the focus without touching the selection. select() had left it on row 4; from
    // row 0 the visits are 1, 2, 4 and then 1 again.
    view->selectionModel()->setCurrentIndex(view->recordModel()->index(0, 0), QItemSelectionModel::NoUpdate);
    QList<int> visited;
    for (int i = 0; i < 4; ++i) {
        commands.runCommand(Commands::NextSelected);
        visited << view->focusedRow();
    }
    QCOMPARE(visited, (QList<int>{1, 2, 4, 1}));
    QCOMPARE(selected(), (QList<int>{1, 2, 4}));

    // One selected record that has the focus: it keeps it.
    select({3});
    commands.runCommand(Commands::NextSelected);
    QCOMPARE(view->focusedRow(), 3);
    // Nothing selected: nothing moves.
    view->clearSelection();
    commands.runCommand(Commands::NextSelected);
    QCOMPARE(view->focusedRow(), 3);
}

void TestSearch::invertTwiceRestoresSelection()
{
    Rows rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({std::to_string(i)});
    fill({"n"}, rows);
    GotoCommands commands(*view);
    select({0, 5, 6, 7, 2999});
    commands.runCommand(Commands::InvertSelection);
    QCOMPARE(view->selectedCount(), 3000 - 5);
    QList<int> inverted = selected();
    QCOMPARE(inverted.mid(0, 5), (QList<int>{1, 2, 3, 4, 8}));
    QVERIFY(!inverted.contains(2999));
    // The focus goes to the first row of the new selection: row 1 here, as row 0 was selected
    // before, and row 0 again after the second run.
    QCOMPARE(view->focusedRow(), 1);
    commands.runCommand(Commands::InvertSelection);
    QCOMPARE(selected(), (QList<int>{0, 5, 6, 7, 2999}));
    QCOMPARE(view->focusedRow(), 0);
}

void TestSearch::invertAllSelectedLeavesNone()
{
    fill({"a"}, {{"1"}, {"2"}, {"3"}});
    GotoCommands commands(*view);
    select({0, 1, 2});
    commands.runCommand(Commands::InvertSelection);
    QCOMPARE(view->selectedCount(), 0);
    // No selected row is left to take the focus, so it stays on 2, where select() put it.
    QCOMPARE(view->focusedRow(), 2);
}

// ---- find ----

void TestSearch::findStartAndEndOfFile()
{
    fill({"name", "note"}, {{"abc", "x"}, {"cab", "y"}, {"abd", "z"}, {"xyz", "ab"}});
    FindCommands commands(*view);
    FindSettings s;
    s.text = "ab";
    s.fieldEntry = 0;
    s.column = 0;
    commands.setSettings(s);

    // Without focus the search starts at the first record.
    view->selectionModel()->clearCurrentIndex();
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 0);
    // From a focused row the search begins at the one after it: row 1, "cab", fails and row 2,
    // "abd", passes. Row 3 has "ab" only in column 1, which this search does not look at.
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 2); // "cab" does not begin with "ab"
    QCOMPARE(selected(), QList<int>{2});
    QVERIFY(ui->messages.isEmpty());

    // Nothing further: "Конец файла", selection and focus unchanged, twice.
    for (int i = 0; i < 2; ++i) {
        commands.runCommand(Commands::FindNext);
        QCOMPARE(ui->messages.size(), i + 1);
        QCOMPARE(ui->messages.last().text, QStringLiteral("Конец файла"));
        QCOMPARE(ui->messages.last().caption, QStringLiteral("Поиск"));
        QCOMPARE(ui->messages.last().icon, Ui::Information);
        QCOMPARE(view->focusedRow(), 2);
        QCOMPARE(selected(), QList<int>{2});
    }

    // The last record focused: it is examined again.
    s.column = 1;
    s.text = "a";
    commands.setSettings(s);
    view->clearSelection();
    view->selectRow(3);
    // Row 3 is the last of four, so there is no later row to start from and row 3 itself is
    // tested. Its note "ab" begins with "a", so it is found and the message count stays at 2.
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 3);
    QCOMPARE(ui->messages.size(), 2);

    // Anywhere: "cab" passes.
    s.column = 0;
    // Upper case matters here: "AB" has to match "cab", so the comparison must ignore case.
    s.text = "AB";
    s.anywhere = true;
    commands.setSettings(s);
    view->clearSelection();
    view->selectRow(0);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 1);
}

void TestSearch::findAllFieldsAndMissingColumn()
{
    fill({"a", "b", "c"}, {{"1", "2", "3"}, {"x", "y", "q"}, {"q", "q", "q"}});
    FindCommands commands(*view);
    FindSettings s;
    s.text = "q";
    s.allFields = true;
    // With columns 0 to 2, entry 3 is the one after the last column, where the dialog lists its
    // all-fields entry.
    s.fieldEntry = 3;
    commands.setSettings(s);
    view->selectRow(0);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 1);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 2);

    // Text across the border of two fields is in no field: "1", "2", "3"
    // lie as "123" in the record, yet "23" is found nowhere.
    s.text = "23";
    commands.setSettings(s);
    // The focus was on the last row. Left there, the search would not reach row 0, the record this
    // case is about.
    view->selectionModel()->clearCurrentIndex();
    commands.runCommand(Commands::FindNext);
    QCOMPARE(ui->messageTexts(), QStringList{"Конец файла"});
    ui->clear();
    s.text = "q";
    commands.setSettings(s);

    // A stored column that is gone: every field is searched.
    s.allFields = false;
    s.column = 7;
    s.fieldEntry = 7;
    commands.setSettings(s);
    view->clearSelection();
    view->selectRow(0);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 1);

    // The dialog shows no entry for it, and confirming searches all fields.
    ui->queueDialog([](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("combo1005"));
        // The result carries the check, since QVERIFY cannot be used in a lambda that returns a
        // value. If an entry were shown, the dialog would be rejected instead of confirmed, and
        // the allFields check below would catch it.
        return combo->currentIndex() == -1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    commands.runCommand(Commands::Find);
    QVERIFY(commands.settings().allFields);
    QCOMPARE(view->focusedRow(), 2);
}

void TestSearch::findDialogRules()
{
    fill({"a", "b"}, {{"1", "2"}});
    SortKeys keys;
    keys.column[0] = 1; // shown at position 1
    view->setSortKeys(keys);
    FindCommands commands(*view);
    FindSettings s;
    s.fieldEntry = 1;
    s.sortedSearch = true;
    // The dialog is never shown; changing a box or the field is enough to update the others.
    // Sorted search and anywhere exclude each other, whole needs anywhere, and sorted needs the
    // column of the first sort key.
    CFindDlg dlg(*view, s);
    auto* sorted = dlg.findChild<QCheckBox*>(QStringLiteral("check1052"));
    auto* anywhere = dlg.findChild<QCheckBox*>(QStringLiteral("check1054"));
    auto* whole = dlg.findChild<QCheckBox*>(QStringLiteral("check1055"));
    auto* field = dlg.findChild<QComboBox*>(QStringLiteral("combo1005"));
    auto* text = dlg.findChild<QLineEdit*>(QStringLiteral("edit1000"));
    QCOMPARE(text->maxLength(), 20);
    QVERIFY(sorted->isEnabled() && sorted->isChecked());
    QVERIFY(!anywhere->isEnabled());
    QVERIFY(!whole->isEnabled());
    QCOMPARE(field->count(), 3);
    QCOMPARE(field->itemText(2), QStringLiteral("- Все поля -"));

    sorted->setChecked(false);
    QVERIFY(anywhere->isEnabled());
    anywhere->setChecked(true);
    QVERIFY(!sorted->isEnabled());
    QVERIFY(whole->isEnabled());
    whole->setChecked(true);
    // Switching anywhere off has to uncheck whole as well as disable it, or a setting the user can
    // no longer change would stay on.
    anywhere->setChecked(false);
    QVERIFY(!whole->isChecked() && !whole->isEnabled());

    field->setCurrentIndex(0); // not the first key's column
    QVERIFY(!sorted->isEnabled() && !sorted->isChecked());
    field->setCurrentIndex(2);
    const FindSettings out = dlg.settings();
    QVERIFY(out.allFields);
    field->setCurrentIndex(1);
    QCOMPARE(dlg.settings().column, 1);
}

void TestSearch::sortedSearch_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");

    // The sorted search lands on the first row that does not come before the text: "m" stops at
    // mango, row 2, and numeric 50 at 100, row 3. Past the end it takes the last row, so "zz"
    // gives row 1.
    QTest::newRow("general: m selects mango")
        << QStringList{"apple", "lemon", "mango", "pear"} << 1 << false << "m" << 2;
    QTest::newRow("general: beyond the last") << QStringList{"apple", "lemon"} << 1 << false << "zz" << 1;
    QTest::newRow("reversed: lemon")
        << QStringList{"pear", "mango", "lemon", "apple"} << 1 << true << "lemon" << 2;
    // Type 3 compares by value. As text, "10" and "100" would come before "2", and this row order
    // would not count as sorted.
    QTest::newRow("numeric: 50") << QStringList{"2", "9", "10", "100"} << 3 << false << "50" << 3;
    QTest::newRow("numeric reversed: 9") << QStringList{"100", "10", "9", "2"} << 3 << true << "9" << 2;
}

void TestSearch::sortedSearch()
{
    QFETCH(QStringList, fields);
    QFETCH(int, type);
    QFETCH(bool, reversed);
    QFETCH(QString, text);
    QFETCH(int, row);
    Rows rows;
    for (const QString& f : fields)
        rows.push_back({"x", f.toStdString()});
    fill({"other", "key"}, rows);
    SortKeys keys;
    keys.column[0] = 1;
    keys.type[0] = short(type);
    keys.reversed = reversed;
    view->setSortKeys(keys);
    FindCommands commands(*view);
    FindSettings s;
    s.text = text.toStdString();
    s.fieldEntry = 1;
    s.column = 1;
    s.sortedSearch = true;
    commands.setSettings(s);
    // Checked before searching, because FindNext falls back to the sequential search when the
    // order does not hold, and the row compared below would then say nothing about the sorted one.
    QVERIFY(commands.sortedOrderHolds());
    view->selectRow(0);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), row);
    QVERIFY(ui->messages.isEmpty());
}

void TestSearch::sortedSearchFallsBackAfterChange()
{
    fill({"key"}, {{"apple"}, {"lemon"}, {"mango"}, {"pear"}});
    SortKeys keys;
    keys.column[0] = 0;
    view->setSortKeys(keys);
    FindCommands commands(*view);
    FindSettings s;
    s.text = "kiwi";
    s.column = 0;
    s.sortedSearch = true;
    commands.setSettings(s);
    commands.runCommand(Commands::FindNext);
    QCOMPARE(view->focusedRow(), 1); // sorted: the place where kiwi would stand
    // A record added out of order: the sequential search runs instead.
    QCOMPARE(view->insertRecord(0, std::vector<std::string>{"zebra"}), 0);
    QVERIFY(!commands.sortedOrderHolds());
    view->clearSelection();
    view->selectRow(0);
    // sortedSearch is still set, yet no key begins with "kiwi", so the sequential search ends in a
    // message. A sorted one would have moved to a row without any.
    commands.runCommand(Commands::FindNext);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages.last().text, QStringLiteral("Конец файла"));
}

// QTEST_MAIN creates the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
