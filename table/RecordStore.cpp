#include "table/RecordStore.h"

#include "table/KeptLine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace {
// What the view may need for that many rows: 8 bytes a row (the vertical
// header), a list it grows by copying or doubling, and some megabytes more
// for painting and for a message that may follow.
std::size_t viewRoomFor(std::size_t rows) noexcept
{
    return (std::size_t(8) << 20) + 16 * rows;
}

// The fields of r with value inserted before index c.
void withField(const Record& r, std::size_t c, std::string_view value, std::vector<std::string_view>& views)
{
    const std::size_t n = r.size();
    views.resize(n + 1);
    for (std::size_t k = 0, out = 0; k <= n; ++k) {
        if (k == c)
            views[out++] = value;
        if (k < n)
            views[out++] = r.field(k);
    }
}
} // namespace

RecordStore::RecordStore(Observer& observer) : observer_(observer)
{
}

std::uint64_t RecordStore::firstChangeCount() noexcept
{
    // Each store counts in a range of its own.
    static std::atomic<std::uint64_t> stores{0};
    return (stores.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

RecordStore::~RecordStore() = default;

// ---- slots ----

void RecordStore::replaceInSlot(std::uint32_t slot, Record&& record) noexcept
{
    ++changes_;
    Record& r = slots_[slot];
    if (r.inArena()) {
        arenaLive_ -= RecordArena::footprint(r);
        discardBlock(r);
    }
    if (record.inArena())
        arenaLive_ += RecordArena::footprint(record);
    r = std::move(record);
    compactIfWasteful();
}

void RecordStore::discardBlock(const Record& record, std::size_t bytes) noexcept
{
    if (arena_.discard(record, bytes))
        return;
    for (RecordArena& a : retired_)
        if (a.discard(record, bytes))
            return;
}

void RecordStore::discardBlock(const Record& record) noexcept
{
    if (arena_.discard(record))
        return;
    for (RecordArena& a : retired_)
        if (a.discard(record))
            return;
}

std::uint32_t RecordStore::newSlot(Record&& record)
{
    ++changes_;
    if (slots_.size() >= NoSlot - 1)
        throw std::length_error("too many records");
    // All grow together; a failure in a later one leaves the earlier ones a
    // spare entry, never a half-made record.
    marks_.push_back(false);
    gone_.push_back(false);
    const std::size_t bytes = record.inArena() ? RecordArena::footprint(record) : 0;
    const auto slot = std::uint32_t(slots_.size());
    const bool mapped = !idOfSlot_.empty();
    try {
        if (mapped) {
            // The next identity (there is one for every slot).
            idOfSlot_.push_back(slot + 1);
            slotOfId_.push_back(slot);
        }
        slots_.push_back(std::move(record));
    } catch (...) {
        marks_.pop_back();
        gone_.pop_back();
        if (mapped) {
            idOfSlot_.resize(slot);
            slotOfId_.resize(slot);
        }
        throw;
    }
    arenaLive_ += bytes;
    return slot;
}

void RecordStore::freeSlot(std::uint32_t slot) noexcept
{
    replaceInSlot(slot, Record());
    if (marks_[slot]) {
        marks_[slot] = false;
        --markedCount_;
    }
    gone_[slot] = true;
}

std::uint32_t RecordStore::slotOfId(RecordId id) const
{
    if (id == NoRecord || id > slots_.size())
        return NoSlot;
    const std::uint32_t slot = slotOfId_.empty() ? id - 1 : slotOfId_[id - 1];
    return gone_[slot] ? NoSlot : slot;
}

std::size_t RecordStore::positionOf(std::uint32_t slot) const
{
    return std::size_t(std::find(order_.begin(), order_.end(), slot) - order_.begin());
}

// ---- insertion ----

void RecordStore::appendQuietly(Record&& record)
{
    const std::uint32_t s = newSlot(std::move(record));
    try {
        order_.push_back(s);
    } catch (...) {
        freeSlot(s);
        throw;
    }
}

void RecordStore::appendQuietly(std::vector<Record>& records, std::size_t arenaBytes)
{
    ++changes_;
    if (records.empty())
        return;
    const std::size_t k = records.size();
    if (slots_.size() + k >= NoSlot - 1)
        throw std::length_error("too many records");
    // Everything reserved first: a failure then leaves the table as it was.
    reserveFor(slots_, k);
    reserveFor(marks_, k);
    reserveFor(gone_, k);
    reserveFor(order_, k);
    const bool mapped = !idOfSlot_.empty();
    if (mapped) {
        reserveFor(idOfSlot_, k);
        reserveFor(slotOfId_, k);
    }
    auto s = std::uint32_t(slots_.size());
    for (Record& r : records) {
        slots_.push_back(std::move(r));
        if (mapped) {
            // The next identity (there is one for every slot).
            idOfSlot_.push_back(s + 1);
            slotOfId_.push_back(s);
        }
        order_.push_back(s++);
    }
    arenaLive_ += arenaBytes;
    marks_.resize(slots_.size(), false);
    gone_.resize(slots_.size(), false);
    records.clear();
}

void RecordStore::dropFrom(int from) noexcept
{
    ++changes_;
    // Only appends to the whole table are quiet.
    if (subset_ || from < 0 || std::size_t(from) >= order_.size())
        return;
    for (std::size_t p = std::size_t(from); p < order_.size(); ++p)
        freeSlot(order_[p]);
    order_.resize(std::size_t(from));
}

void RecordStore::reserveRecords(std::size_t count)
{
    if (count <= slots_.capacity() || subset_)
        return;
    slots_.reserve(count);
    marks_.reserve(count);
    gone_.reserve(count);
    order_.reserve(count);
}

void RecordStore::insertRecords(int row, std::vector<Record>&& records)
{
    if (records.empty())
        return;
    const int count = recordCount();
    if (row < 0 || row > count)
        row = count;
    // Reserve everything before the first change: a failure then changes nothing.
    std::vector<std::uint32_t>& listedRows = rows();
    reserveFor(listedRows, records.size());
    if (subset_)
        reserveFor(order_, records.size());
    reserveFor(slots_, records.size());
    reserveFor(marks_, records.size());
    reserveFor(gone_, records.size());
    if (!idOfSlot_.empty()) {
        reserveFor(idOfSlot_, records.size());
        reserveFor(slotOfId_, records.size());
    }

    // Where the new records go in table order: right after their listed
    // neighbour above, so that the hidden records between keep their places
    // after it; at row 0 before the first listed record.
    std::size_t at = std::size_t(row);
    if (subset_)
        at = row > 0 ? positionOf(listed_[std::size_t(row - 1)]) + 1
                     : (count > 0 ? positionOf(listed_.front()) : order_.size());

    if (slots_.size() + records.size() >= NoSlot - 1)
        throw std::length_error("too many records");
    std::vector<std::uint32_t> added;
    added.reserve(records.size());
    requireViewRoom(listedRows.size() + records.size());

    // From here on nothing allocates (all was reserved).
    if (row < count)
        observer_.rowsWillMove();
    for (Record& r : records)
        added.push_back(newSlot(std::move(r)));
    observer_.rowsInserting(row, row + int(added.size()) - 1);
    listedRows.insert(listedRows.begin() + row, added.begin(), added.end());
    if (subset_)
        order_.insert(order_.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    observer_.rowsInserted();
}

void RecordStore::clear() noexcept
{
    ++changes_;
    std::vector<Record>().swap(slots_);
    arena_.clear();
    retired_.clear();
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = false;
    stopRenumbering();
    arenaLive_ = 0;
    std::vector<bool>().swap(marks_);
    std::vector<bool>().swap(gone_);
    std::vector<std::uint32_t>().swap(idOfSlot_);
    std::vector<std::uint32_t>().swap(slotOfId_);
    std::vector<std::uint32_t>().swap(order_);
    std::vector<std::uint32_t>().swap(listed_);
    subset_ = false;
    markedCount_ = 0;
}

// ---- columns ----

// A column change touches every record: building them all anew in one fresh
// arena costs bump allocations, where changing each heap block cost a
// million allocations and frees (and left the loaded arena behind).

template <class FieldsOf>
RecordStore::Rebuilt RecordStore::rebuild(FieldsOf&& fieldsOf) const
{
    Rebuilt out;
    out.records.reserve(order_.size());
    std::vector<std::string_view> views;
    for (std::uint32_t slot : order_) {
        fieldsOf(slot, views);
        out.records.push_back(out.arena.build(views));
    }
    return out;
}

void RecordStore::takeRebuilt(Rebuilt& rebuilt) noexcept
{
    ++changes_;
    std::size_t p = 0;
    for (std::uint32_t slot : order_)
        slots_[slot] = std::move(rebuilt.records[p++]);
    rebuilt.records.clear(); // nothing points into the old arena any more
    arena_ = std::move(rebuilt.arena);
    arenaLive_ = arena_.bytesUsed();
    // Every record is now in the fresh arena, in table order.
    retired_.clear();
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = false;
    stopRenumbering();
}

RecordStore::Rebuilt RecordStore::withColumn(std::size_t c, int sourceColumn) const
{
    return rebuild([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const Record& r = slots_[slot];
        withField(r, c, sourceColumn >= 0 ? r.field(std::size_t(sourceColumn)) : std::string_view(), views);
    });
}

RecordStore::Rebuilt RecordStore::withColumn(std::size_t c, const ColumnValues& values) const
{
    // Value index by record identity; records the values do not name get an
    // empty field.
    constexpr std::uint32_t None = ~std::uint32_t(0);
    std::vector<std::uint32_t> valueOf(slots_.size() + 1, None);
    for (std::size_t i = 0; i < values.ids.size(); ++i)
        if (values.ids[i] < valueOf.size())
            valueOf[values.ids[i]] = std::uint32_t(i);
    const std::string_view bytes(values.bytes);
    return rebuild([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const RecordId id = idOfSlot(slot);
        std::string_view value;
        if (id < valueOf.size() && valueOf[id] != None) {
            const std::uint32_t i = valueOf[id];
            const std::uint32_t begin = i == 0 ? 0 : values.ends[i - 1];
            value = bytes.substr(begin, values.ends[i] - begin);
        }
        withField(slots_[slot], c, value, views);
    });
}

RecordStore::Rebuilt RecordStore::withoutColumn(std::size_t c, ColumnValues& held) const
{
    held.ids.reserve(order_.size());
    held.ends.reserve(order_.size());
    for (std::uint32_t slot : order_) {
        held.ids.push_back(idOfSlot(slot));
        held.bytes += slots_[slot].field(c);
        held.ends.push_back(std::uint32_t(held.bytes.size()));
    }
    return rebuild([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const Record& r = slots_[slot];
        views.clear();
        for (std::size_t k = 0; k < r.size(); ++k)
            if (k != c)
                views.push_back(r.field(k));
    });
}

// ---- the view's memory ----

void RecordStore::requireViewRoom(std::size_t rows) const
{
    // A bulk insertion holds its room already.
    if (viewRoom_.held())
        return;
    if (!AddressRoom::available(viewRoomFor(rows)))
        throw std::bad_alloc();
}

bool RecordStore::holdViewRoom(std::size_t rows, std::size_t fallback)
{
    // The whole of it where it fits, else what the rows announced so far need.
    if (viewRoom_.held() && viewRoom_.bytes() >= viewRoomFor(rows))
        return true;
    viewRoom_.release();
    return viewRoom_.take(viewRoomFor(rows)) || viewRoom_.take(viewRoomFor(fallback));
}

void RecordStore::releaseViewRoom() noexcept
{
    viewRoom_.release();
}

bool RecordStore::retakeViewRoom() noexcept
{
    return viewRoom_.take(viewRoom_.bytes());
}

// ---- reordering ----

void RecordStore::permute(const std::vector<std::uint32_t>& order)
{
    ++changes_;
    std::vector<std::uint32_t>& listedRows = rows();
    if (order.size() != listedRows.size())
        return;
    // Everything that needs memory comes before the first notification: a
    // failure then leaves the table and its views as they were.
    std::vector<std::uint32_t> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = listedRows[order[i]];
    std::vector<std::uint32_t> table;
    if (subset_) {
        // The listed records take the places the listed records held.
        std::vector<unsigned char> listedSlot(slots_.size(), 0);
        for (std::uint32_t s : listed_)
            listedSlot[s] = 1;
        table = order_;
        std::size_t next = 0;
        for (std::uint32_t& s : table)
            if (listedSlot[s])
                s = sorted[next++];
    }
    std::vector<int> newRowOf(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newRowOf[order[i]] = int(i);
    requireViewRoom(listedRows.size());

    observer_.rowsWillMove();
    observer_.layoutChanging();
    listedRows.swap(sorted);
    if (subset_)
        order_.swap(table);
    observer_.layoutChanged(newRowOf);
}

void RecordStore::permuteTable(const std::vector<std::uint32_t>& order)
{
    ++changes_;
    if (!subset_) {
        permute(order);
        return;
    }
    if (order.size() != order_.size())
        return;
    std::vector<std::uint32_t> table(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        table[i] = order_[order[i]];
    std::vector<int> newRowOfSlot(slots_.size(), -1);
    for (std::uint32_t s : listed_)
        newRowOfSlot[s] = 0;
    std::vector<std::uint32_t> listed;
    listed.reserve(listed_.size());
    for (std::uint32_t s : table)
        if (newRowOfSlot[s] == 0)
            listed.push_back(s);
    for (std::size_t r = 0; r < listed.size(); ++r)
        newRowOfSlot[listed[r]] = int(r);
    std::vector<int> newRowOf(listed_.size());
    for (std::size_t r = 0; r < listed_.size(); ++r)
        newRowOf[r] = newRowOfSlot[listed_[r]];
    requireViewRoom(listed_.size());

    observer_.rowsWillMove();
    observer_.layoutChanging();
    order_.swap(table);
    listed_.swap(listed);
    observer_.layoutChanged(newRowOf);
}

bool RecordStore::swapRows(int a, int b)
{
    ++changes_;
    const int n = recordCount();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return false;
    std::vector<std::uint32_t>& listedRows = rows();
    const std::uint32_t sa = listedRows[std::size_t(a)];
    const std::uint32_t sb = listedRows[std::size_t(b)];
    requireViewRoom(listedRows.size());
    observer_.rowsWillMove();
    if (subset_)
        std::swap(order_[positionOf(sa)], order_[positionOf(sb)]);
    std::swap(listedRows[std::size_t(a)], listedRows[std::size_t(b)]);
    observer_.rowsChanged(a, a);
    observer_.rowsChanged(b, b);
    return true;
}

// ---- removal ----

std::vector<int> RecordStore::cleanRows(std::vector<int> rows) const
{
    const int n = recordCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](int r) { return r < 0 || r >= n; }), rows.end());
    // Callers mostly pass rows in order already.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

RecordStore::Removal RecordStore::prepareRemoval(const std::vector<int>& gone, bool keep) const
{
    Removal plan;
    // Contiguous spans, first to last.
    for (int r : gone) {
        if (!plan.spans.empty() && plan.spans.back().second + 1 == r)
            plan.spans.back().second = r;
        else
            plan.spans.emplace_back(r, r);
    }
    const std::vector<std::uint32_t>& listedRows = rows();
    if (keep) {
        // Taken for keeps, a record must not point into the arena: those
        // that do are copied now, the others move at the removal.
        plan.taken.resize(gone.size());
        for (std::size_t i = 0; i < gone.size(); ++i) {
            const Record& r = slots_[listedRows[std::size_t(gone[i])]];
            if (r.inArena())
                plan.taken[i] = Record(r);
        }
    }
    if (plan.spans.size() > MaxRemovalSpans) {
        plan.newRowOf.assign(listedRows.size(), -1);
        int next = 0;
        std::size_t g = 0;
        for (std::size_t r = 0; r < listedRows.size(); ++r) {
            if (g < gone.size() && std::size_t(gone[g]) == r)
                ++g;
            else
                plan.newRowOf[r] = next++;
        }
    }
    requireViewRoom(listedRows.size());
    return plan;
}

void RecordStore::removeListed(int first, int last, std::vector<Record>& taken, std::size_t at, bool keep) noexcept
{
    const std::vector<std::uint32_t>& listedRows = rows();
    for (int r = first; r <= last; ++r, ++at) {
        const std::uint32_t s = listedRows[std::size_t(r)];
        if (keep && !slots_[s].inArena())
            taken[at] = std::move(slots_[s]);
        freeSlot(s);
    }
}

void RecordStore::dropGone(std::vector<std::uint32_t>& v) noexcept
{
    v.erase(std::remove_if(v.begin(), v.end(), [&](std::uint32_t s) { return gone_[s]; }), v.end());
}

std::vector<Record> RecordStore::removeRows(const std::vector<int>& gone, bool keep)
{
    if (gone.empty())
        return {};
    Removal plan = prepareRemoval(gone, keep);
    commitRemoval(gone, plan, keep);
    return std::move(plan.taken);
}

void RecordStore::commitRemoval(const std::vector<int>& gone, Removal& plan, bool keep) noexcept
{
    observer_.rowsWillMove();
    std::vector<std::uint32_t>& listedRows = rows();
    if (plan.newRowOf.empty()) {
        // Last span first, so that earlier rows keep their numbers.
        std::size_t end = gone.size();
        for (auto it = plan.spans.rbegin(); it != plan.spans.rend(); ++it) {
            const std::size_t at = end - std::size_t(it->second - it->first + 1);
            observer_.rowsRemoving(it->first, it->second);
            removeListed(it->first, it->second, plan.taken, at, keep);
            listedRows.erase(listedRows.begin() + it->first, listedRows.begin() + it->second + 1);
            observer_.rowsRemoved();
            end = at;
        }
        if (subset_)
            dropGone(order_);
        return;
    }
    observer_.layoutChanging();
    std::size_t at = 0;
    for (const auto& span : plan.spans) {
        removeListed(span.first, span.second, plan.taken, at, keep);
        at += std::size_t(span.second - span.first + 1);
    }
    dropGone(listedRows);
    if (subset_)
        dropGone(order_);
    observer_.layoutChanged(plan.newRowOf);
}

// ---- changes to records ----

bool RecordStore::setRecord(int row, Record&& record)
{
    if (row < 0 || row >= recordCount())
        return false;
    replaceInSlot(slotOf(row), std::move(record));
    return true;
}

bool RecordStore::setField(int row, int column, std::string_view value)
{
    if (row < 0 || row >= recordCount())
        return false;
    const Record& old = record(row);
    const std::size_t n = old.size();
    if (column < 0 || std::size_t(column) >= n)
        return false;
    // value may point into this record or elsewhere in the arena: the new
    // record is built before anything is freed or moved.
    Record rebuilt = editedRecord(old, column, value);
    replaceInSlot(slotOf(row), std::move(rebuilt));
    return true;
}

Record RecordStore::editedRecord(const Record& old, int column, std::string_view value)
{
    const std::size_t n = old.size();
    std::vector<std::string_view> fields(n);
    for (std::size_t i = 0; i < n; ++i)
        fields[i] = i == std::size_t(column) ? value : old.field(i);
    KeptLine kept;
    std::string storage;
    const bool keeps = csv::keptAfterEdit(old, std::size_t(column), value, keptDelimiter_, keptQuote_, storage, kept);
    return arena_.build(fields, keeps ? &kept : nullptr);
}

Record RecordStore::editedRecordIn(RecordArena& arena, const Record& old,
                                   const std::vector<std::string_view>& fields) const
{
    KeptLine kept;
    std::string storage;
    const bool keeps = csv::keptAfterEdit(old, fields, keptDelimiter_, keptQuote_, storage, kept);
    return arena.build(fields, keeps ? &kept : nullptr);
}

// ---- listing ----

void RecordStore::changeListing(std::vector<std::uint32_t> listed, bool subset)
{
    const std::vector<std::uint32_t>& before = rows();
    const std::vector<std::uint32_t>& after = subset ? listed : order_;
    // Both listings keep table order: one walk along it gives every old
    // row its new one (or -1), reading each array front to back. After a
    // sort, slot numbers jump about, and a table by slot would be read at
    // random.
    std::vector<int> newRowOf(before.size());
    std::size_t b = 0;
    std::size_t a = 0;
    for (const std::uint32_t s : order_) {
        const bool stays = a < after.size() && after[a] == s;
        if (b < before.size() && before[b] == s)
            newRowOf[b++] = stays ? int(a) : -1;
        if (stays)
            ++a;
    }
    if (b != before.size() || a != after.size()) {
        // Not both in table order after all: by slot, then.
        std::vector<int> newRowOfSlot(slots_.size(), -1);
        for (std::size_t r = 0; r < after.size(); ++r)
            newRowOfSlot[after[r]] = int(r);
        for (std::size_t r = 0; r < before.size(); ++r)
            newRowOf[r] = newRowOfSlot[before[r]];
    }
    requireViewRoom(after.size());

    observer_.rowsWillMove();
    observer_.layoutChanging();
    // Unlisted records lose their marks: a hidden record is never selected.
    if (markedCount_ > 0)
        for (std::size_t r = 0; r < before.size(); ++r)
            if (newRowOf[r] < 0 && marks_[before[r]]) {
                marks_[before[r]] = false;
                --markedCount_;
            }
    listed_.swap(listed);
    subset_ = subset;
    if (!subset_)
        std::vector<std::uint32_t>().swap(listed_);
    observer_.layoutChanged(newRowOf);
}

void RecordStore::listSubset(const std::vector<bool>& keep)
{
    std::vector<std::uint32_t> listed;
    for (std::size_t p = 0; p < order_.size(); ++p)
        if (p < keep.size() && keep[p])
            listed.push_back(order_[p]);
    changeListing(std::move(listed), true);
}

void RecordStore::listAll()
{
    if (!subset_)
        return;
    changeListing({}, false);
}

// ---- selected marks ----

int RecordStore::setMarked(int first, int last, bool on)
{
    first = std::max(first, 0);
    last = std::min(last, recordCount() - 1);
    int changed = 0;
    const std::vector<std::uint32_t>& listedRows = rows();
    for (int r = first; r <= last; ++r) {
        auto m = marks_[listedRows[std::size_t(r)]];
        if (m != on) {
            m = on;
            ++changed;
        }
    }
    if (on)
        markedCount_ += std::size_t(changed);
    else
        markedCount_ -= std::size_t(changed);
    return changed;
}

void RecordStore::toggleMarked(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, recordCount() - 1);
    const std::vector<std::uint32_t>& listedRows = rows();
    for (int r = first; r <= last; ++r) {
        auto m = marks_[listedRows[std::size_t(r)]];
        m.flip();
        if (m)
            ++markedCount_;
        else
            --markedCount_;
    }
}

void RecordStore::clearMarks()
{
    if (markedCount_ == 0)
        return;
    marks_.assign(marks_.size(), false);
    markedCount_ = 0;
}

int RecordStore::nextMarked(int from) const
{
    const std::vector<std::uint32_t>& listedRows = rows();
    if (markedCount_ == 0)
        return -1;
    for (std::size_t r = std::size_t(std::max(from, 0)); r < listedRows.size(); ++r)
        if (marks_[listedRows[r]])
            return int(r);
    return -1;
}

std::vector<int> RecordStore::markedRows() const
{
    std::vector<int> out;
    if (markedCount_ == 0)
        return out;
    out.reserve(markedCount_);
    const std::vector<std::uint32_t>& listedRows = rows();
    for (std::size_t r = 0; r < listedRows.size(); ++r)
        if (marks_[listedRows[r]])
            out.push_back(int(r));
    return out;
}
