#pragma once
// The undo step of one replace run: the fields it changed, as they stood
// before. Undo and redo exchange them with the table's, so a run over a
// million records holds only the changed fields' bytes, packed one after
// another in one buffer, not a copy of every record.

#include "table/EditCommand.h"
#include "table/JournalFormat.h"
#include "table/Record.h"
#include "table/RecordModel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRowvexView;

class ReplaceEdit : public EditCommand {
public:
    explicit ReplaceEdit(CRowvexView& view);

    // Adds a record the run changes: the values its fields at the given
    // columns (ascending) have in `from` are what undo gives back.
    void add(RecordModel::RecordId id, const std::vector<int>& columns, const Record& from);
    // Room for that many more records and about that many bytes of their values.
    void reserve(std::size_t records, std::size_t bytes)
    {
        ids_.reserve(ids_.size() + records);
        fields_.reserve(fields_.size() + bytes);
    }
    // Done adding: gives back the room the buffers grew by.
    void finish();
    // The run's new values for the journal, as gathered (the run keeps them
    // only when the stack is watched): changed records whose indices are
    // places in rows, the run's rows. Handed over whole by journalFrame().
    void keepNewValues(std::vector<journal::FieldRun> runs, std::vector<int> rows);

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    JournalFrame journalFrame(std::int64_t timeMs) const override;
    std::size_t size() const { return ids_.size(); }

private:
    // One field of an entry: its column and its bytes in fields_.
    struct Stored {
        std::size_t column;
        std::string_view bytes;
    };
    void exchange();
    // Exchanges the stored fields with the record's; false (nothing done)
    // when the record is not in the table or lacks a column.
    static bool exchangeOne(RecordModel::Rewrite& rewrite, RecordModel& model, RecordModel::RecordId id,
                            const std::vector<Stored>& stored, const KeptLine* kept, std::string& other,
                            std::vector<std::string_view>& views);

    CRowvexView& view_;
    std::vector<RecordModel::RecordId> ids_;
    // Per record, in ids_ order: the number of fields, then for each its
    // column, its length and its bytes (numbers seven bits a byte), then
    // what the record kept of its line (edits::putKept). The other state of
    // each record: before the run while the run is done, after it while
    // undone.
    std::string fields_;
    struct NewValues {
        std::vector<journal::FieldRun> runs;
        std::vector<int> rows;
    };
    mutable std::shared_ptr<NewValues> newValues_;
};
