// The application object: start-up with and without a file and with names
// that cannot be opened, the recent-file list, File Open, Exit, and the About
// box with its link.

#include "app/CAboutDlg.h"
#include "app/CHyperlinkStatic.h"
#include "app/CMainFrame.h"
#include "app/CRowvexApp.h"
#include "document/CDocManager.h"
#include "document/COpenOptionsDlg.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "table/CRowvexView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using StartResult = CRowvexApp::StartResult;

namespace {

// Opens the settings the application itself uses. QSettings objects for the same file share their
// values within a process, so what one temporary writes, the next call's object reads at once.
QSettings store()
{
    return QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
}

// The form in which the application reports paths: absolute, without "." or ".." parts. The file
// need not exist. A relative name is resolved against the working folder, which init() sets to the
// folder of the test files.
QString clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// A test function builds its own CRowvexApp on the stack, after init() has emptied the settings
// and installed the scripted Ui. The application is therefore destroyed before cleanup() deletes
// that Ui. The three temporary folders are shared by the whole run, so files written by one test
// are still there for the next; tests that depend on a file's content write it again.
class TestApp : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config;
    QTemporaryDir runtime;
    QTemporaryDir files;
    ScriptedUi* ui = nullptr;
    QString oldCurrent;

    // By default a table of two columns with one record under the titles. An existing file of that
    // name is replaced, and the full path is returned.
    QString write(const QString& name, const QByteArray& bytes = "a;b\r\n1;2\r\n")
    {
        const QString path = files.filePath(name);
        return testfiles::writeBytes(path, bytes);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startWithoutFile();
    void startWithFile();
    void startWithSeveralFiles();
    void badCommandLine_data();
    void badCommandLine();
    void recentFileList();
    void savedNamesAreRecent();
    void fileSizeLimitReported();
    void recentEntriesOnLoad_data();
    void recentEntriesOnLoad();
    void recentFileCommand();
    void fileOpenCommand();
    void fileOpenWithOptionsCommand();
    void exitClosesAfterSavingSettings();
    void exitCancelledByTheSavePrompt();
    void aboutBox();
    void linkLooksLikeALink();
    void linkClick_data();
    void linkClick();
};

void TestApp::initTestCase()
{
    QVERIFY(config.isValid() && runtime.isValid() && files.isValid());
    // Before the first QSettings: its folder is fixed at first use.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The instance's socket goes here, not into the user's runtime folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // A failure in initTestCase() keeps Qt Test from running the test functions, so the clear() in
    // init() never reaches the user's own settings.
    if (!store().fileName().startsWith(config.path()))
        QFAIL("the settings would not go to the test's own folder");
    oldCurrent = QDir::currentPath();
}

void TestApp::init()
{
    // Removes the recent list and MaxMRU left by the test before, so the defaults apply unless a
    // test stores its own values.
    store().clear();
    ui = new ScriptedUi;
    QDir::setCurrent(files.path());
}

void TestApp::cleanup()
{
    delete ui;
    ui = nullptr;
    // The opener set by linkClick() refers to that function's local variables, so it must not
    // outlive the test. cleanup() runs after a failed test too.
    CHyperlinkStatic::setOpener({});
    QDir::setCurrent(oldCurrent);
}

void TestApp::startWithoutFile()
{
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(frame->docManager()->documentCount(), 0);
    QVERIFY(frame->documentButtonTexts().isEmpty());
    QVERIFY(frame->documentBar()->isHidden());
    QVERIFY(ui->messages.isEmpty());
    // Nothing is stored at this point, so this is the default length of the recent list.
    QCOMPARE(app.maxMru(), 4);

    // The empty document of the start was refused once, not for ever.
    QVERIFY(frame->routeCommand(Commands::FileNew));
    QCOMPARE(frame->docManager()->documentCount(), 1);
    QCOMPARE(frame->documentButtonTexts().size(), 1);
    QVERIFY(!frame->documentBar()->isHidden());
}

void TestApp::startWithFile()
{
    const QString path = write(QStringLiteral("people.list.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({path}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->docManager()->documentCount(), 1);
    // Only the last extension is cut from the button's text: "people.list.csv" shows as
    // "people.list".
    QCOMPARE(frame->documentButtonTexts(), QStringList{QStringLiteral("people.list")});
    QVERIFY(!frame->documentBar()->isHidden());
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(app.recentFiles(), QStringList{clean(path)});

    QVERIFY(frame->routeCommand(Commands::FileNew));
    QCOMPARE(frame->docManager()->documentCount(), 2);
}

void TestApp::startWithSeveralFiles()
{
    const QString first = write(QStringLiteral("first.csv"));
    const QString second = write(QStringLiteral("second.csv"));
    const QString missing = clean(QStringLiteral("no-such.csv"));
    CRowvexApp app;
    // Every name opens, in order; one that cannot be opened says so and the others still open.
    QCOMPARE(app.startUp({first, missing, second}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    QCOMPARE(frame->docManager()->documentCount(), 2);
    QCOMPARE(frame->documentButtonTexts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The file opened last is the active one, and the failure in the middle doesn't change that.
    QCOMPARE(frame->activeDocument()->path(), clean(second));
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY(ui->messages[0].text.startsWith(missing + "\n\n"));

    // None of them opens: the program ends, as with one.
    ui->clear();
    // Built while the first application still exists. Both names fail, so there are two messages,
    // one for each name, and a single failed result.
    CRowvexApp none;
    QCOMPARE(none.startUp({missing, clean(QStringLiteral("also-missing.csv"))}), StartResult::Failed);
    QCOMPARE(ui->messages.size(), 2);
}

// "runs" tells whether the start succeeds and the frame is shown, "documents" how many are open
// afterwards. The two are separate because of the empty file: it opens no document, yet the
// program goes on running.
void TestApp::badCommandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // what is at the name: none, dir, file, empty, unreadable
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("documents");

    QTest::newRow("missing file") << "missing.csv" << "none" << false << 0;
    QTest::newRow("directory") << "folder" << "dir" << false << 0;
    QTest::newRow("unreadable file") << "locked.csv" << "unreadable" << false << 0;
    // A leading dash doesn't make an argument an option: this name fails like any other missing
    // file, and the next row's "--data.csv" opens as a file.
    QTest::newRow("dash name, missing") << "-x.csv" << "none" << false << 0;
    QTest::newRow("dash name, present") << "--data.csv" << "file" << true << 1;
    QTest::newRow("empty file") << "empty.csv" << "empty" << true << 0;
}

void TestApp::badCommandLine()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, runs);
    QFETCH(int, documents);

    const QString path = files.filePath(name);
    if (kind == u"dir") {
        QVERIFY(QDir(files.path()).mkpath(name));
    } else if (kind == u"file") {
        write(name);
    } else if (kind == u"empty") {
        write(name, QByteArray());
    } else if (kind == u"unreadable") {
        write(name);
        QFile::setPermissions(path, QFileDevice::Permissions());
        // Removing the permissions doesn't stop a user such as root from reading, and the row
        // would then test nothing; so a real open decides whether it can run.
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    }

    CRowvexApp app;
    // Relative, as typed: the name is taken from the working folder.
    const StartResult result = app.startUp({name});
    QCOMPARE(result, runs ? StartResult::Run : StartResult::Failed);
    QCOMPARE(app.mainFrame()->isVisible(), runs);
    QCOMPARE(app.mainFrame()->docManager()->documentCount(), documents);
    QCOMPARE(app.mainFrame()->documentButtonTexts().size(), documents);

    if (kind == u"file") {
        QVERIFY(ui->messages.isEmpty());
        return;
    }
    // One message: the open failure (path first, caption "Ошибка") or the load message.
    QCOMPARE(ui->messages.size(), 1);
    const ScriptedUi::Message& m = ui->messages.first();
    // An empty file gives a load message that need only mention the name; a failed open must begin
    // with the full path and a blank line.
    if (runs) {
        QVERIFY2(m.text.contains(name), qPrintable(m.text));
    } else {
        QCOMPARE(m.caption, Strings::text(Strings::Error));
        QVERIFY2(m.text.startsWith(clean(path) + QStringLiteral("\n\n")), qPrintable(m.text));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// With a limit of 2, opening a, b and c leaves c, b: the newest is in front and a has dropped out.
// Opening b again gives b, c, without a second entry for b.
void TestApp::recentFileList()
{
    store().setValue(QStringLiteral("Settings/MaxMRU"), 2);
    const QString a = write(QStringLiteral("a.csv"));
    const QString b = write(QStringLiteral("b.csv"));
    const QString c = write(QStringLiteral("c.csv"));
    {
        CRowvexApp app;
        QCOMPARE(app.startUp({a}), StartResult::Run);
        QCOMPARE(app.maxMru(), 2);
        QVERIFY(app.openDocumentFile(b));
        QVERIFY(app.openDocumentFile(c));
        QCOMPARE(app.recentFiles(), (QStringList{clean(c), clean(b)}));
        // Activating an open file moves it to the front.
        QVERIFY(app.openDocumentFile(b));
        QCOMPARE(app.recentFiles(), (QStringList{clean(b), clean(c)}));
    }
    // Read after the application is gone, so the list must really have been stored. File1 is the
    // newest entry, and there is no File3 because of the limit.
    QSettings s = store();
    QCOMPARE(s.value(QStringLiteral("Recent File List/File1")).toString(), clean(b));
    QCOMPARE(s.value(QStringLiteral("Recent File List/File2")).toString(), clean(c));
    QVERIFY(!s.contains(QStringLiteral("Recent File List/File3")));

    // A second application started without a file must load the same list in the same order.
    CRowvexApp next;
    QCOMPARE(next.startUp({}), StartResult::Run);
    QCOMPARE(next.recentFiles(), (QStringList{clean(b), clean(c)}));
}

void TestApp::savedNamesAreRecent()
{
    const QString a = write(QStringLiteral("a.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({a}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();

    // Save as puts the new name in front.
    const QString copy = files.filePath(QStringLiteral("copy.csv"));
    ui->queueFileName(copy);
    QVERIFY(frame->routeCommand(Commands::FileSaveAs));
    QCOMPARE(app.recentFiles(), (QStringList{clean(copy), clean(a)}));

    // So does a new table's first save, which asks for the name.
    QVERIFY(frame->routeCommand(Commands::FileNew));
    // The name has no extension, so the scripted save dialog adds the default suffix the program
    // passed; the file therefore appears as "fresh.csv".
    ui->queueFileName(files.filePath(QStringLiteral("fresh")));
    QVERIFY(frame->routeCommand(Commands::FileSave));
    const QString fresh = files.filePath(QStringLiteral("fresh.csv"));
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(app.recentFiles(), (QStringList{clean(fresh), clean(copy), clean(a)}));
    // Checked while the application is still running: the list is stored when it changes, not just
    // at exit.
    QCOMPARE(store().value(QStringLiteral("Recent File List/File1")).toString(), clean(fresh));
}

void TestApp::fileSizeLimitReported()
{
    // Past the file-size limit a save fails with the system's reason (as a
    // full disk does) and the program, with its other documents, lives on.
#ifndef Q_OS_UNIX
    QSKIP("no file-size limit on this system");
#else
    QByteArray bytes = "A;B\r\n";
    // About 187,000 bytes in all, well above the 65,536 allowed below, so the save is bound to hit
    // the limit partway.
    for (int i = 0; i < 4000; ++i)
        bytes += QByteArray::number(i) + ";" + QByteArray(40, 'x') + "\r\n";
    const QString path = write(QStringLiteral("big.csv"), bytes);
    CRowvexApp app;
    QCOMPARE(app.startUp({path}), StartResult::Run);
    CRowvexDoc* doc = app.mainFrame()->activeDocument();
    QVERIFY(doc);
    // Marked by hand so that the last check can tell whether the failed save left the document
    // modified.
    doc->view()->setModified(true);

    rlimit old {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit low = old;
    // Only the soft limit is lowered. An unprivileged process can raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    low.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &low) == 0);
    // The old limit comes back right after the save and before any check: a failed check returns
    // from the function at once and would leave the low limit to the tests that follow. Writing
    // past the limit also raises SIGXFSZ, which by default ends the process, so getting a result
    // here shows that the signal doesn't stop the program.
    const bool saved = doc->save();
    ::setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!saved);
    QCOMPARE(ui->messageTexts(), QStringList{clean(path) + "\n\n" + QString::fromLocal8Bit(std::strerror(EFBIG))});
    QCOMPARE(testfiles::readBytes(path), bytes);
    // The pattern also covers hidden files and names that continue after "big.csv", so a partly
    // written file left beside the original would show up here.
    QCOMPARE(QDir(files.path()).entryList({QStringLiteral("big.csv*")}, QDir::Files | QDir::Hidden),
             QStringList{"big.csv"});
    QVERIFY(doc->isModified());
#endif
}

// "stored" is written as File1, File2 and so on, "loaded" is the list expected after the start,
// and "effectiveMax" is the limit in force once MaxMRU has been brought into the range 0 to 16: 40
// becomes 16 and -3 becomes 0.
void TestApp::recentEntriesOnLoad_data()
{
    QTest::addColumn<int>("maxMru");
    QTest::addColumn<QStringList>("stored"); // File1, File2, ...
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<int>("effectiveMax");

    QTest::newRow("empty entries skipped") << 4 << QStringList{"", "/t/x.csv", "", "/t/y.csv"}
                                           << QStringList{"/t/x.csv", "/t/y.csv"} << 4;
    // The limit counts from File1, so File2 is left out even though it holds a valid name.
    QTest::newRow("only MaxMRU entries read") << 1 << QStringList{"/t/x.csv", "/t/y.csv"}
                                              << QStringList{"/t/x.csv"} << 1;
    QTest::newRow("MaxMRU above 16") << 40 << QStringList{"/t/x.csv"} << QStringList{"/t/x.csv"} << 16;
    QTest::newRow("MaxMRU 0 keeps no list") << 0 << QStringList{"/t/x.csv"} << QStringList{} << 0;
    QTest::newRow("negative MaxMRU") << -3 << QStringList{"/t/x.csv"} << QStringList{} << 0;
}

void TestApp::recentEntriesOnLoad()
{
    QFETCH(int, maxMru);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, loaded);
    QFETCH(int, effectiveMax);
    {
        QSettings s = store();
        s.setValue(QStringLiteral("Settings/MaxMRU"), maxMru);
        // The keys count from 1 and the list from 0: stored.at(0) goes to File1.
        for (int i = 0; i < stored.size(); ++i)
            s.setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), stored.at(i));
    }
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    QCOMPARE(app.maxMru(), effectiveMax);
    QCOMPARE(app.recentFiles(), loaded);

    // With no list, opening a file leaves none behind.
    if (effectiveMax == 0) {
        QVERIFY(app.openDocumentFile(write(QStringLiteral("m.csv"))));
        QVERIFY(app.recentFiles().isEmpty());
        // An empty list has no command either, not even for its first position.
        QVERIFY(!app.hasCommand(Commands::FileMruFirst));
    }
}

void TestApp::recentFileCommand()
{
    const QString a = write(QStringLiteral("first.csv"));
    const QString gone = write(QStringLiteral("gone.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    QVERIFY(app.openDocumentFile(gone));
    QVERIFY(app.openDocumentFile(a));
    frame->docManager()->closeAllDocuments();
    // Closing the documents leaves the list alone. "gone" was opened first, so it stands second.
    QCOMPARE(app.recentFiles(), (QStringList{clean(a), clean(gone)}));
    // Command FileMruFirst + i opens entry i, counted from 0. Two entries give offsets 0 and 1,
    // and offset 2 must not exist.
    QVERIFY(app.hasCommand(Commands::FileMruFirst + 1));
    QVERIFY(!app.hasCommand(Commands::FileMruFirst + 2));

    // Opening the second entry moves it to the front, which is why the same file is reached
    // through FileMruFirst further down.
    QVERIFY(frame->routeCommand(Commands::FileMruFirst + 1));
    QCOMPARE(frame->activeDocument()->path(), clean(gone));
    QCOMPARE(app.recentFiles().first(), clean(gone));

    // The document has to be closed before its file is removed; otherwise the command could just
    // activate the open document and would never notice that the file is missing.
    frame->docManager()->closeAllDocuments();
    QVERIFY(QFile::remove(gone));
    ui->clear();
    // The entry no longer opens: the message, and the entry leaves the list.
    QVERIFY(frame->routeCommand(Commands::FileMruFirst));
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(app.recentFiles(), QStringList{clean(a)});
    // The remaining entry moves up to File1 in the store as well, and the old File2 key is removed
    // instead of being left with a stale name.
    QCOMPARE(store().value(QStringLiteral("Recent File List/File1")).toString(), clean(a));
    QVERIFY(!store().contains(QStringLiteral("Recent File List/File2")));
}

void TestApp::fileOpenCommand()
{
    const QString path = write(QStringLiteral("chosen.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();

    ui->queueFileName(QString()); // cancelled
    // The route succeeds although the user cancelled: the result says that the command was
    // handled, not that a file was opened.
    QVERIFY(frame->routeCommand(Commands::FileOpen));
    QCOMPARE(frame->docManager()->documentCount(), 0);

    ui->queueFileName(path);
    QVERIFY(frame->routeCommand(Commands::FileOpen));
    QCOMPARE(frame->docManager()->documentCount(), 1);
    QCOMPARE(frame->activeDocument()->path(), clean(path));
    // Two captions, since the cancelled dialog was shown and recorded too.
    QCOMPARE(ui->fileDialogCaptions,
             (QStringList{Strings::text(Strings::OpenCaption), Strings::text(Strings::OpenCaption)}));
    QCOMPARE(app.recentFiles(), QStringList{clean(path)});
}

void TestApp::fileOpenWithOptionsCommand()
{
    // The title line reads differently with each delimiter: ";" would give "a" and "b,c", while
    // "," gives "a;b" and "c". The first column's title thus shows which one was used.
    const QString path = write(QStringLiteral("options.csv"), "a;b,c\r\n1;2,3\r\n");
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    QVERIFY(frame->action(Commands::FileOpenWithOptions)->isEnabled());

    // Cancelled in the dialog: nothing opens, even with nothing queued.
    ui->queueFileName(path);
    QVERIFY(frame->routeCommand(Commands::FileOpenWithOptions));
    QCOMPARE(ui->dialogTitles, QStringList{Strings::text(Strings::OpenOptionsCaption)});
    QCOMPARE(frame->docManager()->documentCount(), 0);

    ui->queueFileName(path);
    // The cast relies on the options dialog being the one shown next; the part above has checked
    // its caption.
    ui->queueDialog([](QDialog& d) {
        static_cast<COpenOptionsDlg&>(d).delimiterBox()->setCurrentText(QStringLiteral(","));
        return int(QDialog::Accepted);
    });
    QVERIFY(frame->routeCommand(Commands::FileOpenWithOptions));
    QCOMPARE(frame->docManager()->documentCount(), 1);
    CRowvexDoc* doc = frame->activeDocument();
    QCOMPARE(doc->view()->columnTitle(0), std::string("a;b"));
    QCOMPARE(app.recentFiles(), QStringList{clean(path)});
}

void TestApp::exitClosesAfterSavingSettings()
{
    CRowvexApp app;
    QCOMPARE(app.startUp({write(QStringLiteral("x.csv"))}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    // A byte above 127, to show how the delimiter is stored: as a signed char 0xA3 is 163 - 256 =
    // -93, and that number is expected in the settings.
    frame->settings().delimiters.data = '\xA3';
    // Something for the exit to remove: leaving the program must empty the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("left over"));

    QVERIFY(frame->routeCommand(Commands::AppExit));
    QVERIFY(!frame->isVisible());
    QCOMPARE(store().value(QStringLiteral("Settings/Delim")).toInt(), -93);
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
}

void TestApp::exitCancelledByTheSavePrompt()
{
    CRowvexApp app;
    QCOMPARE(app.startUp({write(QStringLiteral("x.csv"))}), StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    // An unmodified document would close without a question, and the queued answer would stay
    // unused.
    frame->activeDocument()->setModified(true);

    ui->queueAnswer(Ui::AnswerCancel);
    // Handled, though the exit itself is called off; the checks below show the window and its
    // document still there.
    QVERIFY(frame->routeCommand(Commands::AppExit));
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages.first().buttons, Ui::YesNoCancel);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->docManager()->documentCount(), 1);
    // The settings were saved before the question.
    QVERIFY(store().contains(QStringLiteral("Settings/Delim")));
}

void TestApp::aboutBox()
{
    CRowvexApp app;
    QCOMPARE(app.startUp({}), StartResult::Run);
    // Shows that the handler ran at all. Without it, a box that never opened would skip the checks
    // inside and the test could still pass.
    bool inspected = false;
    ui->queueDialog([&inspected](QDialog& d) {
        inspected = true;
        // A failed QCOMPARE or QVERIFY leaves the function with a plain return, which doesn't
        // compile in a handler that must return an int. The inner lambda returns nothing and takes
        // those returns; the outer one then hands back the dialog's result.
        [&] {
            QCOMPARE(d.objectName(), QStringLiteral("dialog100"));
            auto* version = d.findChild<QLabel*>(QStringLiteral("versionText"));
            QVERIFY(version);
            QCOMPARE(version->text(), QStringLiteral("TABRIX 4.10"));
            QCOMPARE(version->textFormat(), Qt::PlainText);
            for (const char* name : {"icon182", "bitmap172", "icon128"}) {
                auto* picture = d.findChild<QLabel*>(QLatin1String(name));
                // The name is passed as the message so that a failure tells which of the three
                // pictures is missing or empty.
                QVERIFY2(picture && !picture->pixmap().isNull(), name);
            }
            QVERIFY(d.findChild<QGroupBox*>());
            auto* link = d.findChild<CHyperlinkStatic*>(QStringLiteral("control1064"));
            QVERIFY(link);
            QCOMPARE(link->text(), CAboutDlg::makerAddress());
            QVERIFY(QUrl(link->text()).isValid() && QUrl(link->text()).scheme() == u"https");
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("button1"));
            QVERIFY(ok);
            QCOMPARE(ok->text(), QStringLiteral("ОК"));
            QVERIFY(ok->isDefault());
            // The dialog is never really run here, so its result changes to Accepted only if the
            // button is connected to accept it.
            ok->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }();
        return d.result();
    });
    QVERIFY(app.mainFrame()->routeCommand(Commands::AppAbout));
    QVERIFY(inspected);
    QCOMPARE(ui->dialogTitles, QStringList{QStringLiteral("О программе")});
}

void TestApp::linkLooksLikeALink()
{
    QWidget parent;
    QFont big = parent.font();
    // Larger than the default, so that a link which had built its own font instead of changing the
    // inherited one would be noticed.
    big.setPointSize(big.pointSize() + 5);
    parent.setFont(big);
    // The tags are there on purpose: as plain text they are shown as typed and not read as
    // formatting.
    CHyperlinkStatic link(QStringLiteral("<b>https://vandrel.example/</b>"), &parent);
    QCOMPARE(link.textFormat(), Qt::PlainText);
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link.font().underline());
    // Underlined, but otherwise still the parent's font.
    QCOMPARE(link.font().pointSize(), big.pointSize());
    // Both colour groups are checked, so the link stays blue when its window loses the focus.
    QCOMPARE(link.palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(!link.autoFillBackground());
}

void TestApp::linkClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("clipboard");

    const QString a = CAboutDlg::makerAddress();
    QTest::newRow("opened") << a << true << int(Qt::LeftButton) << "before";
    QTest::newRow("nothing can open it") << a << false << int(Qt::LeftButton) << a;
    QTest::newRow("right button does nothing") << a << false << int(Qt::RightButton) << "before";
    QTest::newRow("not an address") << "vandrel tabrix" << true << int(Qt::LeftButton) << "vandrel tabrix";
}

void TestApp::linkClick()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QFETCH(int, button);
    QFETCH(QString, clipboard);

    QList<QUrl> asked;
    CHyperlinkStatic::setOpener([&asked, opens](const QUrl& url) {
        asked.append(url);
        return opens;
    });
    // A known text, so that an untouched clipboard can be told from one the click has written to.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CHyperlinkStatic link(address);
    link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&link));
    QTest::mouseClick(&link, Qt::MouseButton(button), Qt::NoModifier, QPoint(2, 2));

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // A left click on an https address must ask the opener exactly once, with that address. In the
    // other rows it must not be asked at all, whatever it would have answered.
    if (button == Qt::LeftButton && QUrl(address).scheme() == u"https")
        QCOMPARE(asked, QList<QUrl>{QUrl(address)});
    else
        QVERIFY(asked.isEmpty());
    // The address must be copied as plain text, with no formatted version beside it.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && !data->hasHtml());
}

// Creates the QApplication before the test object, as the widgets and the clipboard need one, then
// runs the private slots in the order they are declared.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
