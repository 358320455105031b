#pragma once
// The table's rows and columns: owns every Record and the column titles and
// answers the view's questions for cell text on demand (no other copy exists).
//
// Records live in a store of slots; the rows the view lists reach them through
// a row -> slot index. Every record of the table is kept in table order
// (tableCount(), tableRecord()); normally every one is listed, and a subset
// may be listed instead (listSubset(), for the filter): the listed rows keep
// table order. Rows, as everywhere in the model API, are listed rows.
//
// Bulk changes are one index update and as few notifications as the change
// allows:
//   insertRecords(row, records)   one beginInsertRows
//   removeRows(rows) / takeRows   one beginRemoveRows per contiguous span, or a
//                                 layout change when the spans are many
//   swapRows(a, b)                two row dataChanged
//   permute(order)                one layout change; persistent indexes follow
//   recordsChanged(rows)          one dataChanged per run of neighbouring rows
// Editing a record in place through record(row) is allowed; tell the model
// with recordChanged/recordsChanged (or use setRecord/setField).
//
// Records built by the model (buildRecord, setField) live in its RecordArena.
// After a sort (or when edits left much waste) the records are laid out again
// in table order: at once in a small table, else a slice at a time while the
// program is idle (beginRelayout), so that the sort does not wait for it and
// later walks in table order (a save, the next sort) read memory front to
// back; it also renumbers the slots in table order (identities stay,
// through two maps kept only from then on). Relayout slices run only at the
// event loop's top level with no long operation running, so field views
// taken within one operation stay valid through it. A chunk goes back to the
// system as soon as none of its blocks is in a slot any more (moved by a
// relayout, edited or removed): editing every record leaves no second copy
// of the table behind. Records handed out for keeps (takeRows) are heap
// copies.
//
// Running out of memory: every change either is made whole or throws
// (std::bad_alloc, std::length_error) with the table and its views as they
// were. What it needs is allocated first, the memory the view needs for the
// rows it will be told of checked free (requireViewRoom), then the change is
// made without allocating and the view told in its turn (ViewTurn).
//
// Each record also carries a selected mark, kept here so that it follows its
// record through sorting, moving and filtering at no cost; the view's
// selection model (RecordSelectionModel) is built on it.

#include "table/Record.h"
#include "table/RecordArena.h"
#include "table/TextCodec.h"

#include <QAbstractTableModel>

class QTimer;
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::size_t DisplayLimit = 254;
    // More spans than this in one removal: one layout change instead.
    static constexpr std::size_t MaxRemovalSpans = 32;

    explicit RecordModel(QObject* parent = nullptr);
    ~RecordModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Listed rows, those pending in a bulk insertion included.
    int recordCount() const { return int(rows().size()); }
    const Record& record(int row) const { return slots_[rows()[std::size_t(row)]]; }
    Record& record(int row) { return slots_[rows()[std::size_t(row)]]; }

    // Every record of the table in table order, listed or not.
    int tableCount() const { return int(order_.size()); }
    const Record& tableRecord(int position) const { return slots_[order_[std::size_t(position)]]; }
    Record& tableRecord(int position) { return slots_[order_[std::size_t(position)]]; }
    // For walks in table order: fetches ahead what reading position p + a
    // few will need (the slot, then the record's block), so that the walk
    // waits for memory less.
    void prefetchTable(int position) const noexcept
    {
        const auto p = std::size_t(position);
        if (p + 64 < order_.size())
            __builtin_prefetch(&slots_[order_[p + 64]]);
        if (p + 16 < order_.size())
            slots_[order_[p + 16]].prefetch();
    }
    // Records of the table that are not listed.
    int unlistedCount() const { return subset_ ? int(order_.size() - listed_.size()) : 0; }

    const std::vector<std::string>& titles() const { return titles_; }
    const std::string& title(int column) const { return titles_[std::size_t(column)]; }
    void setTitle(int column, std::string title);

    // A record of the fields in the table's arena, for insertRecord.
    // Throws std::bad_alloc or std::length_error.
    // With `kept`, the record keeps that much of its line (see KeptLine).
    Record buildRecord(const std::vector<std::string_view>& fields, const KeptLine* kept = nullptr)
    {
        return arena_.build(fields, kept);
    }
    // The same from field bounds in a line (RecordArena::buildBounds).
    Record buildRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                       std::size_t total, const KeptLine* kept = nullptr)
    {
        return arena_.buildBounds(base, begin, end, n, total, kept);
    }
    // Record `old` with field `column` set to value, in the table's arena;
    // what it keeps of its line follows the edit (csv::keptAfterEdit, in the
    // separators set here by the load).
    Record editedRecord(const Record& old, int column, std::string_view value);
    // The same for a record whose fields all may have changed (a replace).
    Record editedRecord(const Record& old, const std::vector<std::string_view>& fields);
    void setKeptDialect(char d, char q)
    {
        keptDelimiter_ = d;
        keptQuote_ = q;
    }
    // The same from bounds into bytes readable 16 bytes past every field (RecordArena::buildPadded).
    Record buildPaddedRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                             std::size_t total)
    {
        return arena_.buildPadded(base, begin, end, n, total);
    }

    // Inserts at row (row >= count appends). Outside a bulk insertion the view
    // is told at once; inside one, appended rows wait until endBulkInsert.
    void insertRecord(int row, Record&& record);
    // Inserts the records, in order, before row (row >= count appends).
    // While a subset is listed they go right after the listed record before
    // row in table order (before the first listed record at row 0).
    void insertRecords(int row, std::vector<Record>&& records);
    // Appends the records (left empty) at the end: inside a bulk insertion
    // with the whole table listed one step for all of them, else as
    // insertRecords. arenaBytes: what they take in the table's arena (how
    // much arenaBytesUsed() grew while they were built). Throws
    // std::bad_alloc or std::length_error, and then appends none of them.
    void appendRecords(std::vector<Record>& records, std::size_t arenaBytes);
    // The same, counting what the records take in the arena.
    void appendRecords(std::vector<Record>& records);
    std::size_t arenaBytesUsed() const noexcept { return arena_.bytesUsed(); }
    // Room for that many records in all, so that a load that knows about how
    // many records come does not grow its index step by step.
    void reserveRecords(std::size_t count);
    // Removes every row and every column.
    void clearAll();
    // Column changes reach every record of the table, listed or not, and
    // tell the view with column notifications (no reset), so the other
    // columns keep their widths, places and the selection.
    // Inserts a column before `column`: each record's new field is empty, or
    // a copy of its field at sourceColumn (an index before the insertion).
    void insertColumn(int column, std::string title, int sourceColumn = -1);
    // The same, with the fields of the given records (the rest empty).
    struct ColumnValues {
        std::vector<std::uint32_t> ids; // RecordId of each value
        std::string bytes;
        std::vector<std::uint32_t> ends; // end offset of each value in bytes
    };
    void insertColumn(int column, std::string title, const ColumnValues& values);
    // Removes the column, handing back every record's field of it.
    ColumnValues removeColumn(int column);
    // Replaces the columns of an empty-columned table.
    void setColumns(std::vector<std::string> titles);

    // While a bulk insertion runs, appends cost no view notification; the
    // whole batch is announced once at the end.
    void beginBulkInsert();
    void endBulkInsert();
    bool inBulkInsert() const { return bulkDepth_ > 0; }
    // A bulk insert that reserved room for its records (reserveRecords) also
    // keeps memory free for the view, which cannot survive memory running out
    // while it takes new rows: that memory is given back each time the view
    // is told of rows and taken again after. False once it could not be taken
    // again: memory is that short, and the insert stops there.
    bool keepsViewRoom() const { return !viewRoomLost_; }
    // Tells the view of the rows appended so far in a bulk insertion.
    void announcePending() { flushPending(); }
    // Takes the rows appended so far in a bulk insertion, of which the view
    // was not told yet, out again (an import that ran out of memory).
    void dropPending() noexcept;
    // Throws std::bad_alloc unless the memory the view needs to take that
    // many rows is free now (a bulk insertion holds it already): a change
    // checks it before it is made, so that telling the view cannot fail.
    void requireViewRoom(std::size_t rows) const;

    // Reorders the listed rows: new row i holds old row order[i]. Persistent
    // indexes (the current index among them) follow their records, and so do
    // the selected marks. Unlisted records keep their places in table order.
    void permute(const std::vector<std::uint32_t>& order);
    // Reorders every record of the table, listed or not: new table position i
    // holds old position order[i]; the listed rows follow in the new table
    // order. Persistent indexes and selected marks follow their records.
    void permuteTable(const std::vector<std::uint32_t>& order);

    // Removes rows [row, row + count).
    void removeRecords(int row, int count);
    // Removes the given rows (any order; duplicates and rows out of range are
    // ignored).
    void removeRows(std::vector<int> rows);
    // The same, handing the removed records back in row order (for undo).
    std::vector<Record> takeRows(std::vector<int> rows);
    // Exchanges two rows' records.
    void swapRows(int a, int b);

    // Replaces a row's record, or one field of it.
    void setRecord(int row, Record&& record);
    void setField(int row, int column, std::string_view value);
    // A row's record was changed in place through record(row).
    void recordChanged(int row);
    void recordsChanged(std::vector<int> rows);

    // Lists only the records of the table whose keep entry (by table
    // position) is true, in table order; the rest stay in the table unlisted,
    // losing their selected marks. Persistent indexes of records still listed
    // follow them; the others become invalid.
    void listSubset(const std::vector<bool>& keep);
    // Lists every record of the table again, in table order.
    void listAll();
    bool subsetListed() const { return subset_; }

    // ---- selected marks (by row) ----
    bool isMarked(int row) const { return marks_[slotOf(row)]; }
    // Sets or clears the mark of rows [first, last]; returns how many changed.
    int setMarked(int first, int last, bool on);
    void toggleMarked(int first, int last);
    void clearMarks();
    int markedCount() const { return int(markedCount_); }
    // The first marked row at or after from, or -1.
    int nextMarked(int from) const;
    // Every marked row, ascending.
    std::vector<int> markedRows() const;

    // How field and title bytes are shown (the document's encoding).
    const text::Encoding& encoding() const { return encoding_; }
    void setEncoding(const text::Encoding& encoding);

    // Bytes the table holds (record blocks, for the benchmark's accounting).
    std::size_t payloadBytes() const;

    // ---- record identity, for undo ----
    // Given when a record enters the table and kept through sorting, moving,
    // filtering and being taken out and put back; never reused until the
    // table is cleared.
    using RecordId = std::uint32_t;
    static constexpr RecordId NoRecord = 0;
    RecordId idAt(int row) const { return idOfSlot(slotOf(row)); }
    // The row listing the record, -1 when it is unlisted or gone.
    int rowOf(RecordId id) const;
    // rowOf for each record, in one pass over the listing when they are many.
    std::vector<int> rowsOf(const std::vector<RecordId>& ids) const;
    // The record, listed or not; nullptr when it is not in the table.
    Record* recordById(RecordId id);
    // Replaces the record, listed or not, keeping the arena's count of live
    // bytes right (assigning through recordById or record(row) does not);
    // tells the view nothing: a batch ends with recordsChanged. False when
    // the record is not in the table.
    bool putRecord(RecordId id, Record&& record);
    struct TakenRecord {
        RecordId id = NoRecord;
        Record record;
        // Its place in table order when it was taken.
        int position = -1;
    };
    // takeRows with the records' identities and table places.
    std::vector<TakenRecord> takeRecords(std::vector<int> rows);
    // Takes the records out of the table, listed or not (ids not in the
    // table are passed over), handing them back in table order. firstRow:
    // the first listed row that went, -1 when none was listed.
    std::vector<TakenRecord> takeRecordsById(const std::vector<RecordId>& ids, int* firstRow = nullptr);
    // Puts taken records back at their places in table order (as they stood
    // when taken: records taken together come back together), keeping their
    // identities. They are listed, a subset being listed or not; returns
    // their rows, ascending. One insertion per contiguous span of rows when
    // the spans are few, else one layout change.
    std::vector<int> putRecordsBack(std::vector<TakenRecord>&& records);

    // ---- layout in table order ----
    // Tables from this many records on are laid out again in idle slices.
    static constexpr std::size_t RelayoutAtOnceBelow = 65536;
    // Records moved per idle slice (a few milliseconds).
    static constexpr std::size_t RelayoutSlice = 16384;
    // Idle time before the first slice, and between tries while busy.
    static constexpr int IdleStartMs = 100;
    // Lays every record out again in table order in a fresh arena, now.
    // False when memory ran out (the table stays as it is, readable). Field
    // views into the records, and references to them, become invalid.
    bool compact();
    // Starts laying the records out again in table order: at once in a small
    // table, else in idle slices. A relayout already running starts over
    // from the first record (records already moved stay).
    void beginRelayout();
    bool relayoutPending() const { return !retired_.empty(); }
    // Moves up to `records` records into the new layout; at the end frees
    // the old chunks. True when the relayout is over (or none was pending).
    bool relayoutStep(std::size_t records);
    // Starts a relayout when edits or removals left more dead bytes in the
    // arena than half the live ones.
    void compactIfWasteful() noexcept;

    // Records replaced as one change that may run out of memory part way:
    // each put() keeps the record it replaces until commit(); a rewrite
    // destroyed without commit() puts every one of them back (and tells the
    // view), so the table is as before it. The old blocks stay valid until
    // then: field views into them may be held. Nothing else may change the
    // table while a rewrite is open.
    class Rewrite {
    public:
        explicit Rewrite(RecordModel& model) : model_(model) {}
        ~Rewrite();
        Rewrite(const Rewrite&) = delete;
        Rewrite& operator=(const Rewrite&) = delete;
        // Room for that many more puts without allocating.
        void reserve(std::size_t puts) { old_.reserve(old_.size() + puts); }
        // Replaces the record (listed or not); false when it is not in the
        // table. Throws std::bad_alloc with the record unchanged.
        bool put(RecordId id, Record&& record);
        // The new records stay; the old ones go.
        void commit() noexcept;
        bool isEmpty() const { return old_.empty(); }

    private:
        RecordModel& model_;
        struct Old {
            std::uint32_t slot;
            std::uint32_t bytes; // its footprint in an arena, 0 on the heap
            Record record;
        };
        std::vector<Old> old_; // the record each put replaced
        bool committed_ = false;
    };
    // Dead bytes in the arenas (edited, removed or moved records).
    std::size_t arenaWaste() const;

signals:
    // A removal, insertion or listing change is about to move rows: the
    // selection model settles its pending range on the rows as they stand.
    void rowsAboutToMove();
    // A column is about to be removed: the cell deselection Qt sends for it
    // is no row's deselection.
    void columnAboutToGo();

private:
    const std::vector<std::uint32_t>& rows() const { return subset_ ? listed_ : order_; }
    std::vector<std::uint32_t>& rows() { return subset_ ? listed_ : order_; }
    // The store slot of a row. A relayout renumbers the slots; what stays
    // is the record's identity (idAt).
    std::uint32_t slotOf(int row) const { return rows()[std::size_t(row)]; }
    void flushPending();
    void scheduleRelayout(int ms) noexcept;
    std::uint32_t newSlot(Record&& record);
    // The live slot of an identity, or NoSlot.
    std::uint32_t slotOfId(RecordId id) const;
    RecordId idOfSlot(std::uint32_t slot) const { return idOfSlot_.empty() ? slot + 1 : idOfSlot_[slot]; }
    // Renumbering the slots in table order, a part of the relayout: the
    // record at table position p is exchanged into slot p as the relayout
    // passes p, so that a walk in table order reads the slots front to back.
    // Identities stay, through the identity maps (made when first needed).
    // Every state in between is a whole table; changes in between only make
    // the renumbering stop early (renumberAt finds out).
    void startRenumbering();
    void stopRenumbering() noexcept;
    // False when the places found are out of date (the table changed).
    bool renumberAt(std::size_t p);
    void freeSlot(std::uint32_t slot);
    // Puts a record into a slot, keeping the arena's accounting.
    void replaceInSlot(std::uint32_t slot, Record&& record);
    // The block left its slot: tells the arena holding it (see
    // RecordArena::discard).
    void discardBlock(const Record& record) noexcept;
    void discardBlock(const Record& record, std::size_t bytes) noexcept;
    // Normalises a row list: sorted, unique, in range.
    std::vector<int> cleanRows(std::vector<int> rows) const;
    std::vector<Record> removeCleanRows(const std::vector<int>& rows, bool keep);
    // A removal of listed rows (clean, ascending) in two halves: what needs
    // memory (the plan: may throw), then the change and its notifications
    // (allocates nothing of its own).
    struct Removal {
        std::vector<std::pair<int, int>> spans;
        std::vector<int> newRowOf; // old row -> new row (-1: gone), for a layout change
        std::vector<Record> taken; // when kept: copies of arena records, filled in by the removal
    };
    Removal prepareRemoval(const std::vector<int>& gone, bool keep) const;
    void commitRemoval(const std::vector<int>& gone, Removal& plan, bool keep) noexcept;
    void removeListed(int first, int last, std::vector<Record>& taken, std::size_t at, bool keep) noexcept;
    // Drops the slots of records that left the table.
    void dropGone(std::vector<std::uint32_t>& v) noexcept;
    // Table position of a listed slot.
    std::size_t positionOf(std::uint32_t slot) const;
    void changeListing(std::vector<std::uint32_t> listed, bool subset);
    // Inserts the slots into the listing so that slot j stands at row
    // places[j] (ascending) afterwards, with the notifications; while a subset
    // is listed the caller has put them into table order already. Prepared
    // (may throw), then made (allocates nothing of its own).
    struct Listing {
        std::vector<std::pair<int, int>> spans;
        std::vector<std::uint32_t> merged; // the new listing, for a layout change
        std::vector<int> before;           // places[j] - j, for a layout change
    };
    Listing prepareListing(const std::vector<int>& places, const std::vector<std::uint32_t>& added) const;
    void commitListing(const std::vector<int>& places, const std::vector<std::uint32_t>& added,
                       Listing& plan) noexcept;
    // Every record of the table rebuilt into a fresh arena from the fields
    // fieldsOf(slot, views) leaves in views (throws std::bad_alloc,
    // std::length_error; the table is untouched), then taken in, in table
    // order, the old arena freed at once.
    struct Rebuilt {
        RecordArena arena;
        std::vector<Record> records;
    };
    template <class FieldsOf>
    Rebuilt rebuildRecords(FieldsOf&& fieldsOf) const;
    void takeRebuilt(Rebuilt& rebuilt) noexcept;
    // Takes in the rebuilt records with a new column `column`.
    void commitColumn(int column, std::string title, Rebuilt& rebuilt);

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
    QTimer* relayoutTimer_ = nullptr;
    void relayoutWhenIdle();
    void relayoutIntoHugePages();
    std::size_t arenaLive_ = 0; // bytes of arena records still in slots
    std::vector<Record> slots_;
    std::vector<bool> marks_; // by slot: a bit each (a byte would be a share of the table's memory)
    // Slots whose record left the table. Slots are never reused, so that a
    // slot stands for one identity until the table is cleared.
    std::vector<bool> gone_;
    // Identity of each slot, and slot of each identity (by RecordId - 1),
    // once the slots were renumbered; empty while RecordId = slot + 1 (a
    // table never sorted needs no maps).
    std::vector<std::uint32_t> idOfSlot_;
    std::vector<std::uint32_t> slotOfId_;
    std::vector<std::uint32_t> order_; // every record, table order
    std::vector<std::uint32_t> listed_; // the listed subset, when subset_
    bool subset_ = false;
    std::size_t markedCount_ = 0;
    std::vector<std::string> titles_;
    int announced_ = 0; // rows the view has been told of
    int bulkDepth_ = 0;
    // The memory kept free for the view during a bulk insert (see keepsViewRoom).
    void holdViewRoom(std::size_t rows);
    bool mapViewRoom(std::size_t bytes) noexcept;
    void releaseViewRoom() noexcept;
    void* viewRoom_ = nullptr;
    std::size_t viewRoomBytes_ = 0;
    bool viewRoomLost_ = false;
    text::Encoding encoding_;
};
