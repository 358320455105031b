#pragma once
// The main window: menus, main toolbar, document bar, status bar and the MDI
// area holding one child frame per document. Its actions run their commands
// through the router (CommandRouter), which also says which are enabled;
// the frame holds the settings views read.

#include "app/CDocumentBar.h"
#include "app/CMdiClientPainter.h"
#include "app/CMenuIconFrame.h"
#include "base/FrameSettings.h"
#include "document/DocumentHost.h"
#include "output/OutputHost.h"
#include "table/DocumentFormat.h"
#include "table/ViewMenuHost.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class CDocManager;
class CommandRouter;
class CommandTarget;
class FrameCommands;
class RecentFiles;
class CRowvexDoc;
class CRowvexView;
class QAction;
class QLabel;
class QTimer;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

class CMainFrame : public CMenuIconFrame, public DocumentHost, public OutputHost, public ViewMenuHost {
    Q_OBJECT
public:
    // app: the last link of the command routing; recentFiles: the list the
    // menus show and opened files go on (either may be nullptr in tests).
    explicit CMainFrame(CommandTarget* app = nullptr, RecentFiles* recentFiles = nullptr,
                        QWidget* parent = nullptr);
    ~CMainFrame() override;

    CDocManager* docManager() const { return docManager_; }
    QMdiArea* mdiArea() const { return mdiArea_; }
    FrameSettings& settings() { return settings_; }
    CRowvexView* activeView() const;
    CRowvexDoc* activeDocument() const;

    CommandRouter& router() const { return *router_; }
    // One QAction per command id (objectName "cmd<id>").
    QAction* action(int id) const { return actions_.value(id); }
    QToolBar* mainToolBar() const { return mainToolBar_; }
    // Runs a command through the routing chain (view, document, child frame,
    // main frame, application); false when nobody handles it or it is disabled.
    bool routeCommand(int id);
    // Enabled state of a command by the rules table (and a handler existing).
    bool isCommandEnabled(int id) const;
    bool isCommandChecked(int id) const;
    // Recomputes every action's enabled and checked state and the status panes.
    void updateCommandStates();
    // A handler of the frame's own for a command another part of the shell
    // implements (the preferences and delimiters dialogs, for instance).
    void setFrameCommand(int id, std::function<void()> handler);

    // Status bar pane texts, as shown.
    QString messagePaneText() const;
    QString modifiedPaneText() const;   // 104
    QString positionPaneText() const;   // 61204
    QString selectionPaneText() const;  // 102
    QString delimiterPaneText() const;  // 103
    // Long operations write a record counter into pane 61204.
    void setPositionPaneText(const QString& text);
    // Refreshes panes 104, 61204, 102 and 103 from the active view and the settings.
    void updateStatusPanes();
    // The encoding and line-end pane's text.
    QString encodingPaneText() const;

    // Document bar.
    CDocumentBar* documentBar() const { return documentBar_; }
    QStringList documentButtonTexts() const;
    QList<int> documentButtonIds() const;
    // Shows or hides the bar by the DocButBar setting (after the preferences changed it).
    void applyDocumentBarSetting();

    // OutputHost: a print job runs without the status and document bars.
    void hideBarsForPrinting() override;
    void restoreBarsAfterPrinting() override;

    // DocumentHost
    void addDocumentButton(const QString& text) override;
    void removeTemplateButton() override;
    void removeDocumentButton(const CRowvexDoc* document) override;
    void setDocumentButtonText(const CRowvexDoc* document, const QString& text) override;
    bool startupFlag() const override { return startupFlag_; }
    void clearStartupFlag() override { startupFlag_ = false; }
    CRowvexDoc* openDocumentFile(const QString& path) override;
    // The same read with the given options (an open document is read again).
    CRowvexDoc* openDocumentFile(const QString& path, const LoadOptions& options);
    QWidget* mainWindow() override { return this; }
    int documentCount() const override;

    // Settings (loaded at creation).
    void loadSettings();
    void saveSettings();
    // Saving the settings and emptying the clipboard, as Exit and the close box do.
    void prepareExit();

    // ViewMenuHost: the table's context menu (resource 157) with the frame's
    // own actions; its commands go to the view that asked for it.
    void showViewMenu(CRowvexView& view, const QPoint& globalPos, Popup popup) override;
    // The popup of that menu, built as it is shown (for tests).
    QMenu* createViewMenu(Popup popup, QWidget* parent);

    // Opens the text handed over by a second instance.
    void receiveCommandLine(const QString& text);
    // Restores a minimised window and brings it to the front.
    void bringToFront();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createActions();
    // The toolbar's and menus' pictures in the frame's palette.
    void paintPictures();
    void createMenus();
    // The "Кодировка" submenu of the File menu.
    void createEncodingMenu();
    // The delimiters dialog over the active document, or over the defaults.
    void runDelimitersDialog();
    // The preferences dialog; the frame takes its new values at once.
    void runPreferencesDialog();
    // Exit: the settings are saved, then the application ends the program.
    void exitProgram();
    void createToolBars();
    void createStatusBar();
    void fillRecentFiles(QMenu* menu, QAction* before, QList<QAction*>& entries);
    void fillWindowList();
    void chooseWindow();
    void scheduleRefresh();
    void activeChildChanged();
    QString captionText() const;
    void updateCaption();

    QMdiSubWindow* activeSubWindow() const;

    CommandTarget* app_ = nullptr;
    RecentFiles* recentFiles_ = nullptr;
    CMdiClientPainter clientPainter_;
    QMdiArea* mdiArea_ = nullptr;
    CDocManager* docManager_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    CDocumentBar* documentBar_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QMenu* openDropDown_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QList<QAction*> fileMenuRecent_;
    QMenu* windowMenu_ = nullptr;
    QList<QAction*> windowEntries_;
    QList<QAction*> dropDownRecent_;
    QAction* dropDownPlaceholder_ = nullptr;
    QLabel* messagePane_ = nullptr;
    // What a load found out by itself shows in the message pane this long.
    QTimer* noticeTimer_ = nullptr;
    QString notice_;
    QLabel* modifiedPane_ = nullptr;
    QLabel* positionPane_ = nullptr;
    QLabel* selectionPane_ = nullptr;
    QLabel* delimiterPane_ = nullptr;
    QLabel* encodingPane_ = nullptr;
    QHash<int, QAction*> actions_;
    FrameSettings settings_;
    std::unique_ptr<FrameCommands> frameCommands_;
    std::unique_ptr<CommandRouter> router_;
    bool startupFlag_ = true;
    bool refreshPending_ = false;
    bool exitPrepared_ = false;
    std::optional<QRect> restoredFrame_;
    QPointer<CRowvexView> watchedView_;
    QPointer<CRowvexDoc> watchedDocument_;
    QList<QMetaObject::Connection> watchConnections_;
};
