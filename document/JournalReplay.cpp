#include "document/JournalReplay.h"

#include "edit/ColumnCommands.h"
#include "edit/SortState.h"
#include "table/CRowvexView.h"
#include "table/JournalSteps.h"
#include "table/RecordModel.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Two records exchange their table places (a record moved up or down),
// found by identity; the sort keys go as the move drops them.
class SwapEdit : public EditCommand {
public:
    SwapEdit(CRowvexView& view, RecordModel::RecordId a, RecordModel::RecordId b)
        : view_(view), a_(a), b_(b), sort_(SortState::of(view))
    {
    }
    void redo() override
    {
        swap();
        ViewTurn turn;
        SortState::clear(view_);
    }
    void undo() override
    {
        swap();
        ViewTurn turn;
        sort_.restore(view_);
    }
    std::size_t memoryBytes() const override { return 0; }
    JournalFrame journalFrame(std::int64_t timeMs) const override
    {
        const std::vector<int> at = view_.recordModel()->positionsOf({a_, b_});
        if (at[0] < 0 || at[1] < 0)
            return {};
        return journal::ready(journal::encodeSwap(std::uint32_t(at[0]), std::uint32_t(at[1]), timeMs));
    }

private:
    void swap()
    {
        RecordModel& m = *view_.recordModel();
        const std::vector<int> at = m.positionsOf({a_, b_});
        if (at[0] < 0 || at[1] < 0)
            return;
        std::vector<std::uint32_t> order(std::size_t(m.tableCount()));
        for (std::size_t p = 0; p < order.size(); ++p)
            order[p] = std::uint32_t(p);
        std::swap(order[std::size_t(at[0])], order[std::size_t(at[1])]);
        m.permuteTable(order);
    }

    CRowvexView& view_;
    RecordModel::RecordId a_;
    RecordModel::RecordId b_;
    SortState sort_;
};

bool applyFields(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    auto step = std::make_unique<FieldChangesEdit>(view);
    for (const journal::FieldChange& f : s.fields) {
        if (int(f.position) >= m.tableCount())
            return false;
        const Record& r = m.tableRecord(int(f.position));
        if (f.column >= r.size())
            return false;
        step->add(m.idAt(int(f.position)), int(f.column), r.field(f.column), f.value);
    }
    step->finish();
    return view.undoStack().perform(std::move(step));
}

bool applyInserted(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    std::vector<int> rows;
    rows.reserve(s.records.size());
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < s.records.size();) {
        // A run of neighbouring places goes in as one insertion.
        std::size_t end = i + 1;
        while (end < s.records.size() && s.records[end].position == s.records[end - 1].position + 1)
            ++end;
        const int at = int(s.records[i].position);
        if (at > m.tableCount())
            return false;
        std::vector<Record> records;
        records.reserve(end - i);
        for (std::size_t k = i; k < end; ++k) {
            fields.assign(s.records[k].fields.begin(), s.records[k].fields.end());
            if (int(fields.size()) != view.columnCount())
                return false;
            records.push_back(m.buildRecord(fields));
            rows.push_back(at + int(k - i));
        }
        m.insertRecords(at, std::move(records));
        i = end;
    }
    view.undoStack().push(std::make_unique<RecordsInsertedEdit>(view, rows));
    return true;
}

bool applyRemoved(CRowvexView& view, const journal::Step& s)
{
    std::vector<int> rows;
    rows.reserve(s.positions.size());
    for (std::uint32_t p : s.positions) {
        if (int(p) >= view.recordModel()->tableCount())
            return false;
        rows.push_back(int(p));
    }
    return view.undoStack().perform([&] { return std::make_unique<RecordsRemovedEdit>(view, rows); });
}

bool applySwap(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    if (s.positions.size() != 2 || int(s.positions[0]) >= m.tableCount() || int(s.positions[1]) >= m.tableCount())
        return false;
    // The positions are those after the exchange: the same pair either way.
    return view.undoStack().perform(
        [&] { return std::make_unique<SwapEdit>(view, m.idAt(int(s.positions[0])), m.idAt(int(s.positions[1]))); });
}

bool applySort(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    if (!s.order.empty()) {
        if (int(s.order.size()) != m.tableCount())
            return false;
        m.permuteTable(s.order);
    }
    SortKeys keys;
    if (s.keys.size() == 2 * SortKeys::Count + 1) {
        for (int k = 0; k < SortKeys::Count; ++k) {
            const short c = s.keys[std::size_t(2 * k)];
            keys.column[k] = c >= 0 && c < view.columnCount() ? c : short(-1);
            keys.type[k] = s.keys[std::size_t(2 * k + 1)];
        }
        keys.reversed = s.keys.back() != 0;
    }
    view.setSortKeys(keys);
    view.setModified(true);
    return true;
}

bool applyStep(CRowvexView& view, const journal::Step& s)
{
    switch (s.kind) {
    case journal::Kind::Content: return true; // the base, filled before
    case journal::Kind::Fields: return applyFields(view, s);
    case journal::Kind::Inserted: return applyInserted(view, s);
    case journal::Kind::Removed: return applyRemoved(view, s);
    case journal::Kind::Swap: return applySwap(view, s);
    case journal::Kind::Column: {
        auto* columns = view.commands<ColumnCommands>();
        return columns && columns->replayColumnStep(int(s.columnOp), s.column, s.title);
    }
    case journal::Kind::Sort: return applySort(view, s);
    case journal::Kind::Filter: return true;
    case journal::Kind::Undo: return view.undoStack().undo();
    case journal::Kind::Redo: return view.undoStack().redo();
    case journal::Kind::Header: return false;
    }
    return false;
}

} // namespace

bool fillFromContent(CRowvexView& view, const std::vector<journal::Step>& steps)
{
    if (steps.empty() || steps.front().kind != journal::Kind::Content)
        return false;
    const journal::Step& c = steps.front();
    view.clearTable();
    view.createColumns(c.texts);
    RecordModel& m = *view.recordModel();
    std::vector<Record> records;
    records.reserve(c.records.size());
    std::vector<std::string_view> fields;
    for (const journal::PlacedRecord& r : c.records) {
        fields.assign(r.fields.begin(), r.fields.end());
        fields.resize(c.texts.size());
        records.push_back(m.buildRecord(fields));
    }
    m.appendRecords(records);
    view.setTableLoaded(true);
    return true;
}

ReplayResult replayJournal(CRowvexView& view, const std::vector<journal::Step>& steps)
{
    ReplayResult result;
    view.recordModel()->listAll();
    for (const journal::Step& s : steps) {
        bool ok = false;
        try {
            ok = applyStep(view, s);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        if (!ok) {
            result.stopped = true;
            break;
        }
        ++result.applied;
    }
    return result;
}
