/*
 * Undoable changes to a view's table: fields changed, records inserted and records removed, each a
 * step whose redo applies the change and whose undo takes it back. The helpers in edits check the
 * request, build the step and hand it to the view's undo stack: through perform, or through push
 * when the records are in the table already. Steps hold record ids instead of rows, because rows
 * shift as other steps are undone and redone. A redo also leaves behind what journalFrame needs,
 * so the frame is to be asked for after the redo and before an undo.
 */
#include "table/TableEdits.h"

#include "table/CRowvexView.h"
#include "table/JournalSteps.h"
#include "table/RecordSelectionModel.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"
#include "base/Ui.h"
#include "res/Strings.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// Counts the vector's capacity, not its size, since spare room is held too, and adds the block of
// each record.
std::size_t recordBytes(const std::vector<RecordModel::TakenRecord>& records)
{
    std::size_t n = records.capacity() * sizeof(RecordModel::TakenRecord);
    for (const RecordModel::TakenRecord& r : records)
        n += r.record.blockSize();
    return n;
}

// The rows go (unless memory runs out, when the selection is lost only);
// dropping their selection first spares the selection model following each
// of them through the change.
void clearBeforeRemoval(CRowvexView& view)
{
    ViewTurn turn;
    view.clearSelection();
}

// Selects the row that moved up into the first gap, or the last row when the end was removed: of
// 10 rows with 8 and 9 gone, n is 8 and firstRemoved 8, so row 7 is selected. An emptied table, or
// a firstRemoved still at -1, leaves no selection.
void selectAfterRemoval(CRowvexView& view, int firstRemoved)
{
    ViewTurn turn;
    const int n = view.rowCount();
    view.clearSelection();
    if (n > 0 && firstRemoved >= 0)
        view.selectRow(std::min(firstRemoved, n - 1));
}

} // namespace

// ---- field changes ----

namespace {

// Reads a length and that many bytes, and moves at past both. The result points into in, so it
// lasts only while that buffer is neither changed nor freed.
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
    , bytes_(std::make_shared<std::string>())
{
}

// Stores a change as the column, then length and bytes of the old value, then length and bytes of
// the new one. Column 2 going from "ab" to "c" takes the bytes 2, 2, a, b, 1, c. The id goes to
// the same index in ids_, and the readers pair the two by order alone. The column must not be
// negative, as it is stored unsigned.
void FieldChangesEdit::add(RecordModel::RecordId id, int column, std::string_view before, std::string_view after)
{
    ids_.push_back(id);
    std::string& bytes = *bytes_;
    edits::putNumber(bytes, std::size_t(column));
    edits::putNumber(bytes, before.size());
    bytes.append(before);
    edits::putNumber(bytes, after.size());
    bytes.append(after);
}

// To be called after the last add: memoryBytes counts capacities, so room left over from growing
// would be charged to the step.
void FieldChangesEdit::finish()
{
    ids_.shrink_to_fit();
    bytes_->shrink_to_fit();
}

// Does both directions: new records are built from the stored values, committed together, and the
// rows touched are selected. Whatever may run out of memory while building comes before the
// commit.
void FieldChangesEdit::apply(bool after)
{
    RecordModel& model = *view_.recordModel();
    const std::vector<int> rowOfChange = model.rowsOf(ids_);
    positions_.clear();
    // Rows serve as journal places only while no subset is listed. Otherwise, and after an undo,
    // positions_ stays empty and journalFrame looks the places up.
    if (after && !model.subsetListed())
        positions_ = rowOfChange;
    std::vector<int> rows;
    rows.reserve(ids_.size());
    // The changes as stored: an undo takes them last first, each giving the
    // record back as it stood before that change.
    struct Change {
        std::size_t column;
        std::string_view before;
        std::string_view now;
        std::size_t kept; // where keptBefore_ holds its record's line, or npos
    };
    // The views in here point into bytes_ and keptBefore_, so neither may change while the records
    // are being built.
    std::vector<Change> changes(ids_.size());
    const std::string_view bytes(*bytes_);
    const std::string_view keptBytes(keptBefore_);
    std::size_t at = 0;
    std::size_t keptAt = 0;
    for (Change& c : changes) {
        c.column = std::size_t(edits::getNumber(bytes, at));
        c.before = getBytes(bytes, at);
        c.now = getBytes(bytes, at);
        c.kept = std::string_view::npos;
        // keptBefore_ holds one entry per change, in the order of the changes. Entries differ in
        // length, so they are walked from the front here, although the undo below uses them from
        // the back.
        if (!after && keptAt < keptBytes.size()) {
            c.kept = keptBytes[keptAt] ? keptAt : std::string_view::npos;
            KeptLine skipped;
            edits::getKept(keptBytes, keptAt, skipped);
        }
    }
    // Gathered aside and swapped in only after the commit, so a redo that fails part way leaves
    // the earlier keptBefore_ whole.
    std::string keptNow;
    std::vector<std::string_view> fields;
    // Every record is rebuilt before the first old one goes: memory that runs
    // out part way puts them all back.
    RecordModel::Rewrite rewrite(model);
    rewrite.reserve(ids_.size());
    for (std::size_t k = 0; k < ids_.size(); ++k) {
        // With one field changed from a to b and then from b to c, the undo has to write b first
        // and a last; in stored order it would end at b.
        const std::size_t i = after ? k : ids_.size() - 1 - k;
        const Change& c = changes[i];
        const Record* current = model.recordById(ids_[i]);
        // A record hidden by the filter is rebuilt all the same.
        if (!current || c.column >= current->size()) {
            // A skipped change still gets its zero mark, or each later entry would be matched to
            // the wrong change on undo.
            if (after)
                keptNow.push_back('\0');
            continue;
        }
        if (after) {
            // Only the shapes Own and Marked carry bytes that putKept stores. Any other shape gets
            // the zero mark, and its undo goes through editedRecord with the old value.
            const KeptLine::Shape shape = current->keepsLine() ? current->keptLine().shape : KeptLine::Fields;
            if (shape == KeptLine::Own || shape == KeptLine::Marked)
                edits::putKept(keptNow, *current);
            else
                keptNow.push_back('\0');
            rewrite.put(ids_[i], model.editedRecord(*current, int(c.column), c.now));
        } else if (c.kept != std::string_view::npos) {
            // The line kept at the redo is given back along with the old value. The other fields
            // are taken from the record as it stands, so changes to them not yet undone stay.
            std::size_t from = c.kept;
            KeptLine kept;
            edits::getKept(keptBytes, from, kept);
            fields.resize(current->size());
            for (std::size_t f = 0; f < fields.size(); ++f)
                fields[f] = f == c.column ? c.before : current->field(f);
            rewrite.put(ids_[i], model.buildRecord(fields, &kept));
        } else {
            rewrite.put(ids_[i], model.editedRecord(*current, int(c.column), c.before));
        }
        if (rowOfChange[i] >= 0)
            rows.push_back(rowOfChange[i]);
    }
    // Several changes may touch one record, and an undo meets them in reverse: the rows are sorted
    // and made unique so that each is reported and selected once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // recordsChanged takes its list over while the selection still needs rows. The copy and the
    // room are obtained before the commit, when a failure can still put the old records back.
    std::vector<int> changed = rows;
    model.requireViewRoom(std::size_t(model.recordCount()));
    rewrite.commit();
    if (after)
        keptBefore_.swap(keptNow);
    model.recordsChanged(std::move(changed));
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
    return ids_.capacity() * sizeof(RecordModel::RecordId) + bytes_->capacity() + keptBefore_.capacity();
}

JournalFrame FieldChangesEdit::journalFrame(std::int64_t timeMs) const
{
    // The places the change just found (else looked up); the new values are
    // read on the writer from the step's own bytes.
    auto positions = std::make_shared<std::vector<int>>();
    // The places are handed over, not copied: a second call finds positions_ empty and looks them
    // up.
    positions->swap(positions_);
    if (positions->size() != ids_.size())
        *positions = view_.recordModel()->positionsOf(ids_);
    // The closure shares the bytes and places and does not hold this, so it can still run once the
    // step itself is gone.
    return [positions, held = std::shared_ptr<const std::string>(bytes_), timeMs] {
        return journal::encodeFields(
            [&](const journal::FieldChangeSink& sink) {
                const std::string_view bytes(*held);
                std::size_t from = 0;
                for (const int p : *positions) {
                    const auto column = std::uint32_t(edits::getNumber(bytes, from));
                    // The old value is read only to get past it. For the same reason a change with
                    // place -1 is dropped after its bytes are read, not before, which keeps places
                    // and bytes in step.
                    getBytes(bytes, from);
                    const std::string_view after = getBytes(bytes, from);
                    if (p >= 0)
                        sink(std::uint32_t(p), column, after);
                }
            },
            held->size(), timeMs);
    };
}

// ---- records inserted ----

RecordsInsertedEdit::RecordsInsertedEdit(CRowvexView& view, int row, std::vector<Record> records)
    : view_(view)
    , fresh_(std::move(records))
    , row_(row)
{
}

// For records that are in the table already: only their ids are noted, so redo has nothing to do
// until an undo has taken them out. Sorting and dropping repeats keeps any id from being listed
// twice.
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
    clearBeforeRemoval(view_);
    int first = -1;
    held_ = view_.recordModel()->takeRecordsById(ids_, &first);
    selectAfterRemoval(view_, first);
}

// The first run inserts fresh_; later runs put back what undo took into held_. With both empty the
// records are in the table and nothing happens.
void RecordsInsertedEdit::redo()
{
    if (!fresh_.empty()) {
        RecordModel& model = *view_.recordModel();
        const int count = model.recordCount();
        // A row outside 0 to count means the end: with 5 records, -1 and 9 both insert at 5.
        const int row = row_ < 0 || row_ > count ? count : row_;
        const std::size_t n = fresh_.size();
        // Reserved before the insertion, so that noting the ids afterwards allocates nothing and
        // cannot fail with the records already in the table.
        ids_.reserve(n);
        std::vector<int> rows(n);
        for (std::size_t k = 0; k < n; ++k)
            rows[k] = row + int(k);
        // The journal's copy of the places, taken before the change (it allocates).
        std::vector<int> positions;
        if (!model.subsetListed())
            positions = rows;
        // Moves the records only once it cannot fail any more.
        model.insertRecords(row, std::move(fresh_));
        // Emptiness decides which branch the next redo takes, and a vector that was moved from is
        // not sure to be empty.
        fresh_.clear();
        for (int r : rows)
            ids_.push_back(model.idAt(r));
        positions_.swap(positions);
        edits::selectOnly(view_, rows);
        return;
    }
    if (held_.empty())
        return;
    const std::vector<int> rows = view_.recordModel()->putRecordsBack(std::move(held_));
    held_.clear();
    edits::selectOnly(view_, rows);
}

JournalFrame RecordsInsertedEdit::journalFrame(std::int64_t timeMs) const
{
    return journalFrame(journal::Kind::Inserted, timeMs);
}

JournalFrame RecordsInsertedEdit::journalFrame(journal::Kind kind, std::int64_t timeMs) const
{
    std::vector<int> positions;
    positions.swap(positions_);
    return journal::recordsLater(kind, *view_.recordModel(), ids_, std::move(positions), timeMs);
}

std::size_t RecordsInsertedEdit::memoryBytes() const
{
    // Counted when pushed: the records are then in the table, not here.
    return ids_.capacity() * sizeof(RecordModel::RecordId);
}

// ---- records removed ----

RecordsRemovedEdit::RecordsRemovedEdit(CRowvexView& view, const std::vector<int>& rows)
    : view_(view)
{
    ids_.reserve(rows.size());
    for (int r : rows)
        ids_.push_back(view.recordModel()->idAt(r));
}

// For records taken out beforehand: the step starts as if its redo had run, with the records in
// held_, so an undo comes next.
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
    clearBeforeRemoval(view_);
    int first = -1;
    try {
        held_ = view_.recordModel()->takeRecordsById(ids_, &first);
    } catch (...) {
        // The records stay: so does their selection (what the removal
        // needed is given back by now).
        ViewTurn turn;
        std::vector<int> rows = view_.recordModel()->rowsOf(ids_);
        // Records without a row in the view come back as -1 and cannot be selected.
        rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
        std::sort(rows.begin(), rows.end());
        edits::selectOnly(view_, rows);
        throw;
    }
    bytes_ = recordBytes(held_) + ids_.capacity() * sizeof(RecordModel::RecordId);
    selectAfterRemoval(view_, first);
}

JournalFrame RecordsRemovedEdit::journalFrame(std::int64_t timeMs) const
{
    // The places are copied now because an undo empties held_, perhaps before the closure runs.
    auto positions = std::make_shared<std::vector<std::uint32_t>>();
    positions->reserve(held_.size());
    for (const RecordModel::TakenRecord& t : held_)
        positions->push_back(std::uint32_t(t.position));
    return [positions, timeMs] {
        // Taken in table order as a rule: sorted only when not.
        if (!std::is_sorted(positions->begin(), positions->end()))
            std::sort(positions->begin(), positions->end());
        return journal::encodeRemoved(*positions, timeMs);
    };
}

// The figure of the last removal. It stays the same after an undo, when held_ is empty, and a redo
// measures it anew.
std::size_t RecordsRemovedEdit::memoryBytes() const
{
    return bytes_;
}

// ---- helpers ----

namespace edits {

// True only if at least one field differed and the step went through; false also when there was
// nothing to change.
bool setFields(CRowvexView& view, const std::vector<FieldValue>& values)
{
    RecordModel& model = *view.recordModel();
    bool changed = false;
    const bool done = view.undoStack().perform([&]() -> std::unique_ptr<EditCommand> {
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
            // Setting a field to the value it has leaves no change, and if that goes for all
            // values, no step is made.
            if (now == v.value)
                continue;
            changes->add(v.id, v.column, now, v.value);
        }
        if (changes->size() == 0)
            return nullptr;
        changed = true;
        changes->finish();
        return changes;
    });
    return done && changed;
}

// Gives the number of distinct valid rows removed, or 0 if there were none or the step failed.
// With 5 rows, {4, 1, 4, 9, -1} becomes {1, 4} and gives 2.
int removeRows(CRowvexView& view, std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int n = view.rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](int r) { return r < 0 || r >= n; }), rows.end());
    if (rows.empty())
        return 0;
    const auto removed = int(rows.size());
    return view.undoStack().perform([&] { return std::make_unique<RecordsRemovedEdit>(view, rows); }) ? removed : 0;
}

bool insertRecords(CRowvexView& view, int row, std::vector<Record> records)
{
    if (records.empty())
        return true;
    // The records are moved into the step, so this function can build it only once.
    return view.undoStack().perform(
        [&] { return std::make_unique<RecordsInsertedEdit>(view, row, std::move(records)); });
}

// Gives 0 on success, not the row; -2 when the list is full; -1 when memory ran out or the step
// did not go through.
int insertRecord(CRowvexView& view, int row, const std::vector<std::string_view>& fields)
{
    const auto notAdded = [&](Strings::Id what) {
        ViewTurn turn;
        showMessage(Strings::text(what) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
    };
    // The list holds at most INT_MAX - 1 rows; past that it refuses.
    if (view.rowCount() >= INT_MAX - 1) {
        notAdded(Strings::InsertError);
        return -2;
    }
    std::vector<Record> one;
    try {
        one.push_back(view.recordModel()->buildRecord(fields));
    } catch (const std::bad_alloc&) {
        notAdded(Strings::MemoryError);
        return -1;
    } catch (const std::length_error&) {
        notAdded(Strings::MemoryError);
        return -1;
    }
    return insertRecords(view, row, std::move(one)) ? 0 : -1;
}

int insertRecord(CRowvexView& view, int row, const std::vector<std::string>& fields)
{
    std::vector<std::string_view> views;
    try {
        views.assign(fields.begin(), fields.end());
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return -1;
    }
    return insertRecord(view, row, views);
}

bool recordsInserted(CRowvexView& view, std::vector<int> rows)
{
    if (rows.empty())
        return true;
    try {
        // The step gets a copy of rows, as the handler below still needs them to remove the
        // records.
        auto step = std::make_unique<RecordsInsertedEdit>(view, rows);
        view.undoStack().push(std::move(step));
        return true;
    } catch (const std::bad_alloc&) {
        // Without a step the records could never be taken back: they go now.
        view.recordModel()->removeRows(std::move(rows));
        UndoStack::showMemoryMessage();
        return false;
    }
}

void selectOnly(CRowvexView& view, const std::vector<int>& rows)
{
    ViewTurn turn;
    view.clearSelection();
    if (rows.empty())
        return;
    // One selection change for them all: a notice per row costs more than
    // the edit itself when the rows are many and scattered.
    view.recordSelection()->selectRows(rows);
    view.selectRow(rows.front());
}

// Seven bits per byte, lowest first, with the top bit set on every byte but the last. Values up to
// 127 take one byte; 300 becomes AC 02.
void putNumber(std::string& out, std::size_t v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Reverses putNumber: AC 02 gives 44 + (2 << 7) = 300. A whole number must start at at, since only
// a byte without the top bit ends the loop.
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

void putKept(std::string& out, const Record& record)
{
    if (!record.keepsLine()) {
        out.push_back('\0');
        return;
    }
    const KeptLine kept = record.keptLine();
    // Shape and line end share one byte, and the 1 added keeps 0 free for "no line kept". Shape 2
    // with line end 3 gives 12, which getKept splits as 11 / 4 = 2 and 11 % 4 = 3. This needs line
    // end codes below 4.
    out.push_back(char(1 + kept.shape * 4 + kept.lineEnd));
    if (kept.shape == KeptLine::Own || kept.shape == KeptLine::Marked) {
        putNumber(out, kept.bytes.size());
        out.append(kept.bytes);
    }
}

// Moves at past the entry even when it gives false, so entries can be walked one after another.
// The bytes in kept point into in and last no longer than it does.
bool getKept(std::string_view in, std::size_t& at, KeptLine& kept)
{
    const auto mark = static_cast<unsigned char>(in[at++]);
    kept = KeptLine();
    if (mark == 0)
        return false;
    kept.shape = KeptLine::Shape((mark - 1) / 4);
    kept.lineEnd = static_cast<unsigned char>((mark - 1) % 4);
    if (kept.shape == KeptLine::Own || kept.shape == KeptLine::Marked) {
        const std::size_t n = getNumber(in, at);
        kept.bytes = in.substr(at, n);
        at += n;
    }
    return true;
}

} // namespace edits
