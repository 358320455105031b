#include "edit/FieldEditing.h"
#include "table/UndoStack.h"

#include "base/Ui.h"
#include "edit/CCellEdit.h"
#include "edit/CFieldEditDlg.h"
#include "edit/FieldText.h"
#include "edit/RecordCommands.h"
#include "res/Commands.h"
#include "table/CRowvexView.h"
#include "table/TableEdits.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

FieldEditing::FieldEditing(CRowvexView& view, RecordCommands* records)
    : view_(view)
    , records_(records)
{
    addCommand(Commands::EditFieldInList, [this] { editCellInPlace(view_.contextRow(), view_.contextColumn()); });
    addCommand(Commands::EditFieldInWindow,
               [this] { editFieldInWindow(view_.contextRow(), view_.contextColumn()); });
}

FieldEditing::~FieldEditing() = default;

void FieldEditing::addState(CommandState& state) const
{
    if (CCellEdit* e = cellEditor())
        state.editor = e;
}

CCellEdit* FieldEditing::cellEditor() const
{
    return editor_ && !editor_->hasEnded() ? editor_.data() : nullptr;
}

bool FieldEditing::isCellEditOpen() const
{
    return cellEditor() != nullptr;
}

void FieldEditing::finishCellEdit()
{
    if (CCellEdit* e = cellEditor())
        e->finish();
}

void FieldEditing::editRecord(int row)
{
    if (records_)
        records_->editRecord(row);
}

bool FieldEditing::storeField(RecordModel::RecordId id, int column, const std::string& bytes)
{
    try {
        return edits::setFields(view_, {{id, column, bytes}});
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return false;
    }
}

void FieldEditing::editCellInPlace(int row, int column)
{
    if (isCellEditOpen())
        return;
    if (row < 0 || row >= view_.rowCount() || column < 0 || column >= view_.columnCount())
        return;
    view_.clearSelection();
    view_.selectRow(row);
    const QModelIndex cell = view_.model()->index(row, column);
    bringIntoView(cell);

    auto* editor = new CCellEdit(view_.viewport());
    editor->setFont(view_.font());
    editor->setGeometry(view_.visualRect(cell));
    const std::string_view bytes = view_.recordAt(row).field(std::size_t(column));
    editorRecord_ = view_.recordModel()->idAt(row);
    editorColumn_ = column;
    editorBytes_.assign(bytes);
    editor->start(fieldtext::shown(view_, bytes));
    connect(editor, &CCellEdit::finished, this, &FieldEditing::editorFinished);
    editor_ = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    emit view_.stateChanged();
}

void FieldEditing::bringIntoView(const QModelIndex& cell)
{
    // The row entirely visible: only the vertical scroll of a plain scrollTo.
    QScrollBar* across = view_.horizontalScrollBar();
    const int x = across->value();
    view_.scrollTo(cell, QAbstractItemView::EnsureVisible);
    across->setValue(x);
    // Then across, by the cell's edges against the list's client area: a
    // cell beyond the right edge comes in with its right edge at the client's
    // right (its left edge at 0 when it is wider than the client), one
    // beyond the left edge with its left edge at 0, and one cut off on the
    // right moves left by at most a client width.
    const QRect r = view_.visualRect(cell);
    const int left = r.left();
    const int right = r.left() + r.width();
    const int clientRight = view_.viewport()->width();
    int dx = 0;
    if (left > clientRight)
        dx = left + std::min(r.width(), clientRight) - clientRight;
    else if (left < 0)
        dx = left;
    else if (right > clientRight)
        dx = std::min(clientRight, right - clientRight);
    if (dx != 0)
        across->setValue(across->value() + dx);
}

void FieldEditing::editorFinished(CCellEdit* editor)
{
    if (editor != editor_)
        return;
    // The record is found by identity: a command that moved it while the
    // edit was open does not send the text into its neighbour.
    const RecordModel::RecordId id = editorRecord_;
    const int column = editorColumn_;
    const int key = editor->lastKey();
    const bool shift = editor->shiftHeld();
    const bool ctrl = editor->ctrlHeld();
    const bool commit = editor->commit();
    const QString typed = editor->editedText();
    editor_ = nullptr;
    bool refused = false;
    if (commit) {
        // Called from the editor's focus and key handlers: memory that runs
        // out must not pass through them (the field then stays as it was).
        try {
            const fieldtext::Outcome out =
                fieldtext::toStore(view_, editorBytes_, editor->shownText(), typed, fieldtext::LineBreaks::ToSpaces);
            if (out.kind == fieldtext::Outcome::Changed)
                storeField(id, column, out.bytes);
            refused = out.kind == fieldtext::Outcome::Refused;
        } catch (const std::bad_alloc&) {
            UndoStack::showMemoryMessage();
        }
    }
    emit view_.stateChanged();
    if (!commit)
        return;
    // The next edit opens once this one is gone, outside its focus handler.
    // A text the encoding cannot hold was refused (the message said so): the
    // edit opens again on its cell with that text, to be put right.
    QPointer<CRowvexView> view(&view_);
    QTimer::singleShot(0, this, [this, view, id, column, key, shift, ctrl, refused, typed] {
        if (!view)
            return;
        const int row = view_.recordModel()->rowOf(id);
        if (row < 0)
            return;
        if (!refused) {
            moveOn(row, column, key, shift, ctrl);
            return;
        }
        editCellInPlace(row, column);
        if (CCellEdit* e = cellEditor())
            e->setText(typed);
    });
}

void FieldEditing::moveOn(int r, int c, int key, bool shift, bool ctrl)
{
    const int n = view_.columnCount();
    const int last = view_.rowCount() - 1;
    if (n <= 0 || last < 0)
        return;
    const int rowHeight = std::max(view_.verticalHeader()->defaultSectionSize(), 1);
    const int page = std::max(view_.viewport()->height() / rowHeight, 1);
    int row = r;
    int column = c;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        column = shift ? (c + n - 1) % n : (c + 1) % n;
        break;
    case Qt::Key_Up: row = std::max(r - 1, 0); break;
    case Qt::Key_Down: row = std::min(r + 1, last); break;
    case Qt::Key_PageUp: row = ctrl ? 0 : std::max(r - page + 1, 0); break;
    case Qt::Key_PageDown: row = ctrl ? last : std::min(r + page - 1, last); break;
    case Qt::Key_Home:
        if (!ctrl)
            return;
        column = 0;
        break;
    case Qt::Key_End:
        if (!ctrl)
            return;
        column = n - 1;
        break;
    default:
        return; // Enter, Esc, or a focus loss after ordinary typing
    }
    editCellInPlace(row, column);
}

void FieldEditing::editFieldInWindow(int row, int column)
{
    if (row < 0 || row >= view_.rowCount() || column < 0 || column >= view_.columnCount())
        return;
    finishCellEdit();
    QPointer<CRowvexView> view(&view_);
    CFieldEditDlg dlg(view_, *this, row, column, &view_);
    Ui::instance().execDialog(dlg);
    (void)view;
}
