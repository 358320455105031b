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
    // The same step on two records by their table positions (the recovery
    // journal's replay of a move once made, no filter on): the record at
    // `from` and the one at `to` exchange places. False when either is
    // beyond the table or memory ran out.
    bool replayMove(int from, int to);
    // The record form on a row; -1 for a new record.
    void editRecord(int row);

private:
    // The second message after a failed insertion.
    void insertFailed(int result);

    CRowvexView& view_;
};
