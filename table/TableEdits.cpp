#include "table/TableEdits.h"

#include "table/CRowvexView.h"
#include "table/RecordSelectionModel.h"
#include "table/UndoStack.h"

#include <algorithm>

namespace {

std::size_t recordBytes(const std::vector<RecordModel::TakenRecord>& records)
{
    std::size_t n = records.capacity() * sizeof(RecordModel::TakenRecord);
    for (const RecordModel::TakenRecord& r : records)
        n += r.record.blockSize();
    return n;
}

void selectAfterRemoval(CRowvexView& view, int firstRemoved)
{
    const int n = view.rowCount();
    view.clearSelection();
    if (n > 0 && firstRemoved >= 0)
        view.selectRow(std::min(firstRemoved, n - 1));
}

} // namespace

// ---- field changes ----

FieldChangesEdit::FieldChangesEdit(CRowvexView& view, std::vector<Change> changes)
    : view_(view)
    , changes_(std::move(changes))
{
}

void FieldChangesEdit::apply(bool after)
{
    RecordModel& model = *view_.recordModel();
    std::vector<RecordModel::RecordId> ids;
    ids.reserve(changes_.size());
    for (const Change& c : changes_)
        ids.push_back(c.id);
    const std::vector<int> rowOfChange = model.rowsOf(ids);
    std::vector<int> rows;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        const Change& c = changes_[i];
        const std::string& value = after ? c.after : c.before;
        const int row = rowOfChange[i];
        if (row >= 0) {
            model.setField(row, c.column, value);
            rows.push_back(row);
        } else if (Record* unlisted = model.recordById(c.id)) {
            unlisted->setField(std::size_t(c.column), value); // hidden by the filter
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
    std::size_t n = changes_.capacity() * sizeof(Change);
    for (const Change& c : changes_)
        n += c.before.capacity() + c.after.capacity();
    return n;
}

// ---- records inserted ----

RecordsInsertedEdit::RecordsInsertedEdit(CRowvexView& view, std::vector<int> rows)
    : view_(view)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    ids_.reserve(rows.size());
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
    if (held_.empty())
        return;
    const std::vector<int> rows = view_.recordModel()->putRecordsBack(std::move(held_));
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
    std::vector<FieldChangesEdit::Change> changes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FieldValue& v = values[i];
        const int row = rowOfValue[i];
        if (row < 0 || v.column < 0 || v.column >= model.columnCount())
            continue;
        const std::string_view now = model.record(row).field(std::size_t(v.column));
        if (now == v.value)
            continue;
        changes.push_back({v.id, v.column, std::string(now), v.value});
    }
    if (changes.empty())
        return false;
    view.undoStack().perform(std::make_unique<FieldChangesEdit>(view, std::move(changes)));
    return true;
}

int removeRows(CRowvexView& view, std::vector<int> rows)
{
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
    view.clearSelection();
    if (rows.empty())
        return;
    // One selection change for them all: a notice per row costs more than
    // the edit itself when the rows are many and scattered.
    view.recordSelection()->selectRows(rows);
    view.selectRow(rows.front());
}

} // namespace edits
