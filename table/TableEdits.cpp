/*
 * Carries out the undo and redo of record changes and holds the helpers that put those steps on
 * the view's undo stack. Steps keep record ids and look up rows, or hand the ids to the model,
 * only when undo or redo runs. Field changes replay old or new values from one packed byte string;
 * insertions and removals mirror each other, moving the same records between the model and held_.
 * setFields passes its step to the stack before anything is written, while removeRows and
 * recordsInserted push a step for a change already made.
 */
#include "table/TableEdits.h"

#include "table/CRowvexView.h"
#include "table/RecordSelectionModel.h"
#include "table/UndoStack.h"

#include <algorithm>

namespace {

std::size_t recordBytes(const std::vector<RecordModel::TakenRecord>& records)
{
    // Capacity rather than size, since the vector's spare room takes memory too.
    std::size_t n = records.capacity() * sizeof(RecordModel::TakenRecord);
    for (const RecordModel::TakenRecord& r : records)
        n += r.record.blockSize();
    return n;
}

// Selects the row that moved up into the gap, or the last row when the end was removed: with 10
// rows and rows 8 and 9 taken, n is 8 and row min(8, 7) = 7 is selected. A firstRemoved of -1 or
// an empty table leaves nothing selected.
void selectAfterRemoval(CRowvexView& view, int firstRemoved)
{
    const int n = view.rowCount();
    view.clearSelection();
    if (n > 0 && firstRemoved >= 0)
        view.selectRow(std::min(firstRemoved, n - 1));
}

} // namespace

// ---- field changes ----

namespace {

// Reads a length and then that many bytes, leaving at on the next number. The view points into in,
// so it lasts only as long as those bytes stay put.
std::string_view getBytes(std::string_view in, std::size_t& at)
{
    const std::size_t n = edits::getNumber(in, at);
    const std::string_view v = in.substr(at, n);
    at += n;
    return v;
}

} // namespace

FieldChangesEdit::FieldChangesEdit(CRowvexView& view)
    : view_(view)
{
}

// The order written here is the order apply() reads; change both together.
void FieldChangesEdit::add(RecordModel::RecordId id, int column, std::string_view before, std::string_view after)
{
    ids_.push_back(id);
    edits::putNumber(bytes_, std::size_t(column));
    edits::putNumber(bytes_, before.size());
    bytes_.append(before);
    edits::putNumber(bytes_, after.size());
    bytes_.append(after);
}

// memoryBytes() counts capacity, so setFields calls this before the step goes to the stack.
void FieldChangesEdit::finish()
{
    ids_.shrink_to_fit();
    bytes_.shrink_to_fit();
}

// Replays the changes first to last for undo as well as redo, so changes to the same field must
// all carry the same before value. setFields ensures this by reading every before value ahead of
// any write.
void FieldChangesEdit::apply(bool after)
{
    RecordModel& model = *view_.recordModel();
    const std::vector<int> rowOfChange = model.rowsOf(ids_);
    std::vector<int> rows;
    std::vector<std::string_view> views;
    const std::string_view bytes(bytes_);
    std::size_t at = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        // The whole entry is decoded before any change can be skipped; otherwise at would stand in
        // the middle of an entry for the next one.
        const auto column = int(edits::getNumber(bytes, at));
        const std::string_view before = getBytes(bytes, at);
        const std::string_view now = getBytes(bytes, at);
        const std::string_view value = after ? now : before;
        const int row = rowOfChange[i];
        if (row >= 0) {
            model.setField(row, column, value);
            // A record with several changed fields is added once per field: 7, 2, 7 becomes 2, 7
            // below, the ascending order selectOnly needs.
            rows.push_back(row);
        } else if (const Record* unlisted = model.recordById(ids_[i])) {
            // Hidden by the filter: rebuilt in the table's arena all the same.
            if (std::size_t(column) >= unlisted->size())
                continue;
            views.resize(unlisted->size());
            for (std::size_t c = 0; c < views.size(); ++c)
                views[c] = c == std::size_t(column) ? value : unlisted->field(c);
            // The views still point into the old record, so the new one is built before it
            // replaces the old.
            model.putRecord(ids_[i], model.buildRecord(views));
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.empty())
        edits::selectOnly(view_, rows);
}

void FieldChangesEdit::undo()
{
    apply(false);
}

void FieldChangesEdit::redo()
{
    apply(true);
}

std::size_t FieldChangesEdit::memoryBytes() const
{
    return ids_.capacity() * sizeof(RecordModel::RecordId) + bytes_.capacity();
}

// ---- records inserted ----

RecordsInsertedEdit::RecordsInsertedEdit(CRowvexView& view, std::vector<int> rows)
    : view_(view)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    ids_.reserve(rows.size());
    // Ids are taken while the rows still describe the table as it stands after the insertion;
    // later the row numbers may mean other records.
    for (int r : rows)
        ids_.push_back(view_.recordModel()->idAt(r));
}

void RecordsInsertedEdit::undo()
{
    view_.clearSelection();
    int first = -1;
    held_ = view_.recordModel()->takeRecordsById(ids_, &first);
    selectAfterRemoval(view_, first);
}

void RecordsInsertedEdit::redo()
{
    // Nothing is held until an undo has taken the records out, so the selection is left alone too.
    if (held_.empty())
        return;
    const std::vector<int> rows = view_.recordModel()->putRecordsBack(std::move(held_));
    // Emptiness is what the test above goes by, so it is made certain whatever the move left
    // behind.
    held_.clear();
    edits::selectOnly(view_, rows);
}

std::size_t RecordsInsertedEdit::memoryBytes() const
{
    // Counted when pushed: the records are then in the table, not here.
    return ids_.capacity() * sizeof(RecordModel::RecordId);
}

// ---- records removed ----

RecordsRemovedEdit::RecordsRemovedEdit(CRowvexView& view, std::vector<RecordModel::TakenRecord> taken)
    : view_(view)
    , held_(std::move(taken))
{
    ids_.reserve(held_.size());
    for (const RecordModel::TakenRecord& t : held_)
        ids_.push_back(t.id);
    // Worked out once, while the records are here; memoryBytes() returns the same figure after
    // undo has handed them back.
    bytes_ = recordBytes(held_) + ids_.capacity() * sizeof(RecordModel::RecordId);
}

void RecordsRemovedEdit::undo()
{
    if (held_.empty())
        return;
    const std::vector<int> rows = view_.recordModel()->putRecordsBack(std::move(held_));
    held_.clear();
    edits::selectOnly(view_, rows);
}

void RecordsRemovedEdit::redo()
{
    view_.clearSelection();
    int first = -1;
    held_ = view_.recordModel()->takeRecordsById(ids_, &first);
    selectAfterRemoval(view_, first);
}

std::size_t RecordsRemovedEdit::memoryBytes() const
{
    return bytes_;
}

// ---- group ----

void EditGroup::undo()
{
    // Backwards, so each step is undone on the table as that step left it.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        (*it)->undo();
}

void EditGroup::redo()
{
    for (auto& step : steps_)
        step->redo();
}

std::size_t EditGroup::memoryBytes() const
{
    std::size_t n = 0;
    for (const auto& step : steps_)
        n += step->memoryBytes();
    return n;
}

// ---- helpers ----

namespace edits {

bool setFields(CRowvexView& view, const std::vector<FieldValue>& values)
{
    RecordModel& model = *view.recordModel();
    std::vector<RecordModel::RecordId> ids;
    ids.reserve(values.size());
    for (const FieldValue& v : values)
        ids.push_back(v.id);
    const std::vector<int> rowOfValue = model.rowsOf(ids);
    auto changes = std::make_unique<FieldChangesEdit>(view);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FieldValue& v = values[i];
        const int row = rowOfValue[i];
        if (row < 0 || v.column < 0 || v.column >= model.columnCount())
            continue;
        const std::string_view now = model.record(row).field(std::size_t(v.column));
        if (now == v.value)
            continue;
        // add() copies both values, so the view into the record need not outlive the coming write.
        changes->add(v.id, v.column, now, v.value);
    }
    if (changes->size() == 0)
        return false;
    changes->finish();
    view.undoStack().perform(std::move(changes));
    return true;
}

int removeRows(CRowvexView& view, std::vector<int> rows)
{
    // Sorting puts the lowest row first for rows.front() below. With 6 rows, {5, 2, 5, -1} becomes
    // {2, 5}; 4 rows remain and row 2 is selected.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int n = view.rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](int r) { return r < 0 || r >= n; }), rows.end());
    if (rows.empty())
        return 0;
    // The rows go anyway; dropping their selection first spares the
    // selection model following each of them through the change.
    view.clearSelection();
    std::vector<RecordModel::TakenRecord> taken = view.recordModel()->takeRecords(rows);
    const int first = rows.front();
    const int removed = int(taken.size());
    view.undoStack().push(std::make_unique<RecordsRemovedEdit>(view, std::move(taken)));
    selectAfterRemoval(view, first);
    return removed;
}

void recordsInserted(CRowvexView& view, std::vector<int> rows)
{
    if (rows.empty())
        return;
    view.undoStack().push(std::make_unique<RecordsInsertedEdit>(view, std::move(rows)));
}

void selectOnly(CRowvexView& view, const std::vector<int>& rows)
{
    // Cleared even for an empty list, which therefore ends with no selection.
    view.clearSelection();
    if (rows.empty())
        return;
    // One selection change for them all: a notice per row costs more than
    // the edit itself when the rows are many and scattered.
    view.recordSelection()->selectRows(rows);
    view.selectRow(rows.front());
}

// Lowest seven bits first, with the high bit set on every byte but the last. 300 gives 0xAC (44
// with the high bit) and then 0x02; values below 128 take one byte.
void putNumber(std::string& out, std::size_t v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Undoes putNumber: 0xAC, 0x02 gives 44 + (2 << 7) = 300. It stops only at a byte without the high
// bit, so at must stand at the start of a complete number.
std::size_t getNumber(std::string_view in, std::size_t& at)
{
    std::size_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(in[at++]);
        v |= std::size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

} // namespace edits
