// Sorting the table from the view: header clicks, the sort-type menu, the
// advanced sort dialog, re-sort, no sort, header pictures, and what moves
// with the records (selection, focus) and what must not (columns, flags).

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "output/ExportCommands.h"
#include "output/PrintCommands.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "sort/SortKey.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <set>

using Rows = std::vector<std::vector<std::string>>;

namespace QTest {
// Lets a failing QCOMPARE on two string vectors print their contents. The specialization has to
// stand before the first such comparison in the file, since the template is chosen where it is
// used.
template <>
char* toString(const std::vector<std::string>& values)
{
    QByteArray out("{");
    // Puts the separator before each value but the first: the values 2 and 9 come out as {"2",
    // "9"}, and an empty vector as {}.
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", \"" : "\"") + QByteArray::fromStdString(values[i]) + '"';
    // QTest frees the returned text with delete[], so it must be a qstrdup copy and not a pointer
    // into the local byte array.
    return qstrdup((out + '}').constData());
}
} // namespace QTest

// QObject has to be the first base for moc. The fixture is a private base that supplies view, doc
// and ui, which the tests share with the helpers below.
class TestSort : public QObject, private TableFixture {
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around each test function, and around each data row of a
    // data-driven one, so no sort state carries over from one row to the next.
    void init();
    void cleanup();

    void firstKeyClickReverses();
    void clickOnOtherKeyMakesItTheOnlyKey();
    void ctrlClicksBuildAndRemoveKeys();
    void sortTypeMenu_data();
    void sortTypeMenu();
    void sortTypeMenuEnablingAndChecks_data();
    void sortTypeMenuEnablingAndChecks();
    void advancedSortDialog();
    void setSortStateDropsMissingColumns();
    void noSortKeepsOrderAndRemovesIndicators();
    void resortKeepsReversedDirection();
    void everyChangeMarksModified_data();
    void everyChangeMarksModified();
    void selectionAndFocusFollowRecords();
    void draggedColumnKeepsPositionsAndFlags();
    void inconsistentNumericMixKeepsEveryRecord();
    void sortHelpMessage();

private:
    std::vector<std::string> columnValues(int column) const;
    QList<int> keys() const;
    QList<int> types() const;
    void setState(const QList<int>& keyColumns, const QList<int>& keyTypes, bool reversed);
    SortKeys descriptorOf(const QList<int>& keyColumns, const QList<int>& keyTypes, bool reversed) const;
    bool isSorted(const SortKeys& d) const;
    bool isSortedByState() const;
    void clickHeader(int column, bool ctrl = false);
    bool chooseSortType(int column, int type, bool ctrl);

    SortCommands* sort() const { return view->commands<SortCommands>(); }
};

// ---- fixture ----

void TestSort::init()
{
    // The sort commands must be installed, because the helpers fetch them from the view. The size
    // matters too: clickHeader aims at pixel positions, so the columns a test clicks have to lie
    // inside the visible header.
    setUp(FeatureCommands::Installed, QSize(700, 300));
}

void TestSort::cleanup()
{
    tearDown();
}

std::vector<std::string> TestSort::columnValues(int column) const
{
    // The fields are copied into strings, so a list taken before a sort still shows the old order
    // afterwards.
    std::vector<std::string> out;
    for (int r = 0; r < view->rowCount(); ++r)
        out.emplace_back(view->recordAt(r).field(std::size_t(column)));
    return out;
}

// The columns of the three keys in order of priority, with -1 for an unused key. They are the
// numbers of the record's fields, not display positions, so dragging a column leaves them alone.
QList<int> TestSort::keys() const
{
    const SortKeys& k = view->sortKeys();
    return {k.column[0], k.column[1], k.column[2]};
}

// The sort types that go with keys(), slot by slot. An unused key has a type as well: usually 1,
// but the advanced dialog can leave another one there.
QList<int> TestSort::types() const
{
    const SortKeys& k = view->sortKeys();
    return {k.type[0], k.type[1], k.type[2]};
}

void TestSort::setState(const QList<int>& keyColumns, const QList<int>& keyTypes, bool reversed)
{
    // Puts the state in place as a loaded file would, without a change mark.
    const bool modified = doc->isModified();
    // The flag is read before this call and put back after it, so whatever the call does to the
    // flag is undone and a test sees only the changes of its own action.
    view->setSortKeys(descriptorOf(keyColumns, keyTypes, reversed));
    doc->setModified(modified);
}

// Builds a descriptor from plain lists. Both lists must have at least three entries, since slots 0
// to 2 are read without a check; unused slots are passed as -1 with some type.
SortKeys TestSort::descriptorOf(const QList<int>& keyColumns, const QList<int>& keyTypes,
                                      bool reversed) const
{
    SortKeys d;
    for (int k = 0; k < 3; ++k) {
        d.column[k] = short(keyColumns[k]);
        d.type[k] = short(keyTypes[k]);
    }
    d.reversed = reversed ? 1 : 0;
    return d;
}

// Compares each record with the next one under d, which carries the direction too, so a reversed
// table is tested with reversed set. Equal neighbours pass, so this does not show whether ties
// kept their order. A table of zero or one record counts as sorted.
bool TestSort::isSorted(const SortKeys& d) const
{
    for (int r = 0; r + 1 < view->rowCount(); ++r)
        if (compareRecords(view->recordAt(r), view->recordAt(r + 1), d) > 0)
            return false;
    return true;
}

bool TestSort::isSortedByState() const
{
    return isSorted(descriptorOf(keys(), types(), view->sortKeys().reversed));
}

// Clicks the middle of a section, away from the edges where a drag would resize it. The column is
// the logical index, so the right section is hit even after it was moved. The event goes to the
// viewport, which is the widget that receives a header's mouse input.
void TestSort::clickHeader(int column, bool ctrl)
{
    CRowvexHeader* h = view->header();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
}

// Picks an item of the header's sort submenu as the user would after a
// right click on the column's header.
bool TestSort::chooseSortType(int column, int type, bool ctrl)
{
    // Row -2 stands for the header; on a cell the sort items are disabled. The context must be set
    // before the menu is created, and it carries the Ctrl state, as no key is pressed here.
    view->setContext(-2, column, ctrl);
    std::unique_ptr<QMenu> menu(sort()->createSortMenu(view.get()));
    // Types count from 1, so type 1 gives SortTypeFirst and type 3 gives SortTypeFirst + 2. Type 8
    // is the last of the eight items, the one that takes a column out of the sort.
    QAction* action = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(Commands::SortTypeFirst - 1 + type));
    if (!action || !action->isEnabled())
        return false;
    // A true result means only that the item was enabled and triggered. Picking it may still
    // change nothing, as with a fourth key.
    action->trigger();
    return true;
}

// ---- header clicks ----

void TestSort::firstKeyClickReverses()
{
    // The numbers differ in length so that numeric and text order disagree: as text they would run
    // 10, 100, 2, 33, 9. No value occurs twice, so the descending order is exactly the ascending
    // one read backwards.
    fill({"n", "name"}, {{"10", "a"}, {"9", "b"}, {"100", "c"}, {"2", "d"}, {"33", "e"}});
    const std::vector<std::string> ascending{"2", "9", "10", "33", "100"};
    const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());

    QVERIFY(chooseSortType(0, 3, false));
    QCOMPARE(columnValues(0), ascending);
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::AscendingPicture);

    // A plain click on the first key flips the direction only; the numeric type chosen from the
    // menu has to survive both clicks.
    clickHeader(0);
    QCOMPARE(columnValues(0), descending);
    QVERIFY(view->sortKeys().reversed);
    QCOMPARE(int(view->sortKeys().type[0]), 3);
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::DescendingPicture);

    clickHeader(0);
    QCOMPARE(columnValues(0), ascending);
    QVERIFY(!view->sortKeys().reversed);
    QCOMPARE(int(view->sortKeys().type[0]), 3);
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::AscendingPicture);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::NoPicture);
}

void TestSort::clickOnOtherKeyMakesItTheOnlyKey()
{
    fill({"a", "b"}, {{"x", "10"}, {"y", "9"}, {"x", "2"}, {"z", "100"}});
    QVERIFY(chooseSortType(0, 2, false));
    QVERIFY(chooseSortType(1, 3, true));
    // Column 0 is the first key, so this click reverses the order and keeps the second key. The
    // next click, on the second key, drops the other key instead and starts again in ascending
    // order.
    clickHeader(0);
    QCOMPARE(keys(), QList<int>({0, 1, -1}));
    QCOMPARE(types(), QList<int>({2, 3, 1}));
    QVERIFY(view->sortKeys().reversed);

    clickHeader(1);
    QCOMPARE(keys(), QList<int>({1, -1, -1}));
    QCOMPARE(types(), QList<int>({1, 1, 1}));
    QVERIFY(!view->sortKeys().reversed);
    // General, not the numeric type the key had before.
    QCOMPARE(columnValues(1), std::vector<std::string>({"10", "100", "2", "9"}));
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::NoPicture);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::AscendingPicture);
}

void TestSort::ctrlClicksBuildAndRemoveKeys()
{
    // Column d holds a different number in each record and serves as its name, so the expected
    // lists read as record orders.
    fill({"a", "b", "c", "d"}, {{"2", "y", "q", "4"},
                                {"1", "y", "p", "3"},
                                {"2", "x", "r", "2"},
                                {"1", "x", "s", "1"},
                                {"2", "x", "a", "0"}});
    clickHeader(0, true);
    clickHeader(1, true);
    clickHeader(2, true);
    QCOMPARE(keys(), QList<int>({0, 1, 2}));
    QCOMPARE(types(), QList<int>({1, 1, 1}));
    // By a, then b, then c: the two records with a = 1 come first, x before y, giving 1 and 3.
    // Those with a = 2 follow: x with a gives 0, x with r gives 2, y gives 4.
    QCOMPARE(columnValues(3), std::vector<std::string>({"1", "3", "0", "2", "4"}));
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::AscendingPicture);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::SecondKeyPicture);
    QCOMPARE(view->header()->sortPicture(2), CRowvexHeader::ThirdKeyPicture);
    QCOMPARE(view->header()->sortPicture(3), CRowvexHeader::NoPicture);

    // A fourth key is refused without a sort run, so nothing is modified.
    doc->setModified(false);
    clickHeader(3, true);
    QCOMPARE(keys(), QList<int>({0, 1, 2}));
    QCOMPARE(view->header()->sortPicture(3), CRowvexHeader::NoPicture);
    QVERIFY(!doc->isModified());

    // Ctrl on a column that is already a key removes it, and the later keys move up one place: 0,
    // 1, 2 becomes 1, 2, -1. The pictures move up with them.
    clickHeader(0, true);
    QCOMPARE(keys(), QList<int>({1, 2, -1}));
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::NoPicture);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::AscendingPicture);
    QCOMPARE(view->header()->sortPicture(2), CRowvexHeader::SecondKeyPicture);
    QCOMPARE(columnValues(3), std::vector<std::string>({"0", "2", "1", "3", "4"}));
    QVERIFY(doc->isModified());

    // Removing a key keeps a reversed direction.
    clickHeader(1);
    QVERIFY(view->sortKeys().reversed);
    clickHeader(2, true);
    QCOMPARE(keys(), QList<int>({1, -1, -1}));
    QVERIFY(view->sortKeys().reversed);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::DescendingPicture);
    QVERIFY(isSortedByState());
}

// ---- the sort-type menu ----

void TestSort::sortTypeMenu_data()
{
    // Each row gives the state before, the menu choice and the state after. Types 1 to 7 are ways
    // to sort and 8 removes the key. The direction is one flag for all three keys, and "changed"
    // covers both the modified mark and whether the records were put in a new order.
    QTest::addColumn<QList<int>>("keysBefore");
    QTest::addColumn<QList<int>>("typesBefore");
    QTest::addColumn<bool>("reversedBefore");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("keysAfter");
    QTest::addColumn<QList<int>>("typesAfter");
    QTest::addColumn<bool>("reversedAfter");
    QTest::addColumn<bool>("changed");

    using L = QList<int>;
    QTest::newRow("same type on the first key reverses")
        << L{0, -1, -1} << L{3, 1, 1} << false << false << 0 << 3 << L{0, -1, -1} << L{3, 1, 1} << true << true;
    QTest::newRow("same type on the reversed first key ascends")
        << L{0, -1, -1} << L{3, 1, 1} << true << false << 0 << 3 << L{0, -1, -1} << L{3, 1, 1} << false << true;
    // Without Ctrl the chosen column becomes the only key, so the second key is lost, and a type
    // other than its present one also resets the direction.
    QTest::newRow("another type sorts ascending by the column alone")
        << L{0, 1, -1} << L{1, 3, 1} << true << false << 0 << 2 << L{0, -1, -1} << L{2, 1, 1} << false << true;
    // The column already has type 3 but is only the second key. It becomes the sole key and the
    // reversed direction stays; without Ctrl, a matching type flips the direction only on the
    // first key.
    QTest::newRow("same type on the second key keeps the direction")
        << L{0, 1, -1} << L{1, 3, 1} << true << false << 1 << 3 << L{1, -1, -1} << L{3, 1, 1} << true << true;
    QTest::newRow("a column that is no key sorts ascending")
        << L{0, -1, -1} << L{1, 1, 1} << true << false << 2 << 4 << L{2, -1, -1} << L{4, 1, 1} << false << true;
    // With Ctrl a matching type flips the direction from any key position, here the second, and
    // both keys stay.
    QTest::newRow("ctrl, same type inverts the direction")
        << L{0, 1, -1} << L{1, 3, 1} << false << true << 1 << 3 << L{0, 1, -1} << L{1, 3, 1} << true << true;
    QTest::newRow("ctrl, another type keeps the direction")
        << L{0, 1, -1} << L{1, 3, 1} << true << true << 1 << 1 << L{0, 1, -1} << L{1, 1, 1} << true << true;
    // The new column takes the first unused slot together with its type; the existing key and the
    // direction are left as they were.
    QTest::newRow("ctrl, a new column is added")
        << L{0, -1, -1} << L{1, 1, 1} << true << true << 2 << 4 << L{0, 2, -1} << L{1, 4, 1} << true << true;
    QTest::newRow("ctrl, a fourth key is ignored")
        << L{0, 1, 2} << L{1, 3, 4} << false << true << 3 << 2 << L{0, 1, 2} << L{1, 3, 4} << false << false;
    // Removal does not need Ctrl and does not drop the other keys. Column 2 moves into the second
    // slot and brings its type 4 along, so columns 0, 1, 2 with types 2, 3, 4 become 0, 2, -1 with
    // 2, 4, 1.
    QTest::newRow("none removes a key keeping the direction")
        << L{0, 1, 2} << L{2, 3, 4} << true << false << 1 << 8 << L{0, 2, -1} << L{2, 4, 1} << true << true;
    QTest::newRow("ctrl, none removes the first key")
        << L{0, 1, -1} << L{1, 3, 1} << false << true << 0 << 8 << L{1, -1, -1} << L{3, 1, 1} << false << true;
    QTest::newRow("none on a column that is no key does nothing")
        << L{0, -1, -1} << L{1, 1, 1} << false << false << 3 << 8 << L{0, -1, -1} << L{1, 1, 1} << false << false;
}

void TestSort::sortTypeMenu()
{
    QFETCH(QList<int>, keysBefore);
    QFETCH(QList<int>, typesBefore);
    QFETCH(bool, reversedBefore);
    QFETCH(bool, ctrl);
    QFETCH(int, column);
    QFETCH(int, type);
    QFETCH(QList<int>, keysAfter);
    QFETCH(QList<int>, typesAfter);
    QFETCH(bool, reversedAfter);
    QFETCH(bool, changed);

    // No two names are spelled alike, so column 0 tells the records apart. The names differ in
    // case and the numbers in length, which makes the sort types give different orders.
    fill({"name", "n", "date", "tag"}, {{"pear", "10", "3-1-2000", "x"},
                                        {"Apple", "9", "1-1-2000", "y"},
                                        {"apple", "100", "2-2-1999", "x"},
                                        {"banana", "2", "5-5-2005", "z"},
                                        {"Banana", "33", "1-1-2000", "y"},
                                        {"cherry", "9", "7-7-1990", "x"}});
    setState(keysBefore, typesBefore, reversedBefore);
    const SortKeys expected = descriptorOf(keysAfter, typesAfter, reversedAfter);
    // If the records already stood in the expected order, the check after the menu choice would
    // pass even when no sort had run.
    if (changed)
        QVERIFY2(!isSorted(expected), "the fixture must not already be in the expected order");
    const std::vector<std::string> before = columnValues(0);
    doc->setModified(false);

    QVERIFY(chooseSortType(column, type, ctrl));

    QCOMPARE(keys(), keysAfter);
    QCOMPARE(types(), typesAfter);
    QCOMPARE(view->sortKeys().reversed, reversedAfter);
    QCOMPARE(doc->isModified(), changed);
    // A changed state must show in the records as well as in the keys. An unchanged one must leave
    // the record order exactly as it was, not just sorted.
    if (changed)
        QVERIFY(isSorted(expected));
    else
        QCOMPARE(columnValues(0), before);
}

void TestSort::sortTypeMenuEnablingAndChecks_data()
{
    QTest::addColumn<int>("contextRow");
    QTest::addColumn<int>("contextColumn");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checkedId");

    // State: column 1 is the first and the second key (types 2 and 5).
    QTest::newRow("header of a key column: the first key's type")
        << -2 << 1 << true << int(Commands::SortTypeFirst + 1);
    QTest::newRow("header of a column that is no key") << -2 << 0 << true << int(Commands::SortTypeLast);
    // The check mark and the enabling are separate: the mark follows the key of the context column
    // even when the context row is a cell, while enabling needs the header row and a real column.
    QTest::newRow("a cell, not the header") << 0 << 1 << false << int(Commands::SortTypeFirst + 1);
    QTest::newRow("header but no column") << -2 << -1 << false << int(Commands::SortTypeLast);
}

void TestSort::sortTypeMenuEnablingAndChecks()
{
    QFETCH(int, contextRow);
    QFETCH(int, contextColumn);
    QFETCH(bool, enabled);
    QFETCH(int, checkedId);

    fill({"a", "b"}, {{"1", "2"}});
    // Column 1 is deliberately in two slots with different types, so the test shows which one the
    // menu marks: the first, type 2, and not type 5.
    setState({1, 1, -1}, {2, 5, 1}, false);
    view->setContext(contextRow, contextColumn, false);

    std::unique_ptr<QMenu> menu(sort()->createSortMenu(view.get()));
    QCOMPARE(menu->title(), QStringLiteral("Сортировка"));
    const QStringList texts{"Общая",         "Чувствительная к регистру", "По номеру",        "По дате D-M-Y",
                            "По дате M-D-Y", "По дате M-Y",               "По времени H:M:S", "Не выполнять"};
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const int id = Commands::SortTypeFirst + i;
        QAction* a = actions[i];
        QCOMPARE(a->objectName(), QStringLiteral("cmd%1").arg(id));
        QCOMPARE(a->text(), texts[i]);
        QVERIFY(a->isCheckable());
        QCOMPARE(a->isEnabled(), enabled);
        // The command object is asked directly as well, since its answers have to agree with the
        // state of the menu's actions.
        QCOMPARE(sort()->sortTypeEnabled(id), enabled);
        QCOMPARE(a->isChecked(), id == checkedId);
        QCOMPARE(sort()->sortTypeChecked(id), id == checkedId);
    }
}

// ---- the advanced sort dialog ----

void TestSort::advancedSortDialog()
{
    // Group "a" was inserted with n = 3, 1, 2: a stable sort by the group
    // alone keeps that, a sort that also used n would not.
    fill({"name", "group", "n"}, {{"p", "b", "5"},
                                  {"q", "a", "3"},
                                  {"r", "a", "1"},
                                  {"s", "b", "4"},
                                  {"t", "a", "2"}});
    view->header()->moveSection(2, 0); // display order: n, name, group
    clickHeader(1);
    clickHeader(1);
    QCOMPARE(keys(), QList<int>({1, -1, -1}));
    QVERIFY(view->sortKeys().reversed);
    // Reversing swaps the groups but does not mirror the records inside them: b keeps 5, 4 and a
    // keeps 3, 1, 2, each in the order of insertion.
    QCOMPARE(columnValues(2), std::vector<std::string>({"5", "4", "3", "1", "2"}));

    // The handler is queued before the command, because the command does not come back until the
    // dialog is closed. QVERIFY cannot be used in here, as it returns without a value; a mismatch
    // rejects the dialog instead, and the key checks afterwards then fail.
    ui->queueDialog([](QDialog& dlg) {
        // Boxes 1005 to 1007 hold the columns of the three keys and 1008 to 1010 their types. Type
        // boxes count from 0, so index 2 is type 3. The first column box has no "none" entry,
        // which is why it has three items and the second has four.
        auto combo = [&](int id) { return dlg.findChild<QComboBox*>(QStringLiteral("combo%1").arg(id)); };
        auto* reverse = dlg.findChild<QCheckBox*>(QStringLiteral("check1052"));
        const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
        QPushButton* sort = nullptr;
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("Сортировка"))
                sort = b;
        for (int id = 1005; id <= 1010; ++id)
            if (!combo(id))
                return int(QDialog::Rejected);
        if (!reverse || !sort || !sort->isDefault())
            return int(QDialog::Rejected);

        // Opening shows the present state, columns in display order.
        const bool opened = dlg.windowTitle() == QStringLiteral("Расширенная сортировка")
            && combo(1005)->count() == 3 && combo(1005)->itemText(0) == QStringLiteral("n")
            && combo(1005)->currentIndex() == 2 && combo(1006)->count() == 4
            && combo(1006)->itemText(3) == QStringLiteral("- Нет -") && combo(1006)->currentIndex() == 3
            && combo(1007)->currentIndex() == 3 && combo(1008)->count() == 7
            && combo(1008)->itemText(5) == QStringLiteral("По дате M-Y")
            && combo(1008)->itemText(6) == QStringLiteral("По времени H:M:S") && combo(1008)->currentIndex() == 0
            && combo(1009)->currentIndex() == 3 && reverse->isChecked();
        if (!opened)
            return int(QDialog::Rejected);

        combo(1005)->setCurrentIndex(2); // group
        combo(1006)->setCurrentIndex(3); // none
        combo(1007)->setCurrentIndex(0); // n, behind an unused key
        combo(1010)->setCurrentIndex(2); // Numeric
        reverse->setChecked(false);
        sort->click();
        return dlg.result();
    });
    setState(keys(), {types()[0], 4, types()[2]}, view->sortKeys().reversed); // an unused key keeps its type
    doc->setModified(false);
    view->runCommand(Commands::AdvancedSort);

    QCOMPARE(ui->dialogTitles, QStringList({QStringLiteral("Расширенная сортировка")}));
    // The dialog keeps the gap: the second key stays unused and the third stays in its slot,
    // whereas removing a key by Ctrl or from the menu closes the gap.
    QCOMPARE(keys(), QList<int>({1, -1, 2}));
    QCOMPARE(types(), QList<int>({1, 4, 3}));
    QVERIFY(!view->sortKeys().reversed);
    QVERIFY(doc->isModified());
    // The sort stops at the first unused key. Had the third key counted, group a would read 1, 2,
    // 3 and group b 4, 5; instead the ties keep the order they had before.
    QCOMPARE(columnValues(2), std::vector<std::string>({"3", "1", "2", "5", "4"}));
    // The third key still shows its picture.
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::AscendingPicture);
    QCOMPARE(view->header()->sortPicture(2), CRowvexHeader::ThirdKeyPicture);
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::NoPicture);

    // "Закрыть" changes nothing.
    int shownThirdColumn = -1;
    int shownThirdType = -1;
    // The dialog is opened a second time to see that it shows the gap state correctly. The handler
    // then changes two controls before closing, so that there is something to be discarded.
    ui->queueDialog([&](QDialog& dlg) {
        shownThirdColumn = dlg.findChild<QComboBox*>(QStringLiteral("combo1007"))->currentIndex();
        shownThirdType = dlg.findChild<QComboBox*>(QStringLiteral("combo1010"))->currentIndex();
        dlg.findChild<QComboBox*>(QStringLiteral("combo1005"))->setCurrentIndex(0);
        dlg.findChild<QCheckBox*>(QStringLiteral("check1052"))->setChecked(true);
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Закрыть"))
                b->click();
        return dlg.result();
    });
    doc->setModified(false);
    view->runCommand(Commands::AdvancedSort);
    QCOMPARE(shownThirdColumn, 0); // column 2 is shown first
    // Index 2 in the type box is type 3, the numeric sort set in the first round.
    QCOMPARE(shownThirdType, 2);
    QCOMPARE(keys(), QList<int>({1, -1, 2}));
    QVERIFY(!view->sortKeys().reversed);
    QVERIFY(!doc->isModified());
    QCOMPARE(columnValues(2), std::vector<std::string>({"3", "1", "2", "5", "4"}));
}

// ---- state changes ----

void TestSort::setSortStateDropsMissingColumns()
{
    fill({"a", "b", "c"}, {{"1", "2", "3"}});
    setState({-1, -1, -1}, {1, 1, 5}, false);
    SortKeys given = view->sortKeys();
    given.column[0] = 1;
    // The table has three columns, so 7 does not exist and this slot must come out as -1. The
    // slots around it stay where they are, and column 1 is allowed to be in two of them.
    given.column[1] = 7;
    given.column[2] = 1;
    // The descriptor itself has reversed at 0, yet the state comes out reversed after this call
    // with -1, so the direction is not simply taken over from the descriptor.
    sort()->setSortState(&given, -1);
    const SortKeys d = view->sortKeys();
    QCOMPARE(keys(), QList<int>({1, -1, 1}));
    QVERIFY(view->sortKeys().reversed);
    QCOMPARE(d.column[0], short(1));
    QCOMPARE(d.column[1], short(-1));
    QCOMPARE(d.column[2], short(1));
    QCOMPARE(d.type[2], short(5));
    QVERIFY(d.reversed);
    // A column in two keys shows the earlier key's picture.
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::DescendingPicture);
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::NoPicture);
    QVERIFY(doc->isModified());
}

void TestSort::noSortKeepsOrderAndRemovesIndicators()
{
    fill({"n", "m"}, {{"3", "a"}, {"10", "b"}, {"2", "c"}});
    // Three steps build a state in which everything differs from the default: a numeric first key,
    // a second key and a reversed direction. With the re-sort flag on top, each reset checked
    // below has something to reset.
    QVERIFY(chooseSortType(0, 3, false));
    clickHeader(1, true);
    clickHeader(0);
    sort()->setResortAfterEdit(true);
    const std::vector<std::string> sorted = columnValues(0);
    QCOMPARE(sorted, std::vector<std::string>({"10", "3", "2"}));
    doc->setModified(false);

    view->runCommand(Commands::NoSortCommand);
    QCOMPARE(columnValues(0), sorted);
    QCOMPARE(keys(), QList<int>({-1, -1, -1}));
    QCOMPARE(types(), QList<int>({1, 1, 1}));
    QVERIFY(!view->sortKeys().reversed);
    QVERIFY(!sort()->resortAfterEdit());
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::NoPicture);
    QCOMPARE(view->header()->sortPicture(1), CRowvexHeader::NoPicture);
    QVERIFY(doc->isModified());
}

void TestSort::resortKeepsReversedDirection()
{
    fill({"name"}, {{"b"}, {"c"}, {"a"}});
    clickHeader(0);
    clickHeader(0);
    QCOMPARE(columnValues(0), std::vector<std::string>({"c", "b", "a"}));
    // Inserting never re-sorts by itself; re-sort puts the new record in place.
    QCOMPARE(view->insertRecord(view->rowCount(), std::vector<std::string>{"z"}), 0);
    QCOMPARE(columnValues(0), std::vector<std::string>({"c", "b", "a", "z"}));

    // Re-sort applies the present keys again without flipping the direction, unlike a click on the
    // first key, so z moves to the top.
    view->runCommand(Commands::Resort);
    QVERIFY(view->sortKeys().reversed);
    QCOMPARE(keys(), QList<int>({0, -1, -1}));
    QCOMPARE(columnValues(0), std::vector<std::string>({"z", "c", "b", "a"}));
    QCOMPARE(view->header()->sortPicture(0), CRowvexHeader::DescendingPicture);
}

namespace {
// The values are passed through the data table as int, which needs no metatype registration.
enum Action { HeaderClick, CtrlHeaderClick, MenuType, Resort, NoSort, NoSortWhenUnsorted, AdvancedAccepted };
}

void TestSort::everyChangeMarksModified_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("header click") << int(HeaderClick);
    QTest::newRow("ctrl header click") << int(CtrlHeaderClick);
    QTest::newRow("sort type menu") << int(MenuType);
    QTest::newRow("re-sort") << int(Resort);
    QTest::newRow("no sort") << int(NoSort);
    QTest::newRow("no sort on an unsorted table") << int(NoSortWhenUnsorted);
    QTest::newRow("advanced sort without changes") << int(AdvancedAccepted);
}

void TestSort::everyChangeMarksModified()
{
    QFETCH(int, action);
    // Already in order by every column: no action moves a record.
    fill({"a", "b"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Gives the actions a sort state to work on: ascending by column a. The modified mark this
    // leaves is cleared below, before the action under test.
    if (action != NoSortWhenUnsorted)
        clickHeader(0);
    const std::vector<std::string> before = columnValues(0);
    doc->setModified(false);

    switch (action) {
    case HeaderClick: clickHeader(1); break;
    case CtrlHeaderClick: clickHeader(1, true); break;
    // The click before left column 0 with type 1, so type 2 is a real change of the key even
    // though the records stay where they are.
    case MenuType: QVERIFY(chooseSortType(0, 2, false)); break;
    case Resort: view->runCommand(Commands::Resort); break;
    case NoSort:
    case NoSortWhenUnsorted: view->runCommand(Commands::NoSortCommand); break;
    case AdvancedAccepted:
        ui->queueDialog([](QDialog& dlg) {
            dlg.accept();
            return dlg.result();
        });
        view->runCommand(Commands::AdvancedSort);
        break;
    }
    QVERIFY(doc->isModified());
    QCOMPARE(columnValues(0), before);
}

// ---- what moves with the records ----

void TestSort::selectionAndFocusFollowRecords()
{
    // Watches the model from before it is filled, so wrong signals or indexes during the fill and
    // the sorts fail the test.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Rows rows;
    const int n = 200;
    // 7919 and 1000 share no factor, so records 1 to 199 get different keys below 1000: record 1
    // gets 919, record 2 gets 838. With no ties, each record has exactly one right place.
    for (int i = 0; i < n; ++i) {
        // Record 0 has the largest key, so sorting takes it to the last row.
        const int key = i == 0 ? 100000 : (i * 7919) % 1000;
        rows.push_back({QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), std::to_string(key)});
    }
    fill({"id", "key"}, rows);

    // Includes the first and the last row and a run of three neighbours, which the sort scatters,
    // so a selection kept by row number or by range would not match.
    const std::set<std::string> chosen{"r000", "r005", "r006", "r007", "r100", "r199"};
    for (int r = 0; r < n; ++r)
        if (chosen.count(std::string(view->recordAt(r).field(0))))
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the focus without touching the selection just made. Column 1 is used so that
    // the test can see the focus keep its column as well as its record.
    view->selectionModel()->setCurrentIndex(view->model()->index(0, 1), QItemSelectionModel::NoUpdate);
    view->scrollToTop();

    QVERIFY(chooseSortType(1, 3, false));
    QVERIFY(isSortedByState());

    std::set<std::string> selectedIds;
    for (int r : view->selectedRows())
        selectedIds.insert(std::string(view->recordAt(r).field(0)));
    QCOMPARE(selectedIds, chosen);
    QCOMPARE(view->selectedCount(), int(chosen.size()));
    QCOMPARE(view->focusedRow(), n - 1);
    QCOMPARE(view->recordAt(view->focusedRow()).field(0), std::string_view("r000"));
    QCOMPARE(view->selectionModel()->currentIndex().column(), 1);
    // The focused record was scrolled into view.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->selectionModel()->currentIndex())));

    // A whole selected table stays selected through a sort.
    view->selectAll();
    // After the ascending sort r000 is in the last row. The focus is put on it there, so the
    // reversing click has to carry it from row 199 to row 0.
    view->selectionModel()->setCurrentIndex(view->model()->index(n - 1, 1), QItemSelectionModel::NoUpdate);
    clickHeader(1);
    QVERIFY(view->sortKeys().reversed);
    QCOMPARE(view->selectedCount(), n);
    // The search includes the row it starts from, so with every row selected it answers 0 for 0.
    QCOMPARE(view->nextSelectedRow(0), 0);
    QCOMPARE(int(view->selectedRows().size()), n);
    QCOMPARE(view->focusedRow(), 0);
    QCOMPARE(view->recordAt(0).field(0), std::string_view("r000"));
}

void TestSort::draggedColumnKeepsPositionsAndFlags()
{
    fill({"a", "b", "c", "d"}, {{"1", "x", "z", "k"}, {"2", "y", "x", "k"}, {"3", "z", "y", "j"}});
    view->header()->moveSection(2, 0); // display order: c, a, b, d
    PrintOptions& print = view->commands<PrintCommands>()->options;
    ExportOptions& exports = view->commands<ExportCommands>()->options;
    // Flags are cleared at one position for printing and at another for export, so that a mix-up
    // between the two or with column numbers would show: position 0 now displays column 2.
    print.printColumns.set(0, false);
    exports.exportColumns.set(3, false);
    QCOMPARE(view->columnAtPosition(0), 2);
    QCOMPARE(view->columnTitle(0), std::string("c"));

    clickHeader(2);
    QCOMPARE(keys(), QList<int>({2, -1, -1}));
    // The key stores column 2, while its display position is 0 after the drag. The two numbers
    // differ on purpose throughout this test.
    QCOMPARE(view->sortKeyPosition(0), 0);
    QCOMPARE(view->header()->sortPicture(2), CRowvexHeader::AscendingPicture);
    QCOMPARE(columnValues(2), std::vector<std::string>({"x", "y", "z"}));
    clickHeader(3, true);
    QCOMPARE(view->sortKeyPosition(1), 3);

    view->header()->moveSection(3, 1); // display order: c, d, a, b
    // Dragging d to position 1 changes only the position reported for the second key, from 3 to 1;
    // the keys still name columns 2 and 3. An unused key reports -1.
    QCOMPARE(view->sortKeyPosition(0), 0);
    QCOMPARE(view->sortKeyPosition(1), 1);
    QCOMPARE(view->sortKeyPosition(2), -1);
    QCOMPARE(view->columnAtPosition(1), 3);
    QCOMPARE(view->header()->sortPicture(3), CRowvexHeader::SecondKeyPicture);

    // The flags describe display positions: neither sorting nor dragging moves them.
    clickHeader(2);
    // Goes through every possible position, not just the four in use, so a flag shifted beyond the
    // last column would be found too.
    for (int p = 0; p < CRowvexView::MaxColumns; ++p) {
        QCOMPARE(print.printColumns.at(p), p != 0);
        QCOMPARE(exports.exportColumns.at(p), p != 3);
    }
}

void TestSort::inconsistentNumericMixKeepsEveryRecord()
{
    // Zero falls back to text comparison, so these do not form a consistent
    // order (" 7" < "!" < "7" as text, but " 7" equals "7" as a number).
    const std::vector<std::string> values{" 7", "!", "7", "0", "+3", "abc", "", "-1", "1,5", "2d3", "0.0", "  ", "7e0"};
    const int n = 600;
    Rows rows;
    // 7 and 13, the number of values, share no factor, so the records run through all the values
    // in turn. The value can be worked out again from the id: record 1 has index 7, "-1".
    for (int i = 0; i < n; ++i)
        rows.push_back({std::to_string(i), values[std::size_t(i * 7) % values.size()]});
    fill({"id", "v"}, rows);

    // With n rows and no id seen twice, every record must be present. The second field is compared
    // with the value worked out from the id, so a record with mixed-up fields is found as well.
    // The order itself is not checked, as these values have no consistent one.
    auto everyRecordOnce = [&] {
        std::vector<bool> seen(std::size_t(n), false);
        for (int r = 0; r < n; ++r) {
            const int id = std::stoi(std::string(view->recordAt(r).field(0)));
            if (id < 0 || id >= n || seen[std::size_t(id)])
                return false;
            seen[std::size_t(id)] = true;
            if (view->recordAt(r).field(1) != values[std::size_t(id * 7) % values.size()])
                return false;
        }
        return true;
    };
    QVERIFY(chooseSortType(1, 3, false));
    // Must come before the lambda is called, since that reads rows 0 to n - 1 without looking at
    // the row count.
    QCOMPARE(view->rowCount(), n);
    QVERIFY(everyRecordOnce());
    clickHeader(1);
    QVERIFY(view->sortKeys().reversed);
    QVERIFY(everyRecordOnce());
    view->runCommand(Commands::Resort);
    QVERIFY(everyRecordOnce());
}

void TestSort::sortHelpMessage()
{
    fill({"a"}, {{"1"}});
    view->runCommand(Commands::SortHelp);
    QCOMPARE(ui->messages.size(), 1);
    const ScriptedUi::Message& m = ui->messages.first();
    QCOMPARE(m.text, QStringLiteral("Клик по заголовку колонки!\n\nЛевая кнопка  \t: Простая сортировка\n"
                                    "Правая кнопка\t: Расширенная сортировка\nНажать CTRL \t: Добавить/удалить "
                                    "сортировку"));
    QCOMPARE(m.caption, QStringLiteral("Помощь по сортировке"));
    QCOMPARE(m.icon, Ui::Information);
    QCOMPARE(m.buttons, Ui::Ok);
    // The mark is not cleared in this test, so this also relies on fill leaving the document
    // unmodified.
    QVERIFY(!doc->isModified());
}

QTEST_MAIN(TestSort)
#include "tst_sort.moc"
