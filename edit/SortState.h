#pragma once
// The sort state an edit clears (its keys and the re-sort after editing) and
// its undo puts back.

#include "sort/SortCommands.h"
#include "table/CRowvexView.h"
#include "table/SortKeys.h"

struct SortState {
    SortKeys keys;
    bool resortAfterEdit = false;

    static SortState of(const CRowvexView& v)
    {
        SortState s;
        s.keys = v.sortKeys();
        if (const auto* sort = v.commands<SortCommands>())
            s.resortAfterEdit = sort->resortAfterEdit();
        return s;
    }
    void restore(CRowvexView& v) const
    {
        v.setSortKeys(keys);
        if (auto* sort = v.commands<SortCommands>())
            sort->setResortAfterEdit(resortAfterEdit);
    }
    static void clear(CRowvexView& v)
    {
        if (auto* sort = v.commands<SortCommands>())
            sort->noSort();
        else
            v.setSortKeys(SortKeys());
    }
};
