#pragma once
// The undoable steps every feature that changes records builds on: field
// changes (cell and form edits, replace), records put in (add, duplicate,
// paste, import) and records taken out (delete), and a group of steps done
// and undone as one. Each finds its records by identity, so a sort or a
// filter change between the change and its undo does not misplace it.
//
// Typical use (the stack carries the change out; when memory runs out the
// message is shown and the table stays as it was):
//
//     edits::setFields(view, {{view.recordModel()->idAt(row), column, bytes}});
//     edits::removeRows(view, view.selectedRows());
//     edits::insertRecord(view, row, fields);

#include "table/EditCommand.h"
#include "table/JournalFormat.h"
#include "table/RecordModel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRowvexView;

// New values for fields of records, with the values before. A change of
// every record of a large table costs its bytes and a few bytes more, not a
// pair of strings each.
class FieldChangesEdit : public EditCommand {
public:
    explicit FieldChangesEdit(CRowvexView& view);
    void add(RecordModel::RecordId id, int column, std::string_view before, std::string_view after);
    // Done adding: gives back the room the buffers grew by.
    void finish();
    std::size_t size() const { return ids_.size(); }

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    JournalFrame journalFrame(std::int64_t timeMs) const override;

private:
    void apply(bool after);

    CRowvexView& view_;
    std::vector<RecordModel::RecordId> ids_;
    // The table positions of ids_ the last apply found (its rows, with no
    // filter on), kept for the journal's question right after it.
    mutable std::vector<int> positions_;
    // Per change, in ids_ order: column, length before, bytes before, length
    // after, bytes after (numbers seven bits a byte). Not changed once the
    // step is done adding: the journal's writer reads them as they are.
    std::shared_ptr<std::string> bytes_;
    // Per change, in ids_ order, as the last redo found the record before
    // it: what it kept of its line where the edit may lose that (a line of
    // its own, marks of quoted fields; see edits::putKept), else a 0 byte.
    // Undo gives it back, so that the record is saved as it was read.
    std::string keptBefore_;
};

// Records that went in at the given rows (any order, as they stand after
// the insertion). Undo takes them out again, listed or hidden by a filter
// by then, and holds their bytes; redo puts them back at their places in
// table order.
class RecordsInsertedEdit : public EditCommand {
public:
    // Records already in the table.
    RecordsInsertedEdit(CRowvexView& view, std::vector<int> rows);
    // Records to go in before row (as RecordModel::insertRecords) at the
    // first redo.
    RecordsInsertedEdit(CRowvexView& view, int row, std::vector<Record> records);

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    JournalFrame journalFrame(std::int64_t timeMs) const override;
    // The same frame under another kind (a paste: journal::Kind::Pasted).
    JournalFrame journalFrame(journal::Kind kind, std::int64_t timeMs) const;

private:
    CRowvexView& view_;
    std::vector<RecordModel::RecordId> ids_;
    std::vector<RecordModel::TakenRecord> held_;
    // Until the first redo: the records and where they go.
    std::vector<Record> fresh_;
    // Their table positions, found by the first redo with no filter on, for
    // the journal's question right after it.
    mutable std::vector<int> positions_;
    int row_ = -1;
};

// Records taken out of the table (RecordModel::takeRecords); the step owns
// them until its undo puts them back at their places in table order, so a
// filter on at the removal, or changed since, puts nothing out of place.
class RecordsRemovedEdit : public EditCommand {
public:
    RecordsRemovedEdit(CRowvexView& view, std::vector<RecordModel::TakenRecord> taken);
    // The records at these listed rows, taken out at the first redo.
    RecordsRemovedEdit(CRowvexView& view, const std::vector<int>& rows);

    void undo() override;
    void redo() override;
    std::size_t memoryBytes() const override;
    JournalFrame journalFrame(std::int64_t timeMs) const override;

private:
    CRowvexView& view_;
    std::vector<RecordModel::RecordId> ids_;
    std::vector<RecordModel::TakenRecord> held_;
    std::size_t bytes_ = 0;
};

namespace edits {

struct FieldValue {
    RecordModel::RecordId id;
    int column;
    std::string value;
};
// Stores the values whose bytes differ from the field's, as one step; false
// (and no step) when none differs.
bool setFields(CRowvexView& view, const std::vector<FieldValue>& values);
// Removes the rows (any order, duplicates allowed) in one compaction as one
// step; returns the number removed (0 also when memory ran out: shown).
int removeRows(CRowvexView& view, std::vector<int> rows);
// Inserts the records before row as one step (row >= count appends); false
// when memory ran out (shown, nothing inserted).
bool insertRecords(CRowvexView& view, int row, std::vector<Record> records);
// One record of the fields, built in the table's arena, the same way: 0, or
// the view's insertRecord codes (-1 memory, -2 the list is full), with the
// message shown.
int insertRecord(CRowvexView& view, int row, const std::vector<std::string_view>& fields);
int insertRecord(CRowvexView& view, int row, const std::vector<std::string>& fields);
// Pushes the step for records just inserted at these rows (as they stand
// now). When memory runs out the records are taken out again and the
// message is shown: false.
bool recordsInserted(CRowvexView& view, std::vector<int> rows);

// Selects exactly the given rows (ascending) in one selection change; the
// first becomes focused and the selection mark.
void selectOnly(CRowvexView& view, const std::vector<int>& rows);

// Undo steps keep their numbers packed, seven bits a byte (lengths and
// column numbers are mostly small): appends v to out, and reads the number
// at `at` (moving it past).
void putNumber(std::string& out, std::size_t v);
std::size_t getNumber(std::string_view in, std::size_t& at);

// What a record keeps of its line (see KeptLine), packed for an undo step
// that must give it back as it was: one byte when it keeps nothing. getKept
// reads it at `at` (moving past it) into `kept`, whose bytes then point into
// `in`; false: the record kept nothing.
void putKept(std::string& out, const Record& record);
bool getKept(std::string_view in, std::size_t& at, KeptLine& kept);

} // namespace edits
