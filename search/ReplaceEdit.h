#pragma once
// The undo step of one replace run: the records it changed, as they stood
// before. Undo and redo exchange them with the table's, so a run over a
// million records holds one copy of each changed record, not one per field.

#include "table/EditCommand.h"
#include "table/Record.h"
#include "table/RecordModel.h"

#include <vector>

class CRowvexView;

class ReplaceEdit : public EditCommand {
public:
    struct Entry {
        RecordModel::RecordId id = RecordModel::NoRecord;
        // The other state of the record: before the run while the run is
        // done, after it while undone. Always a heap copy.
        Record other;
    };

    ReplaceEdit(CRowvexView& view, std::vector<Entry> entries);

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    std::size_t size() const { return entries_.size(); }

private:
    void exchange();

    CRowvexView& view_;
    std::vector<Entry> entries_;
};
