/*
 * Carries out recorded changes on a view, using its record model, undo stack and command objects.
 * For a journal that starts with Content, fillFromContent builds the table first, outside the undo
 * stack. replayJournal then sets the starting column layout and separators and passes the steps in
 * order to applyStep, which picks a helper by kind. Positions in a step count in the table as the
 * steps before it left it, so order matters and no step can be skipped: the first helper to return
 * false ends the replay.
 */
#include "document/JournalReplay.h"

#include "edit/ClipboardCommands.h"
#include "edit/ColumnCommands.h"
#include "edit/RecordCommands.h"
#include "table/CRowvexHeader.h"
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

// The old value of each field comes from the table as it stands, because the journal gives only
// the new one. Positions and columns are checked while the step is being gathered, so a misfit
// returns before perform and leaves no undo step.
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

// Positions are those the records have once all are in, ascending, so each run goes in with the
// earlier runs already counted. Places 3, 4, 5, 9 make two insertions, three records at 3 and one
// at 9, and rows becomes 3, 4, 5, 9.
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
        // A position equal to the table count is allowed and appends.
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
    // The records already stand in the table here, so the finished step is pushed rather than
    // performed.
    view.undoStack().push(std::make_unique<RecordsInsertedEdit>(view, rows));
    return true;
}

// A paste: the same step as the live one, so the sort keys go as they went.
bool applyPasted(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    // A paste without records names no place, so the end of the table stands in for it.
    const int at = s.records.empty() ? m.tableCount() : int(s.records.front().position);
    if (at > m.tableCount())
        return false;
    std::vector<Record> records;
    records.reserve(s.records.size());
    std::vector<std::string_view> fields;
    // Every record is checked and built before replayPaste runs, so a misfit returns with nothing
    // inserted.
    for (std::size_t k = 0; k < s.records.size(); ++k) {
        // A paste puts its records in side by side.
        if (int(s.records[k].position) != at + int(k) || int(s.records[k].fields.size()) != view.columnCount())
            return false;
        fields.assign(s.records[k].fields.begin(), s.records[k].fields.end());
        records.push_back(m.buildRecord(fields));
    }
    return ClipboardCommands::replayPaste(view, at, std::move(records));
}

// All positions count in the table before the removal: they are checked and collected while
// nothing has gone yet, so one removal does not shift the next position.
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
    auto* records = view.commands<RecordCommands>();
    if (!records || s.positions.size() != 2)
        return false;
    // The positions are those after the exchange: the moved record went to
    // the first, so before it it stands at the second.
    return records->replayMove(int(s.positions[1]), int(s.positions[0]));
}

// An empty order means that only the keys changed and the records stay where they are. No undo
// step is pushed here; the new order and keys are set directly.
bool applySort(CRowvexView& view, const journal::Step& s)
{
    RecordModel& m = *view.recordModel();
    if (!s.order.empty()) {
        if (int(s.order.size()) != m.tableCount())
            return false;
        m.permuteTable(s.order);
    }
    SortKeys keys;
    // The keys lie flat as column and type pairs with the reversed flag last, so key 1 has its
    // column at index 2 and its type at index 3. A list of another length leaves the default keys.
    if (s.keys.size() == 2 * SortKeys::Count + 1) {
        for (int k = 0; k < SortKeys::Count; ++k) {
            const short c = s.keys[std::size_t(2 * k)];
            // A key column the table does not have is stored as -1 instead of failing the step,
            // since the record order does not depend on it.
            keys.column[k] = c >= 0 && c < view.columnCount() ? c : short(-1);
            keys.type[k] = s.keys[std::size_t(2 * k + 1)];
        }
        keys.reversed = s.keys.back() != 0;
    }
    view.setSortKeys(keys);
    view.setModified(true);
    // The document's own journal takes it again, as it takes the steps.
    emit view.tableSorted(s.order, keys);
    return true;
}

// The columns' display order and widths as the journal says they stand; a
// new order is a change of the document, as the header edit dialog makes it.
bool applyLayout(CRowvexView& view, const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& widths,
                 bool base)
{
    // With base set, this is the starting state and not a change: a missing order is accepted and
    // the document is not marked modified.
    const int n = view.columnCount();
    if (order.empty() && base)
        return true; // a journal that does not say
    if (int(order.size()) != n || widths.size() != order.size())
        return false;
    std::vector<bool> seen(order.size(), false);
    for (std::uint32_t c : order) {
        if (seen[c])
            return false;
        seen[c] = true;
    }
    const std::vector<int> before = view.displayOrder();
    CRowvexHeader* header = view.header();
    // Places are settled from left to right, so a column still to be placed stands at p or further
    // right, and moving it leaves the places before p alone. With columns shown as 0, 1, 2 and a
    // wanted order of 2, 0, 1, one move from 2 to 0 is enough.
    for (int p = 0; p < n; ++p) {
        const int from = header->visualIndex(int(order[std::size_t(p)]));
        if (from != p)
            header->moveSection(from, p);
    }
    for (int c = 0; c < n; ++c)
        if (view.columnWidthAt(c) != int(widths[std::size_t(c)]))
            view.setColumnWidthAt(c, int(widths[std::size_t(c)]));
    // Only a changed order marks the document here; new widths alone do not.
    if (!base && view.displayOrder() != before)
        view.setModified(true);
    return true;
}

// Equal separators are passed over, so a step that changes nothing does not mark the document
// modified.
bool applyDialect(CRowvexView& view, const journal::Step& s)
{
    const csv::Dialect d{s.data, s.headerDelimiter, s.quote};
    if (!(view.format().dialect == d)) {
        view.setDialect(d);
        view.setModified(true);
    }
    return true;
}

// Undo and Redo act on whatever the earlier steps left on the stack. A helper must therefore leave
// as many undo steps as the live change did, or a later Undo would take back the wrong one.
bool applyStep(CRowvexView& view, const journal::Step& s)
{
    switch (s.kind) {
    case journal::Kind::Content: return true; // the base, filled before
    case journal::Kind::Fields: return applyFields(view, s);
    case journal::Kind::Inserted: return applyInserted(view, s);
    case journal::Kind::Pasted: return applyPasted(view, s);
    case journal::Kind::Removed: return applyRemoved(view, s);
    case journal::Kind::Swap: return applySwap(view, s);
    case journal::Kind::Column: {
        auto* columns = view.commands<ColumnCommands>();
        return columns && columns->replayColumnStep(int(s.columnOp), s.column, s.title);
    }
    case journal::Kind::Sort: return applySort(view, s);
    // Replay runs with all records listed and steps name table positions, so a filter has no
    // effect on them and is only counted.
    case journal::Kind::Filter: return true;
    case journal::Kind::Layout: return applyLayout(view, s.columns, s.widths, false);
    case journal::Kind::Dialect: return applyDialect(view, s);
    case journal::Kind::Undo: return view.undoStack().undo();
    case journal::Kind::Redo: return view.undoStack().redo();
    case journal::Kind::Header:
    case journal::Kind::Stopped: return false; // never a step
    }
    return false;
}

} // namespace

// Replaces whatever table the view holds, so it has to run before replayJournal, whose steps build
// on these records. When it returns false, the view has not been touched.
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
        // Evens out each record to the number of titles: with three titles, a record of two fields
        // gets an empty third, and one of four loses its last. Inserted and pasted records are
        // refused instead when their count differs.
        fields.resize(c.texts.size());
        records.push_back(m.buildRecord(fields));
    }
    m.appendRecords(records);
    view.setTableLoaded(true);
    return true;
}

ReplayResult replayJournal(CRowvexView& view, const journal::Decoded& journal)
{
    ReplayResult result;
    view.recordModel()->listAll();
    const std::vector<journal::Step>& steps = journal.steps;
    // A file changed since may have other columns: its own then stand.
    applyLayout(view, journal.header.columns, journal.header.widths, true);
    // The separators the document had when the journal began.
    const journal::Header& h = journal.header;
    if (!(view.format().dialect == csv::Dialect{h.data, h.headerDelimiter, h.quote}))
        view.setDialect(csv::Dialect{h.data, h.headerDelimiter, h.quote});
    for (const journal::Step& s : steps) {
        bool ok = false;
        // Running out of memory, or a length beyond what a container takes, leaves ok false and so
        // ends the replay like a step that does not fit. Other exceptions pass to the caller.
        try {
            ok = applyStep(view, s);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        if (!ok) {
            result.stopped = true;
            break;
        }
        // Content and Filter steps count too, though they change nothing here. Content, Fields and
        // then a failing Inserted give applied 2 and stopped true.
        ++result.applied;
    }
    return result;
}
