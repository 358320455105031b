/*
 * Moves the focus to a record by number or to the next selected one, or inverts the selection,
 * working on zero-based rows while the dialog's record number counts from one.
 */
#include "search/GotoCommands.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "search/CGoToRecordDlg.h"
#include "search/RowRanges.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/RecordSelectionModel.h"

#include <QItemSelection>
#include <climits>

GotoCommands::GotoCommands(CRowvexView& view)
    : view_(view)
{
}

bool GotoCommands::hasCommand(int id) const
{
    return id == Commands::GoToRecord || id == Commands::NextSelected || id == Commands::InvertSelection;
}

void GotoCommands::runCommand(int id)
{
    switch (id) {
    case Commands::GoToRecord: goToRecordCommand(); break;
    case Commands::NextSelected: nextSelected(); break;
    case Commands::InvertSelection: invertSelection(); break;
    default: break;
    }
}

void GotoCommands::goToRecordCommand()
{
    CGoToRecordDlg dlg(&view_);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    goTo(dlg.number());
}

void GotoCommands::goTo(int number)
{
    // Checked before the selection is cleared, so a number out of range leaves it as it was. With
    // 10 rows, 10 goes to row 9 and 11 does nothing.
    if (number < 1 || number > view_.rowCount())
        return;
    view_.clearSelection();
    view_.selectRow(number - 1);
}

void GotoCommands::nextSelected()
{
    // The first selected row after the focus, else the first one of all.
    int target = view_.nextSelectedRow(view_.focusedRow() + 1);
    // With rows 2 and 5 selected and the focus on 5, the search from 6 finds none and the one from
    // 0 gives 2.
    if (target < 0)
        target = view_.nextSelectedRow(0);
    if (target >= 0)
        view_.selectRow(target);
}

void GotoCommands::invertSelection()
{
    if (view_.rowCount() <= 0 || view_.columnCount() <= 0)
        return;
    WaitCursor wait;
    // One selection change for the whole table.
    view_.recordSelection()->invert();
    const int first = view_.nextSelectedRow(0);
    // If every row was selected before, none is now, and the focus is not moved.
    if (first >= 0)
        view_.selectRow(first);
}
