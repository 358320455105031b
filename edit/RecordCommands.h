#pragma once
// The record commands of one view: add, duplicate, delete the selected
// records (one compaction of the row index, whatever their number), move the
// focused record up or down, and the record form for the focused or a new
// record. Every change is an undoable step.

#include "base/CommandTarget.h"

class CRowvexView;

class RecordCommands : public CommandTable {
public:
    explicit RecordCommands(CRowvexView& view);

    void addRecord();
    void duplicateRecord();
    void deleteRecords();
    // delta -1 up, +1 down.
    void moveRecord(int delta);
    // The record form on a row; -1 for a new record.
    void editRecord(int row);

private:
    // The second message after a failed insertion.
    void insertFailed(int result);

    CRowvexView& view_;
};
