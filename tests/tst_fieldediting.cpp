// Editing fields: the double click's choice of editor, the in-place editor's
// walk and keys and scrolling, the field window, text typed in the
// document's encoding, editors that keep the bytes they did not change, and
// the frame ending an open edit before its commands.

#include "app/CMainFrame.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "edit/CCellEdit.h"
#include "edit/CFieldEditDlg.h"
#include "edit/CRecordEditDlg.h"
#include "edit/ColumnCommands.h"
#include "edit/FieldEditing.h"
#include "edit/RecordCommands.h"
#include "res/Commands.h"
#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Rows = std::vector<int>;
} // namespace

class TestFieldEditing : public QObject, private TableFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void doubleClick_data();
    void doubleClick();
    void editorsKeepUnchangedBytes_data();
    void editorsKeepUnchangedBytes();
    void cellEditWalk();
    void cellEditKeys_data();
    void cellEditKeys();
    void typedTextInTheDocumentsEncoding();
    void cellEditScrollsAcross_data();
    void cellEditScrollsAcross();
    void fieldWindowSteps();
    void frameEndsEditFirst();

private:
    // Records "0".."<rows-1>" of columns "c0".."c<columns-1>".
    void fill(int rows = 10, int columns = 3) { TableFixture::fill(titles(columns), numbered(rows, columns)); }
    // Runs a command through the view's routing, as the frame does.
    void run(int id) { view->runCommand(id); }

    FieldEditing* fields = nullptr;
};

void TestFieldEditing::init()
{
    FrameSettings::current() = FrameSettings();
    setUp(FeatureCommands::Installed, QSize(500, 300));
    QApplication::setActiveWindow(view.get());
    fields = view->commands<FieldEditing>();
    QVERIFY(view->commands<RecordCommands>() && fields && view->cellEditing() == fields);
}

void TestFieldEditing::cleanup()
{
    fields = nullptr;
    tearDown();
}

void TestFieldEditing::doubleClick_data()
{
    QTest::addColumn<int>("subEdit");
    QTest::addColumn<bool>("onCell");
    QTest::addColumn<QString>("dialog"); // title of the dialog run, or ""
    QTest::addColumn<bool>("cellEditor");
    QTest::newRow("0 record form") << 0 << true << "Правка записи n. 2/3" << false;
    QTest::newRow("1 in place") << 1 << true << "" << true;
    QTest::newRow("2 field window") << 2 << true << "Правка записи n. 2 - c1" << false;
    QTest::newRow("3 nothing") << 3 << true << "" << false;
    QTest::newRow("1 off the rows") << 1 << false << "" << false;
}

void TestFieldEditing::doubleClick()
{
    QFETCH(int, subEdit);
    QFETCH(bool, onCell);
    QFETCH(QString, dialog);
    QFETCH(bool, cellEditor);
    fill(3);
    FrameSettings::current().subEdit = std::uint8_t(subEdit);
    QString title;
    ui->queueDialog([&title](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    });
    const QRect cell = view->visualRect(view->model()->index(1, 1));
    const QPoint at = onCell ? cell.center() : QPoint(cell.center().x(), cell.bottom() + 60);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(title, dialog);
    QCOMPARE(fields->isCellEditOpen(), cellEditor);
    QCOMPARE(view->commandState().editOpen(), cellEditor);
}

void TestFieldEditing::editorsKeepUnchangedBytes_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("40 kB") << QByteArray(40 * 1024, 'x');
    QTest::newRow("invalid in the display encoding") << QByteArray("a\xff\xfe b\xc3");
    QTest::newRow("line feed inside") << QByteArray("one\ntwo\r\nthree");
}

void TestFieldEditing::editorsKeepUnchangedBytes()
{
    QFETCH(QByteArray, field);
    fill(2);
    RecordModel& m = *view->recordModel();
    const std::string bytes(field.constData(), std::size_t(field.size()));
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
    QVERIFY(view->recordAt(0).field(2) == "a b");
}

void TestFieldEditing::cellEditWalk()
{
    fill(3);
    fields->editCellInPlace(1, 2);
    QVERIFY(fields->isCellEditOpen());
    QCOMPARE(view->selectedRows(), Rows{1});
    // Tab on the last column wraps to column 0 of the same row, storing first.
    QTest::keyClicks(fields->cellEditor(), "new");
    QTest::keyClick(fields->cellEditor(), Qt::Key_Tab);
    QVERIFY(view->recordAt(1).field(2) == "new");
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(1, 0)));
    // Shift+Tab on column 0: the last column.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(1, 2)));
    // Down on the last row stays on its cell.
    QTest::keyClick(fields->cellEditor(), Qt::Key_Down);
    QTRY_VERIFY(fields->isCellEditOpen());
    QTest::keyClick(fields->cellEditor(), Qt::Key_Down);
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(2, 2)));
    // Esc: nothing stored, no further edit.
    QTest::keyClicks(fields->cellEditor(), "dropped");
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
    QVERIFY(!fields->isCellEditOpen());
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
    QCOMPARE(view->undoStack().count(), 1); // only the Tab's store
    run(Commands::Undo);
    QVERIFY(view->recordAt(1).field(2) == "f12");
    QVERIFY(!doc->isModified());
}

void TestFieldEditing::cellEditKeys_data()
{
    // 30 rows of 4 columns; the edit opens on (10, 1). Next cell: (-1, -1) for
    // no new edit, (-2, -2) for the same edit still open.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 9 << 1;
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << 0 << 1;
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << 29 << 1;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << 10 << 0;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << 10 << 3;
    QTest::newRow("Enter stores, no new edit") << int(Qt::Key_Return) << none << -1 << -1;
    QTest::newRow("Home edits the text") << int(Qt::Key_Home) << none << -2 << -2;
    QTest::newRow("Left edits the text") << int(Qt::Key_Left) << none << -2 << -2;
}

void TestFieldEditing::cellEditKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QFETCH(int, column);
    fill(30, 4);
    fields->editCellInPlace(10, 1);
    CCellEdit* first = fields->cellEditor();
    QVERIFY(first);
    first->setText(QStringLiteral("typed"));
    QTest::keyClick(first, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (row == -2) {
        QCOMPARE(fields->cellEditor(), first);
        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(view->recordAt(10).field(1) == "f101");
        return;
    }
    QVERIFY(view->recordAt(10).field(1) == "typed"); // stored before moving on
    if (row == -1) {
        QTest::qWait(20);
        QVERIFY(!fields->isCellEditOpen());
        return;
    }
    QTRY_VERIFY(fields->isCellEditOpen());
    QCOMPARE(fields->cellEditor()->geometry(), view->visualRect(view->model()->index(row, column)));
    QCOMPARE(view->focusedRow(), row);
    QTest::keyClick(fields->cellEditor(), Qt::Key_Escape);
}

void TestFieldEditing::typedTextInTheDocumentsEncoding()
{
    fill(3);
    view->setEncoding(text::Encoding::fromCodePage(1251));
    view->recordModel()->setField(1, 1, "\xc8\xe2\xe0\xed"); // Иван
    view->setModified(false);
    const QString refusal = QStringLiteral("Символ «Ł» нельзя записать в кодировке windows-1251.");
    const auto field = [this](int row, int column) { return std::string(view->recordAt(row).field(std::size_t(column))); };

    // In place: Cyrillic goes in as windows-1251 bytes.
    fields->editCellInPlace(1, 1);
    QCOMPARE(fields->cellEditor()->text(), QStringLiteral("Иван"));
    fields->cellEditor()->setText(QStringLiteral("Пётр"));
    QTest::keyClick(fields->cellEditor(), Qt::Key_Return);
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
    QCOMPARE(view->undoStack().count(), 1);

    // The field window stays on its field.
    ui->clear();
    CFieldEditDlg window(*view, *fields, 1, 2);
    window.editBox()->setPlainText(QStringLiteral("Łódź"));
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
    QCOMPARE(view->undoStack().count(), 3);
}

void TestFieldEditing::cellEditScrollsAcross_data()
{
    // Columns 100 px wide in a list about 480 px wide; one column may be
    // wider than the list (extra: its width minus the client width).
    QTest::addColumn<int>("scrolled"); // the list's horizontal offset before
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("extra");     // -1: 100 px wide
    QTest::addColumn<QString>("lands"); // where the cell's edge ends up
    QTest::newRow("beyond the right edge") << 0 << 7 << -1 << "right at the client's right";
    QTest::newRow("beyond the right, wider than the list") << 0 << 7 << 200 << "left at 0";
    QTest::newRow("beyond the left edge") << 600 << 1 << -1 << "left at 0";
    QTest::newRow("cut off on the right") << 0 << 4 << -1 << "right at the client's right";
    QTest::newRow("cut off on the right, wider than the list") << 0 << 2 << 300 << "left a client width further";
    QTest::newRow("in view") << 0 << 1 << -1 << "unmoved";
}

void TestFieldEditing::cellEditScrollsAcross()
{
    QFETCH(int, scrolled);
    QFETCH(int, column);
    QFETCH(int, extra);
    QFETCH(QString, lands);
    fill(3, 12);
    const int client = view->viewport()->width();
    for (int c = 0; c < 12; ++c)
        view->setColumnWidthAt(c, 100);
    if (extra >= 0)
        view->setColumnWidthAt(column, client + extra);
    QCoreApplication::processEvents(); // the scroll range follows the widths
    view->horizontalScrollBar()->setValue(scrolled);
    QCOMPARE(view->horizontalScrollBar()->value(), scrolled);
    const QModelIndex cell = view->model()->index(1, column);
    const QRect before = view->visualRect(cell);
    fields->editCellInPlace(1, column);
    QVERIFY(fields->isCellEditOpen());
    const QRect after = view->visualRect(cell);
    QCOMPARE(fields->cellEditor()->geometry(), after);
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

void TestFieldEditing::fieldWindowSteps()
{
    fill(3);
    view->header()->moveSection(2, 0); // display order: c2, c0, c1
    CFieldEditDlg dlg(*view, *fields, 0, 0);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Правка записи n. 1 - c0"));
    dlg.editBox()->setPlainText(QStringLiteral("two\nlines"));
    dlg.nextField(); // stores, then the next column in display order
    QVERIFY(view->recordAt(0).field(0) == "two  lines"); // no quote character: spaces
    QCOMPARE(dlg.column(), 1);
    dlg.nextField(); // wraps to the first position
    QCOMPARE(dlg.column(), 2);
    dlg.previousField();
    QCOMPARE(dlg.column(), 1);
    dlg.previousRecord(); // row 0 stays
    QCOMPARE(dlg.row(), 0);
    dlg.nextRecord();
    QCOMPARE(dlg.row(), 1);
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

void TestFieldEditing::frameEndsEditFirst()
{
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
    QVERIFY(frame.isCommandEnabled(Commands::MoveRecordUp));
    QVERIFY(!frame.isCommandEnabled(Commands::AddRecord)); // no adding while an edit is open
    f->cellEditor()->setText(QStringLiteral("typed"));
    QVERIFY(frame.routeCommand(Commands::MoveRecordUp));
    QVERIFY(!f->isCellEditOpen());
    QVERIFY(v->recordAt(0).field(0) == "b" && v->recordAt(0).field(1) == "typed");
    QVERIFY(v->recordAt(1).field(0) == "a" && v->recordAt(1).field(1) == "1");
    // Ctrl+S with the editor open saves the pending text.
    f->editCellInPlace(2, 0);
    f->cellEditor()->setText(QStringLiteral("pending"));
    QVERIFY(frame.routeCommand(Commands::FileSave));
    QCOMPARE(testfiles::readBytes(path), QByteArray("A;B\r\nb;typed\r\na;1\r\npending;3\r\n"));
    QVERIFY(!CRowvexDoc::of(v)->isModified());
    // Undo after the save: modified; redo back to the saved state: not.
    QVERIFY(frame.routeCommand(Commands::Undo));
    QVERIFY(CRowvexDoc::of(v)->isModified());
    QVERIFY(frame.routeCommand(Commands::Redo));
    QVERIFY(!CRowvexDoc::of(v)->isModified());
    QVERIFY(!frame.isCommandEnabled(Commands::Redo));
}

QTEST_MAIN(TestFieldEditing)
#include "tst_fieldediting.moc"
