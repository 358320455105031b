// The view's sort state and every command that changes it.

#include "sort/SortCommands.h"

#include "base/CProgressDlg.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/CAdvancedSortDlg.h"
#include "sort/Compare.h"
#include "sort/SortKey.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/ViewTurn.h"

#include <QAction>
#include <QApplication>
#include <QItemSelection>
#include <QMenu>
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

SortCommands::SortCommands(CRowvexView& view)
    : view_(view)
{
    using namespace Commands;
    addCommand(Resort, [this] { resort(); });
    addCommand(NoSortCommand, [this] { noSort(); });
    addCommand(SortHelp, [this] { sortHelp(); });
    addCommand(AdvancedSort, [this] { advancedSort(); });
    addCommands(SortTypeFirst, SortTypeLast, [this](int id) { sortTypeCommand(id); });
    // Clicks and the header menu's items run as commands do: memory that
    // runs out is told and leaves the table as it was.
    QObject::connect(view.header(), &CRowvexHeader::sectionClickedWithModifiers, &view,
                     [this](int column, bool ctrl) { view_.runGuarded([&] { headerClicked(column, ctrl); }); });
    view.setHeaderMenu([this](QWidget* parent) { return createSortMenu(parent); });
}

SortKeys SortCommands::sortState(const SortKeys* keys, int direction) const
{
    const int n = view_.columnCount();
    const SortKeys& now = view_.sortKeys();
    SortKeys state;
    if (keys) {
        // A new state with the same first key is the "click again" case.
        state.reversed = now.column[0] == keys->column[0] ? !now.reversed : now.reversed;
        for (int k = 0; k < SortKeys::Count; ++k) {
            state.column[k] = keys->column[k] >= 0 && keys->column[k] < n ? keys->column[k] : short(-1);
            state.type[k] = keys->type[k];
        }
    }
    if (direction != 0)
        state.reversed = direction < 0;
    return state;
}

void SortCommands::setSortState(const SortKeys* keys, int direction)
{
    if (!keys)
        resortAfterEdit_ = false;
    view_.setSortKeys(sortState(keys, direction));
}

void SortCommands::sortByColumn(SortChange change, int column, int type, int direction)
{
    SortKeys next = view_.sortKeys();
    const int i = next.keyOf(column);
    const int m = next.leadingKeys();
    const short c = short(column);
    const short t = short(type);

    switch (change) {
    case SortChange::Single:
        next.column[0] = c;
        next.column[1] = next.column[2] = -1;
        next.type[0] = t;
        next.type[1] = next.type[2] = General;
        break;
    case SortChange::Add:
        if (m == SortKeys::Count || type == NoSort)
            return;
        next.column[m] = c;
        next.type[m] = t;
        break;
    case SortChange::SetType:
        if (i >= 0)
            next.type[i] = t;
        break;
    case SortChange::Remove:
        if (i >= 0) {
            for (int k = i; k < SortKeys::Count - 1; ++k) {
                next.column[k] = next.column[k + 1];
                next.type[k] = next.type[k + 1];
            }
            next.column[SortKeys::Count - 1] = -1;
            next.type[SortKeys::Count - 1] = General;
        }
        break;
    case SortChange::Keep:
        break;
    }

    sortTo(sortState(&next, direction));
}

bool SortCommands::sortRun()
{
    try {
        sortTo(view_.sortKeys());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void SortCommands::sortTo(const SortKeys& d)
{
    std::optional<WaitCursor> wait;
    {
        ViewTurn turn; // Qt's own
        wait.emplace();
    }
    RecordModel* model = view_.recordModel();
    // The keys are set once the order stands, the header told in the
    // window's turn.
    const auto setKeys = [&] {
        ViewTurn turn;
        view_.setSortKeys(d); // the same keys too: a re-sort is a change
    };

    const int n = model->tableCount();
    // A sort of a large table takes a noticeable time: the progress window
    // shows at once (its start lets it paint; user input stays excluded).
    constexpr int ProgressFrom = 300000;
    CProgressDlg progress;
    if (n >= ProgressFrom)
        progress.start(&view_, 100);
    // Rows still pending in a bulk insertion cannot be moved; no sort then.
    if (n < 2 || model->recordCount() != model->rowCount()) {
        setKeys();
        ViewTurn turn;
        emit view_.stateChanged();
        return;
    }

    // The whole table is ordered, also the records a filter hides, so that
    // they come back in sorted order.
    std::vector<std::uint32_t> order;
    bool moves = false;
    const RecordModel& m = *model;
    const auto recordAt = [&m](std::size_t p) -> const Record& { return m.tableRecord(int(p)); };
    // A filter change sorts again a table mostly still in its order:
    // unchanged since the last sort, it is known to be; else a look at
    // each neighbour costs a fraction of the sort.
    const CaseFold& fold = m.encoding().caseFold();
    const bool known = inOrderFold_ && inOrderFold_ == &fold && inOrderBy_ == d && inOrderAt_ == m.changeCount();
    if (!known && !inSortedOrder(std::size_t(n), recordAt, d, fold,
                                 [&m](std::size_t p) { m.prefetchTable(int(p)); })) {
        order = sortedOrder(std::size_t(n), recordAt, d, fold);
        for (int p = 0; p < n && !moves; ++p)
            moves = order[std::size_t(p)] != std::uint32_t(p);
    }
    if (n >= ProgressFrom)
        progress.advance(60);
    // The room the view takes when told, before anything changes.
    model->requireViewRoom(std::size_t(view_.rowCount()));
    // The selection is a mark on each record and the focus a persistent
    // index: both move with their records.
    if (moves) {
        model->permuteTable(order);
        // The records are laid out again in their new order (while the
        // program is idle, in a large table), so that a save or the next
        // sort reads memory front to back. Without the memory for it the
        // table simply stays as it is: the sort stands and is told on.
        try {
            model->beginRelayout();
        } catch (const std::bad_alloc&) {
        }
    }
    setKeys();
    // Sorted again, rows sorted by a consistent order stay where they are.
    inOrderFold_ = consistentOrder(d) ? &model->encoding().caseFold() : nullptr;
    inOrderBy_ = d;
    inOrderAt_ = model->changeCount();
    // Handed on by reference: a copy could run out of memory after the sort
    // stands, and the journal would not hear of it.
    static const std::vector<std::uint32_t> unmoved;
    emit view_.tableSorted(moves ? order : unmoved, d);

    ViewTurn turn;
    const int focus = view_.focusedRow();
    if (focus >= 0) {
        const QModelIndex current = view_.selectionModel()->currentIndex();
        view_.scrollTo(model->index(focus, current.isValid() ? current.column() : 0), QAbstractItemView::EnsureVisible);
    }
    emit view_.stateChanged();
}

void SortCommands::headerClicked(int column, bool ctrlHeld)
{
    if (column < 0 || column >= view_.columnCount())
        return;
    const SortKeys& keys = view_.sortKeys();
    const int i = keys.keyOf(column);
    // Passed when a key is added or removed: the first key often stays the same then, and
    // direction 0 would flip the order.
    const int keepDirection = keys.reversed ? -1 : 1;
    if (ctrlHeld) {
        if (i >= 0)
            sortByColumn(SortChange::Remove, column, General, keepDirection);
        else
            sortByColumn(SortChange::Add, column, General, keepDirection);
    } else if (i == 0) {
        // Keeps the second and third keys too; only the direction turns.
        sortByColumn(SortChange::Keep, column, keys.type[0], 0);
    } else {
        sortByColumn(SortChange::Single, column, General, 1);
    }
}

void SortCommands::sortTypeCommand(int commandId)
{
    // Maps the command range onto SortType: the first command gives 1, General.
    const int t = commandId - (Commands::SortTypeFirst - 1);
    const int c = view_.contextColumn();
    if (t < General || t > NoSort || c < 0 || c >= view_.columnCount())
        return;
    const SortKeys keys = view_.sortKeys();
    const int i = keys.keyOf(c);
    const int keepDirection = keys.reversed ? -1 : 1;

    if (t == NoSort) {
        if (i >= 0)
            sortByColumn(SortChange::Remove, c, t, keepDirection);
        return;
    }
    if (view_.contextCtrlHeld()) {
        // Choosing the type a key already has flips the direction of the whole sort, even when it
        // is the second or third key.
        if (i >= 0 && t == keys.type[i])
            sortByColumn(SortChange::Keep, c, t, 0);
        else if (i >= 0)
            sortByColumn(SortChange::SetType, c, t, keepDirection);
        else
            sortByColumn(SortChange::Add, c, t, keepDirection);
        return;
    }
    // The column becomes the sole key. If it was already first, direction 0 flips the order; if it
    // was a later key, the first key changes and the present direction stays.
    if (i >= 0 && t == keys.type[i])
        sortByColumn(SortChange::Single, c, t, 0);
    else
        sortByColumn(SortChange::Single, c, t, 1);
}

bool SortCommands::sortTypeEnabled(int commandId) const
{
    return commandId >= Commands::SortTypeFirst && commandId <= Commands::SortTypeLast && view_.contextRow() == -2
        && view_.contextColumn() >= 0;
}

bool SortCommands::sortTypeChecked(int commandId) const
{
    const SortKeys& keys = view_.sortKeys();
    const int i = keys.keyOf(view_.contextColumn());
    // A column that is not a key shows NoSort as its checked item.
    const int checkedType = i >= 0 ? int(keys.type[i]) : int(NoSort);
    return commandId == Commands::SortTypeFirst - 1 + checkedType;
}

void SortCommands::resort()
{
    const SortKeys keys = view_.sortKeys();
    sortTo(sortState(&keys, keys.reversed ? -1 : 1));
}

void SortCommands::noSort()
{
    // No sortRun follows, so the records stay in the order they have.
    setSortState(nullptr, 0);
}

void SortCommands::sortHelp()
{
    showMessage(Strings::text(Strings::SortHelpText), Ui::Ok, Ui::Information,
                Strings::text(Strings::SortHelpCaption));
}

void SortCommands::advancedSort()
{
    CAdvancedSortDlg dlg(view_, &view_);
    if (Ui::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    SortKeys next;
    for (int k = 0; k < SortKeys::Count; ++k) {
        const int position = dlg.keyPosition(k);
        next.column[k] = short(position >= 0 ? view_.columnAtPosition(position) : -1);
        next.type[k] = short(dlg.keyType(k));
    }
    sortTo(sortState(&next, dlg.reversed() ? -1 : 1));
}

QMenu* SortCommands::createSortMenu(QWidget* parent)
{
    auto* menu = new QMenu(QCoreApplication::translate("SortCommands", "Сортировка"), parent);
    for (int id = Commands::SortTypeFirst; id <= Commands::SortTypeLast; ++id) {
        const int t = id - (Commands::SortTypeFirst - 1);
        const QString label = t == NoSort ? Commands::tooltip(id) : Strings::sortTypeText(t);
        QAction* action = menu->addAction(label);
        action->setObjectName(Commands::objectName(id));
        action->setCheckable(true);
        action->setEnabled(sortTypeEnabled(id));
        action->setChecked(sortTypeChecked(id));
        QObject::connect(action, &QAction::triggered, &view_, [this, id] { view_.runCommand(id); });
    }
    return menu;
}
