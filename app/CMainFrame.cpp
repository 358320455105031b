#include "app/CMainFrame.h"

#include "app/CDocumentBar.h"
#include "app/CDelimitersDlg.h"
#include "app/CPreferencesDlg.h"
#include "app/CWindowListDlg.h"
#include "app/CommandRouter.h"
#include "app/DelimiterChange.h"
#include "app/FrameCommands.h"
#include "app/MenuBarFocus.h"
#include "app/RecentFiles.h"
#include "app/Menus.h"
#include "app/ToolbarPictures.h"
#include "base/RecordCounter.h"
#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/NewTable.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// The frame's caption: the first field of the main window's resource string.
QString frameTitle()
{
    const QString s = Strings::text(Strings::MainFrame);
    const QString title = s.section(u'\n', 0, 0);
    return title.isEmpty() ? Strings::text(Strings::AppTitle) : title;
}

QList<QKeySequence> keysOf(const Commands::Info& info)
{
    QList<QKeySequence> keys;
    const QStringList names = QString::fromUtf8(info.keys).split(u';', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const QKeySequence seq = QKeySequence::fromString(name.trimmed(), QKeySequence::PortableText);
        // Enter, Insert and Delete belong to the view; a bare one of them
        // must never become a window shortcut that would take it away.
        const QKeyCombination k = seq.isEmpty() ? QKeyCombination() : seq[0];
        const bool bare = k.keyboardModifiers() == Qt::NoModifier
            && (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter || k.key() == Qt::Key_Insert
                || k.key() == Qt::Key_Delete);
        if (!seq.isEmpty() && !bare)
            keys.append(seq);
    }
    return keys;
}

QString escapedForMenu(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// "&1 path" as recent-file lists number their entries (the tenth is "1&0").
QString recentFileLabel(int index, const QString& path)
{
    const QString shown = escapedForMenu(QDir::toNativeSeparators(path));
    const int n = index + 1;
    if (n < 10)
        return QStringLiteral("&%1 %2").arg(n).arg(shown);
    if (n == 10)
        return QStringLiteral("1&0 %1").arg(shown);
    return QStringLiteral("%1 %2").arg(n).arg(shown);
}

} // namespace

CMainFrame::CMainFrame(CommandTarget* app, RecentFiles* recentFiles, QWidget* parent)
    : CMenuIconFrame(parent)
    , app_(app)
    , recentFiles_(recentFiles)
{
    setWindowTitle(frameTitle());
    setAcceptDrops(true);
    // The toolbars' own visibility menu would bypass the DocButBar setting.
    setContextMenuPolicy(Qt::NoContextMenu);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);

    FrameSettings::install(&settings_);
    DocumentHost::install(this);
    ViewMenuHost::install(this);
    docManager_ = new CDocManager(mdiArea_, this, this);
    frameCommands_ = std::make_unique<FrameCommands>(
        mdiArea_, docManager_, settings_,
        FrameCommands::Steps{[this] { runDelimitersDialog(); }, [this] { runPreferencesDialog(); },
                             [this] { exitProgram(); }});
    router_ = std::make_unique<CommandRouter>(mdiArea_, docManager_, settings_, frameCommands_.get(), app_);

    createActions();
    createMenus();
    new MenuBarFocus(menuBar());
    createToolBars();
    createStatusBar();
    clientPainter_.attach(mdiArea_);
    RecordCounter::setPane([this](const QString& text) { setPositionPaneText(text); });
    NewTable::install([this]() -> CRowvexView* {
        CRowvexDoc* doc = docManager_->newDocument();
        return doc ? doc->view() : nullptr;
    });
    OutputHost::install(this);

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { activeChildChanged(); });
    connect(docManager_, &CDocManager::documentAdded, this, [this](CRowvexDoc*) { scheduleRefresh(); });
    connect(docManager_, &CDocManager::documentRemoved, this, [this](CRowvexDoc*) { scheduleRefresh(); });
    // Clicks on the toolbar or a column header end an open in-place edit.
    qApp->installEventFilter(this);

    loadSettings();
    updateCommandStates();
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    RecordCounter::setPane(nullptr);
    NewTable::install({});
    if (OutputHost::current() == this)
        OutputHost::install(nullptr);
    for (const QMetaObject::Connection& c : watchConnections_)
        disconnect(c);
    // The children close and go after this body; nothing of theirs may call back.
    mdiArea_->disconnect(this);
    docManager_->disconnect(this);
    if (DocumentHost::current() == this)
        DocumentHost::install(nullptr);
    if (ViewMenuHost::current() == this)
        ViewMenuHost::install(nullptr);
    if (&FrameSettings::current() == &settings_)
        FrameSettings::install(nullptr);
}

// ---- construction ----

void CMainFrame::createActions()
{
    for (const Commands::Info& info : Commands::all()) {
        auto* a = new QAction(this);
        a->setObjectName(Commands::objectName(info.id));
        a->setData(info.id);
        a->setText(escapedForMenu(Commands::tooltip(info.id)));
        a->setStatusTip(Commands::prompt(info.id));
        a->setToolTip(Commands::tooltip(info.id));
        a->setShortcuts(keysOf(info));
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = info.id;
        connect(a, &QAction::triggered, this, [this, id] { routeCommand(id); });
        // Keeps the shortcut alive for commands that are in no menu.
        addAction(a);
        actions_.insert(id, a);
    }
    actions_.value(Commands::Filter)->setCheckable(true);
    paintPictures();
}

void CMainFrame::paintPictures()
{
    for (const Commands::Info& info : Commands::all())
        if (*info.picture)
            if (QAction* a = actions_.value(info.id))
                a->setIcon(ToolbarPictures::icon(QString::fromLatin1(info.picture), palette()));
}

void CMainFrame::createMenus()
{
    for (const Menus::Popup& popup : Menus::menuBar()) {
        QMenu* menu = menuBar()->addMenu(Menus::text(popup.title));
        for (const Menus::Item& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = actions_.value(item.id);
            if (!a) {
                // A menu item without an entry in the command table has no handler.
                a = new QAction(this);
                a->setObjectName(Commands::objectName(item.id));
                a->setData(item.id);
                actions_.insert(item.id, a);
            }
            a->setText(Menus::text(item.text));
            menu->addAction(a);
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        if (!fileMenu_)
            fileMenu_ = menu;
        if (menu->actions().contains(actions_.value(Commands::NextDocument)))
            windowMenu_ = menu;
    }
    // Commands only the table's context menu shows take its texts.
    for (const Menus::Popup& popup : Menus::contextMenu())
        for (const Menus::Item& item : popup.items)
            if (item.id > 0 && Menus::itemText(item.id).isEmpty())
                if (QAction* a = actions_.value(item.id))
                    a->setText(Menus::text(item.text));
    createEncodingMenu();
    if (windowMenu_)
        connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::fillWindowList);
    connect(fileMenu_, &QMenu::aboutToShow, this, [this] {
        fillRecentFiles(fileMenu_, actions_.value(Menus::RecentFilesPlaceholder), fileMenuRecent_);
    });
}

void CMainFrame::createEncodingMenu()
{
    if (!fileMenu_)
        return;
    auto* menu = new QMenu(Strings::text(Strings::EncodingMenu), fileMenu_);
    menu->setObjectName(QStringLiteral("menuEncoding"));
    const QList<QByteArray> names = text::Encoding::choices();
    for (int i = 0; i < names.size() && Commands::EncodingFirst + i <= Commands::EncodingLast; ++i) {
        QAction* a = actions_.value(Commands::EncodingFirst + i);
        a->setText(QString::fromLatin1(names.at(i)));
        a->setCheckable(true);
        menu->addAction(a);
        if (i == 4 || i == 16)
            menu->addSeparator(); // the Cyrillic and Western pages, the other ISO ones, then UTF-16
    }
    menu->addSeparator();
    QAction* detect = actions_.value(Commands::DetectFormatSwitch);
    detect->setText(Strings::text(Strings::DetectFormat));
    detect->setCheckable(true);
    menu->addAction(detect);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    // Right after "Открыть заново": reading the file again, another way.
    const QList<QAction*> items = fileMenu_->actions();
    const qsizetype at = items.indexOf(actions_.value(Commands::Reopen));
    QAction* before = at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr;
    fileMenu_->insertMenu(before, menu);
}

void CMainFrame::runDelimitersDialog()
{
    CRowvexView* view = activeView();
    const DelimiterSettings& s = settings_.delimiters;
    const csv::Dialect defaults{s.data, s.header, s.quote};
    CDelimitersDlg dialog(view ? view->format().dialect : defaults, view != nullptr, this);
    // Only the active document's separators change: every open document keeps
    // its own, so a new default reaches none of them (only later opens).
    if (view) {
        dialog.setConfirmation([this, view](const csv::Dialect& d) {
            const CRowvexDoc* doc = CRowvexDoc::of(view);
            return DelimiterChange::confirm(
                DelimiterChange::problems(*view, view->format().dialect, d, doc ? doc->title() : QString()));
        });
    }
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return;
    const csv::Dialect d = dialog.dialect();
    if (view) {
        // The table is not split again: the new separators are for saving.
        if (!(view->format().dialect == d)) {
            view->setDialect(d);
            view->setModified(true);
        }
        if (!dialog.alsoAsDefault()) {
            updateStatusPanes();
            return;
        }
    }
    settings_.delimiters = DelimiterSettings{d.data, d.header, d.quote};
    updateStatusPanes();
}

void CMainFrame::runPreferencesDialog()
{
    CPreferencesDlg dialog(this);
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return;
    // The settings the frame holds apply at once; the recent-file count and
    // the single instance wait for the next start.
    settings_.subEdit = static_cast<std::uint8_t>(dialog.subEdit());
    settings_.saveWidth = dialog.saveWidth();
    settings_.widthByData = dialog.widthByData();
    settings_.docButBar = dialog.docButBar();
    applyDocumentBarSetting();
}

void CMainFrame::createToolBars()
{
    mainToolBar_ = new QToolBar(this);
    mainToolBar_->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar_->setIconSize(QSize(ToolbarPictures::Width, ToolbarPictures::Height));
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : Commands::toolbarLayout()) {
        if (id == 0)
            mainToolBar_->addSeparator();
        else
            mainToolBar_->addAction(actions_.value(id));
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar_);
    registerToolBar(mainToolBar_);

    openDropDown_ = new QMenu(this);
    openDropDown_->setObjectName(QStringLiteral("mru"));
    dropDownPlaceholder_ = openDropDown_->addAction(Menus::itemText(Menus::RecentFilesPlaceholder));
    dropDownPlaceholder_->setEnabled(false);
    connect(openDropDown_, &QMenu::aboutToShow, this,
            [this] { fillRecentFiles(openDropDown_, dropDownPlaceholder_, dropDownRecent_); });
    openButton_ = qobject_cast<QToolButton*>(mainToolBar_->widgetForAction(actions_.value(Commands::FileOpen)));
    if (openButton_) {
        openButton_->setMenu(openDropDown_);
        openButton_->setPopupMode(QToolButton::MenuButtonPopup);
    }

    addToolBarBreak(Qt::TopToolBarArea);
    documentBar_ = new CDocumentBar(this);
    connect(documentBar_, &CDocumentBar::buttonTriggered, this, [this](int id) {
        routeCommand(id);
        // The click toggled the button; the active document decides.
        updateCommandStates();
    });
    addToolBar(Qt::TopToolBarArea, documentBar_);
    documentBar_->hide();
}

void CMainFrame::fillRecentFiles(QMenu* menu, QAction* before, QList<QAction*>& entries)
{
    qDeleteAll(entries);
    entries.clear();
    const QStringList files = recentFiles_ ? recentFiles_->files() : QStringList();
    before->setVisible(files.isEmpty());
    for (int i = 0; i < files.size(); ++i) {
        auto* entry = new QAction(recentFileLabel(i, files.at(i)), menu);
        entry->setStatusTip(Commands::prompt(Commands::FileMruFirst));
        entry->setData(Commands::FileMruFirst + i);
        // The application opens it (and drops an entry that no longer opens).
        connect(entry, &QAction::triggered, this, [this, i] {
            if (app_ && app_->hasCommand(Commands::FileMruFirst + i))
                app_->runCommand(Commands::FileMruFirst + i);
        });
        menu->insertAction(before, entry);
        entries.append(entry);
    }
}

void CMainFrame::fillWindowList()
{
    qDeleteAll(windowEntries_);
    windowEntries_.clear();
    const QList<CRowvexDoc*> docs = docManager_->documents();
    if (docs.isEmpty())
        return;
    // The open windows follow the menu's own items, numbered from 1, the
    // active one checked; past nine, one entry lists them all.
    constexpr int Numbered = 9;
    const CRowvexDoc* active = activeDocument();
    windowEntries_.append(windowMenu_->addSeparator());
    for (int i = 0; i < docs.size() && i < Numbered; ++i) {
        CRowvexDoc* doc = docs.at(i);
        QAction* entry = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(escapedForMenu(doc->title())));
        entry->setCheckable(true);
        entry->setChecked(doc == active);
        connect(entry, &QAction::triggered, this, [this, doc = QPointer<CRowvexDoc>(doc)] {
            if (doc)
                docManager_->activate(doc);
        });
        windowEntries_.append(entry);
    }
    if (docs.size() > Numbered) {
        QAction* more = windowMenu_->addAction(Strings::text(Strings::MoreWindows));
        more->setObjectName(QStringLiteral("moreWindows"));
        connect(more, &QAction::triggered, this, &CMainFrame::chooseWindow);
        windowEntries_.append(more);
    }
}

void CMainFrame::chooseWindow()
{
    const QList<CRowvexDoc*> docs = docManager_->documents();
    QStringList titles;
    for (const CRowvexDoc* doc : docs)
        titles.append(doc->title());
    CWindowListDlg dialog(titles, docManager_->indexOf(activeDocument()), this);
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return;
    const int i = dialog.chosen();
    // The list may have changed while the dialog was open.
    const QList<CRowvexDoc*> now = docManager_->documents();
    if (i >= 0 && i < docs.size() && now.contains(docs.at(i)))
        docManager_->activate(docs.at(i));
}

// ---- active child ----

// Asked also while the frame is made and while its children go, when the
// router is not there: the area alone answers.
QMdiSubWindow* CMainFrame::activeSubWindow() const
{
    // The current window stays known while the main window itself is not
    // active (a dialog on top, a test without a window manager).
    return mdiArea_ ? mdiArea_->currentSubWindow() : nullptr;
}

CRowvexView* CMainFrame::activeView() const
{
    return CommandRouter::viewIn(activeSubWindow());
}

CRowvexDoc* CMainFrame::activeDocument() const
{
    return CRowvexDoc::of(activeView());
}

int CMainFrame::documentCount() const
{
    return docManager_ ? docManager_->documentCount() : 0;
}

void CMainFrame::activeChildChanged()
{
    updateCommandStates();
    updateCaption();
}

void CMainFrame::scheduleRefresh()
{
    // Signals come in bursts (every inserted row, every selection step); one
    // recomputation after the burst is enough.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        updateCommandStates();
        updateCaption();
    });
}

QString CMainFrame::captionText() const
{
    const QString title = frameTitle();
    QMdiSubWindow* sub = activeSubWindow();
    CRowvexDoc* doc = activeDocument();
    if (!doc || !sub)
        return title;
    // A doubled "[*]" shows as the text itself, not as the modified mark.
    QString name = doc->title();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // A maximised child has no caption of its own: its title, with its
    // modified mark, goes into the frame's.
    if (sub->isMaximized())
        return title + QStringLiteral(" - [") + name + (doc->isModified() ? QStringLiteral("*]") : QStringLiteral("]"));
    return title + QStringLiteral(" - ") + name;
}

void CMainFrame::updateCaption()
{
    const QString title = captionText();
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::changeEvent(QEvent* event)
{
    // A maximised sub-window writes the frame's caption itself, from the
    // caption it found when it was maximised, which goes stale as soon as
    // another window becomes active: the frame's own caption wins.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != captionText())
        scheduleRefresh();
    // A new theme: the pictures are painted again in its colours.
    if (event->type() == QEvent::PaletteChange)
        paintPictures();
    QMainWindow::changeEvent(event);
}

// ---- settings ----

void CMainFrame::loadSettings()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const SettingsStore::Placement placement = SettingsStore::loadSettings(settings_, screenRect);
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (placement.geometry) {
        // The stored rectangle includes the window frame; the frame's size is
        // known once the window is shown, when the size is corrected.
        restoredFrame_ = *placement.geometry;
        move(placement.geometry->topLeft());
        resize(placement.geometry->size());
    } else if (screen) {
        // Default placement: most of the screen, centred, so a table shows
        // enough rows and columns at the first start.
        const QRect free = screen->availableGeometry();
        const QSize size(free.width() * 4 / 5, free.height() * 4 / 5);
        resize(size);
        move(free.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    updateStatusPanes();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!restoredFrame_)
        return;
    const QRect frame = *restoredFrame_;
    restoredFrame_.reset();
    const QSize extra = frameGeometry().size() - size();
    if (extra.width() > 0 || extra.height() > 0) {
        resize(frame.size() - extra);
        move(frame.topLeft());
    }
}

void CMainFrame::saveSettings()
{
    std::optional<bool> childMaximized;
    if (activeView())
        if (QMdiSubWindow* sub = activeSubWindow())
            childMaximized = sub->isMaximized();
    SettingsStore::saveSettings(settings_, isMaximized(), frameGeometry(), childMaximized);
}

void CMainFrame::prepareExit()
{
    saveSettings();
    QGuiApplication::clipboard()->clear();
}

void CMainFrame::exitProgram()
{
    prepareExit();
    exitPrepared_ = true;
    // The application's exit step sends the close request; without an
    // application the frame closes itself.
    if (app_ && app_->hasCommand(Commands::AppExit))
        app_->runCommand(Commands::AppExit);
    else
        close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Exit has already saved the settings; the close box has not.
    if (!exitPrepared_)
        prepareExit();
    exitPrepared_ = false;
    if (!docManager_->closeAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---- files from outside ----

CRowvexDoc* CMainFrame::openDocumentFile(const QString& path)
{
    CRowvexDoc* doc = docManager_->openDocumentFile(path);
    if (doc && recentFiles_ && !doc->path().isEmpty())
        recentFiles_->add(doc->path());
    return doc;
}

CRowvexDoc* CMainFrame::openDocumentFile(const QString& path, const LoadOptions& options)
{
    CRowvexDoc* doc = docManager_->openDocumentFile(path, options);
    if (doc && recentFiles_ && !doc->path().isEmpty())
        recentFiles_->add(doc->path());
    return doc;
}

void CMainFrame::receiveCommandLine(const QString& text)
{
    if (text.isEmpty())
        return;
    // The text is handed over whole: it names one file.
    openDocumentFile(text);
}

void CMainFrame::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
    }
    event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    activateWindow();
    for (const QString& path : paths)
        openDocumentFile(path);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QMainWindow::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    CRowvexView* view = activeView();
    QWidget* editor = view ? view->commandState().editor : nullptr;
    if (!editor)
        return false;
    const QPoint at = mouse->globalPosition().toPoint();
    auto inside = [&at](const QWidget* w) {
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(at);
    };
    if ((inside(mainToolBar_) || inside(view->horizontalHeader()) || inside(menuBar())) && !inside(editor)
        && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    return false;
}
