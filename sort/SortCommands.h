#pragma once
// The sort commands of one view, and the sort state's only changer: header
// clicks, the "Сортировка" menu of the header, the advanced sort dialog,
// re-sort, no sort and sort help. The view owns one; the document manager
// installs it.

#include "base/CommandTarget.h"
#include "table/SortKeys.h"

#include <cstdint>

class CaseFold;
class CRowvexView;
class QMenu;
class QWidget;

class SortCommands : public CommandTable {
public:
    explicit SortCommands(CRowvexView& view);

    enum class SortChange { Single, Add, SetType, Remove, Keep };
    // The single place the sort state changes: keys' columns and types
    // (columns outside the table drop out); keys == nullptr clears the sort.
    // A state with the same first key as now turns the direction round.
    // direction: -1 reversed, +1 not reversed, 0 as the rules make it.
    void setSortState(const SortKeys* keys, int direction);
    void sortByColumn(SortChange change, int column, int type, int direction);
    // Re-orders every record by the current keys; selection and focus move
    // with their records. Without the memory for it the table keeps its
    // order.
    // False where memory ran out: the table and its keys stay as they were.
    [[nodiscard]] bool sortRun();
    void headerClicked(int column, bool ctrlHeld);
    void sortTypeCommand(int commandId);
    bool sortTypeEnabled(int commandId) const;
    bool sortTypeChecked(int commandId) const;
    void resort();
    void noSort();
    void sortHelp();
    void advancedSort();
    // The "Сортировка" submenu of the column popup (one item per sort type
    // command); the caller deletes it.
    QMenu* createSortMenu(QWidget* parent);

    // Whether an edited record is to be put back in sort order.
    bool resortAfterEdit() const { return resortAfterEdit_; }
    void setResortAfterEdit(bool on) { resortAfterEdit_ = on; }

private:
    // The state setSortState would set.
    SortKeys sortState(const SortKeys* keys, int direction) const;
    // Orders the table by the keys, then sets them: memory that runs out
    // (std::bad_alloc, for the command's guard to tell) leaves the table
    // and its keys as they were.
    void sortTo(const SortKeys& keys);

    CRowvexView& view_;
    bool resortAfterEdit_ = false;
    // The table as the last sort left it in order: by these keys and
    // letters, at this change count of its records.
    SortKeys inOrderBy_;
    const CaseFold* inOrderFold_ = nullptr;
    std::uint64_t inOrderAt_ = 0;
};
