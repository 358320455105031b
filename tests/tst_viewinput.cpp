// The list under the user's keys and mouse: the keys that select, move and
// open the editors, a move that keeps the list where it is across, the
// context menus on cells, below the rows and on the header, the header's tip.

#include "app/CMainFrame.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "edit/FieldEditing.h"
#include "edit/RecordCommands.h"
#include "res/Commands.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/ViewMenuHost.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {
using Rows = std::vector<int>;

// Records the popups a view asks for instead of showing them.
class MenuRecorder : public ViewMenuHost {
public:
    // Registers itself for as long as it lives. The destructor takes it out again, so no view can
    // call a recorder that is gone.
    MenuRecorder() { install(this); }
    ~MenuRecorder() override { install(nullptr); }
    // Returns at once without a menu, so a test that sends a context menu event goes straight on
    // and can check the order of requests afterwards.
    void showViewMenu(CRowvexView&, const QPoint&, Popup popup) override { popups.append(int(popup)); }
    QList<int> popups;
};
} // namespace

// The fixture is a private base, so its view, document and scripted answers are used here like
// members. The fill() below hides the fixture's and calls it by its full name.
class TestViewInput : public QObject, private TableFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void rowMovesKeepTheListAcross();
    void contextCells();
    void headerTip();
    void contextMenuSharesActions();

private:
    // Records "0".."<rows-1>" of columns "c0".."c<columns-1>".
    void fill(int rows = 10, int columns = 3) { TableFixture::fill(titles(columns), numbered(rows, columns)); }
    // Runs a command through the view's routing, as the frame does.
    void run(int id) { view->runCommand(id); }

    // Belongs to the view's installed commands, not to the test. It is fetched anew for each row
    // and is valid only between init() and cleanup().
    FieldEditing* fields = nullptr;
};

void TestViewInput::init()
{
    // These settings are shared by the whole process, so every row starts again from the defaults.
    FrameSettings::current() = FrameSettings();
    // A small fixed size, so that 12 columns of 100 pixels are far wider than the list and it can
    // scroll sideways.
    setUp(FeatureCommands::Installed, QSize(500, 300));
    QApplication::setActiveWindow(view.get());
    fields = view->commands<FieldEditing>();
    // Checks that both sets of commands are installed and that the view edits its cells through
    // the same FieldEditing, as the key tests need them all.
    QVERIFY(view->commands<RecordCommands>() && fields && view->cellEditing() == fields);
}

void TestViewInput::cleanup()
{
    // Cleared before the table goes, so it does not point at something already destroyed.
    fields = nullptr;
    tearDown();
}

void TestViewInput::keys_data()
{
    // Rows are counted from 0 here but from 1 in the titles: Enter on row 2 of 10 opens "n. 3/10".
    QTest::addColumn<int>("rows");
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("dialogs");  // dialog titles run
    QTest::addColumn<QStringList>("messages"); // message texts shown
    QTest::addColumn<Rows>("selectedAfter");

    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Enter on a row") << 10 << Rows{2} << int(Qt::Key_Return) << none
                                    << QStringList{"Правка записи n. 3/10"} << QStringList{} << Rows{2};
    QTest::newRow("Enter without rows") << 0 << Rows{} << int(Qt::Key_Return) << none << QStringList{}
                                        << QStringList{} << Rows{};
    // With 10 records the new one would be number 11. The dialog is turned down, so nothing is
    // added and row 2 stays selected.
    QTest::newRow("Insert") << 10 << Rows{2} << int(Qt::Key_Insert) << none
                            << QStringList{"Правка новой записи n. 11"} << QStringList{} << Rows{2};
    QTest::newRow("Delete asks") << 10 << Rows{1, 3} << int(Qt::Key_Delete) << none << QStringList{}
                                 << QStringList{"Удалить 2 Запись(и) ?"} << Rows{1, 3};
    // A move drops a selection of several rows: of 2, 3 and 4 only row 3 is left.
    QTest::newRow("Ctrl+Down moves the selection") << 10 << Rows{2, 3, 4} << int(Qt::Key_Down) << ctrl
                                                   << QStringList{} << QStringList{} << Rows{3};
    QTest::newRow("Ctrl+End to the last") << 10 << Rows{2} << int(Qt::Key_End) << ctrl << QStringList{}
                                          << QStringList{} << Rows{9};
    QTest::newRow("End as in a list") << 10 << Rows{2} << int(Qt::Key_End) << none << QStringList{}
                                      << QStringList{} << Rows{9};
    QTest::newRow("Home as in a list") << 10 << Rows{5} << int(Qt::Key_Home) << none << QStringList{}
                                       << QStringList{} << Rows{0};
    QTest::newRow("Shift+End extends to the last") << 10 << Rows{7} << int(Qt::Key_End) << int(Qt::ShiftModifier)
                                                   << QStringList{} << QStringList{} << Rows{7, 8, 9};
    QTest::newRow("Shift+Home extends to the first") << 10 << Rows{2} << int(Qt::Key_Home) << int(Qt::ShiftModifier)
                                                     << QStringList{} << QStringList{} << Rows{0, 1, 2};
    // Ctrl added to Shift must not turn the extension into a plain move: rows 7 to 9 stay
    // selected, not row 9 alone.
    QTest::newRow("Ctrl+Shift+End extends too") << 10 << Rows{7} << int(Qt::Key_End)
                                                << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringList{}
                                                << QStringList{} << Rows{7, 8, 9};
    QTest::newRow("Ctrl+Left not special") << 10 << Rows{2, 3} << int(Qt::Key_Left) << ctrl << QStringList{}
                                           << QStringList{} << Rows{2, 3};
}

void TestViewInput::keys()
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
    // Two answers are queued although a key should open one dialog at most, so a second one would
    // add its title too and the comparison would fail.
    for (int i = 0; i < 2; ++i)
        ui->queueDialog([&titles](QDialog& d) {
            titles.append(d.windowTitle());
            return int(QDialog::Rejected);
        });
    // Answers the question that Delete asks. With No the records stay, which the selection and the
    // check at the end rely on.
    ui->queueAnswer(Ui::AnswerNo);
    // The click returns only when the key is handled. A dialog or question it opens is answered
    // from the queue meanwhile, so the results can be compared right away.
    QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(titles, dialogs);
    QCOMPARE(ui->messageTexts(), messages);
    QCOMPARE(view->selectedRows(), selectedAfter);
    // Meant for the rows where Ctrl moves to a single record, which must then have the focus as
    // well. Ctrl+Left moves nothing and is left out, and Ctrl+Shift fails the exact comparison of
    // the modifiers.
    if (!selectedAfter.empty() && modifiers == int(Qt::ControlModifier) && key != Qt::Key_Left)
        QCOMPARE(view->focusedRow(), selectedAfter.front());
    // Home and End keep the focus in its column, as a list has none.
    if (key == Qt::Key_Home || key == Qt::Key_End)
        QCOMPARE(view->currentIndex().column(), 0);
    // Holds for every row: the dialogs are rejected and the deletion is refused, so no key may
    // leave a change behind.
    QVERIFY(!doc->isModified());
}

void TestViewInput::rowMovesKeepTheListAcross()
{
    fill(40, 12);
    for (int c = 0; c < 12; ++c)
        view->setColumnWidthAt(c, 100);
    // Lets the new column widths reach the scroll bar. setValue() cuts a value off at the current
    // range, so 300 might not be reached before that.
    QCoreApplication::processEvents();
    view->setFocus();
    select({3});
    QScrollBar* across = view->horizontalScrollBar();
    across->setValue(300);
    QCOMPARE(across->value(), 300);
    // Keys and a click that go to another record leave the list where it is.
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier},
             {Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_Home, Qt::NoModifier}}) {
        QTest::keyClick(view.get(), key, modifiers);
        // Checked after each key, so a failure shows at the key that scrolled and a later one
        // cannot undo it unnoticed.
        QCOMPARE(across->value(), 300);
    }
    // Home came last, so the focus is on row 0 and row 5 is in view for the click below.
    QCOMPARE(view->focusedRow(), 0);
    // With the list scrolled by 300, column 4 lies from 100 to 200 in the viewport. The click thus
    // hits a visible cell away from the first column.
    const QPoint cell = view->visualRect(view->model()->index(5, 4)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCOMPARE(view->focusedRow(), 5);
    QCOMPARE(across->value(), 300);
    // A selection made by the program must leave the list where it is, just as keys and clicks do.
    view->selectRow(8);
    QCOMPARE(across->value(), 300);
}

void TestViewInput::contextCells()
{
    // Must be there before the first event, or the view would ask for its popups elsewhere.
    MenuRecorder menus;
    fill(3);
    select({1});
    // Below the last row: the edit popup with no row, the selection kept.
    const QPoint below(20, view->visualRect(view->model()->index(2, 0)).bottom() + 30);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, view->viewport()->mapToGlobal(below));
    // Sent straight to the viewport and handled before the call returns, so the context can be
    // read in the next line.
    QApplication::sendEvent(view->viewport(), &empty);
    QCOMPARE(view->contextRow(), -1);
    QCOMPARE(view->selectedRows(), Rows{1});
    // On the header: row -2 and the column under the pointer.
    CRowvexHeader* h = view->header();
    // Five pixels into the second section, in the coordinates of the header's viewport, so the hit
    // does not depend on the column's width.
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
    // The same popup serves a cell and the space below the rows. Only the context row, 2 or -1,
    // tells the two apart.
    QCOMPARE(menus.popups, QList<int>({ViewMenuHost::EditPopup, ViewMenuHost::ColumnPopup, ViewMenuHost::EditPopup}));
}

void TestViewInput::headerTip()
{
    fill(3);
    CRowvexHeader* h = view->header();
    // The tip waits 400 milliseconds, so the checks right after the move can still find it hidden.
    QCOMPARE(h->tipTimer().interval(), 400);
    const QPoint at(h->sectionViewportPosition(1) + 5, h->height() / 2);
    QTest::mouseMove(h->viewport(), at);
    // A move event with no button held, sent directly, so the header gets one whether or not the
    // platform delivers the simulated pointer move.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), h->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &move);
    QVERIFY(h->tipTimer().isActive());
    QVERIFY(!QToolTip::isVisible());
    // Keeps the event loop running so that the timer can fire, and allows five times its interval
    // on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    QCOMPARE(QToolTip::text(), QStringLiteral("Кликнуть для сортировки"));
    // The tip is a window of its own and would otherwise stay visible into the next test.
    QToolTip::hideText();
}

void TestViewInput::contextMenuSharesActions()
{
    QTemporaryDir dir;
    const QString path = testfiles::writeBytes(dir.filePath(QStringLiteral("t.csv")), "A;B\r\na;1\r\n");
    CMainFrame frame;
    frame.show();
    QVERIFY(frame.docManager()->openDocumentFile(path));
    CRowvexView* v = frame.activeView();
    // The menu has the frame as its parent, but the unique_ptr deletes it first, as it is declared
    // after the frame. Qt then takes it off the parent's list, so it is not deleted twice.
    std::unique_ptr<QMenu> edit(frame.createViewMenu(ViewMenuHost::EditPopup, &frame));
    QStringList texts;
    for (QAction* a : edit->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"Правка поля - в списке", "Правка поля - в окне", "-", "Править запись\tEnter",
                                 "Дублировать запись\tAlt+D", "Удалить запись(и)\tDel", "-",
                                 "Копировать запись(и)\tCtrl+Ins", "Вставить запись(и)\tShift+Ins"}));
    // Compares the pointers: the menu holds the frame's own action, not a copy with the same text.
    QCOMPARE(edit->actions().at(0), frame.action(Commands::EditFieldInList));
    // The paste item words its key as this menu does and still runs the shared command.
    for (const bool on : {false, true}) {
        // Set before the menu is built anew, so the paste item must take over the state of the
        // shared action, once off and once on.
        frame.action(Commands::EditPaste)->setEnabled(on);
        std::unique_ptr<QMenu> again(frame.createViewMenu(ViewMenuHost::EditPopup, &frame));
        QAction* paste = again->actions().last();
        QCOMPARE(paste->isEnabled(), on);
        // Listens to the frame's action while the menu's item is triggered, so a count of 1 shows
        // that the item passes the call on. A disabled item ignores trigger() and gives 0.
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
    // The first entry of the column popup is a submenu. The count takes in separators, which are
    // actions as well.
    QCOMPARE(column->actions().at(0)->menu()->actions().size(), 8);
    QCOMPARE(column->actions().at(0)->text(), QStringLiteral("Сортировка"));
}

QTEST_MAIN(TestViewInput)
#include "tst_viewinput.moc"
