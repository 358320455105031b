// The record commands (delete, duplicate, add, move) with their undo and
// redo, also under a filter, and the record form: its title, a new record,
// following its record through a re-sort, waiting for a file change.

#include "app/CMainFrame.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "edit/CRecordEditDlg.h"
#include "edit/FieldEditing.h"
#include "edit/RecordCommands.h"
#include "res/Commands.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/UndoStack.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Rows = std::vector<int>;

// Field 0 of every row, comma-separated.
QString column0(const CRowvexView& v)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out.append(QString::fromStdString(std::string(v.recordAt(r).field(0))));
    return out.join(u',');
}
} // namespace

class TestRecordCommands : public QObject, private TableFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deleteScattered();
    void deleteAnswerNo();
    void duplicateFocused();
    void moveAtEdges();
    void formTitleAndNewRecord();
    void formFollowsItsRecord();
    void undoEachKind();
    void undoMoveAndEditFiltered();
    void fileChangeWaitsForTheForm();

private:
    // Records "0".."<rows-1>" of columns "c0".."c<columns-1>".
    void fill(int rows = 10, int columns = 3) { TableFixture::fill(titles(columns), numbered(rows, columns)); }
    // Runs a command through the view's routing, as the frame does.
    void run(int id) { view->runCommand(id); }

    FieldEditing* fields = nullptr;
};

void TestRecordCommands::init()
{
    FrameSettings::current() = FrameSettings();
    setUp(FeatureCommands::Installed, QSize(500, 300));
    QApplication::setActiveWindow(view.get());
    fields = view->commands<FieldEditing>();
    QVERIFY(view->commands<RecordCommands>() && fields && view->cellEditing() == fields);
}

void TestRecordCommands::cleanup()
{
    fields = nullptr;
    tearDown();
}

void TestRecordCommands::deleteScattered()
{
    fill(10);
    select({4, 5, 7});
    ui->queueAnswer(Ui::AnswerYes);
    run(Commands::DeleteRecords);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].text, QStringLiteral("Удалить 3 Запись(и) ?"));
    QCOMPARE(ui->messages[0].caption, QStringLiteral("Удалить"));
    QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
    QCOMPARE(ui->messages[0].defaultButton, Ui::AnswerNo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,6,8,9"));
    QCOMPARE(view->selectedRows(), Rows{4}); // the former row 6
    QCOMPARE(view->focusedRow(), 4);
    QVERIFY(doc->isModified());

    // The last rows: the new last row is selected.
    select({5, 6});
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
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,4,5,6,7,8,9"));
    QVERIFY(!doc->isModified());
}

void TestRecordCommands::deleteAnswerNo()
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
    QCOMPARE(ui->messages.last().text, QStringLiteral("Удалить 0 Запись(и) ?"));
    QCOMPARE(view->rowCount(), 4);
    QVERIFY(doc->isModified());
}

void TestRecordCommands::duplicateFocused()
{
    fill(5);
    select({1, 3});
    view->selectionModel()->setCurrentIndex(view->model()->index(3, 0), QItemSelectionModel::NoUpdate);
    run(Commands::DuplicateRecord);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4"));
    QCOMPARE(view->selectedRows(), Rows{4});
    QCOMPARE(view->focusedRow(), 4);
    view->selectionModel()->setCurrentIndex(view->model()->index(5, 0), QItemSelectionModel::NoUpdate);
    run(Commands::DuplicateRecord); // the last row: the copy is the new last row
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4,4"));
    run(Commands::AddRecord);
    QCOMPARE(view->rowCount(), 8);
    QVERIFY(view->recordAt(7).field(1).empty() && view->recordAt(7).size() == 3);
    QCOMPARE(view->selectedRows(), Rows{7});
    run(Commands::Undo);
    run(Commands::Undo);
    run(Commands::Undo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,4"));
    QVERIFY(!doc->isModified());
    run(Commands::Redo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3,3,4"));
}

void TestRecordCommands::moveAtEdges()
{
    fill(4);
    // Sorted by column 0: a move drops the keys, its undo puts them back.
    view->setContext(-2, 0, false);
    run(Commands::SortTypeFirst + 2);
    QCOMPARE(view->sortKeys().column[0], 0);
    view->setModified(false);

    select({0});
    QVERIFY(!view->commandState().rowCount == 0);
    run(Commands::MoveRecordUp); // row 0: nothing
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3"));
    run(Commands::MoveRecordDown);
    QCOMPARE(column0(*view), QStringLiteral("1,0,2,3"));
    QCOMPARE(view->selectedRows(), Rows{1});
    QCOMPARE(view->focusedRow(), 1);
    QCOMPARE(view->sortKeys().column[0], -1);
    select({3});
    run(Commands::MoveRecordDown); // the last row: nothing
    QCOMPARE(column0(*view), QStringLiteral("1,0,2,3"));
    run(Commands::Undo);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,3"));
    QCOMPARE(view->sortKeys().column[0], 0);
    QVERIFY(!doc->isModified());
}

void TestRecordCommands::formTitleAndNewRecord()
{
    fill(10);
    CRecordEditDlg open(*view, 2);
    QCOMPARE(open.windowTitle(), QStringLiteral("Правка записи n. 3/10"));
    QCOMPARE(open.editBox(0)->text(), QStringLiteral("2"));
    QVERIFY(!open.resortBox()->isEnabled()); // unsorted table

    CRecordEditDlg fresh(*view, -1);
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Правка новой записи n. 11"));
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
    stepping.next();
    QCOMPARE(stepping.windowTitle(), QStringLiteral("Правка записи n. 1/11"));
    QCOMPARE(view->rowCount(), 11);
    // OK without a change marks nothing.
    view->setModified(false);
    stepping.ok();
    QVERIFY(!doc->isModified());
}

void TestRecordCommands::formFollowsItsRecord()
{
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
    dlg.editBox(2)->setText(QStringLiteral("zz")); // column 1: the record goes to the end
    dlg.apply();
    // The form still shows the same record, now at the last row.
    QCOMPARE(dlg.row(), 4);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Правка записи n. 5/5"));
    QVERIFY(view->recordAt(4).field(1) == "zz");
    QVERIFY(view->recordAt(4).field(2) == "f02");
    dlg.previous();
    QCOMPARE(dlg.row(), 3);

    // 250 columns: the form scrolls instead of growing past the screen.
    fill(2, 250);
    CRecordEditDlg wide(*view, 0);
    QVERIFY(wide.height() < 2000);
    QVERIFY(wide.form()->widget()->sizeHint().height() > wide.form()->viewport()->height());
}

void TestRecordCommands::undoEachKind()
{
    fill(4);
    RecordModel& m = *view->recordModel();
    // Field edit, form edit, add, duplicate, delete, move: each undone and redone.
    fields->storeField(m.idAt(0), 1, "cell");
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

void TestRecordCommands::undoMoveAndEditFiltered()
{
    fill(6);
    RecordModel& m = *view->recordModel();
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
    fields->storeField(m.idAt(1), 1, "edited");
    select({2});
    run(Commands::MoveRecordUp);
    QCOMPARE(column0(*view), QStringLiteral("1,4,3"));
    QCOMPARE(table(), QStringLiteral("0:f01,1:f11,2:f21,4:f41,3:edited,5:f51"));
    const QString after = table();
    // Another filter hides records 3 and 4: both steps still undo and redo.
    listOnly({true, true, true, false, false, true});
    run(Commands::Undo);
    run(Commands::Undo);
    QCOMPARE(table(), before);
    QCOMPARE(column0(*view), QStringLiteral("0,1,2,5"));
    m.listAll();
    run(Commands::Redo);
    run(Commands::Redo);
    QCOMPARE(table(), after);
    QCOMPARE(view->selectedRows(), Rows{3}); // the moved record, where it now stands
}

void TestRecordCommands::fileChangeWaitsForTheForm()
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
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        testfiles::writeBytes(path, "A;B\r\nx;9\r\n");
        QTest::qWait(900); // past the watcher's settling time
        const bool asked = !ui->messages.isEmpty();
        static_cast<CRecordEditDlg&>(form).editBox(1)->setText(QStringLiteral("typed"));
        static_cast<CRecordEditDlg&>(form).ok();
        form.hide();
        return asked ? -1 : int(QDialog::Accepted);
    });
    ui->queueAnswer(Ui::AnswerNo); // keep the table as it is
    QVERIFY(frame.routeCommand(Commands::EditRecord));
    QVERIFY(ui->messages.isEmpty());
    QVERIFY(v->recordAt(1).field(0) == "b" && v->recordAt(1).field(1) == "typed");
    QTRY_COMPARE_WITH_TIMEOUT(ui->messages.size(), 1, 3000);
    QCOMPARE(ui->messages[0].buttons, Ui::Ok); // modified by the form: a warning, nothing read
    QCOMPARE(v->rowCount(), 2);
}

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
