// The main window: menus, toolbar, accelerators, command enabling, status
// panes, the document bar, the window commands and the settings at creation
// and exit. The frame runs without the application object; documents come
// from its own document manager.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "app/CMainFrame.h"
#include "app/CommandRouter.h"
#include "app/RecentFiles.h"
#include "app/ToolbarPictures.h"
#include "document/CChildFrame.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <set>

// Stands in for the edit commands' in-place editor: a line edit over the
// view that the view's command state reports while it is shown.
class EditorStandIn : public CommandTable {
public:
    // The view's viewport becomes the parent and deletes the editor. The guarded pointer turns
    // null then, so addState() can be called safely even after the editor is gone.
    explicit EditorStandIn(CRowvexView& view) : editor(new QLineEdit(view.viewport())) {}
    void addState(CommandState& state) const override
    {
        // isHidden() tells whether the editor itself was shown, not whether it is on screen. With
        // isVisible() the editor would not count while the frame's window is still hidden, as it
        // is in tests that don't show it.
        if (editor && !editor->isHidden())
            state.editor = editor;
    }
    QPointer<QLineEdit> editor;
};

// Opens the stand-in editor on the view.
QLineEdit* openEditor(CRowvexView& view)
{
    // The editor's pointer is taken out before the table is moved into the view; after the move
    // the local pointer is empty and could not be asked for it.
    auto commands = std::make_unique<EditorStandIn>(view);
    QLineEdit* editor = commands->editor;
    view.addCommands(std::move(commands));
    editor->show();
    return editor;
}

namespace {

int stored(const char* key)
{
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    // A default that no test stores tells a missing key from a stored 0, so a comparison with 0
    // fails when nothing was written.
    return s.value(QStringLiteral("Settings/") + QLatin1String(key), -12345).toInt();
}

void store(const char* key, int value)
{
    // The object lives for this one call and its destructor writes the change out, so a frame
    // created right afterwards finds the value.
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    s.setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
}

// What a menu or toolbar shows, one entry per item: the text, or "-" for a separator.
QStringList itemsOf(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The title has to match in full, with the & of a mnemonic, as in "&Файл". A title that isn't
// there gives null, which the callers check before they use the menu.
QMenu* popup(CMainFrame& frame, const QString& title)
{
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

// Each test works on a new frame with its own directory and scripted answers. Files are made by
// writeTable() and opened through the frame's document manager. Because the frame refreshes its
// command states and panes later, from the event loop, tests call settle() before they look at
// them.
class TestMainFrame : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CMainFrame> frame;

    // A table file: the header line, then rows fields 'r<row>c<column>'.
    QString writeTable(const QString& name, int rows, int columns = 3)
    {
        QByteArray bytes;
        // Titles run A0, B0 up to Z0 and go on with A1, so they stay different beyond 26 columns.
        // They carry no width or sort key, which means a table opens unsorted.
        for (int c = 0; c < columns; ++c)
            bytes += (c ? ";" : "") + QByteArray(1, char('A' + c % 26)) + QByteArray::number(c / 26);
        bytes += "\r\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                bytes += (c ? ";" : "") + QByteArray("r") + QByteArray::number(r) + "c" + QByteArray::number(c);
            bytes += "\r\n";
        }
        const QString path = dir->filePath(name);
        QFile f(path);
        // The check macros leave their function with a plain return, which doesn't fit one that
        // returns a path. A file that can't be written therefore ends the program.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        // The file is closed, and its buffer written out, when f goes out of scope on return, so
        // the caller can open the path at once.
        return path;
    }

    // Gives null when the file can't be opened. The new document becomes the active one, which
    // many tests rely on when they go on to use activeDocument() or activeView().
    CRowvexDoc* open(const QString& name, int rows = 10, int columns = 3)
    {
        return frame->docManager()->openDocumentFile(writeTable(name, rows, columns));
    }

    // Lets the frame's deferred refresh run, as the event loop would.
    void settle()
    {
        // Events first, then an explicit update: the first runs a refresh already waiting, the
        // second covers the case that none was waiting. Tests about the automatic refresh call
        // processEvents() alone.
        QCoreApplication::processEvents();
        frame->updateCommandStates();
    }

    static QString field(CRowvexView* v, int row, int position)
    {
        // The position is the place in the display order, which differs from the column number
        // once a column was moved. After moving column 0 to the end, position 0 reads column 1.
        return text::toDisplay(v->recordAt(row).field(std::size_t(v->columnAtPosition(position))));
    }

    static void select(CRowvexView* v, std::initializer_list<int> rows)
    {
        // Replaces the selection but leaves the current row where it is, so the position pane
        // keeps its number while the selection pane changes. The rows are those of the model as
        // listed.
        v->clearSelection();
        for (int r : rows)
            v->selectionModel()->select(v->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    // Runs once ahead of the first init(), which clears the program's stored settings; the
    // isolation has to be in place by then.
    void initTestCase() { testfiles::isolateSettings(); }

    void init()
    {
        // Emptied before the frame is built, because the frame reads its settings in the
        // constructor and writes them on exit. Values left by the test before would otherwise
        // reach this one.
        QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix")).clear();
        dir = std::make_unique<QTemporaryDir>();
        ui = std::make_unique<ScriptedUi>();
        frame = std::make_unique<CMainFrame>();
        frame->resize(900, 700);
    }

    void cleanup()
    {
        // The reverse of init(): the frame goes first, while the scripted answers it may still
        // call on and the directory with its open files exist.
        frame.reset();
        ui.reset();
        dir.reset();
    }

    // A file opened while the program's window is still hidden (a file named
    // at start-up): the window and the document's window show before the
    // reading ends, the records read so far in them.
    void windowShowsWhileALoadRuns()
    {
        QVERIFY(!frame->isVisible());
        bool frameShown = false, documentShown = false;
        // -1 stands for "the timer never fired or found no view", which keeps that case apart from
        // the 0 rows expected at the start of the reading.
        int rowsShown = -1;
        // Runs inside the load, when its progress window lets events through.
        QTimer::singleShot(0, frame.get(), [&] {
            frameShown = frame->isVisible();
            CRowvexView* v = frame->docManager()->activeView();
            documentShown = v && v->isVisible();
            rowsShown = v ? v->model()->rowCount() : -1;
        });
        // The call returns when the whole file is read, and nothing in the test handles events in
        // between. The flags can thus be set only by events let through during the load itself.
        CRowvexDoc* doc = open(QStringLiteral("long.csv"), 3000);
        QVERIFY(doc);
        QVERIFY(frameShown);
        QVERIFY(documentShown);
        QCOMPARE(rowsShown, 0); // nothing read yet at the progress window's start
        QCOMPARE(doc->view()->rowCount(), 3000);
        // Placed like any new window: most of the area, not its smallest size.
        QMdiSubWindow* w = frame->mdiArea()->subWindowList().value(0);
        QVERIFY(w);
        const QSize free = frame->mdiArea()->viewport()->size();
        // Either form passes: a maximized window, or one that covers at least three quarters of
        // the area in both directions. The second text of the check gives the real sizes when it
        // fails.
        QVERIFY2(w->isMaximized() || (w->width() >= free.width() * 3 / 4 && w->height() >= free.height() * 3 / 4),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(w->width()).arg(w->height()).arg(free.width()).arg(free.height())));
    }

    // ---- bars and menus ----

    void menuBarPopups()
    {
        QCOMPARE(itemsOf(frame->menuBar()->actions()),
                 QStringList({"&Файл", "Правка", "Поиск", "Таблица", "Печатать", "Окно", "Помощь"}));
    }

    void popupItems_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("edit") << "Правка"
                              << QStringList{"Отменить\tCtrl+Z", "Повторить\tCtrl+Y", "-",
                                             "Править запись\tEnter", "Дублировать запись\tAlt+D",
                                             "Удалить запись(и)\tDel", "-", "Новая запись\tIns",
                                             "Добавить запись\tAlt+A", "-", "Копировать запись(и)\tCtrl+Ins",
                                             "Вставить запись(и)\tShift-Ins", "-",
                                             "Переместить запись вверх\tAlt+Up",
                                             "Переместить запись вниз\tAlt+Down"};
        QTest::newRow("window") << "Окно"
                                << QStringList{"Каскадом", "Черепицей по горизонтали", "Черепицей по вертикали",
                                               "Упорядочить значки", "Следующий документ \tCtrl-F6"};
        QTest::newRow("settings") << "Печатать" << QStringList{"Предпочтения...", "Разделит.знаки..."};
    }

    void popupItems()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        QMenu* menu = popup(*frame, title);
        QVERIFY(menu);
        QCOMPARE(itemsOf(menu->actions()), items);
    }

    void fileMenuCommandsInOrder()
    {
        QMenu* file = popup(*frame, QStringLiteral("&Файл"));
        QVERIFY(file);
        QList<int> ids;
        for (const QAction* a : file->actions())
            ids.append(a->isSeparator() ? 0 : a->data().toInt());
        // The actions carry their command numbers as data and separators have none, so 0 stands
        // for a separator here. Comparing numbers keeps this test independent of the wording of
        // the menu.
        QCOMPARE(ids, QList<int>({Commands::FileNew,
                                  Commands::FileOpen,
                                  Commands::FileOpenWithOptions,
                                  Commands::Reopen,
                                  0 /* the encodings */,
                                  Commands::FileSave,
                                  Commands::FileSaveAs,
                                  Commands::SaveAll,
                                  Commands::FileClose,
                                  Commands::CloseAll,
                                  Commands::Properties,
                                  0,
                                  Commands::Import,
                                  Commands::Export,
                                  0,
                                  Commands::PrintOptions,
                                  Commands::FilePageSetup,
                                  Commands::FilePrintPreview,
                                  Commands::FilePrint,
                                  0,
                                  Commands::FileMruFirst,
                                  0,
                                  Commands::AppExit}));
        // The recent-file placeholder shows grayed when there is no list.
        QVERIFY(!frame->action(Commands::FileMruFirst)->isEnabled());
        QCOMPARE(frame->action(Commands::FileMruFirst)->text(), QStringLiteral("Последние файлы"));
    }

    void recentFilesInMenus()
    {
        RecentFiles recent; // the list the application gives the frame
        // The frame from init() was built without a list of recent files, and the list is handed
        // over in the constructor, so a new frame is needed.
        frame.reset();
        frame = std::make_unique<CMainFrame>(nullptr, &recent);
        const QString older = writeTable(QStringLiteral("older.csv"), 1);
        // An & in the name checks the escaping: in a menu text a single & marks the next letter as
        // a mnemonic and vanishes, so the entry has to hold two.
        const QString newer = writeTable(QStringLiteral("a&b.csv"), 1);
        recent.add(older);
        recent.add(newer);
        // The file added last comes first, numbered from 1.
        const QStringList entries = {"&1 " + QDir::toNativeSeparators(newer).replace("&", "&&"),
                                     "&2 " + QDir::toNativeSeparators(older)};

        QMenu* file = popup(*frame, QStringLiteral("&Файл"));
        // The entries are put in when the menu is about to show. Sending the signal does that
        // without opening the menu, which would wait for input.
        emit file->aboutToShow();
        QStringList items = itemsOf(file->actions());
        const qsizetype at = items.indexOf(entries.first());
        QVERIFY(at > 0);
        // The placeholder is still among the actions behind the two entries, since the list made
        // here doesn't look at visibility. The check after this one shows that it is hidden.
        QCOMPARE(items.mid(at, 4), QStringList({entries.at(0), entries.at(1), "Последние файлы", "-"}));
        QVERIFY(!frame->action(Commands::FileMruFirst)->isVisible()); // the placeholder steps aside

        QToolButton* openButton
            = qobject_cast<QToolButton*>(frame->mainToolBar()->widgetForAction(frame->action(Commands::FileOpen)));
        QMenu* dropDown = openButton->menu();
        emit dropDown->aboutToShow();
        // The button's menu keeps its placeholder too, so here the hidden actions are left out
        // before the comparison.
        QStringList shown;
        for (const QAction* a : dropDown->actions())
            if (a->isVisible())
                shown.append(a->text());
        QCOMPARE(shown, entries);

        // Showing the menu again does not pile the entries up.
        emit file->aboutToShow();
        QCOMPARE(itemsOf(file->actions()).count(entries.first()), 1);
        frame.reset(); // before the list it was given
    }

    void mainToolBarLayout()
    {
        QList<int> ids;
        for (const QAction* a : frame->mainToolBar()->actions())
            ids.append(a->isSeparator() ? 0 : a->data().toInt());
        const QList<int> expected = {Commands::NextDocument, 0, Commands::FileNew, Commands::FileOpen,
                                     Commands::FileSave, 0, Commands::PrintOptions, Commands::FilePrintPreview,
                                     Commands::FilePrint, 0, Commands::EditCopy, Commands::EditPaste, 0,
                                     Commands::EditRecord, Commands::DuplicateRecord, Commands::DeleteRecords,
                                     Commands::NewRecord, Commands::AddRecord, 0, Commands::Find, Commands::FindNext,
                                     Commands::Replace, 0, Commands::AdvancedSort, Commands::Resort, 0,
                                     Commands::Filter, Commands::Report, 0, Commands::ExactSize, Commands::Align,
                                     Commands::AlignLeft, 0, Commands::AppAbout};
        QCOMPARE(ids, expected);
        QCOMPARE(ids.count(0), 9);

        // Every button has its own picture of the toolbar's size.
        std::set<QByteArray> looks;
        for (int id : ids) {
            if (!id)
                continue;
            const QAction* a = frame->action(id);
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            const QImage img = a->icon().pixmap(QSize(18, 16)).toImage();
            QCOMPARE(img.size(), QSize(18, 16));
            // The raw pixels are the key, so two buttons with the same picture count once in the
            // set.
            looks.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
        }
        // The layout above has 25 commands between its 9 separators. If two of them shared a
        // picture, the set would hold 24.
        QCOMPARE(int(looks.size()), 25);

        auto* openButton
            = qobject_cast<QToolButton*>(frame->mainToolBar()->widgetForAction(frame->action(Commands::FileOpen)));
        QVERIFY(openButton && openButton->menu());
        // In this mode the arrow opens the list of recent files, while a click on the button
        // itself still runs the open command.
        QCOMPARE(openButton->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(itemsOf(openButton->menu()->actions()), QStringList{"Последние файлы"});
    }

    void picturesArePainted()
    {
        for (const QString& name : ToolbarPictures::names()) {
            const QImage img = ToolbarPictures::picture(name).toImage().convertToFormat(QImage::Format_ARGB32);
            int inked = 0;
            // Counts the pixels that are not fully transparent. A picture that was never painted
            // would have none; more than 20 shows that something was drawn without fixing how it
            // looks.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    inked += qAlpha(img.pixel(x, y)) > 0;
            QVERIFY2(inked > 20, qPrintable(name));
        }
        QVERIFY(ToolbarPictures::picture(QStringLiteral("no such picture")).isNull());
        QCOMPARE(ToolbarPictures::documentPicture().size(), QSize(16, 15));
    }

    void accelerators_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::newRow("new") << "Ctrl+N" << int(Commands::FileNew);
        QTest::newRow("open") << "Ctrl+O" << int(Commands::FileOpen);
        QTest::newRow("save") << "Ctrl+S" << int(Commands::FileSave);
        QTest::newRow("print") << "Ctrl+P" << int(Commands::FilePrint);
        QTest::newRow("copy") << "Ctrl+C" << int(Commands::EditCopy);
        QTest::newRow("copy ins") << "Ctrl+Ins" << int(Commands::EditCopy);
        QTest::newRow("paste") << "Ctrl+V" << int(Commands::EditPaste);
        QTest::newRow("paste ins") << "Shift+Ins" << int(Commands::EditPaste);
        QTest::newRow("add record") << "Alt+A" << int(Commands::AddRecord);
        QTest::newRow("duplicate") << "Alt+D" << int(Commands::DuplicateRecord);
        QTest::newRow("go to") << "Alt+G" << int(Commands::GoToRecord);
        QTest::newRow("find") << "Alt+S" << int(Commands::Find);
        QTest::newRow("find next") << "F3" << int(Commands::FindNext);
        QTest::newRow("next selected") << "F9" << int(Commands::NextSelected);
        QTest::newRow("up") << "Alt+Up" << int(Commands::MoveRecordUp);
        QTest::newRow("down") << "Alt+Down" << int(Commands::MoveRecordDown);
        QTest::newRow("next document") << "Ctrl+F6" << int(Commands::NextDocument);
        // The keys other programs use, beside the ones above.
        QTest::newRow("find, as elsewhere") << "Ctrl+F" << int(Commands::Find);
        QTest::newRow("replace") << "Ctrl+H" << int(Commands::Replace);
        QTest::newRow("go to, as elsewhere") << "Ctrl+G" << int(Commands::GoToRecord);
        QTest::newRow("save as") << "Ctrl+Shift+S" << int(Commands::FileSaveAs);
        QTest::newRow("exit") << "Ctrl+Q" << int(Commands::AppExit);
    }

    void accelerators()
    {
        QFETCH(QString, key);
        QFETCH(int, id);
        const QKeySequence seq = QKeySequence::fromString(key);
        // All actions below the frame are searched, not just the expected one. When two actions in
        // a window claim the same key, Qt finds it ambiguous and runs neither, so exactly one
        // owner is required.
        QList<int> owners;
        for (const QAction* a : frame->findChildren<QAction*>())
            if (a->shortcuts().contains(seq))
                owners.append(a->data().toInt());
        QCOMPARE(owners, QList<int>{id});
        // With the window as context the key works wherever the focus is inside the frame, in the
        // table as well as in a bar.
        QCOMPARE(frame->action(id)->shortcutContext(), Qt::WindowShortcut);
    }

    void viewKeysAreNoShortcuts()
    {
        // Enter, Ins and Del belong to the widget with the focus. As window shortcuts they would
        // be taken before it, and an editor in a cell could no longer delete a character with Del.
        const QList<QKeySequence> viewKeys = {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                              QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete)};
        for (const QAction* a : frame->findChildren<QAction*>())
            for (const QKeySequence& k : viewKeys)
                QVERIFY2(!a->shortcuts().contains(k), qPrintable(a->objectName()));
    }

    void acceleratorRunsCommand()
    {
        open(QStringLiteral("a.csv"));
        open(QStringLiteral("b.csv"));
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        // The shortcut of a disabled action does nothing. The refresh enables the command for the
        // next document, which needs the two documents opened above.
        settle();
        CRowvexDoc* before = frame->activeDocument();
        QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ControlModifier);
        QVERIFY(frame->activeDocument() != before);
    }

    // Alt gives the menu bar the focus for its navigation. When the window
    // loses the activation meanwhile (a focus-follows-mouse window manager
    // does as the pointer leaves), the bar ends its navigation; the focus
    // that comes back with the activation goes to the table again, so the
    // arrows move through the records instead of reaching nothing.
    void menuBarKeepsNoFocusAfterItsNavigation()
    {
        CRowvexView* view = open(QStringLiteral("a.csv"))->view();
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Alt);
        // Confirms the starting point: unless Alt has really moved the focus to the bar, the rest
        // of the test would pass without testing anything.
        QTRY_COMPARE(QApplication::focusWidget(), frame->menuBar());

        // A second window of the same program takes the activation away, which has the same effect
        // on the frame as a window manager that follows the mouse.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTRY_COMPARE(QApplication::focusWidget(), view);
        const int row = view->focusedRow();
        // The key goes to whichever widget has the focus and not to the table by name. Sent
        // straight to the view, it would move the row even with the focus left in the bar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(view->focusedRow(), row + 1);
    }

    // Each key, pressed in the table, runs its command (which shows its
    // dialog), and the menus show it.
    void knownShortcutsReachTheirCommands_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown"); // the command's dialog; empty: the window closes
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("Ctrl+F") << "Ctrl+F" << "Поиск" << "Поиск...\tAlt+S, Ctrl+F";
        QTest::newRow("Alt+S still") << "Alt+S" << "Поиск" << "Поиск...\tAlt+S, Ctrl+F";
        QTest::newRow("Ctrl+H") << "Ctrl+H" << "Замена" << "Замена...";
        QTest::newRow("Ctrl+G") << "Ctrl+G" << "Перейти к записи" << "Перейти к записи...\tAlt+G, Ctrl+G";
        QTest::newRow("Ctrl+Shift+S") << "Ctrl+Shift+S" << "Сохранить как" << "Сохранить как...";
        QTest::newRow("Ctrl+Q") << "Ctrl+Q" << QString() << "Выход";
    }
    void knownShortcutsReachTheirCommands()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFETCH(QString, menuItem);
        CRowvexView* view = open(QStringLiteral("a.csv"))->view();
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        settle();
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keySequence(view, QKeySequence::fromString(key));
        // Ordinary dialogs and file dialogs are recorded in two lists. Joined, they let one
        // comparison show that exactly the expected window came up and no second one.
        const QStringList seen = ui->dialogTitles + ui->fileDialogCaptions;
        // The row for Ctrl+Q has no dialog to name: the command closes the frame without asking,
        // since the document is unchanged.
        if (shown.isEmpty()) {
            QVERIFY(seen.isEmpty());
            QVERIFY(!frame->isVisible());
        } else {
            QCOMPARE(seen, QStringList{shown});
        }
        // The menu item: the table's text, or Qt's shortcut column for one without keys.
        const QList<QMenu*> menus = frame->menuBar()->findChildren<QMenu*>();
        bool found = false;
        for (const QMenu* m : menus)
            for (const QAction* a : m->actions())
                if (a->text() == menuItem) {
                    found = true;
                    // An item without a tab in its text has its key on the action, where Qt takes
                    // the shortcut column from. Items with a tab spell the keys out in the text
                    // that was just compared.
                    if (!menuItem.contains(u'\t'))
                        QCOMPARE(a->shortcut(), QKeySequence::fromString(key));
                }
        QVERIFY2(found, qPrintable(menuItem));
    }

    // The guard leaves the bar's own navigation alone: Esc out of a menu
    // opened from it goes back to the bar, a second Esc to the table.
    void escFromAMenuKeepsTheBarNavigating()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform gives the focus back to no widget when a menu closes");
        CRowvexView* view = open(QStringLiteral("a.csv"))->view();
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Alt);
        QTRY_COMPARE(QApplication::focusWidget(), frame->menuBar());
        // From the focused bar, Down opens the menu of the current entry, which then shows up as
        // the active popup.
        QTest::keyClick(frame->menuBar(), Qt::Key_Down);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The focus is expected to stay in the bar, so a check that tries until it succeeds could
        // pass before a late change arrives. The fixed wait gives such a change time to happen.
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), frame->menuBar());
        QTest::keyClick(frame->menuBar(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), view);
    }

    // ---- document bar ----

    void startWithoutFile()
    {
        // The empty document asked for at start-up is refused once.
        QVERIFY(frame->startupFlag());
        // A new frame starts with the flag set. This first request returns null and clears it, so
        // the same call further down makes a document.
        QVERIFY(!frame->docManager()->newDocument());
        QVERIFY(!frame->startupFlag());
        QCOMPARE(frame->documentCount(), 0);
        QVERIFY(frame->documentButtonIds().isEmpty());
        QVERIFY(frame->documentBar()->actions().isEmpty()); // the placeholder is gone too
        QVERIFY(frame->documentBar()->isHidden());

        // The first File New afterwards gets its button and shows the bar.
        QVERIFY(frame->docManager()->newDocument());
        QCOMPARE(frame->documentButtonTexts(), QStringList{"Tabrix1"});
        // Button numbers start at 3000 and follow the position in the bar; the command with that
        // number activates the document.
        QCOMPARE(frame->documentButtonIds(), QList<int>{3000});
        QVERIFY(!frame->documentBar()->isHidden());
    }

    void startWithFile()
    {
        QVERIFY(open(QStringLiteral("people.list.csv")));
        // Just the last extension is taken off the name, so the dot inside "people.list" stays.
        QCOMPARE(frame->documentButtonTexts(), QStringList{"people.list"});
        QCOMPARE(frame->documentButtonIds(), QList<int>{3000});
        QCOMPARE(frame->documentBar()->actions().size(), 1); // no placeholder left
        QVERIFY(!frame->documentBar()->isHidden());
        settle();
        QVERIFY(frame->isCommandChecked(3000));
        QVERIFY(frame->documentBar()->actions().first()->isChecked());
    }

    void failedOpenLeavesNoButton()
    {
        QVERIFY(open(QStringLiteral("a.csv")));
        ui->clear();
        // The manager returns null and a message appears, but the bar must look as if the attempt
        // had never been made: a button left behind would shift the numbers of later ones.
        QVERIFY(!frame->docManager()->openDocumentFile(dir->filePath(QStringLiteral("missing.csv"))));
        QVERIFY(!ui->messages.isEmpty());
        QCOMPARE(frame->documentButtonTexts(), QStringList{"a"});
        QCOMPARE(frame->documentButtonIds(), QList<int>{3000});
    }

    void failedFirstOpenKeepsPlaceholder()
    {
        // The first file of the session cannot be opened: no button, no bar,
        // and the next file that opens is button 3000 with its name alone.
        QVERIFY(!frame->docManager()->openDocumentFile(dir->filePath(QStringLiteral("missing.csv"))));
        QVERIFY(frame->documentButtonIds().isEmpty());
        QVERIFY(frame->documentBar()->isHidden());
        QVERIFY(open(QStringLiteral("there.csv")));
        // The failed attempt has used up no number, so the first document that really opens still
        // gets 3000.
        QCOMPARE(frame->documentButtonIds(), QList<int>{3000});
        QCOMPARE(frame->documentButtonTexts(), QStringList{"there"});
        QCOMPARE(frame->documentBar()->actions().size(), 1);
    }

    void closingTheSecondOfThree()
    {
        CRowvexDoc* a = open(QStringLiteral("first.csv"));
        CRowvexDoc* b = open(QStringLiteral("second.csv"));
        CRowvexDoc* c = open(QStringLiteral("third.csv"));
        QVERIFY(a && b && c);
        QCOMPARE(frame->documentButtonIds(), QList<int>({3000, 3001, 3002}));
        frame->docManager()->activate(b);
        QCOMPARE(frame->activeDocument(), b);
        QVERIFY(b->frame()->close());
        // The numbers close up after a removal: "third" had 3002 and now has 3001. A number
        // therefore names a place in the bar and not a certain document.
        QCOMPARE(frame->documentButtonIds(), QList<int>({3000, 3001}));
        QCOMPARE(frame->documentButtonTexts(), QStringList({"first", "third"}));

        // Button i activates document i; the active document's button is the pressed one.
        QVERIFY(frame->routeCommand(3001));
        // Follows from the renumbering: 3001 now leads to the third document. Had the numbers
        // stayed with their buttons, this would reach the closed one.
        QCOMPARE(frame->activeDocument(), c);
        settle();
        QList<bool> pressed;
        for (const QAction* button : frame->documentBar()->actions())
            pressed.append(button->isChecked());
        QCOMPARE(pressed, QList<bool>({false, true}));
        QVERIFY(frame->routeCommand(3000));
        QCOMPARE(frame->activeDocument(), a);
        // A button past the end of the list does nothing.
        QVERIFY(frame->routeCommand(3005));
        QCOMPARE(frame->activeDocument(), a);

        // A window that is not the active one closes with its own button.
        CRowvexDoc* d = open(QStringLiteral("fourth.csv"));
        QCOMPARE(frame->activeDocument(), d);
        // Closing by way of the window itself, while another is active, has to remove the button
        // at that window's place and not the pressed one.
        QVERIFY(a->frame()->close());
        QCOMPARE(frame->documentButtonTexts(), QStringList({"third", "fourth"}));
        QCOMPARE(frame->documentButtonIds(), QList<int>({3000, 3001}));
        QCOMPARE(frame->activeDocument(), d);
    }

    void documentBarFollowsSetting()
    {
        // Set before the first document opens: the button is still made, as the next check shows,
        // and the bar merely stays hidden.
        frame->settings().docButBar = 0;
        QVERIFY(open(QStringLiteral("a.csv")));
        QCOMPARE(frame->documentButtonTexts(), QStringList{"a"});
        QVERIFY(frame->documentBar()->isHidden());
        frame->settings().docButBar = 1;
        // Brings the changed setting into effect for documents that are already open; the button
        // made while the bar was hidden is there at once.
        frame->applyDocumentBarSetting();
        QVERIFY(!frame->documentBar()->isHidden());

        // Save as renames the active document's button.
        ui->queueFileName(dir->filePath(QStringLiteral("renamed.csv")));
        QVERIFY(frame->routeCommand(Commands::FileSaveAs));
        QCOMPARE(frame->documentButtonTexts(), QStringList{"renamed"});

        // The last document closing hides the bar.
        QVERIFY(frame->activeDocument()->frame()->close());
        QVERIFY(frame->documentButtonIds().isEmpty());
        QVERIFY(frame->documentBar()->isHidden());
    }

    // ---- enabling ----

    // The rules table itself is tested over the router (tst_commandrouter);
    // here every action follows the router's answer for the active view.
    void actionsFollowTheRouter_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("no view") << "none";
        QTest::newRow("rows") << "rows";
        QTest::newRow("header") << "header";
        QTest::newRow("two documents") << "two";
    }

    void actionsFollowTheRouter()
    {
        QFETCH(QString, state);
        // Without a document the router answers for no view at all, the case where most of the
        // record commands have nothing to work on.
        if (state != "none")
            QVERIFY(open(QStringLiteral("a.csv")));
        if (state == "two")
            QVERIFY(open(QStringLiteral("b.csv")));
        if (state == "header")
            frame->activeView()->setContext(-2, 0, false);
        settle();
        int enabled = 0;
        // Going through the actions themselves also covers any action added later, without a list
        // of commands to keep up to date here.
        for (QAction* a : frame->findChildren<QAction*>()) {
            const int id = a->data().toInt();
            // Actions without a command number give 0 and are passed over, as the frame has no
            // action under it. The placeholder for recent files is left out because its state
            // comes from the list of files.
            if (!frame->action(id) || id == Commands::FileMruFirst)
                continue;
            QVERIFY2(a->isEnabled() == frame->router().isEnabled(id), qPrintable(a->objectName()));
            QCOMPARE(frame->isCommandEnabled(id), frame->router().isEnabled(id));
            enabled += a->isEnabled();
        }
        // If the loop skipped all actions, or all of them were disabled, the comparisons would
        // agree and prove little; at least one enabled command is asked for.
        QVERIFY(enabled > 0);
        QCOMPARE(frame->action(Commands::NextDocument)->isEnabled(), state == "two");
        QCOMPARE(frame->action(Commands::RenameColumn)->isEnabled(), state == "header");
    }

    void filterUncheckedWithoutView()
    {
        // A handler that does nothing is installed first. When the command is refused below, the
        // missing view is then the reason and not a missing handler.
        frame->setFrameCommand(Commands::Filter, [] {});
        settle();
        QVERIFY(!frame->isCommandChecked(Commands::Filter));
        QVERIFY(!frame->action(Commands::Filter)->isChecked());
        QVERIFY(!frame->routeCommand(Commands::Filter)); // disabled: not run
    }

    void statesFollowTheActiveView()
    {
        QVERIFY(open(QStringLiteral("a.csv"), 10));
        QVERIFY(open(QStringLiteral("b.csv"), 0));
        settle();
        QVERIFY(!frame->action(Commands::AdvancedSort)->isEnabled()); // b has no rows
        // Back to the first document, which has ten rows, so sorting has something to work on
        // again.
        frame->docManager()->activate(frame->docManager()->documents().first());
        // settle() is avoided on purpose here: it would update the states itself and hide a frame
        // that misses the change of document.
        QCoreApplication::processEvents();
        QVERIFY(frame->action(Commands::AdvancedSort)->isEnabled());
        QCOMPARE(frame->positionPaneText(), QStringLiteral("1/10"));
        // A change in the view reaches the states without anyone asking.
        CRowvexView* v = frame->activeView();
        // Moves the current row to the last of ten without touching the selection. A record there
        // can't move further down, so that command has to go gray by itself.
        v->selectionModel()->setCurrentIndex(v->model()->index(9, 0), QItemSelectionModel::NoUpdate);
        QCoreApplication::processEvents();
        QVERIFY(!frame->action(Commands::MoveRecordDown)->isEnabled());
        QCOMPARE(frame->positionPaneText(), QStringLiteral("10/10"));
    }

    // ---- status bar ----

    void statusPanes()
    {
        // No document is open yet, so the panes show their empty values, with the separators taken
        // from the program's settings.
        settle();
        QCOMPARE(frame->positionPaneText(), QStringLiteral("0/0"));
        QCOMPARE(frame->selectionPaneText(), QStringLiteral(" Sel: 0"));
        QCOMPARE(frame->modifiedPaneText(), QStringLiteral(" "));
        QCOMPARE(frame->delimiterPaneText(), QStringLiteral(" ; : "));
        QCOMPARE(frame->messagePaneText(), QStringLiteral("Готово"));

        CRowvexDoc* doc = open(QStringLiteral("ten.csv"), 10);
        QVERIFY(doc);
        CRowvexView* v = doc->view();
        settle();
        QCOMPARE(frame->positionPaneText(), QStringLiteral("1/10"));
        QCOMPARE(frame->selectionPaneText(), QStringLiteral(" Sel: 1"));
        QCOMPARE(frame->modifiedPaneText(), QStringLiteral(" "));

        // The current row is still the first, so the position pane stays at 1 while the selection
        // count goes to 3.
        select(v, {2, 4, 5});
        // Five more records, which the filter hides.
        for (int i = 0; i < 5; ++i)
            v->insertRecord(v->rowCount(), std::vector<std::string>{"h", "i", "d"});
        // One flag per record, fifteen in all; the last five are false. The pane then reads "1/10
        // - 15": the current row, the rows listed, and the records there are.
        std::vector<bool> keep(15, true);
        std::fill(keep.begin() + 10, keep.end(), false);
        v->recordModel()->listSubset(keep);
        doc->setModified(true);
        settle();
        QCOMPARE(frame->positionPaneText(), QStringLiteral("1/10 - 15"));
        QCOMPARE(frame->selectionPaneText(), QStringLiteral(" Sel: 3"));
        QCOMPARE(frame->modifiedPaneText(), QStringLiteral("*"));

        // No focused row counts as 0.
        v->selectionModel()->clearCurrentIndex();
        // The full list comes back before the five extra records are removed, so that the table is
        // again the ten records it was opened with and the pane drops its third number.
        v->recordModel()->listAll();
        v->recordModel()->removeRecords(10, 5);
        settle();
        QCOMPARE(frame->positionPaneText(), QStringLiteral("0/10"));

        // The active document's separators, which it keeps when the
        // program's change; without a document the program's.
        frame->settings().delimiters = {',', '|', '"'};
        settle();
        QCOMPARE(frame->delimiterPaneText(), QStringLiteral(" ; : "));
        // The view's own separators decide, not the settings changed above. A tab would be
        // invisible in the pane and is written as a word, and the quote appears because one is
        // set.
        v->setDialect(csv::Dialect{'\t', '|', '"'});
        settle();
        QCOMPARE(frame->delimiterPaneText(), QStringLiteral(" Tab | \""));

        // Long operations write their counter, the next refresh replaces it.
        frame->setPositionPaneText(QStringLiteral("2048"));
        // Read before anything is refreshed; the next settle() computes the pane anew and
        // overwrites the counter.
        QCOMPARE(frame->positionPaneText(), QStringLiteral("2048"));
        settle();
        QCOMPARE(frame->positionPaneText(), QStringLiteral("0/10"));
    }

    void messagePaneShowsPrompts()
    {
        // Sends the same event that hovering over the action in a menu does, so no mouse movement
        // is needed.
        frame->action(Commands::FileSave)->showStatusText(frame.get());
        QCOMPARE(frame->messagePaneText(), QStringLiteral("Сохранить активный документ"));
        // A tip coming up from a child (a toolbar button, a menu) reaches the pane too.
        QStatusTipEvent tip(Commands::prompt(Commands::Find));
        // The toolbar doesn't handle the tip, and Qt passes it on to the parent widgets until the
        // frame takes it.
        QApplication::sendEvent(frame->mainToolBar(), &tip);
        QCOMPARE(frame->messagePaneText(), Commands::prompt(Commands::Find));
        // An empty tip is what Qt sends when the mouse leaves an action; the pane answers with its
        // idle text.
        QStatusTipEvent idle{QString()};
        QApplication::sendEvent(frame.get(), &idle);
        QCOMPARE(frame->messagePaneText(), QStringLiteral("Готово"));
    }

    void messagePaneTellsWhatALoadFound()
    {
        const QString path = dir->filePath(QStringLiteral("comma.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The program's separator is the semicolon, so a file with commas gives the detection
        // something to report. With semicolons the load would find nothing different to tell.
        f.write("a,b,c\r\n1,2,3\r\n4,5,6\r\n");
        // Closed before the load, as the text may still sit in the buffer of f until then.
        f.close();
        QVERIFY(frame->docManager()->openDocumentFile(path));
        settle();
        const QString found = QStringLiteral("Распознано: разделитель «,»");
        QCOMPARE(frame->messagePaneText(), found);
        // The idle tip that follows a load or a menu leaves it standing; a prompt shows over it.
        QStatusTipEvent idle{QString()};
        QApplication::sendEvent(frame.get(), &idle);
        QCOMPARE(frame->messagePaneText(), found);
        QStatusTipEvent tip(Commands::prompt(Commands::Find));
        QApplication::sendEvent(frame.get(), &tip);
        QCOMPARE(frame->messagePaneText(), Commands::prompt(Commands::Find));
        QApplication::sendEvent(frame.get(), &idle);
        // The finding has become the idle text of the pane in place of "Готово", so it returns
        // after the prompt has covered it.
        QCOMPARE(frame->messagePaneText(), found);
    }

    void pressOnToolbarEndsCellEdit()
    {
        QVERIFY(open(QStringLiteral("a.csv")));
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QLineEdit* editor = openEditor(*frame->activeView());
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        // A press inside the editor keeps it.
        QTest::mousePress(editor, Qt::LeftButton);
        QVERIFY(editor->hasFocus());
        QWidget* button = frame->mainToolBar()->widgetForAction(frame->action(Commands::AppAbout));
        // A press without a release: the edit has to end as the button goes down, before the
        // release can run the command. The focus goes to the frame, as the next check shows, and
        // not to the button.
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(!editor->hasFocus());
        QVERIFY(frame->hasFocus());
        QTest::mouseRelease(button, Qt::LeftButton);
    }

    // ---- window commands ----

    void newDocumentFromSelection()
    {
        CRowvexDoc* source = open(QStringLiteral("src.csv"), 5);
        QVERIFY(source);
        CRowvexView* s = source->view();
        // The two tables then differ in column order, which shows whether the new one is built
        // from what is displayed or from how the records are stored.
        s->header()->moveSection(0, 2); // display order B, C, A
        select(s, {1, 3});
        settle();
        QVERIFY(frame->routeCommand(Commands::NewFromSelection));

        QCOMPARE(frame->documentCount(), 2);
        CRowvexView* t = frame->activeView();
        QVERIFY(t && t != s);
        QCOMPARE(t->columnCount(), 3);
        // Column 0 of the new table is column 1 of the source: the display order of the source
        // becomes the real order of the copy.
        QCOMPARE(QString::fromStdString(t->columnTitle(0)), QStringLiteral("B0"));
        QCOMPARE(QString::fromStdString(t->columnTitle(1)), QStringLiteral("C0"));
        QCOMPARE(QString::fromStdString(t->columnTitle(2)), QStringLiteral("A0"));
        QCOMPARE(t->rowCount(), 2);
        // The chosen rows 1 and 3 become rows 0 and 1. Their texts name the place they came from:
        // r1c1 is row 1, column 1 of the source, the first one displayed there.
        QCOMPARE(field(t, 0, 0), QStringLiteral("r1c1"));
        QCOMPARE(field(t, 0, 2), QStringLiteral("r1c0"));
        QCOMPARE(field(t, 1, 1), QStringLiteral("r3c2"));
        QCOMPARE(t->selectedRows(), std::vector<int>{0});
        QCOMPARE(t->focusedRow(), 0);
        QCOMPARE(t->sortKeys().column[0], -1);

        QCOMPARE(s->rowCount(), 5);
        // The source keeps its rows, its moved columns and its selection. Position 0 still shows
        // column 1, hence r3c1.
        QCOMPARE(field(s, 3, 0), QStringLiteral("r3c1"));
        QCOMPARE(s->selectedCount(), 2);
        QCOMPARE(frame->documentButtonIds(), QList<int>({3000, 3001}));
    }

    void saveAll()
    {
        CRowvexDoc* a = open(QStringLiteral("a.csv"));
        CRowvexDoc* b = open(QStringLiteral("b.csv"));
        CRowvexDoc* c = open(QStringLiteral("c.csv"));
        a->setModified(true);
        c->setModified(true);
        const QString path = a->path();
        // With the file gone, finding it again after the command proves that saving wrote it,
        // which a flag alone would not.
        QFile::remove(path);

        // Answers are used in the order of the questions. Only a and c are modified, so the Yes
        // goes to a and the No to c, and b is passed over without a question.
        ui->queueAnswer(Ui::AnswerYes);
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(frame->routeCommand(Commands::SaveAll));
        QCOMPARE(ui->messageTexts(), QStringList({"Сохранить изменения a.csv?", "Сохранить изменения c.csv?"}));
        QCOMPARE(ui->messages.first().buttons, Ui::YesNoCancel);
        QVERIFY(QFile::exists(path));
        QVERIFY(!a->isModified());
        QVERIFY(!b->isModified());
        QVERIFY(c->isModified());

        // Cancel ends the walk.
        a->setModified(true);
        ui->clear();
        ui->queueAnswer(Ui::AnswerCancel);
        QVERIFY(frame->routeCommand(Commands::SaveAll));
        // c is still modified after its No, so it would be asked about next; that the list ends
        // with a shows that Cancel stops the walk.
        QCOMPARE(ui->messageTexts(), QStringList{"Сохранить изменения a.csv?"});
        QCOMPARE(frame->documentCount(), 3);

        // A new table saved by the walk while another window is active gets
        // its name on its own button.
        a->setModified(false);
        // With both flags cleared the new table is the one document left to ask about, and a
        // single answer is enough.
        c->setModified(false);
        CRowvexDoc* fresh = frame->docManager()->newDocument();
        fresh->setModified(true);
        frame->docManager()->activate(b);
        ui->clear();
        ui->queueAnswer(Ui::AnswerYes);
        // A new table has no path yet. Its Yes is therefore followed by a file dialog, which takes
        // this name.
        ui->queueFileName(dir->filePath(QStringLiteral("named.csv")));
        QVERIFY(frame->routeCommand(Commands::SaveAll));
        QCOMPARE(fresh->title(), QStringLiteral("named.csv"));
        QCOMPARE(frame->documentButtonTexts(), QStringList({"a", "b", "c", "named"}));
    }

    void closeAll()
    {
        open(QStringLiteral("a.csv"));
        CRowvexDoc* b = open(QStringLiteral("b.csv"));
        b->setModified(true);

        ui->queueAnswer(Ui::AnswerCancel);
        QVERIFY(frame->routeCommand(Commands::CloseAll));
        QCOMPARE(ui->messageTexts(), QStringList{"Сохранить изменения b.csv?"});
        // a had no changes and could have been closed without a question, yet it is still open.
        // The questions thus come before the first window closes, and Cancel leaves the documents
        // as they were.
        QCOMPARE(frame->documentCount(), 2);
        QCOMPARE(frame->documentButtonTexts(), QStringList({"a", "b"}));

        ui->clear();
        ui->queueAnswer(Ui::AnswerNo);
        QVERIFY(frame->routeCommand(Commands::CloseAll));
        QCOMPARE(ui->messages.size(), 1);
        // Lets the event loop finish what closing the windows has left to it before the windows
        // are counted.
        QCoreApplication::processEvents();
        QCOMPARE(frame->documentCount(), 0);
        QVERIFY(frame->mdiArea()->subWindowList().isEmpty());
        QVERIFY(frame->documentButtonIds().isEmpty());
        QVERIFY(frame->documentBar()->isHidden());
    }

    void nextDocumentAndTiling()
    {
        // The area gets its real size when the frame is shown, and the tiles are compared with
        // that size.
        frame->show();
        CRowvexDoc* a = open(QStringLiteral("a.csv"));
        CRowvexDoc* b = open(QStringLiteral("b.csv"));
        QCOMPARE(frame->activeDocument(), b);
        QVERIFY(frame->routeCommand(Commands::NextDocument));
        QCOMPARE(frame->activeDocument(), a);

        const QRect area = frame->mdiArea()->viewport()->rect();
        QVERIFY(frame->routeCommand(Commands::WindowTileHorizontal)); // horizontally: one above the other
        QRect ra = a->frame()->geometry();
        QRect rb = b->frame()->geometry();
        QCOMPARE(ra.width(), area.width());
        QCOMPARE(rb.width(), area.width());
        // Which document ends up on top is left open; the check asks only that the two don't
        // overlap. bottom() is the last row inside the rectangle, hence the strict comparison.
        QVERIFY(ra.bottom() < rb.top() || rb.bottom() < ra.top());

        QVERIFY(frame->routeCommand(Commands::WindowTileVertical)); // vertically: side by side
        ra = a->frame()->geometry();
        rb = b->frame()->geometry();
        QCOMPARE(ra.height(), area.height());
        QVERIFY(ra.right() < rb.left() || rb.right() < ra.left());
    }

    void windowMenuListsWindows()
    {
        QMenu* menu = popup(*frame, QStringLiteral("Окно"));
        QVERIFY(menu);
        // The fixed items of the menu, taken before any window exists. Each later check expects
        // these first and the windows after them.
        const QStringList own = itemsOf(menu->actions());
        emit menu->aboutToShow();
        // Without windows not even the separator is added.
        QCOMPARE(itemsOf(menu->actions()), own);

        CRowvexDoc* a = open(QStringLiteral("a&b.csv"));
        CRowvexDoc* b = open(QStringLiteral("b.csv"));
        QVERIFY(a && b);
        emit menu->aboutToShow();
        QCOMPARE(itemsOf(menu->actions()), own + QStringList({"-", "&1 a&&b.csv", "&2 b.csv"}));
        // Skips the fixed items and the separator, so that index 0 is the first window.
        QList<QAction*> entries = menu->actions().mid(own.size() + 1);
        QVERIFY(!entries.at(0)->isChecked());
        QVERIFY(entries.at(1)->isChecked());
        entries.at(0)->trigger();
        QCOMPARE(frame->activeDocument(), a);
        // Shown again, the list follows the windows: no entries pile up.
        emit menu->aboutToShow();
        // The entries are made anew each time the menu shows, so the list is fetched again and the
        // earlier pointers are not used any more.
        entries = menu->actions().mid(own.size() + 1);
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0)->isChecked());

        // Nine numbered windows at most; the rest through the list of all.
        QList<CRowvexDoc*> docs{a, b};
        // Nine more files bring the number of windows to eleven, two more than get a numbered
        // entry.
        for (int i = 3; i <= 11; ++i)
            docs.append(open(QStringLiteral("t%1.csv").arg(i)));
        emit menu->aboutToShow();
        entries = menu->actions().mid(own.size() + 1);
        // Nine windows and the item that opens the list of them all.
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries.at(8)->text(), QStringLiteral("&9 t9.csv"));
        QCOMPARE(entries.at(9)->text(), QStringLiteral("Другие окна..."));
        QStringList listed;
        // The function runs while the dialog is up, so it has to be queued before the item is
        // triggered. It notes what the list shows, picks row 10, the eleventh window, and accepts.
        ui->queueDialog([&listed](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>();
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->item(i)->text();
            if (list)
                list->setCurrentRow(10);
            return int(QDialog::Accepted);
        });
        entries.at(9)->trigger();
        QCOMPARE(ui->dialogTitles, QStringList{"Выбор окна"});
        QCOMPARE(listed.size(), 11);
        QCOMPARE(listed.first(), QStringLiteral("a&b.csv"));
        QCOMPARE(frame->activeDocument(), docs.at(10));
    }

    void captionFollowsMaximizedWindows()
    {
        frame->show();
        CRowvexDoc* a = open(QStringLiteral("utf8.csv"));
        CRowvexDoc* b = open(QStringLiteral("ru_sort.csv"));
        settle();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Vandrel Tabrix - ru_sort.csv"));
        // Maximized, a document's window has no caption of its own, so its name moves into the
        // frame's caption in brackets.
        b->frame()->showMaximized();
        settle();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Vandrel Tabrix - [ru_sort.csv]"));
        // The state passes to the next document: it becomes maximized as well, and the brackets
        // stay with the new name.
        QVERIFY(frame->routeCommand(Commands::NextDocument));
        settle();
        QCOMPARE(frame->activeDocument(), a);
        QVERIFY(a->frame()->isMaximized());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Vandrel Tabrix - [utf8.csv]"));
        a->setModified(true);
        settle();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Vandrel Tabrix - [utf8.csv*]"));
        a->frame()->showNormal();
        settle();
        // The document is still modified, but the star goes together with the brackets once the
        // window is no longer maximized.
        QCOMPARE(frame->windowTitle(), QStringLiteral("Vandrel Tabrix - utf8.csv"));
    }

    void droppedFilesOpen()
    {
        const QString one = writeTable(QStringLiteral("one.csv"), 2);
        const QString two = writeTable(QStringLiteral("two.csv"), 2);
        QMimeData mime;
        // Two files in one drop: both have to open, and in the order in which they were dragged.
        mime.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &enter);
        // Qt delivers a drop only where the drag was accepted on entering. Here the drop is sent
        // directly, so the acceptance has to be checked by itself.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &drop);
        QCOMPARE(frame->documentButtonTexts(), QStringList({"one", "two"}));

        // The text a second instance hands over opens the same way.
        frame->receiveCommandLine(writeTable(QStringLiteral("three.csv"), 1));
        QCOMPARE(frame->documentCount(), 3);
    }

    // ---- settings ----

    void settingsAtCreation()
    {
        // Separators are stored as character codes: 44 is the comma, 124 the bar and 34 the double
        // quote.
        store("Delim", 44);
        store("HDelim", 124);
        store("Quote", 34);
        store("SubEdit", 2);
        store("DocButBar", 0);
        store("SavePos", 1);
        // A stored placement of all zeros has no size to restore; the frame is expected to open
        // maximized then.
        for (const char* k : {"X", "Y", "CX", "CY"})
            store(k, 0);
        // The new frame is built before the assignment deletes the old one, so both exist for a
        // moment. The last check of this test thereby also shows that the old frame's end doesn't
        // take the shared settings away from the new one.
        frame = std::make_unique<CMainFrame>();
        QCOMPARE(frame->settings().delimiters.data, ',');
        QCOMPARE(frame->settings().delimiters.header, '|');
        QCOMPARE(frame->settings().delimiters.quote, '"');
        QCOMPARE(int(frame->settings().subEdit), 2);
        QCOMPARE(frame->settings().docButBar, 0);
        QVERIFY(frame->windowState().testFlag(Qt::WindowMaximized));
        // The views read the frame's settings.
        QCOMPARE(&FrameSettings::current(), &frame->settings());
    }

    void placementAtCreation_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("restored");
        // The limits are derived from the screen the test runs on, so the rows hold for any size:
        // one starts 10 pixels from the right edge, another is one pixel wider than the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::newRow("fits") << QRect(40, 30, 500, 400) << true;
        QTest::newRow("left edge too far right") << QRect(screen.width() - 10, 30, 300, 200) << false;
        QTest::newRow("wider than the screen") << QRect(0, 0, screen.width() + 1, 200) << false;
    }

    void placementAtCreation()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, restored);
        store("SavePos", 1);
        store("X", saved.x());
        store("Y", saved.y());
        store("CX", saved.width());
        store("CY", saved.height());
        frame = std::make_unique<CMainFrame>();
        // Compares the outcome with the expectation in one line: the placement has to match where
        // it is restored and to differ where it is refused.
        QCOMPARE(frame->frameGeometry() == saved, restored);
        // A refused placement leads to an ordinary window and not to a maximized one, unlike the
        // stored zeros in settingsAtCreation().
        QVERIFY(!frame->windowState().testFlag(Qt::WindowMaximized));

        // Without SavePos nothing is restored.
        store("SavePos", 0);
        // The same numbers are still stored, so the switch alone decides that they are ignored.
        frame = std::make_unique<CMainFrame>();
        QVERIFY(frame->frameGeometry() != saved);
    }

    void exitSavesSettingsAndEmptiesClipboard()
    {
        store("SavePos", 1);
        frame->settings().delimiters = {'\t', '=', '\''};
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // Placed there so that the empty clipboard at the end is the work of the exit and not how
        // the test began.
        QGuiApplication::clipboard()->setText(QStringLiteral("left behind"));

        QVERIFY(frame->routeCommand(Commands::AppExit));
        QVERIFY(!frame->isVisible());
        // The tab is stored as its code, 9.
        QCOMPARE(stored("Delim"), 9);
        QCOMPARE(stored("HDelim"), int('='));
        QCOMPARE(stored("Quote"), int('\''));
        // Compared with the frame's own geometry, because a window manager may have put it
        // somewhere other than asked.
        QCOMPARE(stored("X"), frame->frameGeometry().x());
        QCOMPARE(stored("CX"), frame->frameGeometry().width());
        QCOMPARE(stored("CY"), frame->frameGeometry().height());
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    void cancelledExitKeepsRunning()
    {
        CRowvexDoc* doc = open(QStringLiteral("a.csv"));
        doc->setModified(true);
        // Changed so that the stored value tells whether the settings were written, even though
        // the exit is called off.
        frame->settings().delimiters.data = ',';
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        ui->queueAnswer(Ui::AnswerCancel);
        // True says that the command was carried out, not that the program ended: the window and
        // the document are still there after the Cancel.
        QVERIFY(frame->routeCommand(Commands::AppExit));
        QCOMPARE(ui->messageTexts(), QStringList{"Сохранить изменения a.csv?"});
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->documentCount(), 1);
        // The settings are written before the question about changes is asked, so they stay saved
        // after a Cancel.
        QCOMPARE(stored("Delim"), int(','));

        // The close box saves the settings as well, then asks again.
        frame->settings().delimiters.data = '#';
        ui->clear();
        ui->queueAnswer(Ui::AnswerNo);
        // With No as the answer the changes are given up and the window closes. The one message
        // counted below shows that the document is asked about just once.
        QVERIFY(frame->close());
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(stored("Delim"), int('#'));
        // The window was shown at its normal size. An expected 0 also proves that the key was
        // written, as a missing one reads -12345.
        QCOMPARE(stored("Maximized"), 0);
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
