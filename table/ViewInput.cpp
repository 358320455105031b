// CRowvexView: what the user does with the list by keys and mouse. The
// list's extended selection rules over the record marks, Home and End as a
// list has them, the tips of cut cells, the context menu, and the in-place
// edit that scrolls and clicks end.

#include "table/CRowvexView.h"

#include "base/FrameSettings.h"
#include "res/Commands.h"
#include "table/CRowvexHeader.h"
#include "table/CellEditing.h"
#include "table/RecordModel.h"
#include "table/ViewMenuHost.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

bool CRowvexView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A cell whose text is cut off shows the field in a tip, as plain
        // text: field bytes are data, never markup. Only what the cell shows
        // is measured and at most the messages' share of a field is shown:
        // a field of many megabytes would freeze the program for minutes.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex idx = indexAt(help->pos());
        if (idx.isValid()) {
            const std::string_view f = recordAt(idx.row()).field(std::size_t(idx.column()));
            // What the cell shows (at most its display share of the field).
            const QString shown = model()->data(idx).toString();
            const QRect cell = visualRect(idx);
            const bool cut = f.size() > RecordModel::DisplayLimit
                             || QFontMetrics(font()).horizontalAdvance(shown) + 6 > cell.width();
            if (cut) {
                constexpr std::size_t MaxTipBytes = 1000; // as much as the messages show
                QString tip = displayText(format().encoding.cut(f, MaxTipBytes));
                if (f.size() > MaxTipBytes)
                    tip += QChar(0x2026);
                QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), viewport(),
                                   cell);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CRowvexView::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint global = event->globalPos();
    const QPoint local = viewport()->mapFromGlobal(global);
    const QModelIndex idx = indexAt(local);
    const bool ctrl = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    setContext(idx.isValid() ? idx.row() : -1, header_->logicalIndexAt(local.x()), ctrl);
    const QRect headerRect(header_->mapToGlobal(QPoint(0, 0)), header_->size());
    const bool onHeader = headerRect.contains(global);
    if (onHeader)
        setContext(-2, header_->logicalIndexAt(header_->mapFromGlobal(global)), ctrl);
    emit stateChanged();
    event->accept();
    // The main window shows the menu with its own actions and enabling; a
    // view on its own offers the header's sort menu only.
    if (ViewMenuHost* host = ViewMenuHost::current()) {
        host->showViewMenu(*this, global, onHeader ? ViewMenuHost::ColumnPopup : ViewMenuHost::EditPopup);
    } else if (onHeader && headerMenu_) {
        if (QMenu* menu = headerMenu_(this)) {
            menu->exec(global);
            delete menu;
        }
    }
}

void CRowvexView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain && rowCount() > 0 && hasCommand(Commands::EditRecord))
            runCommand(Commands::EditRecord);
        break;
    case Qt::Key_Insert:
        if (plain && tableLoaded_ && hasCommand(Commands::NewRecord))
            runCommand(Commands::NewRecord);
        break;
    case Qt::Key_Delete:
        if (plain && rowCount() > 0 && hasCommand(Commands::DeleteRecords))
            runCommand(Commands::DeleteRecords);
        break;
    case Qt::Key_F5:
        viewport()->update();
        header_->viewport()->update();
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl && mods.testFlag(Qt::ShiftModifier)) {
            // Ctrl+Shift extends the selection from its anchor as Shift does
            // (the item view would only move the focus).
            QKeyEvent extend(event->type(), event->key(), mods & ~Qt::ControlModifier, event->text(),
                             event->isAutoRepeat(), ushort(event->count()));
            QTableView::keyPressEvent(&extend);
            event->setAccepted(extend.isAccepted());
            return;
        }
        break;
    default: break;
    }
    QTableView::keyPressEvent(event);
    // Ctrl moves the focus without selecting; the selection follows it here
    // as with the plain keys.
    if (ctrl && !mods.testFlag(Qt::ShiftModifier)) {
        switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down: moveSelectionToFocus(); break;
        default: break;
        }
    }
}

QModelIndex CRowvexView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The item view would go to the first or last column of the row; a list
    // goes to the first or last record and stays in its column (a later
    // scroll to the focus would otherwise jump across). The selection then
    // follows the key's modifiers (Shift extends from the anchor).
    if (cursorAction == MoveHome || cursorAction == MoveEnd) {
        const QModelIndex to = QTableView::moveCursor(cursorAction, modifiers | Qt::ControlModifier);
        const QModelIndex current = currentIndex();
        if (to.isValid() && current.isValid())
            return model()->index(to.row(), current.column());
        return to;
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void CRowvexView::moveSelectionToFocus()
{
    const int f = focusedRow();
    if (f < 0)
        return;
    clearSelection();
    selectRow(f);
}

void CRowvexView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid() || !cellEditing_ || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    switch (FrameSettings::current().subEdit) {
    case 0: cellEditing_->editRecord(idx.row()); break;
    case 1: cellEditing_->editCellInPlace(idx.row(), idx.column()); break;
    case 2: cellEditing_->editFieldInWindow(idx.row(), idx.column()); break;
    default: break;
    }
    event->accept();
}

void CRowvexView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A move to another record keeps the list where it is across, as a
    // list does (Up, Down, pages, a click): the focus names column 0 after
    // selectRow, and following it would jump to the left. Left and Right
    // stay in the row and scroll as the item view does.
    QScrollBar* across = horizontalScrollBar();
    const int x = across->value();
    QTableView::currentChanged(current, previous);
    if (current.isValid() && previous.isValid() && current.row() != previous.row())
        across->setValue(x);
}

void CRowvexView::scrollContentsBy(int dx, int dy)
{
    // The in-place editor sits on its cell: scrolling stores and closes it.
    finishCellEdit();
    QTableView::scrollContentsBy(dx, dy);
}

bool CRowvexView::isCellEditOpen() const
{
    return cellEditing_ && cellEditing_->isCellEditOpen();
}

void CRowvexView::finishCellEdit()
{
    if (isCellEditOpen())
        cellEditing_->finishCellEdit();
}

void CRowvexView::mousePressEvent(QMouseEvent* event)
{
    // A press below the last row keeps the selection; it ends an open edit.
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid()) {
        if (event->button() == Qt::LeftButton && isCellEditOpen()) {
            setFocus(Qt::MouseFocusReason);
            finishCellEdit();
        }
        return;
    }
    pressedRow_ = idx;
    pressedModifiers_ = event->modifiers();
    ctrlDragCommand_ = QItemSelectionModel::NoUpdate;
    QTableView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags CRowvexView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The list's extended selection rules, with "is the row selected" asked
    // of the marks: the item view would ask the selection model's empty
    // ranges. Everything else is the item view's own answer.
    using F = QItemSelectionModel;
    if (selectionMode() != ExtendedSelection || !event)
        return QTableView::selectionCommand(index, event);
    const F::SelectionFlags rows = F::Rows;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<const QMouseEvent*>(event);
        if (e->modifiers() & Qt::ControlModifier)
            return (ctrlDragCommand_ != F::NoUpdate ? ctrlDragCommand_ : F::SelectionFlags(F::Toggle)) | F::Current
                   | rows;
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<const QMouseEvent*>(event);
        const Qt::KeyboardModifiers m = e->modifiers();
        const bool right = e->button() & Qt::RightButton;
        const bool shift = m & Qt::ShiftModifier;
        const bool ctrl = m & Qt::ControlModifier;
        if ((shift || ctrl) && right)
            return F::NoUpdate;
        if (!shift && !ctrl && index.isValid() && isRowSelected(index.row()))
            return F::NoUpdate;
        if (!index.isValid())
            return !right && !shift && !ctrl ? F::SelectionFlags(F::Clear) : F::NoUpdate;
        if (shift)
            return F::SelectCurrent | rows;
        if (ctrl) {
            // Ctrl+press turns the row over, and a drag from it does the same to the rows it passes.
            ctrlDragCommand_ = isRowSelected(index.row()) ? F::Deselect : F::Select;
            return ctrlDragCommand_ | rows;
        }
        return F::ClearAndSelect | rows;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<const QMouseEvent*>(event);
        const bool right = e->button() & Qt::RightButton;
        const Qt::KeyboardModifiers m = e->modifiers();
        if (((index.isValid() && index == pressedRow_ && isRowSelected(index.row())) || !index.isValid())
            && state() != DragSelectingState && !(m & Qt::ShiftModifier) && !(m & Qt::ControlModifier)
            && (!right || !index.isValid()))
            return F::ClearAndSelect | rows;
        return F::NoUpdate;
    }
    default: break;
    }
    return QTableView::selectionCommand(index, event);
}
