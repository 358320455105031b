#include "search/ReplaceEdit.h"

#include "table/CRowvexView.h"
#include "table/TableEdits.h"

#include <algorithm>

ReplaceEdit::ReplaceEdit(CRowvexView& view)
    : view_(view)
{
}

void ReplaceEdit::add(RecordModel::RecordId id, const std::vector<int>& columns, const Record& from)
{
    ids_.push_back(id);
    edits::putNumber(fields_, columns.size());
    for (int c : columns) {
        const std::string_view f = from.field(std::size_t(c));
        edits::putNumber(fields_, std::size_t(c));
        edits::putNumber(fields_, f.size());
        fields_.append(f);
    }
}

void ReplaceEdit::finish()
{
    ids_.shrink_to_fit();
    fields_.shrink_to_fit();
}

bool ReplaceEdit::exchangeOne(RecordModel& model, RecordModel::RecordId id, const std::vector<Stored>& stored,
                              std::string& other, std::vector<std::string_view>& views)
{
    const Record* current = model.recordById(id);
    if (!current || !std::all_of(stored.begin(), stored.end(),
                                 [&](const Stored& s) { return s.column < current->size(); }))
        return false;
    // The step's values go into a new record in the table's arena, built
    // before the old one goes; the table's values go into the step.
    views.resize(current->size());
    for (std::size_t c = 0; c < views.size(); ++c)
        views[c] = current->field(c);
    for (const Stored& s : stored)
        views[s.column] = s.bytes;
    Record rebuilt = model.buildRecord(views);
    const std::size_t written = other.size();
    try {
        edits::putNumber(other, stored.size());
        for (const Stored& s : stored) {
            const std::string_view now = current->field(s.column);
            edits::putNumber(other, s.column);
            edits::putNumber(other, now.size());
            other.append(now);
        }
    } catch (...) {
        other.resize(written);
        throw;
    }
    model.putRecord(id, std::move(rebuilt));
    return true;
}

void ReplaceEdit::exchange()
{
    RecordModel& model = *view_.recordModel();
    std::vector<RecordModel::RecordId> changed;
    changed.reserve(ids_.size());
    std::string other;
    other.reserve(fields_.size());
    std::vector<Stored> stored;
    std::vector<std::string_view> views;
    std::size_t at = 0;
    std::size_t done = 0; // where the entries not yet exchanged start
    try {
        for (RecordModel::RecordId id : ids_) {
            stored.resize(edits::getNumber(fields_, at));
            for (Stored& s : stored) {
                s.column = edits::getNumber(fields_, at);
                const std::size_t length = edits::getNumber(fields_, at);
                s.bytes = std::string_view(fields_).substr(at, length);
                at += length;
            }
            if (exchangeOne(model, id, stored, other, views))
                changed.push_back(id);
            else // not in the table (or not with these columns): kept for a later exchange
                other.append(fields_, done, at - done);
            done = at;
        }
    } catch (...) {
        // Out of memory part way: the step keeps the table's values of the
        // records exchanged so far and its own of the rest, staying the
        // exact other state of the table.
        other.append(fields_, done, std::string::npos);
        fields_.swap(other);
        model.recordsChanged(model.rowsOf(changed));
        throw;
    }
    fields_.swap(other);
    std::vector<int> rows = model.rowsOf(changed);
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
    return ids_.capacity() * sizeof(RecordModel::RecordId) + fields_.capacity();
}
