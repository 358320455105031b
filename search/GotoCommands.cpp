#include "search/GotoCommands.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "search/CGoToRecordDlg.h"
#include "search/RowRanges.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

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
    if (number < 1 || number > view_.rowCount())
        return;
    view_.clearSelection();
    view_.selectRow(number - 1);
}

void GotoCommands::nextSelected()
{
    const int f = view_.focusedRow();
    // Walk the ranges, not the rows: a selection of a million rows is a
    // handful of ranges.
    int after = INT_MAX, first = INT_MAX;
    for (const QItemSelectionRange& r : view_.selectionModel()->selection()) {
        first = std::min(first, r.top());
        if (r.bottom() > f)
            after = std::min(after, std::max(r.top(), f + 1));
    }
    const int target = after != INT_MAX ? after : first;
    if (target != INT_MAX)
        view_.selectRow(target);
}

void GotoCommands::invertSelection()
{
    const int n = view_.rowCount();
    const int lastColumn = view_.columnCount() - 1;
    if (n <= 0 || lastColumn < 0)
        return;
    WaitCursor wait;
    std::vector<RowRange> selected;
    for (const QItemSelectionRange& r : view_.selectionModel()->selection())
        selected.emplace_back(r.top(), r.bottom());
    const std::vector<RowRange> inverted = complementRanges(std::move(selected), n);

    QItemSelection selection;
    selection.reserve(qsizetype(inverted.size()));
    RecordModel* model = view_.recordModel();
    for (const auto& [top, bottom] : inverted)
        selection.append(QItemSelectionRange(model->index(top, 0), model->index(bottom, lastColumn)));
    // One selection change for the whole table.
    view_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!inverted.empty())
        view_.selectRow(inverted.front().first);
}
