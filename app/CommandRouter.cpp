/*
 * Finds the object that handles a command id and decides whether the command may run or is shown
 * checked. route() ends an open cell edit, asks isEnabled(), then runs the command on the target
 * handlerFor() returns. isEnabled() needs both a handler and the consent of rule(), which judges a
 * CommandContext that context() fills from the command view. Nothing is cached: handler and facts
 * are looked up afresh on each call, so they follow the active window and the popup view.
 */
#include "app/CommandRouter.h"

#include "app/CDocumentBar.h"
#include "base/FrameSettings.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "res/Commands.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QMdiArea>
#include <QMdiSubWindow>

CommandRouter::CommandRouter(QMdiArea* area, const CDocManager* documents, const FrameSettings& settings,
                             CommandTarget* frame, CommandTarget* application)
    : area_(area), documents_(documents), settings_(settings), frame_(frame), application_(application)
{
}

// ---- the chain ----

CRowvexView* CommandRouter::viewIn(QMdiSubWindow* window)
{
    if (!window)
        return nullptr;
    if (auto* view = qobject_cast<CRowvexView*>(window->widget()))
        return view;
    // The view may sit deeper inside the window's widget, so the search covers all descendants.
    return window->findChild<CRowvexView*>();
}

QMdiSubWindow* CommandRouter::activeSubWindow() const
{
    return area_ ? area_->currentSubWindow() : nullptr;
}

CRowvexView* CommandRouter::activeView() const
{
    return viewIn(activeSubWindow());
}

CRowvexDoc* CommandRouter::activeDocument() const
{
    return CRowvexDoc::of(activeView());
}

CRowvexView* CommandRouter::commandView() const
{
    // The QPointer turns null when the popup's view is destroyed, and commands then fall back to
    // the active view.
    return popupView_ ? popupView_.data() : activeView();
}

CommandTarget* CommandRouter::handlerFor(int id) const
{
    CRowvexView* view = commandView();
    if (view && view->hasCommand(id))
        return view;
    CRowvexDoc* doc = CRowvexDoc::of(view);
    if (doc && doc->hasCommand(id))
        return doc;
    // A child window counts as a link only if its class also implements CommandTarget; the cast
    // gives null otherwise, also when there is no active window.
    if (auto* frame = dynamic_cast<CommandTarget*>(activeSubWindow()); frame && frame->hasCommand(id))
        return frame;
    if (frame_ && frame_->hasCommand(id))
        return frame_;
    if (application_ && application_->hasCommand(id))
        return application_;
    return nullptr;
}

bool CommandRouter::route(int id)
{
    // A command then sees the table as the user left it: Ctrl+S saves the
    // pending text, and a move does not carry it to the neighbour.
    if (id != Commands::EditCopy && id != Commands::EditPaste)
        if (CRowvexView* view = commandView(); view && view->isCellEditOpen())
            view->finishCellEdit();
    // Tested after the edit has ended, because the edit is one of the facts: AddRecord is refused
    // while editOpen() is true.
    if (!isEnabled(id))
        return false;
    // Not null here: isEnabled() has already refused an id without a handler.
    handlerFor(id)->runCommand(id);
    return true;
}

// ---- enabling ----

CommandContext CommandRouter::context() const
{
    CommandContext c;
    c.documentCount = documents_ ? documents_->documentCount() : 0;
    const CRowvexView* view = commandView();
    // The document count is already set, but view stays false, which makes rule() refuse every
    // command it decides.
    if (!view)
        return c;
    c.view = true;
    // Assigns only the CommandState base, leaving view and documentCount as set above.
    static_cast<CommandState&>(c) = view->commandState();
    return c;
}

std::optional<bool> CommandRouter::rule(int id, const CommandContext& c)
{
    using namespace Commands;
    const int max = CRowvexView::MaxColumns;
    // Row -2 marks the column header, so the column commands need the context position there,
    // while field editing needs a row of 0 or more.
    const bool onHeader = c.contextRow == -2;
    const bool hasColumn = c.contextColumn >= 0;
    bool allowed = false;
    switch (id) {
    case FileSave:
    case FileSaveAs:
    case Align:
    case Import:
    case Export:
    case NewRecord:
    case AlignLeft:
    case PrintOptions:
    case EditHeader:
    case ExactSize:
    case Reopen: allowed = c.tableLoaded; break;
    case Find:
    case FindNext:
    case AdvancedSort:
    case DeleteRecords:
    case EditRecord:
    case DuplicateRecord:
    case Report:
    case NextSelected:
    case InvertSelection:
    case Replace:
    case GoToRecord:
    case SortHelp:
    case EditCopy:
    case EditPaste:
    case NewFromSelection: allowed = c.rowCount > 0; break;
    case Resort:
    case NoSortCommand: allowed = c.sortInUse; break;
    case EditFieldInList:
    case EditFieldInWindow: allowed = c.contextRow >= 0 && hasColumn; break;
    case ColumnWidthByData:
    case RenameColumn:
    case ColumnWidthByTitle: allowed = onHeader && hasColumn; break;
    case AddColumn: allowed = onHeader && c.columnCount < max; break;
    // The last remaining column cannot be deleted: with columnCount 1 this is false, with 2 it is
    // true.
    case DeleteColumn: allowed = onHeader && hasColumn && c.columnCount >= 2; break;
    case DuplicateColumn: allowed = onHeader && hasColumn && c.columnCount < max; break;
    case AddRecord: allowed = c.tableLoaded && !c.editOpen(); break;
    case MoveRecordUp: allowed = c.rowCount > 0 && c.focusedRow > 0; break;
    // With 5 rows the last is row 4, and 4 < 4 refuses the move.
    case MoveRecordDown: allowed = c.rowCount > 0 && c.focusedRow < c.rowCount - 1; break;
    case NextDocument: allowed = c.documentCount > 1; break;
    case Filter: allowed = true; break;
    case Undo: allowed = c.canUndo; break;
    case SortTypeFirst:
    case SortTypeFirst + 1:
    case SortTypeFirst + 2:
    case SortTypeFirst + 3:
    case SortTypeFirst + 4:
    case SortTypeFirst + 5:
    case SortTypeFirst + 6:
    case SortTypeLast: allowed = onHeader && hasColumn; break;
    case Redo: allowed = c.canRedo; break;
    default:
        // No value means "not decided here", which differs from false: isEnabled() then lets the
        // handler alone decide.
        if (!CDocumentBar::isButtonId(id))
            return std::nullopt;
        allowed = true;
        break;
    }
    // Without a table view nothing the table decides is available.
    return c.view && allowed;
}

bool CommandRouter::isEnabled(int id, const CommandContext& c) const
{
    if (!handlerFor(id))
        return false;
    return rule(id, c).value_or(true);
}

bool CommandRouter::isChecked(int id) const
{
    if (id == Commands::DetectFormatSwitch)
        return settings_.detectFormat != 0;
    if (id >= Commands::EncodingFirst && id <= Commands::EncodingLast) {
        const CRowvexView* view = activeView();
        const QList<QByteArray> names = text::Encoding::choices();
        const int i = id - Commands::EncodingFirst;
        // The id's offset from EncodingFirst indexes choices(), so the encoding ids must keep that
        // order; an offset past its end is unchecked.
        return view && i < names.size() && view->format().encoding.name() == names.at(i);
    }
    if (id == Commands::Filter)
        return context().filterOn && activeView();
    if (CDocumentBar::isButtonId(id)) {
        const QList<CRowvexDoc*> docs = documents_ ? documents_->documents() : QList<CRowvexDoc*>();
        const int i = id - Commands::DocumentButtonFirst;
        // Button i stands for the i-th entry of documents(); an offset with no document behind it
        // is unchecked.
        return i < docs.size() && docs.at(i) == activeDocument() && activeDocument();
    }
    return false;
}
