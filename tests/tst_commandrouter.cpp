// The command router without a main frame: the enabling rules over the
// facts of real views, and the routing chain (view, document, child frame,
// the frame's own commands, the application), over documents in a plain MDI
// area.

#include "support/DocumentFixture.h"
#include "support/TestFiles.h"

#include "app/CommandRouter.h"
#include "app/FrameCommands.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Stands in for the edit commands' in-place editor: a line edit over the
// view that the view's command state reports while it is shown.
class EditorStandIn : public CommandTable {
public:
    // The viewport is the line edit's parent and deletes it along with the view. A new widget
    // counts as hidden until show() is called, so adding this table leaves the command state
    // unchanged until then.
    explicit EditorStandIn(CRowvexView& view) : editor(new QLineEdit(view.viewport())) {}
    // isHidden() reads the editor's own flag, where isVisible() would also need every parent to be
    // on screen. The editor is therefore reported even when the area around the view isn't shown.
    // With the editor deleted or hidden, the state is left as it came.
    void addState(CommandState& state) const override
    {
        if (editor && !editor->isHidden())
            state.editor = editor;
    }
    // Guarded because the viewport, not this table, owns the widget: the pointer turns null when
    // the widget is deleted first.
    QPointer<QLineEdit> editor;
};

// Puts the view into the state of an open in-place edit, which the "cellEdit" rows of enabling()
// need.
void openEditor(CRowvexView& view)
{
    auto commands = std::make_unique<EditorStandIn>(view);
    // Taken before the move below, after which `commands` is null and can't lead to the editor any
    // more.
    QLineEdit* editor = commands->editor;
    view.addCommands(std::move(commands));
    editor->show();
}

// The application's link: records what it was asked to run.
class AppStandIn : public CommandTable {
public:
    // NextDocument and Find are also handled by links that come earlier in the chain, so either id
    // turning up in `ran` means that the command was passed too far. AppAbout is the one that is
    // expected to arrive here.
    AppStandIn()
    {
        for (int id : {int(Commands::AppAbout), int(Commands::NextDocument), int(Commands::Find)})
            addCommand(id, [this, id] { ran.append(id); });
    }
    // Ids in the order they ran, repeats included, so comparing the whole list also catches a
    // command that ran twice.
    QList<int> ran;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and also around each data row, so
// every row of enabling() starts with new frame commands, a new application link and a new router.
// No handler, document or context carries over from one row to the next.
class TestCommandRouter : public QObject {
    Q_OBJECT

private:
    DocumentFixture fx;
    FrameSettings settings;
    std::unique_ptr<FrameCommands> frameCommands;
    // The router holds plain pointers to this and to the frame commands. It is declared after
    // both, so it is also destroyed before them if cleanup() didn't run.
    std::unique_ptr<AppStandIn> app;
    std::unique_ptr<CommandRouter> router;

    // A table file: the header line, then rows of fields 'r<row>c<column>'.
    CRowvexDoc* open(const QString& name, int rows = 10, int columns = 3)
    {
        // With rows = 2 and columns = 3 the file reads "A0;B0;C0", "r0c0;r0c1;r0c2",
        // "r1c0;r1c1;r1c2". With rows = 0 it is the header line alone.
        QByteArray bytes;
        // The letter repeats after 26 columns and the number then goes up: column 25 is "Z0", 26
        // is "A1", 27 is "B1". Names stay unique however wide the table is.
        for (int c = 0; c < columns; ++c)
            bytes += (c ? ";" : "") + QByteArray(1, char('A' + c % 26)) + QByteArray::number(c / 26);
        bytes += "\r\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                bytes += (c ? ";" : "") + QByteArray("r") + QByteArray::number(r) + "c" + QByteArray::number(c);
            bytes += "\r\n";
        }
        // Callers check the result with QVERIFY before they use the view, since a failed open
        // would otherwise show up as a wrong enabling result.
        return fx.manager->openDocumentFile(fx.write(name, bytes));
    }

private slots:
    // Runs once, before the first init(). The `settings` member already exists by then, having
    // been built with the test object, but init() replaces it.
    void initTestCase() { testfiles::isolateSettings(); }

    void init()
    {
        // Has to come first: the area and the manager passed on below are taken from the fixture.
        fx.setUp();
        settings = FrameSettings();
        frameCommands = std::make_unique<FrameCommands>(fx.area.get(), fx.manager.get(), settings,
                                                        FrameCommands::Steps{});
        app = std::make_unique<AppStandIn>();
        // Last, because it takes pointers to the two objects made just above.
        router = std::make_unique<CommandRouter>(fx.area.get(), fx.manager.get(), settings, frameCommands.get(),
                                                 app.get());
    }

    void cleanup()
    {
        // Reverse order of init(): the router goes before the links it points to, and the
        // fixture's area and manager outlive everything that was given them.
        router.reset();
        app.reset();
        frameCommands.reset();
        fx.tearDown();
    }

    // `state` names the situation that enabling() sets up. "rows" has no branch of its own there:
    // it is the plain table of 10 rows and 3 columns as it opens, with the first record focused.
    void enabling_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("no view: save") << "none" << int(Commands::FileSave) << false;
        QTest::newRow("no view: find") << "none" << int(Commands::Find) << false;
        QTest::newRow("no view: filter") << "none" << int(Commands::Filter) << false;
        QTest::newRow("no view: new from selection") << "none" << int(Commands::NewFromSelection) << false;
        QTest::newRow("no view: save all (no rule)") << "none" << int(Commands::SaveAll) << true;
        QTest::newRow("no view: cascade (no rule)") << "none" << int(Commands::WindowCascade) << true;
        QTest::newRow("rows: print (the view's printing)") << "rows" << int(Commands::FilePrint) << true;
        QTest::newRow("no view: print") << "none" << int(Commands::FilePrint) << false;
        QTest::newRow("no view: export") << "none" << int(Commands::Export) << false;

        // A new document is loaded but has no records. Saving and adding work, while commands that
        // need a record to act on, such as find or move, are off.
        QTest::newRow("empty: save") << "empty" << int(Commands::FileSave) << true;
        QTest::newRow("empty: reopen") << "empty" << int(Commands::Reopen) << true;
        QTest::newRow("empty: add record") << "empty" << int(Commands::AddRecord) << true;
        QTest::newRow("empty: find") << "empty" << int(Commands::Find) << false;
        QTest::newRow("empty: advanced sort") << "empty" << int(Commands::AdvancedSort) << false;
        QTest::newRow("empty: new from selection") << "empty" << int(Commands::NewFromSelection) << false;
        QTest::newRow("empty: move up") << "empty" << int(Commands::MoveRecordUp) << false;
        QTest::newRow("empty: move down") << "empty" << int(Commands::MoveRecordDown) << false;
        QTest::newRow("empty: filter") << "empty" << int(Commands::Filter) << true;
        QTest::newRow("empty: next document") << "empty" << int(Commands::NextDocument) << false;

        // Set against "empty": here the rules for saving and adding turn on the table being
        // loaded, not on the number of rows, and copy doesn't depend on it.
        QTest::newRow("not loaded: save") << "notLoaded" << int(Commands::FileSave) << false;
        QTest::newRow("not loaded: add record") << "notLoaded" << int(Commands::AddRecord) << false;
        QTest::newRow("not loaded: copy") << "notLoaded" << int(Commands::EditCopy) << true;

        QTest::newRow("rows: copy") << "rows" << int(Commands::EditCopy) << true;
        QTest::newRow("rows: sort help") << "rows" << int(Commands::SortHelp) << true;
        QTest::newRow("rows: first focused, up") << "rows" << int(Commands::MoveRecordUp) << false;
        QTest::newRow("rows: first focused, down") << "rows" << int(Commands::MoveRecordDown) << true;
        QTest::newRow("rows: no sort key, re-sort") << "rows" << int(Commands::Resort) << false;
        QTest::newRow("rows: no sort key, no sort") << "rows" << int(Commands::NoSortCommand) << false;
        QTest::newRow("rows: no right click, edit field") << "rows" << int(Commands::EditFieldInList) << false;
        QTest::newRow("last focused: up") << "last" << int(Commands::MoveRecordUp) << true;
        QTest::newRow("last focused: down") << "last" << int(Commands::MoveRecordDown) << false;
        QTest::newRow("sorted: re-sort") << "sorted" << int(Commands::Resort) << true;
        QTest::newRow("sorted: no sort") << "sorted" << int(Commands::NoSortCommand) << true;
        QTest::newRow("cell edit open: add record") << "cellEdit" << int(Commands::AddRecord) << false;

        QTest::newRow("cell: edit field in list") << "cell" << int(Commands::EditFieldInList) << true;
        QTest::newRow("cell: edit field in window") << "cell" << int(Commands::EditFieldInWindow) << true;
        QTest::newRow("cell: rename column") << "cell" << int(Commands::RenameColumn) << false;
        QTest::newRow("cell: add column") << "cell" << int(Commands::AddColumn) << false;
        QTest::newRow("header: rename column") << "header" << int(Commands::RenameColumn) << true;
        QTest::newRow("header: width by data") << "header" << int(Commands::ColumnWidthByData) << true;
        QTest::newRow("header: width by title") << "header" << int(Commands::ColumnWidthByTitle) << true;
        QTest::newRow("header: add column") << "header" << int(Commands::AddColumn) << true;
        QTest::newRow("header: delete column") << "header" << int(Commands::DeleteColumn) << true;
        QTest::newRow("header: duplicate column") << "header" << int(Commands::DuplicateColumn) << true;
        QTest::newRow("header: edit field") << "header" << int(Commands::EditFieldInList) << false;
        // At MaxColumns whatever would add a column is off and deleting stays on. The one-column
        // rows below are the opposite limit: the last column can't be deleted but can be
        // duplicated.
        QTest::newRow("widest table: add column") << "headerFull" << int(Commands::AddColumn) << false;
        QTest::newRow("widest table: duplicate column") << "headerFull" << int(Commands::DuplicateColumn) << false;
        QTest::newRow("widest table: delete column") << "headerFull" << int(Commands::DeleteColumn) << true;
        QTest::newRow("one column: delete column") << "headerOne" << int(Commands::DeleteColumn) << false;
        QTest::newRow("one column: duplicate column") << "headerOne" << int(Commands::DuplicateColumn) << true;
        // Adding needs the header but no particular column, whereas renaming and deleting need one
        // to act on.
        QTest::newRow("header, no column: add") << "headerNowhere" << int(Commands::AddColumn) << true;
        QTest::newRow("header, no column: rename") << "headerNowhere" << int(Commands::RenameColumn) << false;
        QTest::newRow("header, no column: delete") << "headerNowhere" << int(Commands::DeleteColumn) << false;

        QTest::newRow("two documents: next document") << "two" << int(Commands::NextDocument) << true;
    }

    void enabling()
    {
        QFETCH(QString, state);
        QFETCH(int, id);
        QFETCH(bool, enabled);

        // Commands whose handlers live elsewhere get a frame handler here, so
        // that the rules alone decide; print stays without one.
        for (int c : {Commands::Find, Commands::FindNext, Commands::Align, Commands::Import, Commands::Export,
                      Commands::DeleteRecords, Commands::EditRecord, Commands::NewRecord, Commands::AlignLeft,
                      Commands::DuplicateRecord, Commands::PrintOptions, Commands::EditHeader, Commands::Report,
                      Commands::NextSelected, Commands::InvertSelection, Commands::ExactSize, Commands::AddRecord,
                      Commands::EditFieldInList, Commands::ColumnWidthByData, Commands::Filter, Commands::RenameColumn,
                      Commands::AddColumn, Commands::DeleteColumn, Commands::DuplicateColumn,
                      Commands::ColumnWidthByTitle, Commands::Replace, Commands::GoToRecord, Commands::MoveRecordUp,
                      Commands::MoveRecordDown, Commands::EditFieldInWindow, Commands::EditCopy, Commands::EditPaste})
            frameCommands->setHandler(c, [] {});

        if (state == "empty") {
            QVERIFY(fx.manager->newDocument());
        } else if (state == "two") {
            QVERIFY(open(QStringLiteral("a.csv")));
            QVERIFY(open(QStringLiteral("b.csv")));
        } else if (state != "none") {
            const int columns = state == "headerFull" ? CRowvexView::MaxColumns : state == "headerOne" ? 1 : 3;
            QVERIFY(open(QStringLiteral("t.csv"), 10, columns));
        }
        // Fetched after the documents are opened, as it is null while there is none. The check
        // below also proves that the setup reached the intended state before any rule is tested.
        CRowvexView* v = router->activeView();
        QCOMPARE(bool(v), state != "none");
        if (state == "notLoaded")
            v->setTableLoaded(false);
        // Row 9 is the last of the 10 rows. NoUpdate moves the focus and leaves the selection
        // alone, so the result comes from the focused record.
        if (state == "last")
            v->selectionModel()->setCurrentIndex(v->model()->index(9, 0), QItemSelectionModel::NoUpdate);
        if (state == "sorted") {
            SortKeys keys;
            keys.column[0] = 1;
            v->commands<SortCommands>()->setSortState(&keys, 1);
        }
        if (state == "cellEdit")
            openEditor(*v);
        // Row 3, column 1: a cell inside the 10 by 3 table.
        if (state == "cell") {
            v->setContext(3, 1, false);
        }
        // Covers "header", "headerFull", "headerOne" and "headerNowhere". Row -2 stands for the
        // header, and column -1 for a spot on it that belongs to no column.
        if (state.startsWith("header")) {
            v->setContext(-2, state == "headerNowhere" ? -1 : 0, false);
        }
        QCOMPARE(router->isEnabled(id), enabled);
    }

    // The first link with a handler runs the command; one that is disabled
    // or that no link handles is not run.
    void firstLinkWithAHandlerRuns()
    {
        // Two documents are needed because NextDocument is disabled with one, and route() would
        // then refuse it.
        QVERIFY(open(QStringLiteral("a.csv")));
        QVERIFY(open(QStringLiteral("b.csv")));
        QVERIFY(router->route(Commands::AppAbout)); // the application's alone
        QVERIFY(router->route(Commands::NextDocument)); // the frame's before the application's
        // NextDocument ran as well but left no entry, which shows that the frame's handler took it
        // and the application's was not called.
        QCOMPARE(app->ran, QList<int>{Commands::AppAbout});
        QCOMPARE(router->handlerFor(Commands::Find), router->activeView()); // the view's find before the application's
        QCOMPARE(router->handlerFor(Commands::Undo), router->activeView());
        QVERIFY(!router->route(Commands::Undo)); // nothing to undo: disabled
        QVERIFY(!router->handlerFor(Commands::FileMruFirst));
        QVERIFY(!router->route(Commands::FileMruFirst));
        QCOMPARE(app->ran, QList<int>{Commands::AppAbout});
    }

    // While a view's context menu is open, its facts decide, not the active view's.
    void popupViewDecides()
    {
        // Opened first, so that the second document, which has a header and no rows, becomes the
        // active one. The two views then give opposite answers for the same command.
        CRowvexDoc* full = open(QStringLiteral("full.csv"), 10);
        QVERIFY(open(QStringLiteral("empty.csv"), 0));
        QVERIFY(!router->isEnabled(Commands::AdvancedSort)); // the active one has no rows
        router->setPopupView(full->view());
        QVERIFY(router->isEnabled(Commands::AdvancedSort));
        // Null hands the decision back to the active view, so the command is disabled again.
        router->setPopupView(nullptr);
        QVERIFY(!router->isEnabled(Commands::AdvancedSort));
    }
};

// Builds a full QApplication, which the views, the MDI area and the line edit need as widgets.
QTEST_MAIN(TestCommandRouter)
#include "tst_commandrouter.moc"
