#pragma once
// The application object: start-up in order (settings, single-instance
// hand-over, main window, command line), the recent-file list, File New/Open,
// Exit and the About box. Created in main() after the QApplication, so tests
// can build one inside their own QApplication.

#include "app/OpenFailureList.h"
#include "app/RecentFiles.h"
#include "base/CommandTarget.h"

#include <QObject>
#include <QStringList>
#include <memory>

class CMainFrame;
class LiveText;
class CRowvexDoc;
class SingleInstanceServer;

class CRowvexApp : public QObject, public CommandTarget {
    Q_OBJECT
public:
    // What start-up decided.
    enum class StartResult {
        Run,          // the main window is shown; run the event loop
        HandedOver,   // another instance took the command line; end quietly
        Failed,       // the program ends (a message may have been shown)
    };

    explicit CRowvexApp(QObject* parent = nullptr);
    ~CRowvexApp() override;

    // Runs the start-up steps with the program's arguments (without argv[0]).
    StartResult startUp(const QStringList& arguments);
    // What the process needs set before its first window, once (startUp does
    // it; the benchmark, which has no CRowvexApp, calls it itself).
    static void setUpProcess();
    CMainFrame* mainFrame() const { return mainFrame_.get(); }

    // The open-document operation shared by the command line, File Open, the
    // recent files, dropped files and the second-instance hand-over.
    CRowvexDoc* openDocumentFile(const QString& path);
    // File New (also used by the parts that build new tables).
    CRowvexDoc* newDocument();

    RecentFiles& recentFileList() { return recentFiles_; }
    QStringList recentFiles() const { return recentFiles_.files(); }
    void addRecentFile(const QString& path) { recentFiles_.add(path); }
    int maxMru() const { return recentFiles_.maximum(); }

    void showAbout();

    // Application commands: FileNew, FileOpen, FileMruFirst.. (recent
    // files), AppAbout, AppExit.
    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    // Entries the recent-file list can hold at most, whatever "MaxMRU" says.
    static constexpr int MaxMruLimit = RecentFiles::MaxLimit;
    // The stack of each thread of Qt's shared pool (see setUpProcess).
    static constexpr unsigned PoolThreadStackBytes = 1u << 20;

private:
    // The file dialog of opening; an empty name when cancelled.
    QString askFileToOpen();
    void openFromDialog();
    // The file dialog, then the open-with-options dialog over the chosen file.
    void openWithOptions();
    void openRecentFile(int index);
    void receiveCommandLine(const QString& text);
    void openHandedOver();
    // A handed-over name that cannot be opened goes on the failure list
    // (true) instead of showing a box of its own.
    bool noteIfUnopenable(const QString& path);
    void showHandOverFailures();

    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<SingleInstanceServer> server_;
    // Files handed over by later starts that wait for the program to be idle.
    QStringList handedOver_;
    bool openingHandedOver_ = false;
    bool handOverRetry_ = false;
    OpenFailureList handOverFailures_;
    // The text of the failure box while it is shown: later names join it.
    LiveText* failureBox_ = nullptr;
    RecentFiles recentFiles_;
};
