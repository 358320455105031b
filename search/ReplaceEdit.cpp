#include "search/ReplaceEdit.h"

#include "table/CRowvexView.h"
#include "table/JournalSteps.h"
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
    edits::putKept(fields_, from);
}

void ReplaceEdit::keepNewValues(std::vector<journal::FieldRun> runs, std::vector<int> rows)
{
    newValues_ = std::make_shared<NewValues>(NewValues{std::move(runs), std::move(rows)});
}

JournalFrame ReplaceEdit::journalFrame(std::int64_t timeMs) const
{
    RecordModel& model = *view_.recordModel();
    if (newValues_) {
        // Asked right after the run: its rows still hold the records it changed.
        std::shared_ptr<const NewValues> values = std::move(newValues_);
        newValues_.reset();
        const std::vector<int>& rows = values->rows;
        bool straight = !model.subsetListed();
        for (std::size_t i = 0; straight && i < rows.size(); ++i)
            straight = rows[i] == rows.front() + int(i);
        if (straight) {
            const auto offset = std::uint32_t(rows.empty() ? 0 : rows.front());
            return [values, offset, timeMs] { return journal::encodeFieldRuns(values->runs, offset, nullptr, timeMs); };
        }
        std::vector<RecordModel::RecordId> ids(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            ids[i] = model.idAt(rows[i]);
        const std::vector<int> found = model.positionsOf(ids);
        auto positions = std::make_shared<std::vector<std::uint32_t>>(found.begin(), found.end());
        return [values, positions, timeMs] {
            return journal::encodeFieldRuns(values->runs, 0, positions.get(), timeMs);
        };
    }
    // Asked while the run is done: the table holds the new values.
    const std::vector<int> positions = model.positionsOf(ids_);
    journal::FieldBatch batch;
    batch.positions.reserve(ids_.size());
    batch.columns.reserve(ids_.size());
    batch.ends.reserve(ids_.size());
    batch.bytes.reserve(fields_.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const std::size_t n = edits::getNumber(fields_, at);
        const Record* current = positions[i] >= 0 ? &model.tableRecord(positions[i]) : nullptr;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t column = edits::getNumber(fields_, at);
            at += edits::getNumber(fields_, at);
            if (current && column < current->size())
                batch.add(std::uint32_t(positions[i]), std::uint32_t(column), current->field(column));
        }
        KeptLine kept;
        edits::getKept(fields_, at, kept);
    }
    return journal::fieldsLater(std::move(batch), timeMs);
}

void ReplaceEdit::finish()
{
    // A copy costs more than a little room left over.
    if (ids_.capacity() - ids_.size() > ids_.size() / 8)
        ids_.shrink_to_fit();
    if (fields_.capacity() - fields_.size() > fields_.size() / 8)
        fields_.shrink_to_fit();
}

bool ReplaceEdit::exchangeOne(RecordModel::Rewrite& rewrite, RecordModel& model, RecordModel::RecordId id,
                              const std::vector<Stored>& stored, const KeptLine* kept, std::string& other,
                              std::vector<std::string_view>& views)
{
    const Record* current = model.recordById(id);
    if (!current || !std::all_of(stored.begin(), stored.end(),
                                 [&](const Stored& s) { return s.column < current->size(); }))
        return false;
    // The step's values go into a new record in the table's arena; the
    // table's values go into the step.
    views.resize(current->size());
    for (std::size_t c = 0; c < views.size(); ++c)
        views[c] = current->field(c);
    for (const Stored& s : stored)
        views[s.column] = s.bytes;
    // What the record kept of its line comes back with its fields, so that
    // it is saved as it was.
    Record rebuilt = model.buildRecord(views, kept);
    edits::putNumber(other, stored.size());
    for (const Stored& s : stored) {
        const std::string_view now = current->field(s.column);
        edits::putNumber(other, s.column);
        edits::putNumber(other, now.size());
        other.append(now);
    }
    edits::putKept(other, *current);
    rewrite.put(id, std::move(rebuilt));
    return true;
}

void ReplaceEdit::exchange()
{
    // A journal that did not take the new values when the step was added
    // (one that could not be written) never will.
    newValues_.reset();
    RecordModel& model = *view_.recordModel();
    std::vector<RecordModel::RecordId> changed;
    changed.reserve(ids_.size());
    std::string other;
    other.reserve(fields_.size());
    std::vector<Stored> stored;
    std::vector<std::string_view> views;
    std::size_t at = 0;
    // Every record is rebuilt before the first old one goes: memory that
    // runs out part way puts them all back, and the step keeps its values.
    RecordModel::Rewrite rewrite(model);
    rewrite.reserve(ids_.size());
    for (RecordModel::RecordId id : ids_) {
        const std::size_t start = at;
        stored.resize(edits::getNumber(fields_, at));
        for (Stored& s : stored) {
            s.column = edits::getNumber(fields_, at);
            const std::size_t length = edits::getNumber(fields_, at);
            s.bytes = std::string_view(fields_).substr(at, length);
            at += length;
        }
        KeptLine kept;
        const bool keeps = edits::getKept(fields_, at, kept);
        if (exchangeOne(rewrite, model, id, stored, keeps ? &kept : nullptr, other, views))
            changed.push_back(id);
        else // not in the table (or not with these columns): kept for a later exchange
            other.append(fields_, start, at - start);
    }
    std::vector<int> rows = model.rowsOf(changed);
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    std::sort(rows.begin(), rows.end());
    std::vector<int> shown = rows;
    model.requireViewRoom(std::size_t(model.recordCount()));
    rewrite.commit();
    fields_.swap(other);
    model.recordsChanged(std::move(shown));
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
