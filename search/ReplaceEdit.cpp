#include "search/ReplaceEdit.h"

#include "table/CRowvexView.h"
#include "table/TableEdits.h"

#include <algorithm>

ReplaceEdit::ReplaceEdit(CRowvexView& view, std::vector<Entry> entries, RecordArena arena)
    : view_(view)
    , entries_(std::move(entries))
    , arena_(std::move(arena))
{
}

void ReplaceEdit::exchange()
{
    RecordModel& model = *view_.recordModel();
    std::vector<RecordModel::RecordId> ids;
    ids.reserve(entries_.size());
    for (Entry& e : entries_) {
        Record* current = model.recordById(e.id);
        if (!current)
            continue;
        // A heap copy of the table's record (it may lie in the table's
        // arena, which a later sort may lay out anew).
        Record mine(*current);
        // The step's arena goes with the step: the table gets a heap copy.
        model.putRecord(e.id, e.other.inArena() ? Record(e.other) : std::move(e.other));
        e.other = std::move(mine);
        ids.push_back(e.id);
    }
    std::vector<int> rows = model.rowsOf(ids);
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    std::sort(rows.begin(), rows.end());
    model.recordsChanged(rows);
    if (!rows.empty())
        edits::selectOnly(view_, rows);
}

void ReplaceEdit::undo()
{
    exchange();
}

void ReplaceEdit::redo()
{
    exchange();
}

std::size_t ReplaceEdit::memoryBytes() const
{
    std::size_t n = entries_.capacity() * sizeof(Entry) + arena_.bytesHeld();
    for (const Entry& e : entries_)
        if (!e.other.inArena())
            n += e.other.blockSize();
    return n;
}
