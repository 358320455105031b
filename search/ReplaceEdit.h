#pragma once
// The undo step of one replace run: the records it changed, as they stood
// before. Undo and redo exchange them with the table's, so a run over a
// million records holds one copy of each changed record, not one per field.

#include "table/EditCommand.h"
#include "table/Record.h"
#include "table/RecordArena.h"
#include "table/RecordModel.h"

#include <vector>

class CRowvexView;

class ReplaceEdit : public EditCommand {
public:
    struct Entry {
        RecordModel::RecordId id = RecordModel::NoRecord;
        // The other state of the record: before the run while the run is
        // done, after it while undone. A heap copy, or a block in the
        // step's own arena (never handed to the table as it is).
        Record other;
    };

    // arena: where the entries' records may lie; the step keeps it.
    ReplaceEdit(CRowvexView& view, std::vector<Entry> entries, RecordArena arena = RecordArena());

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    std::size_t size() const { return entries_.size(); }

private:
    void exchange();

    CRowvexView& view_;
    std::vector<Entry> entries_;
    RecordArena arena_;
};
