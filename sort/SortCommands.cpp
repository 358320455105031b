// The view's sort state and every command that changes it: header clicks,
// the sort-type menu, the advanced sort dialog, re-sort, no sort, sort help.

#include "table/CRowvexView.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/CAdvancedSortDlg.h"
#include "sort/Compare.h"
#include "sort/SortKey.h"
#include "table/CRowvexHeader.h"
#include "table/RecordModel.h"

#include <QAction>
#include <QApplication>
#include <QItemSelection>
#include <QMenu>
#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace {

// The first key holding column c, or -1.
int keyOf(const int (&columns)[3], int c)
{
    if (c < 0)
        return -1;
    for (int k = 0; k < 3; ++k)
        if (columns[k] == c)
            return k;
    return -1;
}

// Number of keys in use before the first unused one.
int leadingKeys(const int (&columns)[3])
{
    int m = 0;
    while (m < 3 && columns[m] != -1)
        ++m;
    return m;
}

void fillDescriptor(const CRowvexView& view, SortDescriptor& d)
{
    for (int k = 0; k < 3; ++k) {
        d.column[k] = short(view.sortKeyColumn[k]);
        d.type[k] = short(view.sortKeyType[k]);
    }
    d.reversed = view.sortReversed ? 1 : 0;
}

} // namespace

void CRowvexView::setSortState(const int* keys, int direction, SortDescriptor* descriptor)
{
    const int n = columnCount();
    if (keys) {
        // A new state with the same first key is the "click again" case.
        if (sortKeyColumn[0] == keys[0])
            sortReversed = !sortReversed;
        for (int k = 0; k < 3; ++k)
            sortKeyColumn[k] = keys[k] >= 0 && keys[k] < n ? keys[k] : -1;
    } else {
        for (int k = 0; k < 3; ++k) {
            sortKeyColumn[k] = -1;
            sortKeyType[k] = General;
        }
        sortReversed = false;
        resortAfterEdit = false;
    }
    if (direction != 0)
        sortReversed = direction < 0;
    setModified(true);
    refreshHeaderImages();
    if (descriptor)
        fillDescriptor(*this, *descriptor);
}

void CRowvexView::refreshHeaderImages()
{
    headerImageOf_.assign(std::size_t(std::max(columnCount(), 0)), -1);
    // Later keys first, so that where a column stands in two keys the
    // earlier key's picture is the one left.
    for (int k = 2; k >= 0; --k) {
        const int c = sortKeyColumn[k];
        if (c < 0 || c >= int(headerImageOf_.size()))
            continue;
        headerImageOf_[std::size_t(c)] = k == 0 ? (sortReversed ? 1 : 2) : k + 2;
    }
    header_->viewport()->update();
}

void CRowvexView::sortByColumn(SortChange change, int column, int type, int direction)
{
    int columns[3];
    unsigned char types[3];
    for (int k = 0; k < 3; ++k) {
        columns[k] = sortKeyColumn[k];
        types[k] = sortKeyType[k];
    }
    const int i = keyOf(columns, column);
    const int m = leadingKeys(columns);

    switch (change) {
    case SortChange::Single:
        columns[0] = column;
        columns[1] = columns[2] = -1;
        types[0] = static_cast<unsigned char>(type);
        types[1] = types[2] = General;
        break;
    case SortChange::Add:
        if (m == 3 || type == NoSort)
            return;
        columns[m] = column;
        types[m] = static_cast<unsigned char>(type);
        break;
    case SortChange::SetType:
        if (i >= 0)
            types[i] = static_cast<unsigned char>(type);
        break;
    case SortChange::Remove:
        if (i >= 0) {
            for (int k = i; k < 2; ++k) {
                columns[k] = columns[k + 1];
                types[k] = types[k + 1];
            }
            columns[2] = -1;
            types[2] = General;
        }
        break;
    case SortChange::Keep:
        break;
    }

    for (int k = 0; k < 3; ++k)
        sortKeyType[k] = types[k];
    setSortState(columns, direction);
    sortRun();
}

void CRowvexView::sortRun()
{
    WaitCursor wait;
    SortDescriptor d;
    fillDescriptor(*this, d);

    const int n = model_->recordCount();
    // Rows still pending in a bulk insertion cannot be moved; no sort then.
    if (n < 2 || n != model_->rowCount()) {
        emit stateChanged();
        return;
    }
    if (model_->subsetListed()) {
        // While the filter hides records the whole table is ordered, so that
        // the hidden records come back in sorted order too.
        try {
            const RecordModel& m = *model_;
            const std::vector<std::uint32_t> order = sortedOrder(
                std::size_t(m.tableCount()), [&m](std::size_t p) -> const Record& { return m.tableRecord(int(p)); },
                d);
            model_->permuteTable(order);
        } catch (const std::bad_alloc&) {
        }
        if (focusedRow() >= 0)
            scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        emit stateChanged();
        return;
    }

    std::vector<std::uint32_t> order;
    try {
        const RecordModel& m = *model_;
        order = sortedOrder(std::size_t(n), [&m](std::size_t r) -> const Record& { return m.record(int(r)); }, d);
    } catch (const std::bad_alloc&) {
        // Sorting shows no messages; the table keeps its order.
        emit stateChanged();
        return;
    }
    bool moves = false;
    for (int r = 0; r < n && !moves; ++r)
        moves = order[std::size_t(r)] != std::uint32_t(r);
    // The selection is a mark on each record and the focus a persistent
    // index: both move with their records.
    if (moves) {
        try {
            model_->permute(order);
        } catch (const std::bad_alloc&) {
            emit stateChanged();
            return;
        }
    }

    const int focus = focusedRow();
    if (focus >= 0) {
        const QModelIndex current = selectionModel()->currentIndex();
        scrollTo(model_->index(focus, current.isValid() ? current.column() : 0), QAbstractItemView::EnsureVisible);
    }
    emit stateChanged();
}

void CRowvexView::headerClicked(int column, bool ctrlHeld)
{
    if (column < 0 || column >= columnCount())
        return;
    const int i = keyOf(sortKeyColumn, column);
    const int keepDirection = sortReversed ? -1 : 1;
    if (ctrlHeld) {
        if (i >= 0)
            sortByColumn(SortChange::Remove, column, General, keepDirection);
        else
            sortByColumn(SortChange::Add, column, General, keepDirection);
    } else if (i == 0) {
        sortByColumn(SortChange::Keep, column, sortKeyType[0], 0);
    } else {
        sortByColumn(SortChange::Single, column, General, 1);
    }
}

void CRowvexView::sortTypeCommand(int commandId)
{
    const int t = commandId - (Commands::SortTypeFirst - 1);
    const int c = contextColumn;
    if (t < General || t > NoSort || c < 0 || c >= columnCount())
        return;
    const int i = keyOf(sortKeyColumn, c);
    const int keepDirection = sortReversed ? -1 : 1;

    if (t == NoSort) {
        if (i >= 0)
            sortByColumn(SortChange::Remove, c, t, keepDirection);
        return;
    }
    if (contextCtrlHeld) {
        if (i >= 0 && t == sortKeyType[i])
            sortByColumn(SortChange::Keep, c, t, 0);
        else if (i >= 0)
            sortByColumn(SortChange::SetType, c, t, keepDirection);
        else
            sortByColumn(SortChange::Add, c, t, keepDirection);
        return;
    }
    if (i >= 0 && t == sortKeyType[i])
        sortByColumn(SortChange::Single, c, t, 0);
    else
        sortByColumn(SortChange::Single, c, t, 1);
}

bool CRowvexView::sortTypeEnabled(int commandId) const
{
    return commandId >= Commands::SortTypeFirst && commandId <= Commands::SortTypeLast && contextRow == -2
        && contextColumn >= 0;
}

bool CRowvexView::sortTypeChecked(int commandId) const
{
    const int i = keyOf(sortKeyColumn, contextColumn);
    const int checkedType = i >= 0 ? int(sortKeyType[i]) : int(NoSort);
    return commandId == Commands::SortTypeFirst - 1 + checkedType;
}

void CRowvexView::resort()
{
    setSortState(sortKeyColumn, sortReversed ? -1 : 1);
    sortRun();
}

void CRowvexView::noSort()
{
    setSortState(nullptr, 0);
}

void CRowvexView::sortHelp()
{
    showMessage(Strings::text(Strings::SortHelpText), Ui::Ok, Ui::Information,
                Strings::text(Strings::SortHelpCaption));
}

void CRowvexView::advancedSort()
{
    CAdvancedSortDlg dlg(*this, this);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    int columns[3];
    for (int k = 0; k < 3; ++k) {
        const int position = dlg.keyPosition(k);
        columns[k] = position >= 0 ? columnAtPosition(position) : -1;
        sortKeyType[k] = static_cast<unsigned char>(dlg.keyType(k));
    }
    setSortState(columns, dlg.reversed() ? -1 : 1);
    sortRun();
}

QMenu* CRowvexView::createSortMenu(QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Сортировка"), parent);
    for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id) {
        const int t = id - (Commands::SortTypeFirst - 1);
        const QString label = t == NoSort ? Commands::tooltip(id) : Strings::sortTypeText(t);
        QAction* action = menu->addAction(label);
        action->setObjectName(Commands::objectName(id));
        action->setCheckable(true);
        action->setEnabled(sortTypeEnabled(id));
        action->setChecked(sortTypeChecked(id));
        connect(action, &QAction::triggered, this, [this, id] { sortTypeCommand(id); });
    }
    return menu;
}
