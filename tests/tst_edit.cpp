#include "app/CMainFrame.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "support/TestFiles.h"
#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "edit/CCellEdit.h"
#include "edit/CFieldEditDlg.h"
#include "edit/CRecordEditDlg.h"
#include "edit/ColumnCommands.h"
#include "edit/FieldEditing.h"
#include "edit/RecordCommands.h"
#include "res/Commands.h"
#include "support/ScriptedUi.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"
#include "table/ViewMenuHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {
using Rows = std::vector<int>;

// Records the popups a view asks for instead of showing them.
class MenuRecorder : public ViewMenuHost {
public:
    // The recorder registers itself for as long as it lives, so it has to be created before the
    // events whose popups a test wants to see.
    MenuRecorder() { install(this); }
    // Unregisters the recorder, which is a local of the test, so that no pointer to it stays
    // installed once the test returns.
    ~MenuRecorder() override { install(nullptr); }
    void showViewMenu(CRowvexView&, const QPoint&, Popup popup) override { popups.append(int(popup)); }
    QList<int> popups;
};

// Field 0 of every row, comma-separated.
QString column0(const CRowvexView& v)
{
    // Walks the rows of the view, not the whole table, so the result shows the displayed order and
    // leaves out records hidden by a filter: with records 1, 3 and 4 listed it gives "1,3,4".
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out.append(QString::fromStdString(std::string(v.recordAt(r).field(0))));
    return out.join(u',');
}
} // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data supplies the rows for the test of the same name without the suffix, and init and cleanup
// are run around every one of those rows, so no row sees the table of the row before.
class TestEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void rowMovesKeepTheListAcross();
    void contextCells();
    void headerTip();
    void doubleClick_data();
    void doubleClick();
    void deleteScattered();
    void deleteAnswerNo();
    void duplicateFocused();
    void moveAtEdges();
    void formTitleAndNewRecord();
    void formFollowsItsRecord();
    void editorsKeepUnchangedBytes_data();
    void editorsKeepUnchangedBytes();
    void cellEditWalk();
    void cellEditKeys_data();
    void cellEditKeys();
    void typedTextInTheDocumentsEncoding();
    void cellEditScrollsAcross_data();
    void cellEditScrollsAcross();
    void fieldWindowSteps();
    void undoEachKind();
    void undoMoveAndEditFiltered();
    void frameEndsEditFirst();
    void fileChangeWaitsForTheForm();
    void contextMenuSharesActions();

private:
    // Ten records "0".."9" of three columns "c0".."c2"; rows selected as given.
    void fill(int rows = 10, int columns = 3);
    // The first row given also receives the focus, so the order of the list matters to commands
    // that work on the focused record.
    void select(const Rows& rows);
    // Runs a command through the view's routing, as the frame does.
    void run(int id) { view->runCommand(id); }

    // Members are destroyed from the last to the first, so even without cleanup the view would go
    // before the document and the document before the scripted dialogs.
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CRowvexDoc> doc;
    std::unique_ptr<CRowvexView> view;
    // Neither pointer owns anything: both are fetched anew by init from the view it has just built
    // and must not be used once that view is gone.
    RecordCommands* records = nullptr;
    FieldEditing* fields = nullptr;
};

void TestEdit::init()
{
    // The settings are shared by the whole process and doubleClick changes them, so they return to
    // their defaults before every test and data row.
    FrameSettings::current() = FrameSettings();
    ui = std::make_unique<ScriptedUi>();
    doc = std::make_unique<CRowvexDoc>();
    view = std::make_unique<CRowvexView>();
    doc->attach(nullptr, view.get());
    installViewCommands(*view); // as the document manager does
    // Found by type among the commands installed just above, so the lookup has to come after the
    // installation.
    records = view->commands<RecordCommands>();
    fields = view->commands<FieldEditing>();
    // Stops here if a command set is missing, because the tests use both pointers without looking.
    // The view must also hand out the very same field editor that the tests talk to.
    QVERIFY(records && fields && view->cellEditing() == fields);
    // A fixed size that the scrolling tests count on: it leaves a list about 480 px wide, narrower
    // than the twelve columns of 100 px they set up.
    view->resize(500, 300);
    view->show();
    // Key handling and focus depend on an active, exposed window, so the test waits for the window
    // before sending it anything.
    QApplication::setActiveWindow(view.get());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestEdit::cleanup()
{
    // Takes things down in the reverse of init's order: the view goes while the document it is
    // attached to still exists, and the scripted dialogs outlast both.
    view.reset();
    doc.reset();
    ui.reset();
}

// Loads a table whose texts tell where they came from. Column 0 holds the row number and the
// others "f", row and column, so fill(3) makes row 1 "1", "f11", "f12". The numbers are simply
// joined, so in wide tables a text may occur twice: row 1 column 11 and row 11 column 1 are both
// "f111".
void TestEdit::fill(int rows, int columns)
{
    std::vector<std::string> titles;
    for (int c = 0; c < columns; ++c)
        titles.push_back("c" + std::to_string(c));
    // Clearing first lets a test call this a second time with another shape, as
    // formFollowsItsRecord does.
    view->clearTable();
    view->createColumns(titles);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> f;
        for (int c = 0; c < columns; ++c)
            f.push_back(c == 0 ? std::to_string(r) : "f" + std::to_string(r) + std::to_string(c));
        view->insertRecord(r, f);
    }
    view->setTableLoaded(true);
    // Done last, since the tests read the modified flag to learn whether their own action changed
    // the document. They also expect the undo history to be empty at this point.
    view->setModified(false);
}

// Replaces the selection by the given rows, which need not be adjacent, by adding them one at a
// time to an empty selection.
void TestEdit::select(const Rows& rows)
{
    view->clearSelection();
    for (int r : rows)
        view->setRowsSelected(r, r, true);
    // NoUpdate moves the focus without touching the rows just selected; a plain change of the
    // current index could reduce them to one. With an empty list the focus stays where it was.
    if (!rows.empty())
        view->selectionModel()->setCurrentIndex(view->model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

// ---- view interaction ----

void TestEdit::keys_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("dialogs");  // dialog titles run
    QTest::addColumn<QStringList>("messages"); // message texts shown
    QTest::addColumn<Rows>("selectedAfter");

    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    // Titles count from 1, so row 2 of 10 reads "n. 3/10".
    QTest::newRow("Enter on a row") << 10 << Rows{2} << int(Qt::Key_Return) << none
                                    << QStringList{"Правка записи n. 3/10"} << QStringList{} << Rows{2};
    QTest::newRow("Enter without rows") << 0 << Rows{} << int(Qt::Key_Return) << none << QStringList{}
                                        << QStringList{} << Rows{};
    // A new record is numbered one past the last, 11 in a table of 10, and its title carries no
    // total. As the form is rejected, the selection stays on row 2.
    QTest::newRow("Insert") << 10 << Rows{2} << int(Qt::Key_Insert) << none
                            << QStringList{"Правка новой записи n. 11"} << QStringList{} << Rows{2};
    // The count in the question is the number of selected rows. The answer is No, so both rows
    // stay selected.
    QTest::newRow("Delete asks") << 10 << Rows{1, 3} << int(Qt::Key_Delete) << none << QStringList{}
                                 << QStringList{"Удалить 2 Запись(и) ?"} << Rows{1, 3};
    // The step starts from the focused row, which is the first one given: 2 + 1 = 3, and the three
    // selected rows shrink to that one.
    QTest::newRow("Ctrl+Down moves the selection") << 10 << Rows{2, 3, 4} << int(Qt::Key_Down) << ctrl
                                                   << QStringList{} << QStringList{} << Rows{3};
    QTest::newRow("Ctrl+End to the last") << 10 << Rows{2} << int(Qt::Key_End) << ctrl << QStringList{}
                                          << QStringList{} << Rows{9};
    QTest::newRow("End as in a list") << 10 << Rows{2} << int(Qt::Key_End) << none << QStringList{}
                                      << QStringList{} << Rows{9};
    QTest::newRow("Home as in a list") << 10 << Rows{5} << int(Qt::Key_Home) << none << QStringList{}
                                       << QStringList{} << Rows{0};
    // Extends from the focused row 7 to the last row, 9; the row below does the same upwards, from
    // 2 to 0.
    QTest::newRow("Shift+End extends to the last") << 10 << Rows{7} << int(Qt::Key_End) << int(Qt::ShiftModifier)
                                                   << QStringList{} << QStringList{} << Rows{7, 8, 9};
    QTest::newRow("Shift+Home extends to the first") << 10 << Rows{2} << int(Qt::Key_Home) << int(Qt::ShiftModifier)
                                                     << QStringList{} << QStringList{} << Rows{0, 1, 2};
    QTest::newRow("Ctrl+Shift+End extends too") << 10 << Rows{7} << int(Qt::Key_End)
                                                << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringList{}
                                                << QStringList{} << Rows{7, 8, 9};
    QTest::newRow("Ctrl+Left not special") << 10 << Rows{2, 3} << int(Qt::Key_Left) << ctrl << QStringList{}
                                           << QStringList{} << Rows{2, 3};
}

void TestEdit::keys()
{
    QFETCH(int, rows);
    QFETCH(Rows, selected);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, messages);
    QFETCH(Rows, selectedAfter);
    fill(rows);
    select(selected);
    QStringList titles;
    // Two handlers are queued although at most one dialog is expected, so that a second one would
    // add its title to the list and fail the comparison. Rows that expect no dialog leave both
    // unused.
    for (int i = 0; i < 2; ++i)
        ui->queueDialog([&titles](QDialog& d) {
            titles.append(d.windowTitle());
            return int(QDialog::Rejected);
        });
    // Used by the Delete row; the answer No is what lets every row of the data end with an
    // unmodified document.
    ui->queueAnswer(Ui::AnswerNo);
    QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(titles, dialogs);
    QCOMPARE(ui->messageTexts(), messages);
    QCOMPARE(view->selectedRows(), selectedAfter);
    // Keys held with Ctrl alone must move the focus together with the selection. Ctrl+Left is left
    // out because it selects nothing new.
    if (!selectedAfter.empty() && modifiers == int(Qt::ControlModifier) && key != Qt::Key_Left)
        QCOMPARE(view->focusedRow(), selectedAfter.front());
    // Home and End keep the focus in its column, as a list has none.
    if (key == Qt::Key_Home || key == Qt::Key_End)
        QCOMPARE(view->currentIndex().column(), 0);
    QVERIFY(!doc->isModified());
}

// Going to another record must not scroll the list sideways, whether the move comes from a key, a
// click or a call.
void TestEdit::rowMovesKeepTheListAcross()
{
    fill(40, 12);
    for (int c = 0; c < 12; ++c)
        view->setColumnWidthAt(c, 100);
    // The range of the scroll bar follows the new column widths only when pending events are
    // handled; before that, a value of 300 could be cut back to a smaller maximum.
    QCoreApplication::processEvents();
    view->setFocus();
    select({3});
    QScrollBar* across = view->horizontalScrollBar();
    across->setValue(300);
    // Makes sure the starting offset was really taken, as the later comparisons would prove
    // nothing without it.
    QCOMPARE(across->value(), 300);
    // Keys and a click that go to another record leave the list where it is.
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier},
             {Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_Home, Qt::NoModifier}}) {
        QTest::keyClick(view.get(), key, modifiers);
        QCOMPARE(across->value(), 300);
    }
    // The last key was Home, so the list is back at the top and row 5 can be clicked. Column 4
    // spans 400 to 500, which at an offset of 300 is 100 to 200 in the window.
    QCOMPARE(view->focusedRow(), 0);
    const QPoint cell = view->visualRect(view->model()->index(5, 4)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCOMPARE(view->focusedRow(), 5);
    QCOMPARE(across->value(), 300);
    view->selectRow(8);
    QCOMPARE(across->value(), 300);
}

// The context row doubles as a code: 0 and up is a record, -1 is the area below the records and -2
// the header. The three events sent here cover one case each.
void TestEdit::contextCells()
{
    MenuRecorder menus;
    fill(3);
    select({1});
    // Below the last row: the edit popup with no row, the selection kept.
    const QPoint below(20, view->visualRect(view->model()->index(2, 0)).bottom() + 30);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, view->viewport()->mapToGlobal(below));
    QApplication::sendEvent(view->viewport(), &empty);
    QCOMPARE(view->contextRow(), -1);
    QCOMPARE(view->selectedRows(), Rows{1});
    // On the header: row -2 and the column under the pointer.
    CRowvexHeader* h = view->header();
    const QPoint onSecond(h->sectionViewportPosition(1) + 5, h->height() / 2);
    QContextMenuEvent header(QContextMenuEvent::Mouse, onSecond, h->mapToGlobal(onSecond));
    QApplication::sendEvent(h->viewport(), &header);
    QCOMPARE(view->contextRow(), -2);
    QCOMPARE(view->contextColumn(), 1);
    // On a cell.
    const QPoint cell = view->visualRect(view->model()->index(2, 2)).center();
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &onCell);
    QCOMPARE(view->contextRow(), 2);
    QCOMPARE(view->contextColumn(), 2);
    // One popup was requested per event and in the same order, and the area below the rows asks
    // for the same popup as a cell does.
    QCOMPARE(menus.popups, QList<int>({ViewMenuHost::EditPopup, ViewMenuHost::ColumnPopup, ViewMenuHost::EditPopup}));
}

void TestEdit::headerTip()
{
    fill(3);
    CRowvexHeader* h = view->header();
    QCOMPARE(h->tipTimer().interval(), 400);
    const QPoint at(h->sectionViewportPosition(1) + 5, h->height() / 2);
    QTest::mouseMove(h->viewport(), at);
    // The event is also built and delivered by hand, so the header gets a move even where moving
    // the pointer alone brings none.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), h->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &move);
    QVERIFY(h->tipTimer().isActive());
    // The tip must wait for the timer, so nothing may be visible right after the move. The two
    // seconds allowed next leave ample room over the interval of 400 ms.
    QVERIFY(!QToolTip::isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    QCOMPARE(QToolTip::text(), QStringLiteral("Кликнуть для сортировки"));
    // The tip window belongs to the application, not to this view, so it is closed here to keep it
    // out of the tests that follow.
    QToolTip::hideText();
}

void TestEdit::doubleClick_data()
{
    QTest::addColumn<int>("subEdit");
    QTest::addColumn<bool>("onCell");
    QTest::addColumn<QString>("dialog"); // title of the dialog run, or ""
    QTest::addColumn<bool>("cellEditor");
    // The double click lands on row 1, column 1 of three rows, hence record "2/3" in the form's
    // title here and column "c1" in that of the field window two rows further down.
    QTest::newRow("0 record form") << 0 << true << "Правка записи n. 2/3" << false;
    QTest::newRow("1 in place") << 1 << true << "" << true;
    QTest::newRow("2 field window") << 2 << true << "Правка записи n. 2 - c1" << false;
    QTest::newRow("3 nothing") << 3 << true << "" << false;
    QTest::newRow("1 off the rows") << 1 << false << "" << false;
}

void TestEdit::doubleClick()
{
    QFETCH(int, subEdit);
    QFETCH(bool, onCell);
    QFETCH(QString, dialog);
    QFETCH(bool, cellEditor);
    fill(3);
    FrameSettings::current().subEdit = std::uint8_t(subEdit);
    QString title;
    // Queued for every setting, so a dialog that should not open would leave its title behind.
    // Where none runs, the title stays empty and equals the "" of the data.
    ui->queueDialog([&title](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    });
    const QRect cell = view->visualRect(view->model()->index(1, 1));
    // Row 2 is the last one, so a point 60 px under row 1 is clear of the records as long as a row
    // is lower than that.
    const QPoint at = onCell ? cell.center() : QPoint(cell.center().x(), cell.bottom() + 60);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(title, dialog);
    QCOMPARE(fields->isCellEditOpen(), cellEditor);
    // The state from which commands are enabled has to agree with the field editor about whether a
    // cell is being edited.
    QCOMPARE(view->commandState().editOpen(), cellEditor);
}

// ---- record commands ----

void TestEdit::deleteScattered()
{
    // With rows 4, 5 and 7 gone, seven records remain and the record that was row 6 moves up to
    // row 4. The selection goes to the place of the first deleted row, or to the last row if that
    // place no longer exists.
    fill(10);
    select({4, 5, 7});
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].text, QStringLiteral("Удалить 3 Запись(и) ?"));
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Удалить"));
    QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
    // No is preselected, so pressing Enter in the question deletes nothing.
    QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,6,8,9"));
    QCOMPARE(view->selectedRows(), Rows{4}); // the former row 6
    QCOMPARE(view->focusedRow(), 4);
    QVERIFY(doc->isModified());

    // The last rows: the new last row is selected.
    select({5, 6});
    // Rows 5 and 6 now hold the records "8" and "9". Five records remain, row 5 no longer exists,
    // and the selection ends on row 4.
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,6"));
    QCOMPARE(view->selectedRows(), Rows{4});
    // All of them: nothing left, nothing selected.
    select({0, 1, 2, 3, 4});
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    QCOMPARE(view->rowCount(), 0);
    QCOMPARE(view->selectedCount(), 0);
    // Three steps back: the loaded table, not modified.
    for (int i = 0; i < 3; ++i)
        run(Commands::Undo);
    // One step back for each of the three deletions, so scattered rows deleted together count as a
    // single step. Reaching the state that was loaded also clears the modified flag.
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,4,5,6,7,8,9"));
    QVERIFY(!doc->isModified());
}

void TestEdit::deleteAnswerNo()
{
    fill(4);
    select({1});
    ui->queueAnswer(Ui::AnswerNo);
    run(Commands::DeleteRecords);
    QCOMPARE(view->rowCount(), 4);
    QVERIFY(!doc->isModified());
    // Rows but none selected: the box counts 0 and Yes only marks the table.
    view->clearSelection();
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    // The message of the first question is still in the list, so the newest one is read.
    QCOMPARE(ui->messages.last().text, QStringLiteral("Удалить 0 Запись(и) ?"));
    QCOMPARE(view->rowCount(), 4);
    QVERIFY(doc->isModified());
}

void TestEdit::duplicateFocused()
{
    fill(5);
    select({1, 3});
    // select() put the focus on row 1; this moves it to row 3 and keeps both rows selected, which
    // shows that the focused record is copied and not the selection.
    view->selectionModel()->setCurrentIndex(view->model()->index(3, 0), QItemSelectionModel::NoUpdate);
    run(Commands::DuplicateRecord);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4"));
    QCOMPARE(view->selectedRows(), Rows{4});
    QCOMPARE(view->focusedRow(), 4);
    // The table has six rows by now, so row 5 is the last and holds "4".
    view->selectionModel()->setCurrentIndex(view->model()->index(5, 0), QItemSelectionModel::NoUpdate);
    run(Commands::DuplicateRecord); // the last row: the copy is the new last row
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4,4"));
    run(Commands::AddRecord);
    QCOMPARE(view->rowCount(), 8);
    // The new record must have all three fields, not merely read as empty, hence the check of its
    // size.
    QVERIFY(view->recordAt(7).field(1).empty() && view->recordAt(7).size() == 3);
    QCOMPARE(view->selectedRows(), Rows{7});
    // Takes back the added record and then both copies, which returns to the loaded table.
    run(Commands::Undo);
    run(Commands::Undo);
    run(Commands::Undo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,4"));
    QVERIFY(!doc->isModified());
    run(Commands::Redo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4"));
}

void TestEdit::moveAtEdges()
{
    fill(4);
    // Sorted by column 0: a move drops the keys, its undo puts them back.
    view->setContext(-2, 0, false);
    // The sort works on the column of the context set just before, here a header context on column
    // 0. The ids of the sort types follow one another, so this picks the third.
    run(Commands::SortTypeFirst + 2);
    QCOMPARE(view->sortKeys().column[0], 0);
    // Starts from an unmodified document, so the check at the end of the test speaks for the moves
    // alone.
    view->setModified(false);

    select({0});
    QVERIFY(!view->commandState().rowCount == 0);
    run(Commands::MoveRecordUp); // row 0: nothing
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3"));
    run(Commands::MoveRecordDown);
    QCOMPARE(column0(*view), QStringLiteral("1,0,2,3"));
    QCOMPARE(view->selectedRows(), Rows{1});
    QCOMPARE(view->focusedRow(), 1);
    // A sort column of -1 means there is no key: after a move by hand the rows no longer follow
    // the sort.
    QCOMPARE(view->sortKeys().column[0], -1);
    select({3});
    // A move that does nothing must not leave an undo step either. The single Undo below has to
    // take back the earlier move of row 0.
    run(Commands::MoveRecordDown); // the last row: nothing
    QCOMPARE(column0(*view), QStringLiteral("1,0,2,3"));
    run(Commands::Undo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3"));
    QCOMPARE(view->sortKeys().column[0], 0);
    QVERIFY(!doc->isModified());
}

// ---- record form ----

void TestEdit::formTitleAndNewRecord()
{
    // The forms in this test are never shown; they are created directly and driven through their
    // methods, so no dialog has to be queued.
    fill(10);
    CRecordEditDlg open(*view, 2);
    QCOMPARE(open.windowTitle(), QStringLiteral("Правка записи n. 3/10"));
    QCOMPARE(open.editBox(0)->text(), QStringLiteral("2"));
    QVERIFY(!open.resortBox()->isEnabled()); // unsorted table

    // Row -1 stands for a record that does not exist yet.
    CRecordEditDlg fresh(*view, -1);
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Правка новой записи n. 11"));
    // Apply turns the form into an ordinary one for the appended record. That is what makes the
    // second Apply change row 10 instead of adding row 11.
    fresh.apply(); // all fields empty: one empty record at the end
    QCOMPARE(view->rowCount(), 11);
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Правка записи n. 11/11"));
    fresh.editBox(1)->setText(QStringLiteral("typed"));
    fresh.apply(); // the same record again, not a second one
    QCOMPARE(view->rowCount(), 11);
    QVERIFY(view->recordAt(10).field(1) == "typed");
    QCOMPARE(view->selectedRows(), Rows{10});

    // New record, Next without typing: row 0, nothing appended.
    CRecordEditDlg stepping(*view, -1);
    // An untouched new record is dropped on stepping away, and the step leads to row 0.
    stepping.next();
    QCOMPARE(stepping.windowTitle(), QStringLiteral("Правка записи n. 1/11"));
    QCOMPARE(view->rowCount(), 11);
    // OK without a change marks nothing.
    view->setModified(false);
    stepping.ok();
    QVERIFY(!doc->isModified());
}

void TestEdit::formFollowsItsRecord()
{
    // The edit boxes follow the display order. After the drag it is c2, c0, c1, so box 0 belongs
    // to column 2, box 1 to column 0 and box 2 to column 1.
    fill(5);
    // Columns dragged: the first line shows column 2 and stores into it.
    view->header()->moveSection(2, 0);
    // Sorted by column 1 descending order of its text; the form re-sorts.
    view->setContext(-2, 1, false);
    run(Commands::SortTypeFirst); // general on column 1
    CRecordEditDlg dlg(*view, 0);
    QCOMPARE(dlg.editBox(0)->text(), QStringLiteral("f02"));
    QVERIFY(dlg.resortBox()->isEnabled());
    dlg.resortBox()->setChecked(true);
    dlg.editBox(1)->setText(QStringLiteral("zz")); // column 0 now sorts last... by column 1
    // "zz" sorts after the remaining "f11" to "f41", so the re-sort on Apply carries the record
    // from row 0 to row 4.
    dlg.editBox(2)->setText(QStringLiteral("zz")); // column 1: the record goes to the end
    dlg.apply();
    // The form still shows the same record, now at the last row.
    QCOMPARE(dlg.row(), 4);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Правка записи n. 5/5"));
    QVERIFY(view->recordAt(4).field(1) == "zz");
    // The untouched "f02" identifies the record: it is the one the form was opened on, not another
    // that slid into its place.
    QVERIFY(view->recordAt(4).field(2) == "f02");
    dlg.previous();
    QCOMPARE(dlg.row(), 3);

    // 250 columns: the form scrolls instead of growing past the screen.
    fill(2, 250);
    CRecordEditDlg wide(*view, 0);
    QVERIFY(wide.height() < 2000);
    // The content is taller than the visible part, so the form needs its scroll area to reach the
    // lower fields.
    QVERIFY(wide.form()->widget()->sizeHint().height() > wide.form()->viewport()->height());
}

// ---- field editors keep what was not changed ----

void TestEdit::editorsKeepUnchangedBytes_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("40 kB") << QByteArray(40 * 1024, 'x');
    // The bytes ff and fe never occur in UTF-8 and the final c3 lacks its second byte, so decoding
    // such text and encoding it again would not give the same bytes back.
    QTest::newRow("invalid in the display encoding") << QByteArray("a\xff\xfe b\xc3");
    QTest::newRow("line feed inside") << QByteArray("one\ntwo\r\nthree");
}

// Opens the same field in the record form, the field window and the cell editor in turn and
// confirms each without typing. The stored bytes, the modified flag and the undo history must all
// stay as they were.
void TestEdit::editorsKeepUnchangedBytes()
{
    QFETCH(QByteArray, field);
    fill(2);
    RecordModel& m = *view->recordModel();
    const std::string bytes(field.constData(), std::size_t(field.size()));
    // Written straight into the model, so it adds no undo step and the count of 0 checked below
    // holds.
    m.setField(1, 1, bytes);
    view->setModified(false);

    CRecordEditDlg form(*view, 1);
    QCOMPARE(form.editBox(1)->text().size() >= 3, true);
    form.ok();
    CFieldEditDlg window(*view, *fields, 1, 1);
    window.store();
    fields->editCellInPlace(1, 1);
    QVERIFY(fields->isCellEditOpen());
    QTest::keyClick(fields->cellEditor(), Qt::Key_Return);
    QVERIFY(!fields->isCellEditOpen());
    QVERIFY(view->recordAt(1).field(1) == bytes);
    QVERIFY(!doc->isModified());
    QCOMPARE(view->undoStack().count(), 0);

    // A pasted line feed in a one-line editor becomes a space.
    fields->editCellInPlace(0, 2);
    CCellEdit* e = fields->cellEditor();
    QVERIFY(e);
    e->selectAll();
    e->insert(QStringLiteral("a\nb"));
    emit e->textEdited(e->text());
    QTest::keyClick(e, Qt::Key_Return);
    // One line feed gives one space here, whereas a line break from the field window becomes two
    // spaces when the table has no quote character, as fieldWindowSteps expects.
    QVERIFY(view->recordAt(0).field(2) == "a b");
}

void TestEdit::cellEditWalk()
{
    fill(3);
    fields->editCellInPlace(1, 2);
    QVERIFY(fields->isCellEditOpen());
    QCOMPARE(view->selectedRows(), Rows{1});
    // Tab on the last column wraps to column 0 of the same row, storing first.
    QTest::keyClicks(fields->cellEditor(), "new");
    // Tab must store before it moves on. The next editor may open only after control returns to
    // the event loop, so the test waits for it and asks for the editor again instead of keeping a
    // pointer.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Tab);
    QVERIFY(view->recordAt(1).field(2) == "new");
    QTRY_VERIFY(fields->isCellEditOpen());
    // The editor covers its cell exactly, so its geometry tells which cell is being edited.
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(1, 0)));
    // Shift+Tab on column 0: the last column.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(1, 2)));
    // Down on the last row stays on its cell.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Down);
    QTRY_VERIFY(fields->isCellEditOpen());
    // The first Down went from row 1 to row 2, the last; this one has nowhere to go and opens the
    // editor on the same cell again.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Down);
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(2, 2)));
    // Esc: nothing stored, no further edit.
    QTest::keyClicks(fields->cellEditor(), "dropped");
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
    QVERIFY(!fields->isCellEditOpen());
    // Gives a delayed editor the chance to appear, so the second check would notice one.
    QTest::qWait(10);
    QVERIFY(!fields->isCellEditOpen());
    QVERIFY(view->recordAt(2).field(2) == "f22");
    // Ctrl+Z inside the editor is the editor's own.
    fields->editCellInPlace(0, 1);
    CCellEdit* e = fields->cellEditor();
    QTest::keyClicks(e, "abc");
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(e->text() != QStringLiteral("abc"));
    QTest::keyClick(e, Qt::Key_Escape);
    // Walking through cells without typing adds no steps, and neither do the two edits dropped
    // with Esc.
    QCOMPARE(view->undoStack().count(), 1); // only the Tab's store
    run(Commands::Undo);
    QVERIFY(view->recordAt(1).field(2) == "f12");
    QVERIFY(!doc->isModified());
}

void TestEdit::cellEditKeys_data()
{
    // 30 rows of 4 columns; the edit opens on (10, 1). Next cell: (-1, -1) for
    // no new edit, (-2, -2) for the same edit still open.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    // From cell (10, 1) Up gives (9, 1). With Ctrl, the page keys go to row 0 or 29 of the same
    // column, and Home and End to column 0 or 3 of the same row.
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 9 << 1;
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << 0 << 1;
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << 29 << 1;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << 10 << 0;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << 10 << 3;
    QTest::newRow("Enter stores, no new edit") << int(Qt::Key_Return) << none << -1 << -1;
    QTest::newRow("Home edits the text") << int(Qt::Key_Home) << none << -2 << -2;
    QTest::newRow("Left edits the text") << int(Qt::Key_Left) << none << -2 << -2;
}

void TestEdit::cellEditKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QFETCH(int, column);
    fill(30, 4);
    fields->editCellInPlace(10, 1);
    // Kept so that the rows marked -2 can check that the very same editor is still open, not a new
    // one over the same cell.
    CCellEdit* first = fields->cellEditor();
    QVERIFY(first);
    // setText does not emit textEdited, so the editor has to notice a changed text without relying
    // on that signal.
    first->setText(QStringLiteral("typed"));
    QTest::keyClick(first, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (row == -2) {
        QCOMPARE(fields->cellEditor(), first);
        QTest::keyClick(first, Qt::Key_Escape);
        // Esc drops the typed text; "f101" is what fill put into row 10, column 1.
        QVERIFY(view->recordAt(10).field(1) == "f101");
        return;
    }
    QVERIFY(view->recordAt(10).field(1) == "typed"); // stored before moving on
    if (row == -1) {
        // An editor for a next cell could still open from the event loop, so it gets 20 ms before
        // the test concludes that there is none.
        QTest::qWait(20);
        QVERIFY(!fields->isCellEditOpen());
        return;
    }
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(row, column)));
    QCOMPARE(view->focusedRow(), row);
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
}

void TestEdit::typedTextInTheDocumentsEncoding()
{
    fill(3);
    view->setEncoding(text::Encoding::fromCodePage(1251));
    view->recordModel()->setField(1, 1, "\xc8\xe2\xe0\xed"); // Иван
    view->setModified(false);
    // The message names the first character that cannot be written, although the word used below
    // has others that windows-1251 lacks as well.
    const QString refusal = QStringLiteral("Символ «Ł» нельзя записать в кодировке windows-1251.");
    const auto field = [this](int row, int column) { return std::string(view->recordAt(row).field(std::size_t(column))); };

    // In place: Cyrillic goes in as windows-1251 bytes.
    fields->editCellInPlace(1, 1);
    QCOMPARE(fields->cellEditor()->text(), QStringLiteral("Иван"));
    fields->cellEditor()->setText(QStringLiteral("Пётр"));
    QTest::keyClick(fields->cellEditor(), Qt::Key_Return);
    // Four letters become four bytes, one for each, as the encoding is a single-byte one.
    QCOMPARE(field(1, 1), std::string("\xcf\xb8\xf2\xf0"));
    // A character the encoding lacks: refused with the message, nothing
    // stored, no step to the next cell; the edit opens again with the text.
    fields->editCellInPlace(0, 1);
    fields->cellEditor()->setText(QStringLiteral("Łódź"));
    QTest::keyClick(fields->cellEditor(), Qt::Key_Tab);
    QCOMPARE(ui->messageTexts(), QStringList{refusal});
    QCOMPARE(field(0, 1), std::string("f01"));
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(0, 1)));
    QCOMPARE(fields->cellEditor()->text(), QStringLiteral("Łódź"));
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
    // The accepted store is the only step; the refused text left none.
    QCOMPARE(view->undoStack().count(), 1);

    // The field window stays on its field.
    ui->clear();
    CFieldEditDlg window(*view, *fields, 1, 2);
    window.editBox()->setPlainText(QStringLiteral("Łódź"));
    // Refused like any other store, so the window does not move on. The click below tries the same
    // text a second time, which is why two messages are expected.
    window.nextField();
    QCOMPARE(window.column(), 2);
    window.findChild<QPushButton*>(QStringLiteral("button1"))->click();
    QCOMPARE(window.result(), 0);
    QCOMPARE(ui->messageTexts(), QStringList({refusal, refusal}));
    QCOMPARE(field(1, 2), std::string("f12"));

    // The record form stores none of its fields and stays open.
    ui->clear();
    CRecordEditDlg form(*view, 2);
    form.editBox(0)->setText(QStringLiteral("Тверь"));
    form.editBox(2)->setText(QStringLiteral("Łódź"));
    form.ok();
    QCOMPARE(form.result(), 0);
    QCOMPARE(ui->messageTexts(), QStringList{refusal});
    // Box 0 held text the encoding can write, but it is not stored alone: one refused field holds
    // back the whole record.
    QCOMPARE(field(2, 0), std::string("2"));
    QCOMPARE(form.editBox(2)->text(), QStringLiteral("Łódź"));
    form.editBox(2)->setText(QStringLiteral("Лодзь"));
    form.ok();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(field(2, 0), std::string("\xd2\xe2\xe5\xf0\xfc"));
    QCOMPARE(field(2, 2), std::string("\xcb\xee\xe4\xe7\xfc"));
    // A new record: not appended.
    ui->clear();
    CRecordEditDlg fresh(*view, -1);
    fresh.editBox(1)->setText(QStringLiteral("Łódź"));
    fresh.apply();
    QCOMPARE(view->rowCount(), 3);
    // The form still stands for a new record and keeps the typed text, so it can be corrected and
    // applied again.
    QCOMPARE(fresh.row(), -1);
    QCOMPARE(fresh.editBox(1)->text(), QStringLiteral("Łódź"));
    QCOMPARE(ui->messageTexts(), QStringList{refusal});
    // A column name.
    ui->clear();
    auto* columns = view->commands<ColumnCommands>();
    QVERIFY(!columns->renameColumn(0, QStringLiteral("Łódź")));
    QCOMPARE(view->recordModel()->title(0), std::string("c0"));
    QVERIFY(columns->renameColumn(0, QStringLiteral("Город")));
    QCOMPARE(view->recordModel()->title(0), std::string("\xc3\xee\xf0\xee\xe4"));
    // The steps are the cell edit, the form with its two changed fields as one, and the accepted
    // rename.
    QCOMPARE(view->undoStack().count(), 3);
}

void TestEdit::cellEditScrollsAcross_data()
{
    // Columns 100 px wide in a list about 480 px wide; one column may be
    // wider than the list (extra: its width minus the client width).
    QTest::addColumn<int>("scrolled"); // the list's horizontal offset before
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("extra");     // -1: 100 px wide
    QTest::addColumn<QString>("lands"); // where the cell's edge ends up
    // Column 7 spans 700 to 800, outside a list about 480 px wide, and the list scrolls just far
    // enough to show its right edge.
    QTest::newRow("beyond the right edge") << 0 << 7 << -1 << "right at the client's right";
    QTest::newRow("beyond the right, wider than the list") << 0 << 7 << 200 << "left at 0";
    // At an offset of 600, column 1 begins at 100 - 600 = -500, so the list scrolls back until the
    // cell starts at 0.
    QTest::newRow("beyond the left edge") << 600 << 1 << -1 << "left at 0";
    // Column 4 spans 400 to 500 and loses about 20 px on the right, so a small scroll is enough.
    QTest::newRow("cut off on the right") << 0 << 4 << -1 << "right at the client's right";
    // Column 2 begins at 200 and is too wide to fit, so the list moves on by its own width: with
    // 480 px the cell ends up starting at -280.
    QTest::newRow("cut off on the right, wider than the list") << 0 << 2 << 300 << "left a client width further";
    QTest::newRow("in view") << 0 << 1 << -1 << "unmoved";
}

void TestEdit::cellEditScrollsAcross()
{
    QFETCH(int, scrolled);
    QFETCH(int, column);
    QFETCH(int, extra);
    QFETCH(QString, lands);
    fill(3, 12);
    const int client = view->viewport()->width();
    for (int c = 0; c < 12; ++c)
        view->setColumnWidthAt(c, 100);
    // The width is measured against the actual list, so the column stays wider than it whatever
    // frame or scroll bar the style draws.
    if (extra >= 0)
        view->setColumnWidthAt(column, client + extra);
    QCoreApplication::processEvents(); // the scroll range follows the widths
    view->horizontalScrollBar()->setValue(scrolled);
    // Catches a starting offset beyond the scroll range, which the scroll bar would silently cut
    // back.
    QCOMPARE(view->horizontalScrollBar()->value(), scrolled);
    const QModelIndex cell = view->model()->index(1, column);
    const QRect before = view->visualRect(cell);
    fields->editCellInPlace(1, column);
    QVERIFY(fields->isCellEditOpen());
    const QRect after = view->visualRect(cell);
    // The editor has to be placed after the list has scrolled, or it would lie where the cell used
    // to be.
    QCOMPARE(fields->cellEditor()->geometry(), after);
    // QRect::right() is one less than left plus width, so the edge is added up here to compare it
    // with the client width.
    if (lands == QLatin1String("right at the client's right"))
        QCOMPARE(after.left() + after.width(), client);
    else if (lands == QLatin1String("left at 0"))
        QCOMPARE(after.left(), 0);
    else if (lands == QLatin1String("left a client width further"))
        QCOMPARE(after.left(), before.left() - client);
    else
        QCOMPARE(after, before);
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
}

void TestEdit::fieldWindowSteps()
{
    fill(3);
    view->header()->moveSection(2, 0); // display order: c2, c0, c1
    CFieldEditDlg dlg(*view, *fields, 0, 0);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Правка записи n. 1 - c0"));
    dlg.editBox()->setPlainText(QStringLiteral("two\nlines"));
    dlg.nextField(); // stores, then the next column in display order
    QVERIFY(view->recordAt(0).field(0) == "two  lines"); // no quote character: spaces
    // The window reports the column of the table, not its place on screen. In the order c2, c0, c1
    // the steps from column 0 lead to 1 and then around to 2.
    QCOMPARE(dlg.column(), 1);
    dlg.nextField(); // wraps to the first position
    QCOMPARE(dlg.column(), 2);
    dlg.previousField();
    QCOMPARE(dlg.column(), 1);
    dlg.previousRecord(); // row 0 stays
    QCOMPARE(dlg.row(), 0);
    dlg.nextRecord();
    QCOMPARE(dlg.row(), 1);
    // Stepping to another record in the window takes the selection in the list along.
    QCOMPARE(view->selectedRows(), Rows{1});

    // With a quote character the table can write a line break back: kept.
    csv::Dialect d = view->format().dialect;
    d.quote = '"';
    view->setDialect(d);
    CFieldEditDlg quoted(*view, *fields, 2, 1);
    quoted.editBox()->setPlainText(QStringLiteral("a\nb"));
    quoted.store();
    QVERIFY(view->recordAt(2).field(1) == "a\nb");
}

void TestEdit::undoEachKind()
{
    fill(4);
    RecordModel& m = *view->recordModel();
    // Field edit, form edit, add, duplicate, delete, move: each undone and redone.
    fields->storeField(m.idAt(0), 1, "cell");
    // A form stored with OK counts as one step, like each of the single commands after it, which
    // gives the six counted below.
    CRecordEditDlg form(*view, 1);
    form.editBox(0)->setText(QStringLiteral("form"));
    form.ok();
    select({2});
    run(Commands::AddRecord);
    run(Commands::DuplicateRecord);
    select({0, 3});
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    select({0});
    run(Commands::MoveRecordDown);
    const QString after = column0(*view);
    QCOMPARE(view->undoStack().count(), 6);
    // Declares the state after all six steps to be the saved one, so the document must turn
    // modified on the way back and unmodified again once everything is redone.
    doc->setModified(false);
    view->setModified(false); // saved here
    while (view->undoStack().canUndo())
        run(Commands::Undo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3"));
    QVERIFY(view->recordAt(0).field(1) == "f01");
    QVERIFY(doc->isModified()); // the saved state was later
    while (view->undoStack().canRedo())
        run(Commands::Redo);
    QCOMPARE(column0(*view), after);
    QVERIFY(!doc->isModified());
}

void TestEdit::undoMoveAndEditFiltered()
{
    fill(6);
    RecordModel& m = *view->recordModel();
    // Reads the records by their place in the whole table, hidden ones included, so it shows
    // changes that the filtered list cannot.
    const auto table = [&m] {
        QStringList out;
        for (int p = 0; p < m.tableCount(); ++p)
            out.append(QString::fromStdString(std::string(m.tableRecord(p).field(0)) + ":"
                                              + std::string(m.tableRecord(p).field(1))));
        return out.join(u',');
    };
    const auto listOnly = [&m](std::vector<bool> keep) { m.listSubset(keep); };
    const QString before = table();
    // Records 1, 3, 4 listed: edit record 3, move record 4 up past it.
    listOnly({false, true, false, true, true, false});
    // A field is stored by the id of its record, not by its row: listed row 1 is record 3 while
    // the filter is on.
    fields->storeField(m.idAt(1), 1, "edited");
    select({2});
    // Row 2 holds record 4 and goes above record 3, its neighbour in the list. The hidden records
    // 0, 2 and 5 keep their places in the table.
    run(Commands::MoveRecordUp);
    QCOMPARE(column0(*view), QStringLiteral("1,4,3"));
    QCOMPARE(table(), QStringLiteral("0:f01,1:f11,2:f21,4:f41,3:edited,5:f51"));
    const QString after = table();
    // Another filter hides records 3 and 4: both steps still undo and redo.
    listOnly({true, true, true, false, false, true});
    // Neither record is listed now, so the steps must find them without going through the rows of
    // the view.
    run(Commands::Undo);
    run(Commands::Undo);
    QCOMPARE(table(), before);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,5"));
    // With everything listed, rows and table places agree, so the moved record 4 is found on row
    // 3.
    m.listAll();
    run(Commands::Redo);
    run(Commands::Redo);
    QCOMPARE(table(), after);
    QCOMPARE(view->selectedRows(), Rows{3}); // the moved record, where it now stands
}

// ---- in the main window ----

void TestEdit::frameEndsEditFirst()
{
    // Declared before the frame and therefore destroyed after it, so the file exists as long as
    // the window that has it open.
    QTemporaryDir dir;
    const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("t.csv")), "A;B\r\na;1\r\nb;2\r\nc;3\r\n");
    CMainFrame frame;
    frame.show();
    QVERIFY(frame.docManager()->openDocumentFile(path));
    CRowvexView* v = frame.activeView();
    auto* f = v->commands<FieldEditing>();
    QVERIFY(f);
    // Alt+Up with the editor open on row 1: the text goes into that record,
    // which then moves up; the neighbour keeps its field.
    f->editCellInPlace(1, 1);
    // Moving a record stays enabled during an edit because the routing ends the edit first.
    QVERIFY(frame.isCommandEnabled(Commands::MoveRecordUp));
    QVERIFY(!frame.isCommandEnabled(Commands::AddRecord)); // no adding while an edit is open
    f->cellEditor()->setText(QStringLiteral("typed"));
    QVERIFY(frame.routeCommand(Commands::MoveRecordUp));
    QVERIFY(!f->isCellEditOpen());
    // The text has to be stored before the rows swap. In the other order it would go into the
    // record "a", which then stands on row 1.
    QVERIFY(v->recordAt(0).field(0) == "b" && v->recordAt(0).field(1) == "typed");
    QVERIFY(v->recordAt(1).field(0) == "a" && v->recordAt(1).field(1) == "1");
    // Ctrl+S with the editor open saves the pending text.
    f->editCellInPlace(2, 0);
    f->cellEditor()->setText(QStringLiteral("pending"));
    // The open edit is stored before the file is written, so the pending text reaches the disk.
    QVERIFY(frame.routeCommand(Commands::FileSave));
    QCOMPARE(testfiles::readBytes(path), QByteArray("A;B\r\nb;typed\r\na;1\r\npending;3\r\n"));
    QVERIFY(!CRowvexDoc::of(v)->isModified());
    // Undo after the save: modified; redo back to the saved state: not.
    QVERIFY(frame.routeCommand(Commands::Undo));
    QVERIFY(CRowvexDoc::of(v)->isModified());
    QVERIFY(frame.routeCommand(Commands::Redo));
    QVERIFY(!CRowvexDoc::of(v)->isModified());
    // The redo has returned to the newest step, so nothing is left to redo.
    QVERIFY(!frame.isCommandEnabled(Commands::Redo));
}

void TestEdit::fileChangeWaitsForTheForm()
{
    QTemporaryDir dir;
    const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("t.csv")), "A;B\r\na;1\r\nb;2\r\n");
    CMainFrame frame;
    frame.show();
    QVERIFY(frame.docManager()->openDocumentFile(path));
    CRowvexView* v = frame.activeView();
    v->selectRow(1);
    // The file changes on disk while the record form is up (its own event
    // loop): the question to read it again waits until the form is closed.
    ui->queueDialog([&](QDialog& form) {
        // The script takes the place of the dialog's own loop, so it makes the form modal and
        // visible itself; otherwise the main window would not see a dialog in the way.
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        testfiles::writeBytes(path, "A;B\r\nx;9\r\n");
        QTest::qWait(900); // past the watcher's settling time
        // Remembered and returned as -1 instead of checked here, since QVERIFY leaves with a plain
        // return and this function has to give back an int.
        const bool asked = !ui->messages.isEmpty();
        // The cast holds because the command run below opens the record form; any other dialog
        // taken from the queue here would break it.
        static_cast<CRecordEditDlg&>(form).editBox(1)->setText(QStringLiteral("typed"));
        static_cast<CRecordEditDlg&>(form).ok();
        form.hide();
        return asked ? -1 : int(QDialog::Accepted);
    });
    ui->queueAnswer(Ui::AnswerNo); // keep the table as it is
    QVERIFY(frame.routeCommand(Commands::EditRecord));
    // Closing the form alone does not ask yet. The warning comes later from the event loop, which
    // the QTRY comparison below keeps running for up to three seconds.
    QVERIFY(ui->messages.isEmpty());
    QVERIFY(v->recordAt(1).field(0) == "b" && v->recordAt(1).field(1) == "typed");
    QTRY_COMPARE_WITH_TIMEOUT(ui->messages.size(), 1, 3000);
    QCOMPARE(ui->messages[0].buttons, Ui::Ok); // modified by the form: a warning, nothing read
    // The file on disk has a single record by now, so two rows prove that it was not read again.
    QCOMPARE(v->rowCount(), 2);
}

void TestEdit::contextMenuSharesActions()
{
    QTemporaryDir dir;
    const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("t.csv")), "A;B\r\na;1\r\n");
    CMainFrame frame;
    frame.show();
    QVERIFY(frame.docManager()->openDocumentFile(path));
    CRowvexView* v = frame.activeView();
    // The caller deletes the menu although the frame is its parent. Being declared later, it goes
    // first, and Qt then takes it off the frame's list of children.
    std::unique_ptr<QMenu> edit(frame.createViewMenu(ViewMenuHost::EditPopup, &frame));
    QStringList texts;
    for (QAction* a : edit->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"Правка поля - в списке", "Правка поля - в окне", "-", "Править запись\tEnter",
                                 "Дублировать запись\tAlt+D", "Удалить запись(и)\tDel", "-",
                                 "Копировать запись(и)\tCtrl+Ins", "Вставить запись(и)\tShift+Ins"}));
    QCOMPARE(edit->actions().at(0), frame.action(Commands::EditFieldInList));
    // The paste item words its key as this menu does and still runs the shared command.
    for (const bool on : {false, true}) {
        // Set before the menu is built, so that the paste item can be compared with the state of
        // the shared command.
        frame.action(Commands::EditPaste)->setEnabled(on);
        std::unique_ptr<QMenu> again(frame.createViewMenu(ViewMenuHost::EditPopup, &frame));
        QAction* paste = again->actions().last();
        QCOMPARE(paste->isEnabled(), on);
        // Watches the shared action while the menu's own item is triggered. A disabled action
        // ignores trigger(), so the count is 0 in the first round and 1 in the second.
        QSignalSpy pasted(frame.action(Commands::EditPaste), &QAction::triggered);
        paste->trigger();
        QCOMPARE(pasted.size(), on ? 1 : 0);
    }
    // Below the rows the field commands are off; on a cell they are on.
    v->setContext(-1, 0, false);
    QVERIFY(!frame.isCommandEnabled(Commands::EditFieldInList));
    v->setContext(0, 1, false);
    QVERIFY(frame.isCommandEnabled(Commands::EditFieldInWindow));
    std::unique_ptr<QMenu> column(frame.createViewMenu(ViewMenuHost::ColumnPopup, &frame));
    QVERIFY(column->actions().at(0)->menu());
    QCOMPARE(column->actions().at(0)->menu()->actions().size(), 8);
    QCOMPARE(column->actions().at(0)->text(), QStringLiteral("Сортировка"));
}

// Supplies main() with a QApplication, which widgets need. The .moc included after it holds the
// meta-object code of the test class, as the class is declared in a source file and not in a
// header.
QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
