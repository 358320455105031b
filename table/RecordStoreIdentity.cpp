// Records by identity: finding them, taking them out and putting them back
// at their places (undo), and replacing many as one change.

#include "table/RecordStore.h"

#include <algorithm>
#include <stdexcept>

// ---- record identity ----

int RecordStore::rowOf(RecordId id) const
{
    const std::uint32_t slot = slotOfId(id);
    if (slot == NoSlot)
        return -1;
    const std::vector<std::uint32_t>& listedRows = rows();
    const auto it = std::find(listedRows.begin(), listedRows.end(), slot);
    return it == listedRows.end() ? -1 : int(it - listedRows.begin());
}

std::vector<int> RecordStore::rowsOf(const std::vector<RecordId>& ids) const
{
    std::vector<int> out(ids.size(), -1);
    if (ids.size() < 4) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            out[i] = rowOf(ids[i]);
        return out;
    }
    std::vector<int> rowOfSlot(slots_.size(), -1);
    const std::vector<std::uint32_t>& listedRows = rows();
    for (std::size_t r = 0; r < listedRows.size(); ++r)
        rowOfSlot[listedRows[r]] = int(r);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t slot = slotOfId(ids[i]);
        if (slot != NoSlot)
            out[i] = rowOfSlot[slot];
    }
    return out;
}

std::vector<int> RecordStore::positionsOf(const std::vector<RecordId>& ids) const
{
    std::vector<int> out(ids.size(), -1);
    if (ids.size() < 4) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t slot = slotOfId(ids[i]);
            if (slot != NoSlot)
                out[i] = int(positionOf(slot));
        }
        return out;
    }
    std::vector<int> positionOfSlot(slots_.size(), -1);
    for (std::size_t p = 0; p < order_.size(); ++p)
        positionOfSlot[order_[p]] = int(p);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t slot = slotOfId(ids[i]);
        if (slot != NoSlot)
            out[i] = positionOfSlot[slot];
    }
    return out;
}

Record* RecordStore::recordById(RecordId id)
{
    ++changes_;
    const std::uint32_t slot = slotOfId(id);
    return slot == NoSlot ? nullptr : &slots_[slot];
}

bool RecordStore::putRecord(RecordId id, Record&& record)
{
    const std::uint32_t slot = slotOfId(id);
    if (slot == NoSlot)
        return false;
    replaceInSlot(slot, std::move(record));
    return true;
}

std::vector<RecordStore::TakenRecord> RecordStore::takeRecordsById(const std::vector<RecordId>& ids, int* firstRow)
{
    if (firstRow)
        *firstRow = -1;
    std::vector<unsigned char> wanted(slots_.size(), 0);
    std::size_t count = 0;
    for (RecordId id : ids) {
        const std::uint32_t s = slotOfId(id);
        if (s != NoSlot && !wanted[s]) {
            wanted[s] = 1;
            ++count;
        }
    }
    std::vector<TakenRecord> taken;
    if (count == 0)
        return taken;

    // Everything that needs memory first: the records in table order with
    // their places, the listed ones by row, copies of those that lie in the
    // arena. A failure then leaves the table as it was.
    taken.resize(count);
    std::vector<std::uint32_t> slotOf(count);
    std::vector<int> rows;
    std::size_t k = 0;
    for (std::size_t p = 0; p < order_.size() && k < count; ++p)
        if (wanted[order_[p]]) {
            slotOf[k] = order_[p];
            taken[k].id = idOfSlot(order_[p]);
            taken[k].position = int(p);
            ++k;
        }
    if (subset_) {
        for (std::size_t r = 0; r < listed_.size(); ++r)
            if (wanted[listed_[r]])
                rows.push_back(int(r));
    } else {
        rows.reserve(count);
        for (std::size_t j = 0; j < count; ++j)
            rows.push_back(taken[j].position);
    }
    // Records the listing hides leave the table without a notification.
    std::vector<unsigned char> listed(count, 1);
    if (rows.size() < count) {
        std::vector<unsigned char> isListed(slots_.size(), 0);
        for (int r : rows)
            isListed[listed_[std::size_t(r)]] = 1;
        for (std::size_t j = 0; j < count; ++j) {
            const Record& r = slots_[slotOf[j]];
            if (isListed[slotOf[j]])
                continue;
            listed[j] = 0;
            if (r.inArena())
                taken[j].record = Record(r);
        }
    }
    Removal plan = prepareRemoval(rows, true);

    // The change: nothing allocates from here on.
    if (firstRow && !rows.empty())
        *firstRow = rows.front();
    if (rows.size() < count) {
        for (std::size_t j = 0; j < count; ++j) {
            if (listed[j])
                continue;
            const std::uint32_t s = slotOf[j];
            if (!slots_[s].inArena())
                taken[j].record = std::move(slots_[s]);
            freeSlot(s);
        }
        dropGone(order_);
    }
    if (!rows.empty())
        commitRemoval(rows, plan, true);
    std::size_t next = 0;
    for (std::size_t j = 0; j < count; ++j)
        if (listed[j])
            taken[j].record = std::move(plan.taken[next++]);
    return taken;
}

std::vector<int> RecordStore::putRecordsBack(std::vector<TakenRecord>&& records)
{
    if (records.empty())
        return {};
    const auto byPosition = [](const TakenRecord& a, const TakenRecord& b) { return a.position < b.position; };
    if (!std::is_sorted(records.begin(), records.end(), byPosition)) // as taken, they are
        std::stable_sort(records.begin(), records.end(), byPosition);
    const std::size_t n = records.size();
    if (slots_.size() + n >= NoSlot - 1)
        throw std::length_error("too many records");
    // Places in the table as it will be: each after the one before and no
    // further than the table allows (records may have gone in between).
    const std::size_t before = order_.size();
    std::vector<std::size_t> at(n);
    std::size_t previous = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t want = records[j].position < 0 ? before + j : std::size_t(records[j].position);
        at[j] = std::clamp(want, j == 0 ? 0 : previous + 1, before + j);
        previous = at[j];
    }

    // Everything that needs memory first, so that a failure changes nothing.
    std::vector<std::uint32_t>& listedRows = rows();
    reserveFor(listedRows, n);
    if (subset_)
        reserveFor(order_, n);
    reserveFor(slots_, n);
    reserveFor(marks_, n);
    reserveFor(gone_, n);
    if (!idOfSlot_.empty()) {
        reserveFor(idOfSlot_, n);
        reserveFor(slotOfId_, n);
    }
    // Each record goes back into its own slot, keeping its identity; one
    // whose slot is not free (a foreign or repeated identity) gets a new one.
    std::vector<std::uint32_t> added(n);
    std::vector<unsigned char> own(n, 0);
    {
        std::vector<unsigned char> claimed(slots_.size(), 0);
        auto next = std::uint32_t(slots_.size());
        for (std::size_t j = 0; j < n; ++j) {
            const RecordId id = records[j].id;
            const std::uint32_t s = id == NoRecord || id > slots_.size() ? NoSlot
                                    : slotOfId_.empty()                  ? id - 1
                                                                         : slotOfId_[id - 1];
            if (s != NoSlot && gone_[s] && !claimed[s]) {
                claimed[s] = 1;
                own[j] = 1;
                added[j] = s;
            } else {
                added[j] = next++;
            }
        }
    }
    std::vector<int> places(n);
    std::vector<std::uint32_t> merged;
    if (!subset_) {
        for (std::size_t j = 0; j < n; ++j)
            places[j] = int(at[j]);
    } else {
        // A record's row: the listed records before its table place, plus
        // the records put back before it.
        std::vector<unsigned char> isListed(slots_.size(), 0);
        for (std::uint32_t s : listedRows)
            isListed[s] = 1;
        merged.reserve(before + n);
        std::size_t j = 0;
        int listedSoFar = 0;
        for (std::size_t p = 0; p <= before; ++p) {
            while (j < n && merged.size() == at[j]) {
                places[j] = listedSoFar + int(j);
                merged.push_back(added[j++]);
            }
            if (p < before) {
                merged.push_back(order_[p]);
                listedSoFar += isListed[order_[p]];
            }
        }
    }
    Listing listing = prepareListing(places, added);

    // The change: nothing allocates from here on.
    for (std::size_t j = 0; j < n; ++j) {
        if (own[j]) {
            replaceInSlot(added[j], std::move(records[j].record));
            gone_[added[j]] = false;
        } else {
            newSlot(std::move(records[j].record));
        }
    }
    if (subset_)
        order_.swap(merged);
    commitListing(added, listing);
    return places;
}

RecordStore::Listing RecordStore::prepareListing(const std::vector<int>& places,
                                                 const std::vector<std::uint32_t>& added) const
{
    Listing plan;
    for (int p : places) {
        if (!plan.spans.empty() && plan.spans.back().second + 1 == p)
            plan.spans.back().second = p;
        else
            plan.spans.emplace_back(p, p);
    }
    const std::vector<std::uint32_t>& listedRows = rows();
    if (plan.spans.size() > MaxRemovalSpans) {
        const std::size_t m = listedRows.size();
        plan.merged.reserve(m + added.size());
        std::size_t old = 0;
        std::size_t j = 0;
        for (std::size_t r = 0; r < m + added.size(); ++r) {
            if (j < added.size() && (std::size_t(places[j]) == r || old >= m))
                plan.merged.push_back(added[j++]);
            else
                plan.merged.push_back(listedRows[old++]);
        }
        // Old row r moves down by the records put before it: those j whose
        // place has at most r old rows before it (places[j] - j <= r).
        plan.newRowOf.resize(m);
        std::size_t k = 0;
        for (std::size_t r = 0; r < m; ++r) {
            while (k < places.size() && places[k] - int(k) <= int(r))
                ++k;
            plan.newRowOf[r] = int(r + k);
        }
    }
    requireViewRoom(listedRows.size() + added.size());
    return plan;
}

void RecordStore::commitListing(const std::vector<std::uint32_t>& added, Listing& plan) noexcept
{
    std::vector<std::uint32_t>& listedRows = rows();
    observer_.rowsWillMove();
    if (plan.merged.empty()) {
        // First span first: the rows above each span are then already final.
        std::size_t j = 0;
        for (const auto& [top, bottom] : plan.spans) {
            const int at = std::min(top, int(listedRows.size()));
            const int count = bottom - top + 1;
            observer_.rowsInserting(at, at + count - 1);
            // Within the capacity reserved: no allocation.
            listedRows.insert(listedRows.begin() + at, added.begin() + std::ptrdiff_t(j),
                              added.begin() + std::ptrdiff_t(j) + count);
            j += std::size_t(count);
            observer_.rowsInserted();
        }
        return;
    }
    observer_.layoutChanging();
    listedRows.swap(plan.merged);
    observer_.layoutChanged(plan.newRowOf);
}

// ---- records replaced as one change ----

bool RecordStore::Rewrite::put(RecordId id, Record&& record)
{
    const std::uint32_t slot = store_.slotOfId(id);
    if (slot == NoSlot)
        return false;
    old_.push_back({slot, 0, Record()});
    // The old record is kept whole (its block not discarded): it may come back.
    Record& r = store_.slots_[slot];
    if (r.inArena()) {
        const std::size_t bytes = RecordArena::footprint(r);
        store_.arenaLive_ -= bytes;
        old_.back().bytes = std::uint32_t(bytes);
    }
    if (record.inArena())
        store_.arenaLive_ += RecordArena::footprint(record);
    old_.back().record = std::move(r);
    r = std::move(record);
    return true;
}

void RecordStore::Rewrite::commit() noexcept
{
    committed_ = true;
    for (Old& old : old_) {
        if (old.record.inArena())
            store_.discardBlock(old.record, old.bytes);
        old.record = Record();
    }
    old_.clear();
    store_.compactIfWasteful();
}

RecordStore::Rewrite::~Rewrite()
{
    if (committed_ || old_.empty())
        return;
    // Last first: a record put twice comes back as it was before the first.
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
        Record& r = store_.slots_[it->slot];
        if (r.inArena()) {
            store_.arenaLive_ -= RecordArena::footprint(r);
            store_.discardBlock(r);
        }
        store_.arenaLive_ += it->bytes;
        r = std::move(it->record);
    }
    store_.observer_.rowsChanged(-1, -1);
}
