// The store's layout in memory: laying the records out again in table order
// (at once or in idle slices), renumbering the slots on the way, and what
// the arenas hold.

#include "table/RecordStore.h"

#include <algorithm>

// ---- layout in table order ----

bool RecordStore::compact()
{
    if (retired_.empty())
        retired_.push_back(std::move(arena_));
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    relayoutStep(std::size_t(-1));
    return retired_.empty();
}

void RecordStore::beginRelayout()
{
    if (order_.size() < RelayoutAtOnceBelow) {
        compact();
        return;
    }
    if (retired_.empty())
        retired_.push_back(std::move(arena_));
    arena_.setFillsAhead(true);
    // A relayout under way walks the new order from its start; what it moved
    // already stays where it is.
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    observer_.relayoutWanted(IdleStartMs);
}

void RecordStore::startRenumbering()
{
    stopRenumbering();
    // A filtered listing names slots too; its records keep their slots.
    if (subset_)
        return;
    std::size_t inPlace = 0;
    while (inPlace < order_.size() && order_[inPlace] == inPlace)
        ++inPlace;
    if (inPlace == order_.size())
        return;
    // Room only: the slices that follow fill the tables (three of them, the
    // size of the table, would take one slice tens of milliseconds at ten
    // million records).
    try {
        preparingIds_ = idOfSlot_.empty();
        if (preparingIds_) {
            preparedIds_.reserve(slots_.size());
            preparedSlots_.reserve(slots_.size());
        }
        placeOfSlot_.reserve(slots_.size());
    } catch (const std::bad_alloc&) {
        // The slots simply stay as they are.
        stopRenumbering();
        return;
    }
    renumberSlots_ = slots_.size();
    prepared_ = 0;
    placesFound_ = 0;
    renumbering_ = true;
}

bool RecordStore::prepareRenumbering(std::size_t& work, std::size_t budget)
{
    // A slot added meanwhile is not in the tables being made: the slots then
    // stay as they are.
    if (slots_.size() != renumberSlots_) {
        stopRenumbering();
        return false;
    }
    // An entry costs a quarter of a look at a record: three words written in
    // order.
    while (prepared_ < renumberSlots_ && work < budget) {
        const std::size_t left = renumberSlots_ - prepared_;
        const std::size_t room = budget - work;
        const std::size_t n = room > left / 4 ? left : room * 4;
        placeOfSlot_.resize(prepared_ + n, NoSlot);
        if (preparingIds_)
            for (std::size_t s = prepared_; s < prepared_ + n; ++s) {
                preparedIds_.push_back(std::uint32_t(s + 1));
                preparedSlots_.push_back(std::uint32_t(s));
            }
        prepared_ += n;
        work += (n + 3) / 4;
    }
    if (prepared_ < renumberSlots_)
        return false;
    if (preparingIds_) {
        preparingIds_ = false;
        idOfSlot_.swap(preparedIds_);
        slotOfId_.swap(preparedSlots_);
        std::vector<std::uint32_t>().swap(preparedIds_);
        std::vector<std::uint32_t>().swap(preparedSlots_);
    }
    return true;
}

void RecordStore::stopRenumbering() noexcept
{
    renumbering_ = false;
    std::vector<std::uint32_t>().swap(placeOfSlot_);
    std::vector<std::uint32_t>().swap(preparedIds_);
    std::vector<std::uint32_t>().swap(preparedSlots_);
    placesFound_ = 0;
    prepared_ = renumberSlots_ = 0;
    preparingIds_ = false;
}

bool RecordStore::renumberAt(std::size_t p)
{
    const std::uint32_t s = order_[p];
    if (s == p)
        return true;
    const std::size_t total = placeOfSlot_.size();
    if (subset_ || s >= total || p >= total || slots_.size() != total)
        return false;
    // Where the record now in slot p stands in the table; a slot whose
    // record left the table stands nowhere. Changes since the places were
    // found make the entry stale: order_ tells for sure.
    std::uint32_t q = NoSlot;
    if (!gone_[p]) {
        q = placeOfSlot_[p];
        if (q >= order_.size() || order_[q] != p)
            return false;
    }
    std::swap(slots_[p], slots_[s]);
    const bool wasMarked = marks_[p];
    marks_[p] = marks_[s];
    marks_[s] = wasMarked;
    const bool wasGone = gone_[p];
    gone_[p] = gone_[s];
    gone_[s] = wasGone;
    const RecordId idP = idOfSlot_[p];
    const RecordId idS = idOfSlot_[s];
    idOfSlot_[p] = idS;
    idOfSlot_[s] = idP;
    slotOfId_[idS - 1] = std::uint32_t(p);
    slotOfId_[idP - 1] = s;
    order_[p] = std::uint32_t(p);
    if (q != NoSlot)
        order_[q] = s;
    placeOfSlot_[p] = std::uint32_t(p);
    placeOfSlot_[s] = q;
    return true;
}

bool RecordStore::relayoutStep(std::size_t records, std::chrono::milliseconds within)
{
    if (retired_.empty())
        return true;
    // Work done, in record copies; a look at a record that stays is an
    // eighth of one.
    constexpr std::size_t CopyCost = 8;
    std::size_t budget = records > std::size_t(-1) / CopyCost ? std::size_t(-1) : records * CopyCost;
    std::size_t work = 0;
    // The budget runs out early once the time is up, looked at every few
    // records: the move that empties a retired chunk gives it back to the
    // system, which may take milliseconds on its own.
    constexpr std::size_t TimeCheckEvery = 64;
    const auto began = std::chrono::steady_clock::now();
    std::size_t checkAt = TimeCheckEvery;
    const auto spent = [&] {
        if (work >= budget)
            return true;
        if (within.count() <= 0 || work < checkAt)
            return false;
        checkAt = work + TimeCheckEvery;
        if (std::chrono::steady_clock::now() - began < within)
            return false;
        budget = work;
        return true;
    };
    // The slots take table order too, position by position as the records
    // move below (so that this walk and every later one in table order read
    // the slots forwards); first the table place of every slot is found.
    if (renumberPending_) {
        renumberPending_ = false;
        startRenumbering();
    }
    if (renumbering_ && prepared_ < renumberSlots_ && !prepareRenumbering(work, budget)) {
        if (renumbering_)
            return false;
    }
    while (renumbering_ && placesFound_ < order_.size() && !spent()) {
        const std::uint32_t s = order_[placesFound_];
        if (s >= placeOfSlot_.size()) {
            stopRenumbering();
            break;
        }
        placeOfSlot_[s] = std::uint32_t(placesFound_++);
        ++work;
    }
    if (renumbering_ && placesFound_ < order_.size())
        return false;
    // Moves a record out of the retired arenas (or off the heap) into the
    // current one, behind the records moved before it.
    const auto move = [&](std::uint32_t s) {
        Record& r = slots_[s];
        ++work;
        if (r.isNull() || arena_.owns(r))
            return;
        // The same bytes: an arena record's share of the live bytes stays.
        const bool counted = r.inArena();
        Record copy = arena_.copy(r);
        if (!counted)
            arenaLive_ += RecordArena::footprint(copy);
        else
            discardBlock(r); // a retired chunk goes as soon as it is empty
        r = std::move(copy);
        work += CopyCost - 1;
    };
    try {
        // First the records in table order: that is the layout wanted.
        constexpr std::size_t Ahead = 16;
        while (relayoutCursor_ < order_.size() && !spent()) {
            const std::size_t p = relayoutCursor_++;
            if (renumbering_) {
                // What the exchange of slots a few places on will touch.
                if (p + 2 * Ahead < order_.size() && order_[p + 2 * Ahead] < placeOfSlot_.size()) {
                    const std::uint32_t s = order_[p + 2 * Ahead];
                    __builtin_prefetch(&idOfSlot_[s]);
                    __builtin_prefetch(&slots_[s]);
                    __builtin_prefetch(&placeOfSlot_[s]);
                    __builtin_prefetch(&slotOfId_[idOfSlot_[p + 2 * Ahead] - 1]);
                    const std::uint32_t q = p + 2 * Ahead < placeOfSlot_.size() ? placeOfSlot_[p + 2 * Ahead] : NoSlot;
                    if (q < order_.size())
                        __builtin_prefetch(&order_[q]);
                }
                if (p + Ahead < order_.size() && order_[p + Ahead] < placeOfSlot_.size()) {
                    const std::uint32_t s = order_[p + Ahead];
                    __builtin_prefetch(&slotOfId_[idOfSlot_[s] - 1]);
                    slots_[s].prefetch();
                }
                if (!renumberAt(p))
                    stopRenumbering();
                work += 2;
            } else {
                prefetchTable(int(p));
            }
            move(order_[p]);
        }
        if (relayoutCursor_ >= order_.size())
            stopRenumbering();
        // Then every slot, for records that changed places meanwhile.
        while (relayoutCursor_ >= order_.size() && relayoutSweep_ < slots_.size() && !spent())
            move(std::uint32_t(relayoutSweep_++));
    } catch (const std::bad_alloc&) {
        // Without the memory for the new layout the table stays as it is:
        // both layouts hold live records, and the old one is kept.
        stopRenumbering();
        return true;
    }
    if (relayoutCursor_ < order_.size() || relayoutSweep_ < slots_.size())
        return false;
    // No record points into the retired chunks any more.
    retired_.clear();
    arena_.releaseRest();
    arena_.fillHugePagesAlways(false);
    arena_.setFillsAhead(false);
    relayoutCursor_ = relayoutSweep_ = 0;
    return true;
}

std::size_t RecordStore::arenaWaste() const
{
    std::size_t used = arena_.bytesUsed();
    for (const RecordArena& a : retired_)
        used += a.bytesUsed();
    return used - arenaLive_;
}

void RecordStore::compactIfWasteful() noexcept
{
    if (!retired_.empty())
        return;
    const std::size_t waste = arena_.bytesUsed() - arenaLive_;
    if (waste <= arenaLive_ / 2 || waste <= (std::size_t(1) << 20))
        return;
    // Never at once: the caller may be in the middle of an operation. Without
    // the memory to note it the waste simply stays.
    try {
        retired_.push_back(std::move(arena_));
    } catch (const std::bad_alloc&) {
        return;
    }
    arena_.setFillsAhead(true);
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    observer_.relayoutWanted(IdleStartMs);
}

void RecordStore::settleAfterLoad()
{
    arena_.releaseRest();
    // A large table that got many 4 KB pages moves into huge pages while
    // the program is idle (the relayout's slices, as after a sort): closing
    // it then gives back hundreds of pages instead of hundreds of thousands,
    // and the filling of huge pages costs no one a wait.
    constexpr std::size_t From = std::size_t(64) << 20;
    if (!retired_.empty() || arena_.bytesUsed() < From || !arena_.manySmallPages())
        return;
    retired_.push_back(std::move(arena_));
    arena_.fillHugePagesAlways(true);
    arena_.setFillsAhead(true);
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    observer_.relayoutWanted(IdleStartMs);
}

std::size_t RecordStore::payloadBytes() const
{
    std::size_t n = 0;
    for (std::uint32_t s : order_)
        n += slots_[s].blockSize();
    return n;
}
