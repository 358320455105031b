/*
 * Carries out the frame-wide commands by numeric id, acting on the MDI area and the document
 * manager it is given and flipping the format detection setting it holds by reference. hasCommand
 * says which ids are taken here and runCommand switches over the same ids, so the two lists must
 * stay in step. Ids outside the fixed cases go first to the document buttons, then to the handler
 * table filled by setHandler. The window arrangements work directly on the subwindows, while
 * saving, closing and activating go through the document manager.
 */
#include "app/FrameCommands.h"

#include "app/CDocumentBar.h"
#include "app/CommandRouter.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "table/CRowvexView.h"
#include "table/TableCopy.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>

// The area, the manager and the settings are held as given and not owned, so they must outlive
// this object.
FrameCommands::FrameCommands(QMdiArea* area, CDocManager* documents, FrameSettings& settings, Steps steps)
    : area_(area), documents_(documents), settings_(settings), steps_(std::move(steps))
{
}

void FrameCommands::setHandler(int id, std::function<void()> handler)
{
    // An empty function must not be stored, because hasCommand goes by the key alone and would
    // claim a command that does nothing.
    if (handler)
        handlers_.insert(id, std::move(handler));
    else
        handlers_.remove(id);
}

bool FrameCommands::hasCommand(int id) const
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
    case DetectFormatSwitch: return true;
    case Delimiters:
    case Preferences:
        // A feature may bring its own dialog.
        return true;
    default: return CDocumentBar::isButtonId(id) || handlers_.contains(id);
    }
}

void FrameCommands::runCommand(int id)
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
    case Delimiters: runDialog(id, steps_.delimitersDialog); return;
    case Preferences: runDialog(id, steps_.preferencesDialog); return;
    case AppExit:
        if (steps_.exit)
            steps_.exit();
        return;
    default: break;
    }
    if (CDocumentBar::isButtonId(id)) {
        activateDocument(id - DocumentButtonFirst);
        return;
    }
    if (const auto handler = handlers_.value(id))
        handler();
}

void FrameCommands::runDialog(int id, const std::function<void()>& own)
{
    // value() returns a copy, so a handler may replace or remove itself through setHandler while
    // it runs.
    if (const auto handler = handlers_.value(id))
        handler();
    else if (own)
        own();
}

void FrameCommands::activateDocument(int index)
{
    const QList<CRowvexDoc*> docs = documents_->documents();
    if (index < 0 || index >= docs.size())
        return;
    documents_->activate(docs.at(index));
}

void FrameCommands::nextDocument()
{
    area_->activateNextSubWindow();
}

void FrameCommands::saveAll()
{
    documents_->saveAllModified();
}

bool FrameCommands::closeAll()
{
    if (!documents_->saveAllModified())
        return false;
    documents_->closeAllDocuments();
    return true;
}

void FrameCommands::newDocumentFromSelection()
{
    CRowvexView* source = CommandRouter::viewIn(area_->currentSubWindow());
    if (!source)
        return;
    CRowvexDoc* doc = documents_->newDocument();
    CRowvexView* target = doc ? doc->view() : nullptr;
    if (!target || target == source)
        return;

    // The pointer clears itself if the document is destroyed during the copy, so the journal is
    // restarted only on a living document.
    QPointer<CRowvexDoc> alive = doc;
    copyRows(*source, source->selectedRows(), *target);
    // The copy is no undo step: the journal starts from the copied table.
    if (alive)
        alive->restartJournal();
}

// ---- window arrangements ----

void FrameCommands::cascade()
{
    area_->cascadeSubWindows();
}

void FrameCommands::tileHorizontally()
{
    // Horizontal tiling lays wide windows one above the other.
    tile(Qt::Vertical);
}

void FrameCommands::tileVertically()
{
    tile(Qt::Horizontal);
}

void FrameCommands::tile(Qt::Orientation stacking)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = area_->viewport()->rect();
    const int n = int(windows.size());
    for (int k = 0; k < n; ++k) {
        QMdiSubWindow* w = windows.at(k);
        if (w->isMaximized())
            w->showNormal();
        QRect r;
        if (stacking == Qt::Vertical) {
            // Both edges are computed from the full height, so a tile ends where the next begins
            // and rounding leaves no gap: 100 pixels for 3 windows give tiles of 33, 33 and 34.
            const int top = area.height() * k / n;
            const int bottom = area.height() * (k + 1) / n;
            r = QRect(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * k / n;
            const int right = area.width() * (k + 1) / n;
            r = QRect(left, 0, right - left, area.height());
        }
        w->setGeometry(r);
    }
}

void FrameCommands::arrangeIcons()
{
    // Minimised windows line up along the bottom edge, wrapping upwards.
    const QRect area = area_->viewport()->rect();
    int x = 0;
    // QRect::bottom() is one less than top plus height, so the added 1 puts the first row's base
    // on the viewport's lower edge.
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isHidden() || !w->isMinimized())
            continue;
        const QSize s = w->size();
        // The test on x keeps a window wider than the viewport from wrapping off an empty row.
        // With a width of 500 and icons 200 wide, two fit at 0 and 200, and the third, which would
        // end at 600, starts the row above.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, s.height());
        w->move(x, y - s.height());
        x += s.width();
    }
}
