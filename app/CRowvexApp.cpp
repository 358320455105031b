#include "app/CRowvexApp.h"

#include "app/AppPictures.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/SingleInstance.h"
#include "base/PathNames.h"
#include "base/PlatformFiles.h"
#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "document/CDocManager.h"
#include "document/COpenOptionsDlg.h"
#include "document/CRowvexDoc.h"
#include "document/Recovery.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/QtByteSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

CRowvexApp::CRowvexApp(QObject* parent)
    : QObject(parent)
{
}

CRowvexApp::~CRowvexApp()
{
    // The frame and its documents go while the recent-file list they were
    // given is still there.
    mainFrame_.reset();
    server_.reset();
}

void CRowvexApp::setUpProcess()
{
    // Past the file-size limit a save fails and says so; the signal would
    // end the program with every unsaved document.
    PlatformFiles::ignoreFileSizeSignal();
    // Qt paints with helper threads of its shared pool and waits for them; a
    // thread it cannot start leaves the window hung. Where the memory a
    // process may take is limited, the default stack of a thread (8 MB
    // each, one thread per processor) is what runs out first once a large
    // table has used the rest: the pool's work is shallow and needs little.
    QThreadPool::globalInstance()->setStackSize(PoolThreadStackBytes);
}

CRowvexApp::StartResult CRowvexApp::startUp(const QStringList& arguments)
{
    setUpProcess();

    // Every argument names a file; there are no options, so a name starting
    // with "-" is a file name like any other.
    QStringList files = arguments;

    // A second start with files gives them to the running instance, one
    // message each. The paths are made absolute here: the running instance
    // has another working folder. Starts take turns until this one listens,
    // so two at the same moment cannot both miss each other.
    const bool singleInstance = SettingsStore::readInt(QStringLiteral("Singleton"), 0) != 0;
    std::unique_ptr<QLockFile> startLock;
    if (singleInstance)
        startLock = SingleInstance::lockStartUp();
    if (singleInstance && !files.isEmpty()) {
        // What the running instance did not take, this one opens itself.
        while (!files.isEmpty() && handOver(cleanPath(files.first())))
            files.removeFirst();
        if (files.isEmpty())
            return StartResult::HandedOver;
    }

    QGuiApplication::setWindowIcon(AppPictures::applicationIcon());
    recentFiles_.load(SettingsStore::readInt(QStringLiteral("MaxMRU"), 4));

    mainFrame_ = std::make_unique<CMainFrame>(this, &recentFiles_);
    // Opened files and the new names of Save As (a new table's first save
    // among them) go on the recent-file list.
    connect(mainFrame_->docManager(), &CDocManager::fileOpened, &recentFiles_, &RecentFiles::add);

    // Every instance answers a later start; the first one to run owns the name.
    server_ = std::make_unique<SingleInstanceServer>();
    // Queued: opening may show message boxes, which must not run inside the
    // socket's own handler.
    connect(server_.get(), &SingleInstanceServer::commandLineReceived, this, &CRowvexApp::receiveCommandLine,
            Qt::QueuedConnection);
    server_->listen();
    startLock.reset();

    if (files.isEmpty()) {
        // Refused by the frame's start-up flag: the program shows no document,
        // and the flag is cleared so the next File New works.
        newDocument();
    } else {
        for (const QString& file : files)
            openDocumentFile(file);
        // The flag still set means no file could be opened at all (the open
        // step said why); a file that opened but failed to load cleared it.
        if (mainFrame_->startupFlag())
            return StartResult::Failed;
    }

    mainFrame_->show();
    // Changes a run that ended without saving left behind are offered once
    // the window is up.
    QTimer::singleShot(0, this, [this] {
        if (mainFrame_)
            offerRecovery(RecoveryHost{[this](const QString& path) { return openDocumentFile(path); },
                                       [this] { return newDocument(); }});
    });
    return StartResult::Run;
}

CRowvexDoc* CRowvexApp::openDocumentFile(const QString& path)
{
    if (!mainFrame_ || path.isEmpty())
        return nullptr;
    return mainFrame_->openDocumentFile(path);
}

CRowvexDoc* CRowvexApp::newDocument()
{
    if (!mainFrame_ || !mainFrame_->docManager())
        return nullptr;
    return mainFrame_->docManager()->newDocument();
}

void CRowvexApp::receiveCommandLine(const QString& text)
{
    if (!mainFrame_)
        return;
    handedOver_.append(text);
    openHandedOver();
}

void CRowvexApp::openHandedOver()
{
    // While the box of files that could not be opened is shown, more names
    // that cannot be opened join its list at once; the others wait.
    if (failureBox_) {
        const int before = handOverFailures_.count();
        handedOver_.removeIf([this](const QString& path) { return noteIfUnopenable(path); });
        if (handOverFailures_.count() != before)
            failureBox_->setText(handOverFailures_.text());
    }
    if (handedOver_.isEmpty())
        return;
    // A file manager may hand over a file while a message box or dialog runs
    // its own event loop (the failure message of an earlier open, say) or a
    // long operation shows its wait cursor. Opening inside either would run
    // two opens at once and tangle their document buttons, so the file waits
    // until the program is idle again; files open in the order they came.
    if (openingHandedOver_ || QApplication::activeModalWidget() || QGuiApplication::overrideCursor()) {
        if (!handOverRetry_) {
            handOverRetry_ = true;
            QTimer::singleShot(100, this, [this] {
                handOverRetry_ = false;
                openHandedOver();
            });
        }
        return;
    }
    openingHandedOver_ = true;
    // Names that cannot be opened are gathered into one box, shown once the
    // names that came with them have opened: a flood of them (a script
    // handing over hundreds) is one box, not hundreds one after another.
    while (mainFrame_ && (!handedOver_.isEmpty() || !handOverFailures_.isEmpty())) {
        if (handedOver_.isEmpty()) {
            showHandOverFailures();
            continue;
        }
        const QString text = handedOver_.takeFirst();
        if (noteIfUnopenable(text))
            continue;
        mainFrame_->bringToFront();
        mainFrame_->receiveCommandLine(text);
    }
    openingHandedOver_ = false;
}

bool CRowvexApp::noteIfUnopenable(const QString& path)
{
    // A file already open is activated, whatever became of it on disk.
    if (mainFrame_ && mainFrame_->docManager()->findByPath(path))
        return false;
    QFile probe(cleanPath(path));
    QString reason;
    if (openForReading(probe, reason))
        return false;
    handOverFailures_.add(probe.fileName(), reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(EIO)) : reason);
    return true;
}

void CRowvexApp::showHandOverFailures()
{
    mainFrame_->bringToFront();
    LiveText text(handOverFailures_.text());
    failureBox_ = &text;
    Ui::instance().liveMessageBox(text, Strings::text(Strings::Error), Ui::Ok, Ui::Warning, Ui::AnswerOk);
    failureBox_ = nullptr;
    handOverFailures_.clear();
}

// ---- recent files ----

void CRowvexApp::openRecentFile(int index)
{
    const QStringList files = recentFiles_.files();
    if (index < 0 || index >= files.size())
        return;
    const QString path = files.at(index);
    // An entry that no longer opens leaves the list.
    if (!openDocumentFile(path)) {
        const qsizetype now = recentFiles_.files().indexOf(path);
        if (now >= 0)
            recentFiles_.remove(int(now));
    }
}

// ---- commands ----

QString CRowvexApp::askFileToOpen()
{
    const QString filter =
        Strings::text(Strings::CsvFilesFilter) + QStringLiteral(";;") + Strings::text(Strings::AllFilesFilter);
    return Ui::instance().openFileName(mainFrame_.get(), Strings::text(Strings::OpenCaption), QString(), filter);
}

void CRowvexApp::openFromDialog()
{
    const QString path = askFileToOpen();
    if (!path.isEmpty())
        openDocumentFile(path);
}

void CRowvexApp::openWithOptions()
{
    const QString path = askFileToOpen();
    if (path.isEmpty() || !mainFrame_)
        return;
    COpenOptionsDlg dialog(path, mainFrame_.get());
    // Chosen with a click, not a preset to pass through.
    dialog.setProperty("acceptsAsPreset", false);
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return;
    mainFrame_->openDocumentFile(path, dialog.options());
}

void CRowvexApp::showAbout()
{
    CAboutDlg dialog(mainFrame_.get());
    Ui::instance().execDialog(dialog);
}

bool CRowvexApp::hasCommand(int id) const
{
    using namespace Commands;
    if (id >= FileMruFirst && id < FileMruFirst + MaxMruLimit)
        return id - FileMruFirst < recentFiles_.files().size();
    switch (id) {
    case FileNew:
    case FileOpen:
    case FileOpenWithOptions:
    case AppAbout:
    case AppExit:
        return true;
    default:
        return false;
    }
}

void CRowvexApp::runCommand(int id)
{
    using namespace Commands;
    if (id >= FileMruFirst && id < FileMruFirst + MaxMruLimit) {
        openRecentFile(id - FileMruFirst);
        return;
    }
    switch (id) {
    case FileNew: newDocument(); break;
    case FileOpen: openFromDialog(); break;
    case FileOpenWithOptions: openWithOptions(); break;
    case AppAbout: showAbout(); break;
    case AppExit:
        // The frame has saved the settings and emptied the clipboard; its
        // close asks about modified documents and may be cancelled.
        if (mainFrame_)
            mainFrame_->close();
        break;
    default: break;
    }
}
