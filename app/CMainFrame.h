#pragma once
// The main window: menus, main toolbar, document bar, status bar and the MDI
// area holding one child frame per document. It routes commands, computes
// their enabled state in one place and holds the settings views read.

#include "table/CommandTarget.h"
#include "table/DocumentHost.h"
#include "table/FrameSettings.h"

#include <QHash>
#include <QMainWindow>

class CDocManager;
class CRowvexDoc;
class CRowvexView;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, public DocumentHost, public CommandTarget {
    Q_OBJECT
public:
    // app: the last link of the command routing (may be nullptr in tests).
    explicit CMainFrame(CommandTarget* app = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CDocManager* docManager() const { return docManager_; }
    QMdiArea* mdiArea() const { return mdiArea_; }
    FrameSettings& settings() { return settings_; }
    CRowvexView* activeView() const;
    CRowvexDoc* activeDocument() const;

    // One QAction per command id (objectName "cmd<id>").
    QAction* action(int id) const { return actions_.value(id); }
    // Runs a command through the routing chain (view, document, child frame,
    // main frame, application); false when nobody handles it or it is disabled.
    bool routeCommand(int id);
    // Enabled state of a command by the rules table (and a handler existing).
    bool isCommandEnabled(int id) const;
    bool isCommandChecked(int id) const;
    // Recomputes every action's enabled and checked state.
    void updateCommandStates();

    // Status bar pane texts, as shown.
    QString messagePaneText() const;
    QString modifiedPaneText() const;   // 104
    QString positionPaneText() const;   // 61204
    QString selectionPaneText() const;  // 102
    QString delimiterPaneText() const;  // 103
    // Long operations write a record counter into pane 61204.
    void setPositionPaneText(const QString& text);

    // Document bar.
    QToolBar* documentBar() const { return documentBar_; }
    QStringList documentButtonTexts() const;
    QList<int> documentButtonIds() const;

    // DocumentHost
    void addDocumentButton(const QString& text) override;
    void removeTemplateButton() override;
    void removeDocumentButton() override;
    void setDocumentButtonText(const QString& text) override;
    bool startupFlag() const override { return startupFlag_; }
    void clearStartupFlag() override { startupFlag_ = false; }
    CRowvexDoc* openDocumentFile(const QString& path) override;
    QWidget* mainWindow() override { return this; }
    int documentCount() const override;

    // Settings (loaded at creation).
    void loadSettings();
    void saveSettings();
    // Saving the settings and emptying the clipboard, as Exit and the close box do.
    void prepareExit();

    // Window commands.
    void saveAll();
    void closeAll();
    void newDocumentFromSelection();
    void nextDocument();

    // CommandTarget (the frame's own commands).
    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    // Opens the text handed over by a second instance.
    void receiveCommandLine(const QString& text);

signals:
    void recentFileChosen(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    CommandTarget* app_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    CDocManager* docManager_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* documentBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* modifiedPane_ = nullptr;
    QLabel* positionPane_ = nullptr;
    QLabel* selectionPane_ = nullptr;
    QLabel* delimiterPane_ = nullptr;
    QHash<int, QAction*> actions_;
    FrameSettings settings_;
    bool startupFlag_ = true;
    bool templateButtonFlag_ = true;
};
