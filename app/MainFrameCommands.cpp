// CMainFrame: command routing and enabling, the document bar and the window
// commands.

#include "app/CMainFrame.h"

#include "app/CDocumentBar.h"
#include "app/CRowvexApp.h"
#include "app/ToolbarPictures.h"
#include "base/CProgressDlg.h"
#include "base/WaitCursor.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "table/CRowvexView.h"
#include "table/TableCopy.h"
#include "table/UndoStack.h"
#include "app/Menus.h"
#include "sort/SortCommands.h"
#include <QMenu>
#include "table/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <string_view>
#include <vector>

namespace {

bool isDocumentButton(int id)
{
    return CDocumentBar::isButtonId(id);
}

} // namespace

// ---- routing and enabling ----

CRowvexView* CMainFrame::commandView() const
{
    // A table whose context menu is open takes commands ahead of the active view, so the menu acts
    // on the table it was opened for.
    return popupView_ ? popupView_.data() : activeView();
}

// Finds who runs a command by asking from the inside out: the view, its document, the active
// subwindow, this frame, then the application. The first that has the id wins, so a view can take
// over a command the frame also has. Null means none of them has it, which enabledIn turns into
// disabled.
CommandTarget* CMainFrame::handlerFor(int id) const
{
    CRowvexView* view = commandView();
    if (view && view->hasCommand(id))
        return view;
    CRowvexDoc* doc = CRowvexDoc::of(view);
    if (doc && doc->hasCommand(id))
        return doc;
    // The subwindow is a plain Qt type, so the dynamic_cast finds out whether this one is a
    // command target too; with no active subwindow the cast gives null.
    if (auto* frame = dynamic_cast<CommandTarget*>(activeSubWindow()); frame && frame->hasCommand(id))
        return frame;
    if (hasCommand(id))
        return const_cast<CMainFrame*>(this);
    if (app_ && app_->hasCommand(id))
        return app_;
    return nullptr;
}

CMainFrame::CommandContext CMainFrame::commandContext() const
{
    CommandContext c;
    c.documentCount = documentCount();
    const CRowvexView* view = commandView();
    if (!view)
        return c;
    c.view = true;
    // Only the CommandState part is assigned, which leaves the document count and the view flag
    // set above untouched.
    static_cast<CommandState&>(c) = view->commandState();
    return c;
}

// Decides from the context alone whether an id may run, with no look at who handles it. An empty
// result means there is no rule for the id, and enabledIn then lets the handler's existence
// decide. A new command that depends on rows, columns or the sort needs a case here, or it stays
// enabled whenever some target has it.
std::optional<bool> CMainFrame::ruleFor(int id, const CommandContext& c)
{
    using namespace Commands;
    const int max = CRowvexView::MaxColumns;
    // A context row of -2 stands for the header; rows from 0 up are records.
    const bool onHeader = c.contextRow == -2;
    const bool hasColumn = c.contextColumn >= 0;
    bool allowed = false;
    switch (id) {
    case FileSave: case FileSaveAs: case Align: case Import: case Export: case NewRecord:
    case AlignLeft: case PrintOptions: case EditHeader: case ExactSize: case Reopen:
        allowed = c.tableLoaded;
        break;
    case Find: case FindNext: case AdvancedSort: case DeleteRecords: case EditRecord:
    case DuplicateRecord: case Report: case NextSelected: case InvertSelection: case Replace:
    case GoToRecord: case SortHelp: case EditCopy: case EditPaste: case NewFromSelection:
        allowed = c.rowCount > 0;
        break;
    case Resort: case NoSortCommand:
        allowed = c.sortInUse;
        break;
    case EditFieldInList: case EditFieldInWindow:
        allowed = c.contextRow >= 0 && hasColumn;
        break;
    case ColumnWidthByData: case RenameColumn: case ColumnWidthByTitle:
        allowed = onHeader && hasColumn;
        break;
    case AddColumn:
        allowed = onHeader && c.columnCount < max;
        break;
    case DeleteColumn:
        // Two columns are the least, so that one is left after the deletion.
        allowed = onHeader && hasColumn && c.columnCount >= 2;
        break;
    case DuplicateColumn:
        allowed = onHeader && hasColumn && c.columnCount < max;
        break;
    case AddRecord:
        // An open edit blocks this rule, but routeCommand ends the edit before it asks.
        allowed = c.tableLoaded && !c.editOpen();
        break;
    case MoveRecordUp:
        allowed = c.rowCount > 0 && c.focusedRow > 0;
        break;
    case MoveRecordDown:
        // The last record cannot go further down: with 5 rows the focused row may be 3 at most,
        // since 4 < 4 fails.
        allowed = c.rowCount > 0 && c.focusedRow < c.rowCount - 1;
        break;
    case NextDocument:
        allowed = c.documentCount > 1;
        break;
    case Filter:
        allowed = true;
        break;
    case Undo:
        allowed = c.canUndo;
        break;
    case SortTypeFirst: case SortTypeFirst + 1: case SortTypeFirst + 2: case SortTypeFirst + 3:
    case SortTypeFirst + 4: case SortTypeFirst + 5: case SortTypeFirst + 6: case SortTypeLast:
        allowed = onHeader && hasColumn;
        break;
    case Redo:
        allowed = c.canRedo;
        break;
    default:
        if (!isDocumentButton(id))
            return std::nullopt;
        allowed = true;
        break;
    }
    // Without a table view nothing the table decides is available.
    return c.view && allowed;
}

bool CMainFrame::enabledIn(int id, const CommandContext& c) const
{
    // Two conditions: some target must have the command, and its rule, if there is one, must allow
    // it.
    if (!handlerFor(id))
        return false;
    return ruleFor(id, c).value_or(true);
}

bool CMainFrame::isCommandEnabled(int id) const
{
    // The first recent-file entry needs an application with at least one recent file; only then do
    // the usual tests apply.
    if (id == Commands::FileMruFirst && (!CRowvexApp::instance() || CRowvexApp::instance()->recentFiles().isEmpty()))
        return false;
    return enabledIn(id, commandContext());
}

bool CMainFrame::isCommandChecked(int id) const
{
    if (id == Commands::DetectFormatSwitch)
        return settings_.detectFormat != 0;
    if (id >= Commands::EncodingFirst && id <= Commands::EncodingLast) {
        const CRowvexView* view = activeView();
        const QList<QByteArray> names = text::Encoding::choices();
        // The encoding ids run parallel to choices(), so the offset from EncodingFirst is the
        // index of the name; an id past the end of the list counts as unchecked.
        const int i = id - Commands::EncodingFirst;
        return view && i < names.size() && view->format().encoding.name() == names.at(i);
    }
    if (id == Commands::Filter)
        return commandContext().filterOn && activeView();
    if (isDocumentButton(id)) {
        const QList<CRowvexDoc*> docs = docManager_->documents();
        const int i = id - Commands::DocumentButtonFirst;
        return i < docs.size() && docs.at(i) == activeDocument() && activeDocument();
    }
    return false;
}

bool CMainFrame::routeCommand(int id)
{
    // An open in-place edit ends first, storing its text, as a click outside
    // would: the command then sees the table as the user left it (Ctrl+S
    // saves the pending text; a move does not carry it to the neighbour).
    // Copy and paste act on the editor's own text instead.
    if (id != Commands::EditCopy && id != Commands::EditPaste)
        if (CRowvexView* view = commandView(); view && view->isCellEditOpen())
            view->finishCellEdit();
    // Asked after the edit has ended, since the rules read the table's state: AddRecord, for one,
    // is refused while an edit is open.
    if (!isCommandEnabled(id))
        return false;
    // Cannot be null here, because isCommandEnabled refuses an id without a handler.
    CommandTarget* target = handlerFor(id);
    target->runCommand(id);
    scheduleRefresh();
    return true;
}

void CMainFrame::updateCommandStates()
{
    // Follow the active view: its changes and its document's change the states.
    CRowvexView* view = activeView();
    CRowvexDoc* doc = CRowvexDoc::of(view);
    if (view != watchedView_ || doc != watchedDocument_) {
        for (const QMetaObject::Connection& c : watchConnections_)
            disconnect(c);
        watchConnections_.clear();
        watchedView_ = view;
        watchedDocument_ = doc;
        if (view) {
            watchConnections_.append(connect(view, &CRowvexView::stateChanged, this, &CMainFrame::scheduleRefresh));
            watchConnections_.append(connect(view, &CRowvexView::formatChanged, this, &CMainFrame::scheduleRefresh));
        }
        if (doc) {
            watchConnections_.append(connect(doc, &CRowvexDoc::modifiedChanged, this, &CMainFrame::scheduleRefresh));
            watchConnections_.append(connect(doc, &CRowvexDoc::titleChanged, this, &CMainFrame::scheduleRefresh));
        }
        if (QMdiSubWindow* sub = activeSubWindow())
            watchConnections_.append(
                connect(sub, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::scheduleRefresh));
    }

    // Taken from commandView, not from the watched active view, so during a context menu the
    // enabled states are those of the popup's table. The same snapshot serves the actions and the
    // buttons below.
    const CommandContext c = commandContext();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        QAction* a = it.value();
        const int id = it.key();
        // The recent-file placeholder is only ever shown grayed.
        if (id == Commands::FileMruFirst) {
            a->setEnabled(false);
            continue;
        }
        a->setEnabled(enabledIn(id, c));
        // Filter is read from the snapshot in place of isCommandChecked, which would gather the
        // context anew and also ask for an active view.
        if (a->isCheckable())
            a->setChecked(id == Commands::Filter ? c.view && c.filterOn : isCommandChecked(id));
    }

    const QList<CRowvexDoc*> docs = docManager_->documents();
    for (QAction* b : documentBar_->buttons()) {
        const int id = b->data().toInt();
        b->setEnabled(enabledIn(id, c));
        // Turns the id back into an index into the manager's list: DocumentButtonFirst + 2 is the
        // third document. With no active document no button is checked.
        const int i = id - Commands::DocumentButtonFirst;
        b->setChecked(doc && i < docs.size() && docs.at(i) == doc);
    }
    updateStatusPanes();
}

void CMainFrame::setFrameCommand(int id, std::function<void()> handler)
{
    // An empty function removes the entry, because hasCommand looks only for the key. The refresh
    // follows in both cases, as the command may have become available or lost its handler.
    if (handler)
        frameCommands_.insert(id, std::move(handler));
    else
        frameCommands_.remove(id);
    scheduleRefresh();
}

// Has to name each id that runCommand handles in its switch. One missing here is passed over by
// handlerFor unless a handler was set for it, and one missing there is enabled but does nothing.
bool CMainFrame::hasCommand(int id) const
{
    using namespace Commands;
    switch (id) {
    case NextDocument:
    case SaveAll:
    case CloseAll:
    case NewFromSelection:
    case AppExit:
    case WindowArrange:
    case WindowCascade:
    case WindowTileHorizontal:
    case WindowTileVertical:
    case DetectFormatSwitch:
        return true;
    case Delimiters:
    case Preferences:
        // A feature may bring its own dialog.
        return true;
    default:
        return isDocumentButton(id) || frameCommands_.contains(id);
    }
}

// The fixed cases come before the handler table, so a handler set through setFrameCommand for one
// of them is not called, except for Delimiters and Preferences, which look it up themselves.
void CMainFrame::runCommand(int id)
{
    using namespace Commands;
    switch (id) {
    case NextDocument: nextDocument(); return;
    case SaveAll: saveAll(); return;
    case CloseAll: closeAll(); return;
    case NewFromSelection: newDocumentFromSelection(); return;
    case WindowArrange: arrangeIcons(); return;
    case WindowCascade: cascade(); return;
    case WindowTileHorizontal: tileHorizontally(); return;
    case WindowTileVertical: tileVertically(); return;
    case DetectFormatSwitch: settings_.detectFormat = settings_.detectFormat ? 0 : 1; return;
    case Delimiters:
        // A copy of the handler is called, so it may replace itself in the table while it runs.
        if (const auto handler = frameCommands_.value(id))
            handler();
        else
            runDelimitersDialog();
        return;
    case Preferences:
        if (const auto handler = frameCommands_.value(id))
            handler();
        else
            runPreferencesDialog();
        return;
    case AppExit:
        // Both steps come before the close request, so the flag is already set whichever way the
        // frame is closed.
        prepareExit();
        exitPrepared_ = true;
        // The application's exit step sends the close request; without an
        // application the frame closes itself.
        if (app_ && app_->hasCommand(AppExit))
            app_->runCommand(AppExit);
        else
            close();
        return;
    default:
        break;
    }
    if (isDocumentButton(id)) {
        activateDocument(id - DocumentButtonFirst);
        return;
    }
    if (const auto handler = frameCommands_.value(id))
        handler();
}

// ---- document bar ----

QStringList CMainFrame::documentButtonTexts() const
{
    return documentBar_->buttonTexts();
}

QList<int> CMainFrame::documentButtonIds() const
{
    return documentBar_->buttonIds();
}

void CMainFrame::addDocumentButton(const QString& text)
{
    documentBar_->addButton(text);
    applyDocumentBarSetting();
    scheduleRefresh();
}

void CMainFrame::removeTemplateButton()
{
    documentBar_->removeTemplateButton();
}

void CMainFrame::removeDocumentButton(const CRowvexDoc* document)
{
    if (documentBar_->actions().isEmpty())
        return;
    // The closing document's own button, wherever the active window is.
    documentBar_->removeButton(docManager_->indexOf(document));
    if (documentBar_->buttonIds().isEmpty())
        documentBar_->hide();
    scheduleRefresh();
}

void CMainFrame::setDocumentButtonText(const CRowvexDoc* document, const QString& text)
{
    // Save all may save a document that is not the active one.
    documentBar_->setButtonText(docManager_->indexOf(document), text);
    applyDocumentBarSetting();
}

void CMainFrame::hideBarsForPrinting()
{
    statusBar()->hide();
    documentBar_->hide();
}

void CMainFrame::restoreBarsAfterPrinting()
{
    statusBar()->show();
    applyDocumentBarSetting();
}

void CMainFrame::applyDocumentBarSetting()
{
    // Without a document there is no button to show: the bar waits for the first.
    documentBar_->setVisible(settings_.docButBar == 1 && !documentBar_->buttonIds().isEmpty());
}

void CMainFrame::activateDocument(int index)
{
    const QList<CRowvexDoc*> docs = docManager_->documents();
    // A button id may have no document behind it; such a press is ignored.
    if (index < 0 || index >= docs.size())
        return;
    docManager_->activate(docs.at(index));
}

// ---- window commands ----

void CMainFrame::nextDocument()
{
    mdiArea_->activateNextSubWindow();
}

void CMainFrame::saveAll()
{
    docManager_->saveAllModified();
}

bool CMainFrame::closeAll()
{
    // Saving is settled for all documents before the first one closes, so a refusal leaves the
    // whole set open.
    if (!docManager_->saveAllModified())
        return false;
    docManager_->closeAllDocuments();
    return true;
}

void CMainFrame::cascade()
{
    mdiArea_->cascadeSubWindows();
}

void CMainFrame::tileHorizontally()
{
    // Horizontal tiling lays wide windows one above the other.
    tile(Qt::Vertical);
}

void CMainFrame::tileVertically()
{
    tile(Qt::Horizontal);
}

void CMainFrame::tile(Qt::Orientation stacking)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    const int n = int(windows.size());
    for (int k = 0; k < n; ++k) {
        QMdiSubWindow* w = windows.at(k);
        if (w->isMaximized())
            w->showNormal();
        QRect r;
        if (stacking == Qt::Vertical) {
            const int top = area.height() * k / n;
            const int bottom = area.height() * (k + 1) / n;
            r = QRect(0, top, area.width(), bottom - top);
        } else {
            // Tiles share their edges, so division remainders leave no gap: a width of 1000 for 3
            // windows gives edges at 0, 333, 666 and 1000.
            const int left = area.width() * k / n;
            const int right = area.width() * (k + 1) / n;
            r = QRect(left, 0, right - left, area.height());
        }
        w->setGeometry(r);
    }
}

void CMainFrame::arrangeIcons()
{
    // Minimised windows line up along the bottom edge, wrapping upwards.
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isHidden() || !w->isMinimized())
            continue;
        const QSize s = w->size();
        // The test on x lets an icon wider than the area stay alone in its row. For an area 300
        // wide and icons 160 by 30, the second would end at 320, so it goes back to x 0 with its
        // base 30 higher.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        // The tallest icon so far sets how far the next row moves up, so icons of unequal height
        // do not overlap.
        rowHeight = std::max(rowHeight, s.height());
        w->move(x, y - s.height());
        x += s.width();
    }
}

void CMainFrame::newDocumentFromSelection()
{
    // Read before the new document exists, since creating it may change the active view.
    CRowvexView* source = activeView();
    if (!source)
        return;
    CRowvexApp* app = CRowvexApp::instance();
    CRowvexDoc* doc = app ? app->newDocument() : docManager_->newDocument();
    CRowvexView* target = doc ? doc->view() : nullptr;
    if (!target || target == source)
        return;

    copyRows(*source, source->selectedRows(), *target);
}

// ---- the table's context menu ----

QMenu* CMainFrame::createViewMenu(Popup popup, QWidget* parent)
{
    const QList<Menus::Popup>& popups = Menus::contextMenu();
    // Index 1 is the column menu and 0 the other one, so the order of the list in
    // Menus::contextMenu matters.
    const Menus::Popup& items = popups.at(popup == ColumnPopup ? 1 : 0);
    auto* menu = new QMenu(QString::fromUtf8(items.title), parent);
    for (const Menus::Item& item : items.items) {
        if (item.id == 0) {
            menu->addSeparator();
        } else if (item.id == Menus::SortSubmenu) {
            QMenu* sort = menu->addMenu(QString::fromUtf8(item.text));
            for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id)
                if (QAction* a = actions_.value(id))
                    sort->addAction(a);
        } else if (QAction* a = actions_.value(item.id)) {
            const QString text = QString::fromUtf8(item.text);
            if (a->text() == text) {
                menu->addAction(a);
            } else {
                // The menu bar and this menu word the item differently: a stand-in
                // with this menu's text runs the shared command.
                QAction* own = menu->addAction(text);
                own->setEnabled(a->isEnabled());
                connect(own, &QAction::triggered, a, &QAction::trigger);
            }
        }
    }
    return menu;
}

void CMainFrame::showViewMenu(CRowvexView& view, const QPoint& globalPos, Popup popup)
{
    // Set for as long as the menu is open, so that commandView returns this table both for the
    // states below and for the chosen command, which is triggered before exec returns.
    popupView_ = &view;
    updateCommandStates();
    // The sort kinds show which one the column under the pointer has.
    const SortCommands* sort = view.commands<SortCommands>();
    // Has to follow updateCommandStates: isCommandChecked knows no sort ids and would clear the
    // marks on actions that are already checkable.
    for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id)
        if (QAction* a = actions_.value(id)) {
            a->setCheckable(true);
            a->setChecked(sort && sort->sortTypeChecked(id));
        }
    QMenu* menu = createViewMenu(popup, this);
    menu->exec(globalPos);
    delete menu;
    // From here commands go to the active view again, and the refresh recomputes the states for
    // it.
    popupView_ = nullptr;
    scheduleRefresh();
}
