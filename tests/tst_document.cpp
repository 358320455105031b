// The document lifecycle: new and opened documents with their child windows
// and document-bar buttons, saving with the filter question, the close
// prompt, save as, reopen and the "Maximized" memory.

#include "support/DocumentFixture.h"
#include "support/FakeHost.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "document/CChildFrame.h"
#include "document/CDocManager.h"
#include "document/CFilePropertiesDlg.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMdiArea>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Records the text each sub-window's title bar is painted with: what the user
// reads, after the sub-window's own treatment of "[*]".
class TitleBarSpy : public QProxyStyle {
public:
    // Fusion is named explicitly so that the title bar is drawn by the same style on each
    // platform. QProxyStyle takes ownership of the style passed to it.
    TitleBarSpy() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    // QMdiSubWindow draws its title bar by asking the style for CC_TitleBar, with the finished
    // caption in the option's text. The spy copies that text and then passes the call on, so
    // painting goes on as usual.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_TitleBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option))
                painted[widget] = bar->text;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // Static, so that shownCaption can read the map without holding the style instance, which
    // belongs to QApplication. The keys are plain addresses used only for lookup and never
    // dereferenced, so an entry may outlive its widget.
    static inline QHash<const QWidget*, QString> painted;
};

// Returns the caption as painted rather than windowTitle(), which would still hold the raw
// placeholder. The text "<not painted>" keeps a title bar that was not drawn apart from one drawn
// with an empty caption.
QString shownCaption(QMdiSubWindow* frame)
{
    // Wide enough that nothing is elided.
    frame->resize(std::max(frame->width(), 600), std::max(frame->height(), 200));
    // Drops what an earlier paint recorded, perhaps for another widget at the same address. The
    // grab below paints the frame synchronously and fills the entry again, so the value read is
    // from this call.
    TitleBarSpy::painted.remove(frame);
    frame->grab();
    return TitleBarSpy::painted.value(frame, QStringLiteral("<not painted>"));
}

// Counts focus losses instead of looking at the final focus, because the focus may come back
// before a test can look. Returning false lets the event go on to the watched widget, so its own
// handling still runs.
struct FocusOutCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            ++count;
        return false;
    }
};
} // namespace

// QObject has to be the first base for moc. The private fixture base supplies the manager, the
// host, the scripted ui, the MDI area and the temporary directory that the tests use directly.
class TestDocument : public QObject, private DocumentFixture {
    Q_OBJECT

private:


    static QByteArray read(const QString& path)
    {
        return testfiles::readBytes(path);
    }

    // Row and column count from 0 and the header line is not a row: with "Name;City",
    // "Smith;Rome", "Brown;Milan", the pair (1, 1) gives "Milan". The stored field is turned into
    // display text first, so it can be compared with a QString.
    static QString field(CRowvexDoc* doc, int row, int column)
    {
        return text::toDisplay(doc->view()->recordAt(row).field(std::size_t(column)));
    }

    // The filter takes the first record out of the list.
    static void hideOne(CRowvexDoc* doc)
    {
        // One flag is needed for each record of the table, so the vector is sized by tableCount(),
        // not by the rows listed. The table must hold at least one record, as keep[0] is written
        // unchecked. With two records the flags are {false, true} and one row stays listed.
        RecordModel* model = doc->view()->recordModel();
        std::vector<bool> keep(std::size_t(model->tableCount()), true);
        keep[0] = false;
        model->listSubset(keep);
    }

private slots:
    // Qt Test runs this once, before the first test. Settings are isolated first, since the tests
    // write "Maximized" to the store. The style is set application-wide and QApplication takes
    // ownership of it.
    void initTestCase()
    {
        testfiles::isolateSettings();
        QApplication::setStyle(new TitleBarSpy);
    }

    // Qt Test calls init before and cleanup after each test function, and again for each data row.
    // The exact message counts, button lists and document numbers checked below count on that
    // fresh start.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void startWithoutFile()
    {
        // The empty document asked for at start-up is refused once; the
        // first real new document is number 1.
        host->startup = true;
        host->templateButton = true;
        host->bar = QStringList{QStringLiteral("<template>")};
        // This request is used up by the start-up flag: it returns null, clears the flag, removes
        // the template button and creates no window. The refusal takes no number either, so the
        // next document is still "Tabrix1".
        QVERIFY(!manager->newDocument());
        QCOMPARE(host->calls, QStringList{"removeTemplate"});
        QVERIFY(!host->startup);
        QVERIFY(area->subWindowList().isEmpty());
        QCOMPARE(manager->documentCount(), 0);

        CRowvexDoc* first = manager->newDocument();
        QVERIFY(first);
        QCOMPARE(first->title(), QStringLiteral("Tabrix1"));
        QVERIFY(first->path().isEmpty());
        // A new document is already a loaded table with one column titled "Новый" and no records,
        // and it counts as unmodified, so it can be closed or saved without any data entered.
        QCOMPARE(first->view()->columnCount(), 1);
        QCOMPARE(text::toDisplay(first->view()->columnTitle(0)), QStringLiteral("Новый"));
        QCOMPARE(first->view()->rowCount(), 0);
        QVERIFY(first->view()->isTableLoaded());
        QVERIFY(!first->isModified());
        QCOMPARE(shownCaption(first->frame()), QStringLiteral("Tabrix1"));
        QVERIFY(first->frame()->isVisible());

        CRowvexDoc* second = manager->newDocument();
        QCOMPARE(second->title(), QStringLiteral("Tabrix2"));
        QCOMPARE(host->documentButtons(), QStringList({"Tabrix1", "Tabrix2"}));
        QCOMPARE(manager->activeDocument(), second);
    }

    void startWithFile()
    {
        host->startup = true;
        host->templateButton = true;
        host->bar = QStringList{QStringLiteral("<template>")};
        // The name has two dots on purpose: only the last extension is dropped for the button, so
        // "start.data.csv" becomes "start.data".
        const QString path = write(QStringLiteral("start.data.csv"), "A\r\n1\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc);
        // The button comes before the file is read; the flag goes after.
        QCOMPARE(host->calls, QStringList({"add:start.data", "removeTemplate"}));
        QCOMPARE(host->documentButtons(), QStringList{"start.data"});
        // Opening a file has already ended the start-up state, so this request is not refused. The
        // opened file did not use up a number, so numbering begins at 1 here.
        CRowvexDoc* fresh = manager->newDocument();
        QVERIFY(fresh);
        QCOMPARE(fresh->title(), QStringLiteral("Tabrix1"));
    }

    void fileProperties()
    {
        CRowvexDoc* fresh = manager->newDocument();
        QVERIFY(!fresh->hasCommand(Commands::Properties)); // no file yet: disabled

        // The name looks like markup, so a label that interpreted rich text would show it changed.
        // The contents are two lines of three characters plus CR LF, 2 x 5 = 10 bytes, which is
        // the size expected in the dialog.
        const QString path = write(QStringLiteral("<i>props&amp;.csv"), "A;B\r\n1;2\r\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        {
            QFile f(path);
            // setFileTime needs an open file, and Append opens it for writing without truncating
            // it, so the size stays at 10 bytes. The time is set last because a later write would
            // move it.
            QVERIFY(f.open(QIODevice::Append));
            QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)), QFileDevice::FileModificationTime));
        }
        CRowvexDoc* doc = manager->openDocumentFile(path);
        QVERIFY(doc && doc->hasCommand(Commands::Properties));
        QString shown;
        // The handler must be queued before the command runs, and it copies the text while the
        // dialog still exists. It does so only for a plain-text label; with any other format shown
        // stays empty and the comparison below fails.
        ui->queueDialog([&shown](QDialog& d) {
            auto* label = static_cast<CFilePropertiesDlg&>(d).textLabel();
            if (label->textFormat() == Qt::PlainText)
                shown = label->text();
            return int(QDialog::Accepted);
        });
        doc->runCommand(Commands::Properties);
        QCOMPARE(ui->dialogTitles, QStringList{QStringLiteral("Свойства файла")});
        QCOMPARE(shown, QStringLiteral("Файл: <i>props&amp;.csv\nПапка: %1\nРазмер: 10 байт\n"
                                       "Изменён: 09.03.2024 14:05:07\nПрава: rw-r-----")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    }

    void openAndActivate()
    {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
        const QString path = write(QStringLiteral("data.csv"), "Name;City\r\nSmith;Rome\r\nBrown;Milan\r\n");
        const QString other = write(QStringLiteral("other.csv"), "X\r\n1\r\n");
        // The directory "sub" is really created above, because a system that resolves ".." step by
        // step needs it to exist. The document must store the cleaned path, with "/sub/.." gone,
        // so that later requests for the same file can be matched.
        const QString roundabout = dir->path() + QStringLiteral("/sub/../data.csv");

        CRowvexDoc* doc = manager->openDocumentFile(roundabout);
        QVERIFY(doc);
        QCOMPARE(doc->path(), QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(doc->title(), QStringLiteral("data.csv"));
        QCOMPARE(shownCaption(doc->frame()), QStringLiteral("data.csv"));
        QCOMPARE(doc->view()->rowCount(), 2);
        QCOMPARE(field(doc, 1, 1), QStringLiteral("Milan"));
        QVERIFY(!doc->isModified());
        QVERIFY(doc->frame()->isVisible());

        CRowvexDoc* second = manager->openDocumentFile(other);
        QCOMPARE(manager->activeDocument(), second);
        // Already open, under another spelling or through a link: activated, not opened twice.
        QCOMPARE(manager->openDocumentFile(path), doc);
        QCOMPARE(manager->activeDocument(), doc);
        const QString link = dir->filePath(QStringLiteral("link.csv"));
        // Creating a link can fail, depending on the file system and platform, and then this one
        // check is left out. The counts below hold either way, since a link to an open file adds
        // no document.
        if (QFile::link(path, link))
            QCOMPARE(manager->openDocumentFile(link), doc);
        QCOMPARE(manager->documentCount(), 2);
        QCOMPARE(area->subWindowList().size(), 2);
        QCOMPARE(host->documentButtons(), QStringList({"data", "other"}));
        QVERIFY(ui->messages.isEmpty());
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "<dir>" for a directory, "<none>" for no file
        QTest::addColumn<QString>("message");  // start of the one message, empty for none
        QByteArray tooWide = "C0";
        // Starts from "C0" and appends ";C1" to ";C16384", which gives 1 + 16384 = 16385 columns.
        for (int i = 1; i <= 16384; ++i)
            tooWide += ";C" + QByteArray::number(i);
        // %1 stands for the full path, filled in by the test. Only the start of the message is
        // compared, so whatever follows the two line breaks may differ between systems.
        QTest::newRow("missing file") << QStringLiteral("gone.csv") << QByteArray("<none>") << QStringLiteral("%1\n\n");
        QTest::newRow("directory") << QStringLiteral("folder.csv") << QByteArray("<dir>") << QStringLiteral("%1\n\n");
        QTest::newRow("empty file") << QStringLiteral("empty.csv") << QByteArray()
                                    << QStringLiteral("Файл %1 : Пустой файл!");
        QTest::newRow("16385 columns") << QStringLiteral("wide.csv") << QByteArray(tooWide + "\r\n")
                                     << QStringLiteral("%1  :  Слишком много колонок!");
        // Four bytes of line ends but no content: the file is reported with the same message as
        // one of zero bytes.
        QTest::newRow("only blank lines") << QStringLiteral("blank.csv") << QByteArray("\r\n\r\n")
                                          << QStringLiteral("Файл %1 : Пустой файл!");
    }

    void openFailures()
    {
        // A file that cannot be shown leaves no window, no button and no
        // document behind, and what was open stays as it was.
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        CRowvexDoc* good = manager->openDocumentFile(write(QStringLiteral("good.csv"), "A\r\n1\r\n"));
        QVERIFY(good);
        // The open document is marked modified before the failing attempt, so the checks at the
        // end can tell that neither its flag nor its record was touched.
        good->view()->setModified(true);

        const QString path = dir->filePath(name);
        if (bytes == "<dir>")
            QVERIFY(QDir().mkpath(path));
        else if (bytes != "<none>")
            write(name, bytes);
        QVERIFY(!manager->openDocumentFile(path));

        if (message.isEmpty()) {
            QVERIFY(ui->messages.isEmpty());
        } else {
            QCOMPARE(ui->messages.size(), 1);
            QVERIFY2(ui->messages[0].text.startsWith(message.arg(path)), qPrintable(ui->messages[0].text));
        }
        QCOMPARE(manager->documentCount(), 1);
        QCOMPARE(manager->documents().first(), good);
        QCOMPARE(area->subWindowList().size(), 1);
        QCOMPARE(host->documentButtons(), QStringList{"good"});
        QVERIFY(good->isModified());
        QCOMPARE(good->view()->rowCount(), 1);
    }

    void maximizedMemory()
    {
        SettingsStore::writeInt(QStringLiteral("Maximized"), 1);
        CRowvexDoc* lone = manager->openDocumentFile(write(QStringLiteral("a.csv"), "A\r\n1\r\n"));
        QVERIFY(lone->frame()->isMaximized());
        // Saving records how the window is now.
        lone->frame()->showNormal();
        QVERIFY(lone->doSave(lone->path()));
        QCOMPARE(SettingsStore::readInt(QStringLiteral("Maximized"), -1), 0);
        lone->frame()->showMaximized();
        QVERIFY(lone->doSave(lone->path()));
        QCOMPARE(SettingsStore::readInt(QStringLiteral("Maximized"), -1), 1);

        lone->frame()->showNormal();
        // The last save stored 1, but the open window has since been put back to normal size. The
        // new window opens at normal size too, so the stored value alone does not decide once a
        // document is open.
        CRowvexDoc* second = manager->openDocumentFile(write(QStringLiteral("b.csv"), "B\r\n2\r\n"));
        QVERIFY(!second->frame()->isMaximized());
    }

    void modifiedFlagAndSave()
    {
        const QString path = write(QStringLiteral("m.csv"), "A;B\r\n1;2\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(path);
        // Index 1 is one past the only record, so the new record goes to the end and is saved as
        // the line "3;4". The modified flag is set by a separate call.
        doc->view()->insertRecord(1, std::vector<std::string>{"3", "4"});
        doc->view()->setModified(true);
        QVERIFY(doc->isModified());
        QCOMPARE(shownCaption(doc->frame()), QStringLiteral("m.csv*"));
        doc->runCommand(Commands::FileSave);
        QVERIFY(!doc->isModified());
        QCOMPARE(shownCaption(doc->frame()), QStringLiteral("m.csv"));
        QCOMPARE(read(path), QByteArray("A;B\r\n1;2\r\n3;4\r\n"));
        QVERIFY(ui->messages.isEmpty());
    }

    void filteredSave_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        // An answer of 0 means that none is queued, because no question is expected. The question
        // needs both a hidden record and a modified document; in the other combinations the save
        // goes ahead unasked.
        QTest::newRow("filtered, modified, No") << true << true << int(Ui::AnswerNo) << true << false;
        QTest::newRow("filtered, modified, Yes") << true << true << int(Ui::AnswerYes) << true << true;
        QTest::newRow("filtered, not modified") << true << false << 0 << false << true;
        QTest::newRow("nothing hidden, modified") << false << true << 0 << false << true;
    }

    void filteredSave()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        const QByteArray old = "A\r\n1\r\n";
        const QString path = write(QStringLiteral("f.csv"), old);
        CRowvexDoc* doc = manager->openDocumentFile(path);
        doc->view()->insertRecord(1, std::vector<std::string>{"2"});
        if (hidden)
            hideOne(doc);
        // Set after the insertion and the filtering, so that the row's value decides the flag
        // whatever those two calls did to it.
        doc->setModified(modified);
        if (answer)
            ui->queueAnswer(Ui::Answer(answer));

        QCOMPARE(doc->save(), written);
        if (asked) {
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(ui->messages[0].text, QStringLiteral("ВНИМАНИЕ! Фильтр активирован. Всё равно сохранить?"));
            QCOMPARE(ui->messages[0].buttons, Ui::YesNo);
        } else {
            QVERIFY(ui->messages.isEmpty());
        }
        // Yes writes every record, the hidden one in its place.
        QCOMPARE(read(path), written ? QByteArray("A\r\n1\r\n2\r\n") : old);
        // Saving does not lift the filter: two records are written, yet the view still lists one.
        if (hidden && written)
            QCOMPARE(doc->view()->rowCount(), 1);
        // Only a refused save leaves the flag set. For the "No" row this is true && !false, so the
        // document stays modified; in the "Yes" row the save clears it.
        QCOMPARE(doc->isModified(), modified && !written);
    }

    void closePrompt()
    {
        const QString path = write(QStringLiteral("c.csv"), "A\r\n1\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(path);
        doc->view()->insertRecord(1, std::vector<std::string>{"2"});
        hideOne(doc);
        doc->view()->setModified(true);

        // Answers are taken in the order they are queued. The first acknowledges the filter
        // notice, which has only an Ok button, and the second cancels the save prompt, which must
        // keep the window open and the file unchanged.
        ui->queueAnswer(Ui::AnswerOk);
        ui->queueAnswer(Ui::AnswerCancel);
        QVERIFY(!doc->frame()->close());
        QCOMPARE(ui->messageTexts(),
                 QStringList({"ВНИМАНИЕ! Фильтр активирован.", "Сохранить изменения c.csv?"}));
        QCOMPARE(ui->messages[0].buttons, Ui::Ok);
        QCOMPARE(ui->messages[1].buttons, Ui::YesNoCancel);
        QCOMPARE(manager->documentCount(), 1);
        QCOMPARE(read(path), QByteArray("A\r\n1\r\n"));

        // Saving from the prompt asks the filter question as well.
        ui->clear();
        // The three answers are for the filter notice, the save prompt and then the filter
        // question that saving itself asks. The hidden record is written as well, so the file ends
        // with both "1" and "2".
        ui->queueAnswer(Ui::AnswerOk);
        ui->queueAnswer(Ui::AnswerYes);
        ui->queueAnswer(Ui::AnswerYes);
        QVERIFY(doc->frame()->close());
        QCOMPARE(ui->messages.size(), 3);
        QCOMPARE(ui->messages[2].buttons, Ui::YesNo);
        QCOMPARE(read(path), QByteArray("A\r\n1\r\n2\r\n"));
        QCOMPARE(manager->documentCount(), 0);
        QVERIFY(host->calls.contains(QStringLiteral("remove")));
        QVERIFY(host->documentButtons().isEmpty());
    }

    void reopen()
    {
        const QString path = write(QStringLiteral("r.csv"), "A\r\nold\r\n");
        CRowvexDoc* doc = manager->openDocumentFile(path);
        // A second document makes position matter: afterwards the reopened one must still be first
        // in the manager's list, with its button still ahead of "Tabrix1".
        manager->newDocument();
        doc->view()->setModified(true);
        // The file changes on disk behind the open document, so "old" or "new" in the first field
        // tells whether it was read again.
        write(QStringLiteral("r.csv"), "A\r\nnew\r\n");

        // The open-with-options dialog first (taken as preselected), then the
        // prompt; cancelled there, the document stays as it is.
        ui->queueAnswer(Ui::AnswerCancel);
        QVERIFY(doc->hasCommand(Commands::Reopen));
        doc->runCommand(Commands::Reopen);
        QCOMPARE(ui->dialogTitles, QStringList{Strings::text(Strings::OpenOptionsCaption)});
        QCOMPARE(ui->messageTexts(), QStringList{"Сохранить изменения r.csv?"});
        QCOMPARE(manager->documentCount(), 2);
        QCOMPARE(field(doc, 0, 0), QStringLiteral("old"));
        QVERIFY(doc->isModified());

        // Discarding the changes reads the file again in the same window.
        ui->clear();
        ui->queueAnswer(Ui::AnswerNo);
        doc->runCommand(Commands::Reopen);
        QCOMPARE(manager->documentCount(), 2);
        QCOMPARE(manager->documents().first(), doc);
        QCOMPARE(doc->path(), QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(field(doc, 0, 0), QStringLiteral("new"));
        QVERIFY(!doc->isModified());
        QCOMPARE(host->documentButtons(), QStringList({"r", "Tabrix1"}));
    }

    void captionPressEndsEditing()
    {
        // A press on the child window's caption takes the focus from an
        // editor inside the view, which is what ends an in-place edit (the
        // window may hand the focus back afterwards).
        CRowvexDoc* doc = manager->newDocument();
        area->activateWindow();
        // A widget gets real keyboard focus only in an active window, so without this wait the
        // hasFocus() check could fail before the press is tried.
        QVERIFY(QTest::qWaitForWindowActive(area.get()));
        auto* editor = new QLineEdit(doc->view()->viewport());
        editor->show();
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        FocusOutCounter counter;
        editor->installEventFilter(&counter);
        CChildFrame* frame = doc->frame();
        // A point in the strip above the view, a third of the way across to stay clear of the
        // buttons at the ends. If the view began at y = 30, the press would land at y = 15. A view
        // starting at 0 would leave no strip, which the next line checks.
        const QPoint caption(frame->width() / 3, doc->view()->geometry().top() / 2);
        QVERIFY(caption.y() > 0);
        QTest::mousePress(frame, Qt::LeftButton, {}, caption);
        QTest::mouseRelease(frame, Qt::LeftButton, {}, caption);
        QVERIFY(counter.count >= 1);
    }

    void saveAs()
    {
        CRowvexDoc* doc = manager->newDocument();
        // The view's file (where its import and export dialogs start) follows the document's.
        QCOMPARE(doc->view()->windowFilePath(), QString());
        const QString target = dir->filePath(QStringLiteral("out.table.csv"));
        QStringList recent;
        // Saving under a new name is announced through the same signal as opening, so the target
        // must be reported exactly once.
        connect(manager.get(), &CDocManager::fileOpened, this, [&](const QString& p) { recent << p; });
        ui->queueFileName(target);
        QVERIFY(doc->hasCommand(Commands::FileSaveAs));
        doc->runCommand(Commands::FileSaveAs);
        QCOMPARE(read(target), QByteArray("Новый\r\n"));
        QCOMPARE(doc->path(), target);
        QCOMPARE(doc->view()->windowFilePath(), target);
        QCOMPARE(ui->saveOptions.size(), 1);
        QCOMPARE(ui->saveOptions.first().defaultSuffix, QStringLiteral("csv"));
        QVERIFY(ui->saveOptions.first().confirmOverwrite);
        QCOMPARE(recent, QStringList{target});
        QCOMPARE(doc->title(), QStringLiteral("out.table.csv"));
        QCOMPARE(shownCaption(doc->frame()), QStringLiteral("out.table.csv"));
        // The existing button is renamed rather than replaced. It drops only the last extension,
        // giving "out.table", while the title and caption keep the full file name.
        QCOMPARE(host->calls.last(), QStringLiteral("setText:out.table"));
        QCOMPARE(host->documentButtons(), QStringList{"out.table"});
        QVERIFY(!doc->isModified());

        // A cancelled dialog saves nothing.
        doc->view()->setModified(true);
        // An empty file name plays the part of a cancelled dialog. saveAs() then returns false,
        // and the modified flag stays set.
        ui->queueFileName(QString());
        QVERIFY(!doc->saveAs());
        QVERIFY(doc->isModified());
    }

    void saveAsAddsTheSuffix()
    {
        // A name typed without an extension gets the table's, so the Open
        // dialog's CSV filter shows the file afterwards.
        CRowvexDoc* doc = manager->newDocument();
        ui->queueFileName(dir->filePath(QStringLiteral("saved_sample")));
        // A document without a path cannot be saved in place, so save() takes the name from the
        // same queued dialog. The path, the file and the button must all follow the completed
        // name.
        QVERIFY(doc->save());
        const QString saved = dir->filePath(QStringLiteral("saved_sample.csv"));
        QCOMPARE(doc->path(), saved);
        QCOMPARE(read(saved), QByteArray("Новый\r\n"));
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("saved_sample"))));
        QCOMPARE(host->documentButtons(), QStringList{"saved_sample"});
    }

    void realSaveDialog()
    {
        // The real seam on Qt's dialog: the suffix is added before the
        // question about replacing a file, so an existing "name.csv" is asked
        // about, and No keeps it and leaves the dialog open.
        const QString existing = write(QStringLiteral("name.csv"), "keep\r\n");
        // The first name becomes "name.csv", which exists, so it brings up the question and is
        // refused. The dialog stays open and takes "other", which becomes "other.csv" and is
        // accepted without a question.
        QStringList typed{QStringLiteral("name"), QStringLiteral("other")};
        QStringList questions;
        QTimer driver;
        // saveFileName blocks until its dialog closes, so the answers have to come from a timer,
        // which keeps firing inside the dialog's own event loop. Each tick handles whichever modal
        // window is on top, the question before the file dialog under it.
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions << box->text();
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !typed.isEmpty()) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                // Typed as a user types: into the focused name field.
                QApplication::setActiveWindow(dialog);
                edit->setFocus();
                edit->setText(typed.takeFirst());
                // Queued so that the timer handler returns first. A direct accept() could open the
                // replace question inside this handler, and the timer would not fire again to
                // answer it.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        driver.start();
        QtUi real;
        Ui::SaveOptions options;
        options.defaultSuffix = QStringLiteral("csv");
        const QString chosen = real.saveFileName(nullptr, QStringLiteral("Сохранить как"), dir->path(),
                                                 QStringLiteral("CSV  Files (*.CSV)"), options);
        driver.stop();
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QStringLiteral("name.csv")), qPrintable(questions.first()));
        QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("other.csv"));
        QCOMPARE(read(existing), QByteArray("keep\r\n"));
    }

    void captionShowsTheName_data()
    {
        QTest::addColumn<QString>("name");
        // Qt reads "[*]" in a window title as the place for the modified mark and "[*][*]" as an
        // escaped "[*]", so names holding either would come out changed if passed on as they are.
        QTest::newRow("placeholder in the name") << "name[*].csv";
        QTest::newRow("doubled placeholder") << "a[*][*]b.csv";
        QTest::newRow("star and brackets") << "[x]*.csv";
    }

    void captionShowsTheName()
    {
        QFETCH(QString, name);
        CRowvexDoc* doc = manager->openDocumentFile(write(name, "A\r\n1\r\n"));
        QVERIFY(doc);
        QCOMPARE(shownCaption(doc->frame()), name);
        doc->view()->setModified(true);
        // The mark goes after the whole name, not where the name holds a placeholder:
        // "name[*].csv" must be painted as "name[*].csv*" and go back to the plain name when the
        // flag is cleared.
        QCOMPARE(shownCaption(doc->frame()), name + u'*');
        doc->view()->setModified(false);
        QCOMPARE(shownCaption(doc->frame()), name);
    }
};

// Creates the QApplication that the widgets and the style need, then runs the private slots. The
// moc output is included below because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestDocument)
#include "tst_document.moc"
