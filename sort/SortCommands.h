#pragma once
// The sort commands of one view, and the sort state's only changer: header
// clicks, the "Сортировка" menu of the header, the advanced sort dialog,
// re-sort, no sort and sort help. The view owns one; the document manager
// installs it.

#include "base/CommandTarget.h"

class CRowvexView;
struct SortKeys;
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
    // with their records.
    void sortRun();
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
    CRowvexView& view_;
    bool resortAfterEdit_ = false;
};
