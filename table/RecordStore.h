#pragma once
// The records of one table, without Qt: every Record in table order, the
// listed subset (the rows a view shows), the records' identities, their
// selected marks, their layout in memory (arena, relayout and renumbering)
// and the memory kept free for the view. RecordModel keeps one and turns
// what it reports (Observer) into the model's notifications.
//
// Records live in slots; the listed rows reach them through a row -> slot
// index. Every record is kept in table order (tableCount, tableRecord);
// normally every one is listed, and a subset may be listed instead
// (listSubset, for the filter): the listed rows keep table order. Rows, as
// everywhere, are listed rows.
//
// Running out of memory: every change either is made whole or throws
// (std::bad_alloc, std::length_error) with the store as it was. What it needs
// is allocated first and the memory the view needs for the rows it will be
// told of checked free (requireViewRoom); then the change is made without
// allocating, telling the observer on the way.
//
// Records built here (buildRecord) live in the store's RecordArena. After a
// sort (or when edits left much waste) the records are laid out again in
// table order: at once in a small table, else a slice at a time while the
// program is idle (the owner runs relayoutStep when the observer asks for it),
// so that later walks in table order read memory front to back; it also
// renumbers the slots in table order (identities stay, through two maps kept
// only from then on). A chunk goes back to the system as soon as none of its
// blocks is in a slot any more. Records handed out for keeps (takeRecords)
// are heap copies.

#include "table/PlatformMemory.h"
#include "table/Record.h"
#include "table/RecordArena.h"
#include "table/Workers.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RecordStore {
public:
    // More spans than this in one removal or insertion: one layout change.
    static constexpr std::size_t MaxRemovalSpans = 32;
    // Tables from this many records on are laid out again in idle slices.
    static constexpr std::size_t RelayoutAtOnceBelow = 65536;
    // Records moved per idle slice (a few milliseconds).
    static constexpr std::size_t RelayoutSlice = 16384;
    // ... or fewer: an idle slice ends after this long even so (a busy
    // machine, or records scattered far apart, make them slow).
    static constexpr std::chrono::milliseconds RelayoutSliceTime{5};
    // Idle time before the first slice, and between tries while busy.
    static constexpr int IdleStartMs = 100;
    // Fewer records than this for one thread of a walk over all of them are
    // not worth the thread.
    static constexpr std::size_t SlotsPerThread = 65536;

    // Given when a record enters the table and kept through sorting, moving,
    // filtering and being taken out and put back; never reused until the
    // table is cleared.
    using RecordId = std::uint32_t;
    static constexpr RecordId NoRecord = 0;

    // What changes the listed rows, as it happens: begin/end pairs around
    // each step, with nothing allocated by the store in between.
    class Observer {
    public:
        virtual ~Observer() = default;
        // Rows are about to be inserted, removed or moved.
        virtual void rowsWillMove() = 0;
        virtual void rowsInserting(int first, int last) = 0;
        virtual void rowsInserted() = 0;
        virtual void rowsRemoving(int first, int last) = 0;
        virtual void rowsRemoved() = 0;
        // Rows move all at once; newRowOf gives each old row its new one (-1: gone).
        virtual void layoutChanging() = 0;
        virtual void layoutChanged(const std::vector<int>& newRowOf) = 0;
        // Rows [first, last] show other fields; -1, -1: every row.
        virtual void rowsChanged(int first, int last) = 0;
        // A relayout slice is due after this idle time.
        virtual void relayoutWanted(int ms) noexcept = 0;
    };

    explicit RecordStore(Observer& observer);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Listed rows.
    int recordCount() const { return int(rows().size()); }
    const Record& record(int row) const { return slots_[rows()[std::size_t(row)]]; }
    Record& record(int row) { ++changes_; return slots_[rows()[std::size_t(row)]]; }
    // Every record of the table in table order, listed or not.
    int tableCount() const { return int(order_.size()); }
    const Record& tableRecord(int position) const { return slots_[order_[std::size_t(position)]]; }
    Record& tableRecord(int position) { ++changes_; return slots_[order_[std::size_t(position)]]; }
    // For walks in table order: fetches ahead what reading position p + a
    // few will need (the slot, then the record's block).
    RECORD_PREFETCH void prefetchTable(int position) const noexcept
    {
        const auto p = std::size_t(position);
        if (p + 64 < order_.size())
            __builtin_prefetch(&slots_[order_[p + 64]]);
        if (p + 16 < order_.size())
            slots_[order_[p + 16]].prefetch();
    }
    int unlistedCount() const { return subset_ ? int(order_.size() - listed_.size()) : 0; }
    // Moves on with every change that may alter a record or the table order,
    // and with every writable access to a record; never the same in two
    // stores. Listing, marks and laying records out again leave it: a sort
    // that saw it unchanged knows the table is still in its order.
    std::uint64_t changeCount() const { return changes_; }
    bool subsetListed() const { return subset_; }
    // The first table position (from 0) whose record `holds` is true of, or
    // -1. The records are looked at where they lie in memory, on the
    // loops' threads: after a sort, table order jumps all over it.
    template <class Holds>
    int firstTableWhere(const Holds& holds) const;

    // A record of the fields in the store's arena; with `kept`, the record
    // keeps that much of its line (see KeptLine). Throws std::bad_alloc or
    // std::length_error.
    Record buildRecord(const std::vector<std::string_view>& fields, const KeptLine* kept = nullptr)
    {
        return arena_.build(fields, kept);
    }
    Record buildRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                       std::size_t total, const KeptLine* kept = nullptr)
    {
        return arena_.buildBounds(base, begin, end, n, total, kept);
    }
    // Record `old` with field `column` set to value, in the store's arena;
    // what it keeps of its line follows the edit (csv::keptAfterEdit, in the
    // separators set by the load).
    Record editedRecord(const Record& old, int column, std::string_view value);
    // The same for a record whose fields all may have changed (a replace).
    Record editedRecord(const Record& old, const std::vector<std::string_view>& fields)
    {
        return editedRecordIn(arena_, old, fields);
    }
    // That record built in another arena (a worker's, taken in later with
    // absorbArena): the store is only read, so workers may call it at once.
    Record editedRecordIn(RecordArena& arena, const Record& old, const std::vector<std::string_view>& fields) const;
    void setKeptDialect(char d, char q)
    {
        keptDelimiter_ = d;
        keptQuote_ = q;
    }
    Record buildPaddedRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                             std::size_t total, const KeptLine* kept = nullptr)
    {
        return arena_.buildPadded(base, begin, end, n, total, kept);
    }
    std::size_t arenaBytesUsed() const noexcept { return arena_.bytesUsed(); }
    // Records built in an arena of their own (a chunk of a file read on
    // another thread) become this arena's: room first (throws), then its
    // chunks (see RecordArena::absorb).
    void reserveArenaFor(const RecordArena& part) { arena_.reserveFor(part); }
    void absorbArena(RecordArena& part) noexcept { arena_.absorb(part); }

    // ---- insertion ----
    // Appends the record at the end of the table, listed, telling no one
    // (a bulk insertion with the whole table listed: the owner tells the
    // view of the rows later).
    void appendQuietly(Record&& record);
    // The same for many; arenaBytes: what they take in the arena. Appends
    // all or (throwing) none; the vector is left empty.
    void appendQuietly(std::vector<Record>& records, std::size_t arenaBytes);
    // Takes the quietly appended records from row `from` on out again.
    void dropFrom(int from) noexcept;
    // Inserts the records, in order, before row (row >= count appends).
    // While a subset is listed they go right after the listed record before
    // row in table order (before the first listed record at row 0).
    void insertRecords(int row, std::vector<Record>&& records);
    // Room for that many records in all.
    void reserveRecords(std::size_t count);
    std::size_t capacity() const { return slots_.capacity(); }
    // Empties the store.
    void clear() noexcept;

    // ---- reordering ----
    // New row i holds old row order[i]; unlisted records keep their places.
    void permute(const std::vector<std::uint32_t>& order);
    // New table position i holds old position order[i]; the listed rows
    // follow in the new table order.
    void permuteTable(const std::vector<std::uint32_t>& order);
    // Exchanges two rows' records (false: nothing to do).
    bool swapRows(int a, int b);

    // ---- removal ----
    // Removes the rows (clean: ascending, unique, in range), handing the
    // records back in row order when keep.
    std::vector<Record> removeRows(const std::vector<int>& rows, bool keep);
    // Sorted, unique, in range.
    std::vector<int> cleanRows(std::vector<int> rows) const;

    // ---- changes to records ----
    // Replaces a row's record, or one field of it (false: no such row or field).
    bool setRecord(int row, Record&& record);
    bool setField(int row, int column, std::string_view value);

    // ---- listing ----
    // Lists only the records whose keep entry (by table position) is true;
    // the rest lose their selected marks.
    void listSubset(const std::vector<bool>& keep);
    void listAll();

    // ---- selected marks (by row) ----
    bool isMarked(int row) const { return marks_[slotOf(row)]; }
    int setMarked(int first, int last, bool on);
    void toggleMarked(int first, int last);
    void clearMarks();
    int markedCount() const { return int(markedCount_); }
    int nextMarked(int from) const;
    std::vector<int> markedRows() const;

    // ---- identity ----
    RecordId idAt(int row) const { return idOfSlot(slotOf(row)); }
    int rowOf(RecordId id) const;
    std::vector<int> rowsOf(const std::vector<RecordId>& ids) const;
    // The table position (listed or not) of each record, -1 when it is not
    // in the table: one pass over the table order when they are many.
    std::vector<int> positionsOf(const std::vector<RecordId>& ids) const;
    Record* recordById(RecordId id);
    // Replaces the record, listed or not, keeping the arena's count of live
    // bytes right; tells no one. False when the record is not in the table.
    bool putRecord(RecordId id, Record&& record);
    struct TakenRecord {
        RecordId id = NoRecord;
        Record record;
        // Its place in table order when it was taken.
        int position = -1;
    };
    // Takes the records out of the table, listed or not, in table order.
    // firstRow: the first listed row that went, -1 when none was listed.
    std::vector<TakenRecord> takeRecordsById(const std::vector<RecordId>& ids, int* firstRow = nullptr);
    // Puts taken records back at their places in table order, keeping their
    // identities, listed; returns their rows, ascending.
    std::vector<int> putRecordsBack(std::vector<TakenRecord>&& records);

    // ---- columns: every record rebuilt into a fresh arena ----
    struct ColumnValues {
        std::vector<std::uint32_t> ids; // RecordId of each value
        std::string bytes;
        std::vector<std::uint32_t> ends; // end offset of each value in bytes
    };
    struct Rebuilt {
        RecordArena arena;
        std::vector<Record> records; // in table order
    };
    // Every record with a field inserted before `column`: empty, or a copy of
    // its field at sourceColumn. Throws with the store untouched.
    Rebuilt withColumn(std::size_t column, int sourceColumn) const;
    // The same with the given records' values (the rest empty).
    Rebuilt withColumn(std::size_t column, const ColumnValues& values) const;
    // Every record without its field at column; held: those fields.
    Rebuilt withoutColumn(std::size_t column, ColumnValues& held) const;
    // Takes the rebuilt records in; the old arena goes at once.
    void takeRebuilt(Rebuilt& rebuilt) noexcept;

    // ---- memory for the view ----
    // Throws std::bad_alloc unless the memory the view needs to take that
    // many rows is free now (held already during a bulk insertion).
    void requireViewRoom(std::size_t rows) const;
    // Keeps the room for that many rows (else for `fallback` rows); false
    // when even that could not be had. releaseViewRoom gives it back, for
    // the view to use; retakeViewRoom takes the same again.
    bool holdViewRoom(std::size_t rows, std::size_t fallback);
    void releaseViewRoom() noexcept;
    bool retakeViewRoom() noexcept;
    bool holdsViewRoom() const { return viewRoom_.held(); }

    // ---- layout in table order ----
    bool compact();
    void beginRelayout();
    bool relayoutPending() const { return !retired_.empty(); }
    // Up to `records` records, and no longer than `within` when one is given.
    bool relayoutStep(std::size_t records, std::chrono::milliseconds within = {});
    void compactIfWasteful() noexcept;
    // After a load: the rest of the last chunk costs no memory, and a large
    // table that got many 4 KB pages moves into huge pages while idle.
    void settleAfterLoad();
    std::size_t arenaWaste() const;
    std::size_t payloadBytes() const;

    // Records replaced as one change that may run out of memory part way:
    // each put() keeps the record it replaces until commit(); a rewrite
    // destroyed without commit() puts every one of them back (and tells the
    // observer every row changed). Nothing else may change the store while
    // a rewrite is open.
    class Rewrite {
    public:
        explicit Rewrite(RecordStore& store) : store_(store) { }
        ~Rewrite();
        Rewrite(const Rewrite&) = delete;
        Rewrite& operator=(const Rewrite&) = delete;
        void reserve(std::size_t puts) { old_.reserve(old_.size() + puts); }
        // Throws std::bad_alloc with the record unchanged.
        bool put(RecordId id, Record&& record);
        void commit() noexcept;
        bool isEmpty() const { return old_.empty(); }

    private:
        struct Old {
            std::uint32_t slot;
            std::uint32_t bytes; // its footprint in an arena, 0 on the heap
            Record record;
        };
        RecordStore& store_;
        std::vector<Old> old_;
        bool committed_ = false;
    };

private:
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
    // Room for extra more elements, growing geometrically: single inserts in
    // a loop must not copy the whole index each time.
    template <typename T>
    static void reserveFor(std::vector<T>& v, std::size_t extra)
    {
        const std::size_t want = v.size() + extra;
        if (want > v.capacity())
            v.reserve(std::max(want, v.capacity() * 2));
    }
    const std::vector<std::uint32_t>& rows() const { return subset_ ? listed_ : order_; }
    static std::uint64_t firstChangeCount() noexcept;
    std::vector<std::uint32_t>& rows() { return subset_ ? listed_ : order_; }
    std::uint32_t slotOf(int row) const { return rows()[std::size_t(row)]; }
    std::uint32_t newSlot(Record&& record);
    std::uint32_t slotOfId(RecordId id) const;
    RecordId idOfSlot(std::uint32_t slot) const { return idOfSlot_.empty() ? slot + 1 : idOfSlot_[slot]; }
    void startRenumbering();
    void stopRenumbering() noexcept;
    // Fills a share of the renumbering's tables, up to the budget; true
    // once they are complete (false also when the renumbering stopped).
    bool prepareRenumbering(std::size_t& work, std::size_t budget);
    bool renumberAt(std::size_t p);
    void freeSlot(std::uint32_t slot) noexcept;
    void replaceInSlot(std::uint32_t slot, Record&& record) noexcept;
    void discardBlock(const Record& record) noexcept;
    void discardBlock(const Record& record, std::size_t bytes) noexcept;
    std::size_t positionOf(std::uint32_t slot) const;
    void changeListing(std::vector<std::uint32_t> listed, bool subset);
    void retireArena() noexcept;

    struct Removal {
        std::vector<std::pair<int, int>> spans;
        std::vector<int> newRowOf; // old row -> new row (-1: gone), for a layout change
        std::vector<Record> taken; // when kept: copies of arena records, filled in by the removal
    };
    Removal prepareRemoval(const std::vector<int>& gone, bool keep) const;
    void commitRemoval(const std::vector<int>& gone, Removal& plan, bool keep) noexcept;
    void removeListed(int first, int last, std::vector<Record>& taken, std::size_t at, bool keep) noexcept;
    void dropGone(std::vector<std::uint32_t>& v) noexcept;
    struct Listing {
        std::vector<std::pair<int, int>> spans;
        std::vector<std::uint32_t> merged; // the new listing, for a layout change
        std::vector<int> newRowOf;         // old row -> new row, for a layout change
    };
    Listing prepareListing(const std::vector<int>& places, const std::vector<std::uint32_t>& added) const;
    void commitListing(const std::vector<std::uint32_t>& added, Listing& plan) noexcept;
    template <class FieldsOf>
    Rebuilt rebuild(FieldsOf&& fieldsOf) const;

    Observer& observer_;
    std::uint64_t changes_ = firstChangeCount();
    // Before slots_: its chunks must outlive the records pointing into them.
    RecordArena arena_;
    char keptDelimiter_ = ';';
    char keptQuote_ = 0;
    // Arenas a relayout is moving records out of, freed at its end.
    std::vector<RecordArena> retired_;
    std::size_t relayoutCursor_ = 0; // table position the relayout goes on from
    std::size_t relayoutSweep_ = 0;  // then the slot it goes on from
    bool renumberPending_ = false;   // the relayout (re)starts with renumbering
    bool renumbering_ = false;
    std::vector<std::uint32_t> placeOfSlot_; // table position of each slot, while renumbering
    std::size_t placesFound_ = 0;            // positions looked at for placeOfSlot_
    // The renumbering's tables are filled a slice at a time: entries made so
    // far, of the slot count it began with; idOfSlot_ and slotOfId_ as they
    // will be, while they are still empty.
    std::size_t prepared_ = 0;
    std::size_t renumberSlots_ = 0;
    bool preparingIds_ = false;
    std::vector<std::uint32_t> preparedIds_;
    std::vector<std::uint32_t> preparedSlots_;
    std::size_t arenaLive_ = 0;              // bytes of arena records still in slots
    std::vector<Record> slots_;
    std::vector<bool> marks_; // by slot: a bit each
    // Slots whose record left the table; never reused, so that a slot
    // stands for one identity until the store is cleared.
    std::vector<bool> gone_;
    // Identity of each slot, and slot of each identity (by RecordId - 1),
    // once the slots were renumbered; empty while RecordId = slot + 1.
    std::vector<std::uint32_t> idOfSlot_;
    std::vector<std::uint32_t> slotOfId_;
    std::vector<std::uint32_t> order_;  // every record, table order
    std::vector<std::uint32_t> listed_; // the listed subset, when subset_
    bool subset_ = false;
    std::size_t markedCount_ = 0;
    AddressRoom viewRoom_;
};

template <class Holds>
int RecordStore::firstTableWhere(const Holds& holds) const
{
    const std::size_t n = slots_.size();
    const unsigned threads = unsigned(std::clamp<std::size_t>(n / SlotsPerThread, 1, work::threads()));
    // Slots whose record holds, each thread's in its own list: mostly none.
    std::vector<std::vector<std::uint32_t>> found(threads);
    work::onThreads(threads, [&](unsigned t) {
        const std::size_t from = n * t / threads;
        const std::size_t to = n * (t + 1) / threads;
        for (std::size_t s = from; s < to; ++s)
            if (holds(slots_[s]))
                found[t].push_back(std::uint32_t(s));
    });
    std::vector<bool> hit;
    for (const std::vector<std::uint32_t>& f : found)
        for (const std::uint32_t s : f) {
            if (hit.empty())
                hit.resize(n, false);
            hit[s] = true;
        }
    if (hit.empty())
        return -1;
    // A slot out of the table (gone) is in no position.
    for (std::size_t p = 0; p < order_.size(); ++p)
        if (hit[order_[p]])
            return int(p);
    return -1;
}
