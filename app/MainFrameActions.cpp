// CMainFrame: the actions' enabled and checked states, the document bar and
// the table's context menu.

#include "app/CMainFrame.h"

#include "app/CDocumentBar.h"
#include "app/CommandRouter.h"
#include "app/FrameCommands.h"
#include "app/Menus.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

// ---- routing and enabling ----

bool CMainFrame::isCommandEnabled(int id) const
{
    return router_->isEnabled(id);
}

bool CMainFrame::isCommandChecked(int id) const
{
    return router_->isChecked(id);
}

bool CMainFrame::routeCommand(int id)
{
    // Only a routed command asks for a refresh; for a refused one the caller just gets false.
    if (!router_->route(id))
        return false;
    scheduleRefresh();
    return true;
}

void CMainFrame::updateCommandStates()
{
    // Follow the active view: its changes and its document's change the states.
    CRowvexView* view = activeView();
    CRowvexDoc* doc = CRowvexDoc::of(view);
    // The signals are reconnected only when the view or document differs from the last pass.
    // Dropping the old connections first keeps a former view from causing refreshes and a repeated
    // pass from connecting twice.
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

    // One context serves the whole pass, so the enabled states of actions and buttons are judged
    // by the same snapshot and it is not gathered again for each id.
    const CommandContext c = router_->context();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        QAction* a = it.value();
        const int id = it.key();
        // The recent-file placeholder is only ever shown grayed.
        if (id == Commands::FileMruFirst) {
            a->setEnabled(false);
            continue;
        }
        a->setEnabled(router_->isEnabled(id, c));
        // The filter mark comes from the context already at hand; the other checkable actions ask
        // isCommandChecked.
        if (a->isCheckable())
            a->setChecked(id == Commands::Filter ? c.view && c.filterOn : isCommandChecked(id));
    }

    const QList<CRowvexDoc*> docs = docManager_->documents();
    for (QAction* b : documentBar_->buttons()) {
        const int id = b->data().toInt();
        b->setEnabled(router_->isEnabled(id, c));
        // A button's id is its document's index counted from DocumentButtonFirst, so the buttons
        // and the manager's list must keep the same order. The size test covers a button whose
        // document is not in the list.
        const int i = id - Commands::DocumentButtonFirst;
        b->setChecked(doc && i < docs.size() && docs.at(i) == doc);
    }
    updateStatusPanes();
}

void CMainFrame::setFrameCommand(int id, std::function<void()> handler)
{
    frameCommands_->setHandler(id, std::move(handler));
    scheduleRefresh();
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
    // Comes after the button is added, since the bar stays hidden while it has no button ids.
    applyDocumentBarSetting();
    scheduleRefresh();
}

void CMainFrame::removeTemplateButton()
{
    documentBar_->removeTemplateButton();
}

// The button is found by the document's index in the manager, so this must run while the manager
// still lists the document.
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
    // The document bar goes back through the setting, so one that was switched off stays hidden.
    applyDocumentBarSetting();
}

void CMainFrame::applyDocumentBarSetting()
{
    // Without a document there is no button to show: the bar waits for the first.
    documentBar_->setVisible(settings_.docButBar == 1 && !documentBar_->buttonIds().isEmpty());
}

// ---- the table's context menu ----

QMenu* CMainFrame::createViewMenu(Popup popup, QWidget* parent)
{
    const QList<Menus::Popup>& popups = Menus::contextMenu();
    const Menus::Popup& items = popups.at(popup == ColumnPopup ? 1 : 0);
    auto* menu = new QMenu(Menus::text(items.title), parent);
    for (const Menus::Item& item : items.items) {
        if (item.id == 0) {
            menu->addSeparator();
        } else if (item.id == Menus::SortSubmenu) {
            QMenu* sort = menu->addMenu(Menus::text(item.text));
            for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id)
                if (QAction* a = actions_.value(id))
                    sort->addAction(a);
        } else if (QAction* a = actions_.value(item.id)) {
            const QString text = Menus::text(item.text);
            if (a->text() == text) {
                menu->addAction(a);
            } else {
                // The menu bar and this menu word the item differently: a stand-in
                // with this menu's text runs the shared command.
                QAction* own = menu->addAction(text);
                // Copied once, so the action's state must be current before the menu is built;
                // showViewMenu refreshes it first.
                own->setEnabled(a->isEnabled());
                connect(own, &QAction::triggered, a, &QAction::trigger);
            }
        }
    }
    return menu;
}

void CMainFrame::showViewMenu(CRowvexView& view, const QPoint& globalPos, Popup popup)
{
    // The popup view has to be set before the states are computed and kept until exec returns,
    // because a chosen command is triggered while the menu is still running. Once it is cleared,
    // the scheduled refresh brings the states back to the active view.
    router_->setPopupView(&view);
    updateCommandStates();
    // The sort kinds show which one the column under the pointer has.
    const SortCommands* sort = view.commands<SortCommands>();
    // Done after updateCommandStates, which would otherwise overwrite these marks, as the actions
    // stay checkable from the first popup on.
    for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id)
        if (QAction* a = actions_.value(id)) {
            a->setCheckable(true);
            a->setChecked(sort && sort->sortTypeChecked(id));
        }
    QMenu* menu = createViewMenu(popup, this);
    menu->exec(globalPos);
    delete menu;
    router_->setPopupView(nullptr);
    scheduleRefresh();
}
