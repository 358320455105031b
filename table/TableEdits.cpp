#include "table/TableEdits.h"

#include "table/CRowvexView.h"
#include "table/UndoStack.h"

#include <algorithm>

namespace {

// Rows of the records still listed, ascending.
std::vector<int> listedRows(const RecordModel& model, const std::vector<RecordModel::RecordId>& ids)
{
    std::vector<int> rows = model.rowsOf(ids);
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::size_t recordBytes(const std::vector<RecordModel::TakenRecord>& records)
{
    std::size_t n = records.capacity() * sizeof(RecordModel::TakenRecord);
    for (const RecordModel::TakenRecord& r : records)
        n += r.record.blockSize();
    return n;
}

// Where records put back go: each place no further than the table allows, so
// a table that lost records in between (a filter) still takes them.
std::vector<int> placesFor(const std::vector<int>& rows, int count)
{
    std::vector<int> places(rows);
    int previous = -1;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const int limit = count + int(i);
        places[i] = std::clamp(places[i], previous + 1, limit);
        previous = places[i];
    }
    return places;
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
    , rows_(std::move(rows))
{
    std::sort(rows_.begin(), rows_.end());
    rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
    ids_.reserve(rows_.size());
    for (int r : rows_)
        ids_.push_back(view_.recordModel()->idAt(r));
}

void RecordsInsertedEdit::undo()
{
    RecordModel& model = *view_.recordModel();
    const std::vector<int> rows = listedRows(model, ids_);
    held_ = model.takeRecords(rows);
    selectAfterRemoval(view_, rows.empty() ? -1 : rows.front());
}

void RecordsInsertedEdit::redo()
{
    RecordModel& model = *view_.recordModel();
    if (held_.empty())
        return;
    const std::vector<int> places = placesFor(rows_, model.rowCount());
    model.putRecords(places, std::move(held_));
    held_.clear();
    edits::selectOnly(view_, places);
}

std::size_t RecordsInsertedEdit::memoryBytes() const
{
    // Counted when pushed: the records are then in the table, not here.
    return rows_.capacity() * sizeof(int) + ids_.capacity() * sizeof(RecordModel::RecordId);
}

// ---- records removed ----

RecordsRemovedEdit::RecordsRemovedEdit(CRowvexView& view, std::vector<int> rows,
                                       std::vector<RecordModel::TakenRecord> taken)
    : view_(view)
    , rows_(std::move(rows))
    , held_(std::move(taken))
{
    ids_.reserve(held_.size());
    for (const RecordModel::TakenRecord& t : held_)
        ids_.push_back(t.id);
    bytes_ = recordBytes(held_) + rows_.capacity() * sizeof(int) + ids_.capacity() * sizeof(RecordModel::RecordId);
}

void RecordsRemovedEdit::undo()
{
    RecordModel& model = *view_.recordModel();
    if (held_.empty())
        return;
    const std::vector<int> places = placesFor(rows_, model.rowCount());
    model.putRecords(places, std::move(held_));
    held_.clear();
    edits::selectOnly(view_, places);
}

void RecordsRemovedEdit::redo()
{
    RecordModel& model = *view_.recordModel();
    const std::vector<int> rows = listedRows(model, ids_);
    view_.clearSelection();
    held_ = model.takeRecords(rows);
    selectAfterRemoval(view_, rows.empty() ? -1 : rows.front());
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
    view.undoStack().push(std::make_unique<RecordsRemovedEdit>(view, std::move(rows), std::move(taken)));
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
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        view.setRowsSelected(rows[i], rows[j - 1], true);
        i = j;
    }
    view.selectRow(rows.front());
}

} // namespace edits
