// The view's selection (a mark per record) against the stock item view with
// Qt's own selection model: the same clicks and keys must select the same
// rows and focus the same row. Then what a sort does to a selection.

#include "support/ScriptedUi.h"

#include "document/ViewCommands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/RecordSelectionModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <set>

namespace {

// Every step in the data table names rows below this. At 20 pixels a row the 40 rows take 800
// pixels, well inside the 2000-pixel-high windows of the comparison, so each row has a point that
// can be clicked.
constexpr int Rows = 40;

// One user action: a press and release (or a drag to `to`) on a row with
// modifiers, or a key.
struct Step {
    // Steps are written as positional lists, so field order matters: {Key, 0, shift, 0, Key_Down}
    // has to fill row and to with zeros before it reaches the key. Only a drag reads to, and only
    // a key step reads key.
    enum Kind { Click, RightClick, Drag, Key } kind;
    int row = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int to = 0;
    int key = 0;
};

QPoint rowPoint(QTableView& v, int row)
{
    // The point is in viewport coordinates, which is why mouse events go to the viewport and not
    // to the view itself.
    return v.visualRect(v.model()->index(row, 0)).center();
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    // button is the one that caused the event, buttons those still held after it. A release
    // therefore passes NoButton as the second and a move passes NoButton as the first; a move
    // without the left button held would not count as a drag.
    QMouseEvent e(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    // Delivered synchronously: the view has handled the event when this returns, so the selection
    // can be compared at once.
    QApplication::sendEvent(target, &e);
}

void play(QTableView& v, const Step& s)
{
    QWidget* vp = v.viewport();
    switch (s.kind) {
    case Step::Click:
    case Step::RightClick: {
        const Qt::MouseButton b = s.kind == Step::Click ? Qt::LeftButton : Qt::RightButton;
        sendMouse(vp, QEvent::MouseButtonPress, rowPoint(v, s.row), b, b, s.modifiers);
        sendMouse(vp, QEvent::MouseButtonRelease, rowPoint(v, s.row), b, Qt::NoButton, s.modifiers);
        break;
    }
    case Step::Drag: {
        sendMouse(vp, QEvent::MouseButtonPress, rowPoint(v, s.row), Qt::LeftButton, Qt::LeftButton, s.modifiers);
        const int step = s.to >= s.row ? 1 : -1;
        // Visits each row after the first up to and including the target: 12 to 6 sends moves on
        // 11, 10, 9, 8, 7 and 6. With the target equal to the start the loop sends none, leaving a
        // plain press and release.
        for (int r = s.row + step; r != s.to + step; r += step)
            sendMouse(vp, QEvent::MouseMove, rowPoint(v, r), Qt::NoButton, Qt::LeftButton, s.modifiers);
        sendMouse(vp, QEvent::MouseButtonRelease, rowPoint(v, s.to), Qt::LeftButton, Qt::NoButton, s.modifiers);
        break;
    }
    case Step::Key:
        QTest::keyClick(&v, Qt::Key(s.key), s.modifiers);
        break;
    }
}

// A stock table whose Home and End go to the first and last row, as a list's.
class ListLikeTable : public QTableView {
protected:
    QModelIndex moveCursor(CursorAction a, Qt::KeyboardModifiers m) override
    {
        if (a != MoveHome && a != MoveEnd)
            return QTableView::moveCursor(a, m);
        // The stock table moves Home and End along the row, and to the first or last row only with
        // Ctrl. Ctrl is added here for the cursor alone; the selection still follows the modifiers
        // of the key event. The result also lands in the first or last column, so the current
        // column is put back below.
        const QModelIndex to = QTableView::moveCursor(a, m | Qt::ControlModifier);
        return to.isValid() && currentIndex().isValid() ? model()->index(to.row(), currentIndex().column()) : to;
    }
};

// The stock list with the table's own key rules on top: Home and End go to
// the first and last record, and Ctrl with a moving key moves the selection
// as the plain key does.
void playStock(QTableView& v, const Step& s)
{
    // Mouse steps need no adjusting: both tables get the same events.
    if (s.kind != Step::Key) {
        play(v, s);
        return;
    }
    const bool ctrl = s.modifiers.testFlag(Qt::ControlModifier);
    const bool shift = s.modifiers.testFlag(Qt::ShiftModifier);
    const bool homeEnd = s.key == Qt::Key_Home || s.key == Qt::Key_End;
    // With Ctrl held the stock view moves only the focus on Home and End. Dropping Ctrl from the
    // copy makes it extend the selection, while ctrl and shift above keep what the step asked for.
    Step asList = s;
    // Ctrl+Shift+Home/End extend as Shift does.
    if (homeEnd && ctrl && shift)
        asList.modifiers &= ~Qt::ControlModifier;
    play(v, asList);
    const bool moving = s.key == Qt::Key_PageUp || s.key == Qt::Key_PageDown || homeEnd || s.key == Qt::Key_Up
        || s.key == Qt::Key_Down;
    // Ctrl with a moving key left the stock selection where it was, so the row now focused is
    // selected in its place. Shift is left out because this would throw away the range it extends.
    if (moving && !shift && ctrl) {
        const QModelIndex c = v.selectionModel()->currentIndex();
        v.selectionModel()->select(c, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

std::vector<int> stockSelected(QTableView& v)
{
    // Filled in ascending row order, since the result is compared element by element with the
    // view's own list.
    std::vector<int> out;
    for (int r = 0; r < v.model()->rowCount(); ++r)
        if (v.selectionModel()->isRowSelected(r, QModelIndex()))
            out.push_back(r);
    return out;
}

// Lets a row list stand inside QCOMPARE: the macro would split a bare braced list at its commas,
// but not one inside a call's parentheses.
std::vector<int> rowsOf(std::initializer_list<int> rows)
{
    return std::vector<int>(rows);
}

} // namespace

// Qt Test runs the _data slot first, then its namesake once for each row of data. The slots share
// no members; each builds its own view.
class TestSelection : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheStockList_data();
    void sameAsTheStockList();
    void queriesAndCommands();
    void selectionFollowsRecordsThroughASort();
    void removedAndHiddenRowsLeaveTheSelection();
    void deselectingAPendingRangeRepaintsIt();
};

// The rows hold actions only, no expected result: the stock table supplies that when the steps are
// played.
void TestSelection::sameAsTheStockList_data()
{
    using S = Step;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    QTest::addColumn<QList<Step>>("steps");
    QTest::newRow("click, click") << QList<Step>{{S::Click, 3}, {S::Click, 7}};
    QTest::newRow("ctrl clicks add and take away")
        << QList<Step>{{S::Click, 3}, {S::Click, 7, ctrl}, {S::Click, 9, ctrl}, {S::Click, 3, ctrl}};
    // The anchor stays at 4: the first Shift+click gives 4 to 12, the second replaces that with 2
    // to 4.
    QTest::newRow("shift click from the anchor")
        << QList<Step>{{S::Click, 4}, {S::Click, 12, shift}, {S::Click, 2, shift}};
    QTest::newRow("ctrl then shift extends from the ctrl row")
        << QList<Step>{{S::Click, 2}, {S::Click, 10, ctrl}, {S::Click, 14, shift}, {S::Click, 20, ctrl | shift}};
    QTest::newRow("ctrl shift after deselecting")
        << QList<Step>{{S::Click, 5}, {S::Click, 9, shift}, {S::Click, 7, ctrl}, {S::Click, 12, ctrl | shift}};
    QTest::newRow("click on a selected row of many")
        << QList<Step>{{S::Click, 1}, {S::Click, 8, shift}, {S::Click, 5}};
    // Row 5 lies inside the selected 1 to 8, row 20 outside it, so both cases of a right click are
    // played.
    QTest::newRow("right click keeps a selection")
        << QList<Step>{{S::Click, 1}, {S::Click, 8, shift}, {S::RightClick, 5}, {S::RightClick, 20}};
    QTest::newRow("drag") << QList<Step>{{S::Click, 30}, {S::Drag, 3, {}, 9}, {S::Drag, 12, {}, 6}};
    // The second drag starts on row 12, which the first one selected, so it takes rows away; the
    // third starts on an unselected row and adds.
    QTest::newRow("ctrl drag selects, then deselects")
        << QList<Step>{{S::Click, 2}, {S::Drag, 10, ctrl, 14}, {S::Drag, 12, ctrl, 16}, {S::Drag, 3, ctrl, 1}};
    // The two Ctrl+Down steps bring the focus from 7 to 9. Three Ctrl+Space then toggle row 9 off,
    // on and off, so Shift+Up starts from a focused row that is not selected.
    QTest::newRow("shift arrows and ctrl space")
        << QList<Step>{{S::Click, 5},         {S::Key, 0, shift, 0, Qt::Key_Down}, {S::Key, 0, shift, 0, Qt::Key_Down},
                       {S::Key, 0, ctrl, 0, Qt::Key_Down}, {S::Key, 0, ctrl, 0, Qt::Key_Down},
                       {S::Key, 0, ctrl, 0, Qt::Key_Space}, {S::Key, 0, ctrl, 0, Qt::Key_Space},
                       {S::Key, 0, ctrl, 0, Qt::Key_Space}, {S::Key, 0, shift, 0, Qt::Key_Up}};
    QTest::newRow("select all, then ctrl click, then page down")
        << QList<Step>{{S::Click, 0}, {S::Key, 0, ctrl, 0, Qt::Key_A}, {S::Click, 6, ctrl}, {S::Key, 0, shift, 0, Qt::Key_PageDown},
                       {S::Key, 0, {}, 0, Qt::Key_Home}};
    // From anchor 5, Shift+End gives 5 to 39 and Shift+Home turns that into 0 to 5. Plain End
    // moves the anchor to 39, so Ctrl+Shift+Home selects all 40 rows and Ctrl+End leaves only the
    // last.
    QTest::newRow("shift end and home extend from the anchor")
        << QList<Step>{{S::Click, 5},         {S::Key, 0, shift, 0, Qt::Key_Down}, {S::Key, 0, shift, 0, Qt::Key_End},
                       {S::Key, 0, shift, 0, Qt::Key_Home}, {S::Key, 0, {}, 0, Qt::Key_End},
                       {S::Key, 0, ctrl | shift, 0, Qt::Key_Home}, {S::Key, 0, ctrl, 0, Qt::Key_End}};
}

void TestSelection::sameAsTheStockList()
{
    QFETCH(QList<Step>, steps);
    ScriptedUi ui;

    CRowvexView ours;
    ours.createColumns({"A", "B"});
    for (int r = 0; r < Rows; ++r)
        ours.insertRecord(r, std::vector<std::string>{std::to_string(r), "x"});

    QStandardItemModel stockModel(Rows, 2);
    ListLikeTable stock;
    stock.setModel(&stockModel);
    stock.setSelectionBehavior(QAbstractItemView::SelectRows);
    stock.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The cells of the standard model are editable, and a table view by default opens an editor on
    // any key, so Ctrl+Space would start editing instead of toggling the row.
    stock.setEditTriggers(QAbstractItemView::NoEditTriggers);
    stock.verticalHeader()->hide();

    // Both tables get the same size and row height because the stock Page Down moves by the height
    // of the viewport; here it reaches the last row.
    for (QTableView* v : {static_cast<QTableView*>(&ours), static_cast<QTableView*>(&stock)}) {
        v->resize(300, 2000); // every row on the screen: no scrolling
        v->verticalHeader()->setDefaultSectionSize(20);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
    }
    // Compared after every step, as each one builds on the selection, anchor and focus left by the
    // last; a difference shows at the step that caused it.
    for (int i = 0; i < steps.size(); ++i) {
        play(ours, steps[i]);
        playStock(stock, steps[i]);
        const std::vector<int> expected = stockSelected(stock);
        QCOMPARE(ours.selectedRows(), expected);
        QCOMPARE(ours.selectedCount(), int(expected.size()));
        // Asks about unselected rows too, so a row wrongly reported as selected is caught.
        for (int r = 0; r < Rows; ++r)
            QCOMPARE(ours.isRowSelected(r), std::count(expected.begin(), expected.end(), r) == 1);
        QCOMPARE(ours.focusedRow(), stock.currentIndex().row());
    }
}

void TestSelection::queriesAndCommands()
{
    CRowvexView v;
    v.createColumns({"A"});
    for (int r = 0; r < 20; ++r)
        v.insertRecord(r, std::vector<std::string>{std::to_string(r)});
    QItemSelection two;
    two.select(v.model()->index(4, 0), v.model()->index(6, 0));
    two.select(v.model()->index(10, 0), v.model()->index(10, 0));
    int notices = 0;
    connect(v.selectionModel(), &QItemSelectionModel::selectionChanged, &v, [&] { ++notices; });
    v.selectionModel()->select(two, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(v.selectedRows(), rowsOf({4, 5, 6, 10}));
    QCOMPARE(v.nextSelectedRow(0), 4);
    QCOMPARE(v.nextSelectedRow(7), 10);
    QCOMPARE(v.nextSelectedRow(11), -1);
    // Both ends belong to the range, and rows in it that were not selected do no harm: 5, 6 and 10
    // go, 4 stays.
    v.setRowsSelected(5, 12, false);
    QCOMPARE(v.selectedRows(), rowsOf({4}));
    // An end past the table is cut to the last row, 19.
    v.setRowsSelected(18, 99, true);
    QCOMPARE(v.selectedRows(), rowsOf({4, 18, 19}));
    v.selectionModel()->select(v.model()->index(4, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    QCOMPARE(v.selectedCount(), 2);
    v.clearSelection();
    QCOMPARE(v.selectedCount(), 0);
    QCOMPARE(v.nextSelectedRow(0), -1);
    // Five changes were made: the select, the two range calls, the toggle and the clear. More than
    // one notice for a change is allowed.
    QVERIFY(notices >= 5);
}

void TestSelection::selectionFollowsRecordsThroughASort()
{
    ScriptedUi ui;
    CRowvexView v;
    v.resize(500, 400);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.createColumns({"Id", "Key"});
    const int n = 5000;
    // 10007 is prime and larger than n, so no two keys are equal and the sort has no ties. Row 1
    // gets 7919 and row 2 gets 5831, so the sort really moves records.
    for (int r = 0; r < n; ++r)
        v.insertRecord(r, std::vector<std::string>{std::to_string(r), std::to_string((r * 7919) % 10007)});
    // The second half selected as a Shift+click does: one range still current.
    v.selectRow(n / 2);
    v.selectionModel()->select(QItemSelection(v.model()->index(n / 2, 0), v.model()->index(n - 1, 0)),
                               QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    // NoUpdate moves the focus to the last record without touching the selected range.
    v.selectionModel()->setCurrentIndex(v.model()->index(n - 1, 0), QItemSelectionModel::NoUpdate);
    QCOMPARE(v.selectedCount(), n - n / 2);

    installViewCommands(v);
    v.commands<SortCommands>()->sortByColumn(SortCommands::SortChange::Single, 1, 3, 1); // numbers
    QCOMPARE(v.selectedCount(), n - n / 2);
    // The count alone would also hold if the marks had stayed on row numbers. 2500 different ids,
    // none below 2500 or above 4999, can only be the records selected before the sort.
    std::set<int> ids;
    for (int r : v.selectedRows())
        ids.insert(std::stoi(std::string(v.recordAt(r).field(0))));
    QCOMPARE(int(ids.size()), n - n / 2);
    QCOMPARE(*ids.begin(), n / 2);
    QCOMPARE(*ids.rbegin(), n - 1);
    // The focus went with its record.
    QCOMPARE(v.recordAt(v.focusedRow()).field(0), std::to_string(n - 1));

    // The marks are what the list paints: a selected row is drawn highlighted.
    v.viewport()->repaint();
    // The first visible row, wherever the view is scrolled to after the sort.
    const int top = v.rowAt(0);
    const QImage shot = v.viewport()->grab().toImage();
    for (int r = top; r < top + 5; ++r) {
        const QRect cell = v.visualRect(v.model()->index(r, 1));
        // Sampled near the right edge of the cell to read its background and not its digits.
        const QColor c = shot.pixelColor(cell.right() - 3, cell.center().y());
        const QColor highlight = v.palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(c == highlight, v.isRowSelected(r));
    }
}

void TestSelection::deselectingAPendingRangeRepaintsIt()
{
    CRowvexView v;
    v.createColumns({"A"});
    for (int r = 0; r < 20; ++r)
        v.insertRecord(r, std::vector<std::string>{std::to_string(r)});
    // Rows 2-4 selected by a range still current (as a drag leaves it), and
    // row 9 by a settled mark; then each case cleared.
    for (const bool alsoMarked : {false, true}) {
        v.clearSelection();
        if (alsoMarked)
            v.setRowsSelected(9, 9, true);
        v.selectionModel()->select(QItemSelection(v.model()->index(2, 0), v.model()->index(4, 0)),
                                   QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
        QVERIFY(v.isRowSelected(3));
        QItemSelection told;
        // Connected only after the rows are selected, so told gathers just what the clearing
        // reports. Both lists are merged, and over several signals if need be.
        const auto c = connect(v.selectionModel(), &QItemSelectionModel::selectionChanged, &v,
                               [&](const QItemSelection& a, const QItemSelection& b) {
                                   told.merge(a, QItemSelectionModel::Select);
                                   told.merge(b, QItemSelectionModel::Select);
                               });
        v.clearSelection();
        // The lambda holds a reference to told, which ends with this pass; left connected, it
        // would write to a dead object in the next one.
        disconnect(c);
        QCOMPARE(v.selectedCount(), 0);
        QVERIFY(!v.isRowSelected(3));
        // The view repaints what it is told of: the rows that were selected.
        QVERIFY(told.contains(v.model()->index(3, 0)));
        // Row 9 must be reported when it was marked and left out when it was not, so reporting the
        // whole table would fail as well.
        QCOMPARE(told.contains(v.model()->index(9, 0)), alsoMarked);
    }
}

void TestSelection::removedAndHiddenRowsLeaveTheSelection()
{
    CRowvexView v;
    v.createColumns({"A"});
    for (int r = 0; r < 10; ++r)
        v.insertRecord(r, std::vector<std::string>{std::to_string(r)});
    v.setRowsSelected(2, 6, true);
    v.recordModel()->removeRows({3, 4});
    QCOMPARE(v.selectedRows(), rowsOf({2, 3, 4})); // "2", "5", "6"
    // Eight entries, one for each record left after two of the ten were removed.
    std::vector<bool> keep(8, true);
    keep[2] = false; // hides "2"
    v.recordModel()->listSubset(keep);
    QCOMPARE(v.selectedRows(), rowsOf({2, 3}));
    v.recordModel()->listAll();
    // The record "2" is listed again but comes back unselected, so the count stays at two and does
    // not return to three.
    QCOMPARE(v.selectedCount(), 2);
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
