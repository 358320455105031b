#pragma once
// The table's rows and columns for the views: keeps the records in a
// RecordStore (records, table order, the listed subset, identities, marks,
// layout, the view's memory) and the column titles, answers the view's
// questions for cell text on demand (no other copy exists), and turns what
// the store reports into the model's notifications, each in the window's
// turn (ViewTurn). Rows, as everywhere in the model API, are listed rows.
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
// Relayout slices (see RecordStore) run on a timer only at the event loop's
// top level with no long operation running, so field views taken within one
// operation stay valid through it.
//
// Running out of memory: every change either is made whole or throws
// (std::bad_alloc, std::length_error) with the table and its views as they
// were (see RecordStore).

#include "table/Record.h"
#include "table/RecordStore.h"
#include "table/TextCodec.h"

#include <QAbstractTableModel>

class QTimer;
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordModel : public QAbstractTableModel, private RecordStore::Observer {
    Q_OBJECT
public:
    static constexpr std::size_t DisplayLimit = 254;
    static constexpr std::size_t MaxRemovalSpans = RecordStore::MaxRemovalSpans;
    static constexpr std::size_t RelayoutAtOnceBelow = RecordStore::RelayoutAtOnceBelow;
    static constexpr std::size_t RelayoutSlice = RecordStore::RelayoutSlice;
    static constexpr std::chrono::milliseconds RelayoutSliceTime = RecordStore::RelayoutSliceTime;
    static constexpr int IdleStartMs = RecordStore::IdleStartMs;
    using RecordId = RecordStore::RecordId;
    static constexpr RecordId NoRecord = RecordStore::NoRecord;
    using TakenRecord = RecordStore::TakenRecord;
    using ColumnValues = RecordStore::ColumnValues;

    explicit RecordModel(QObject* parent = nullptr);
    ~RecordModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const RecordStore& store() const { return store_; }
    std::uint64_t changeCount() const { return store_.changeCount(); }

    // Listed rows, those pending in a bulk insertion included.
    int recordCount() const { return store_.recordCount(); }
    const Record& record(int row) const { return store_.record(row); }
    Record& record(int row) { return store_.record(row); }
    // Every record of the table in table order, listed or not.
    int tableCount() const { return store_.tableCount(); }
    const Record& tableRecord(int position) const { return store_.tableRecord(position); }
    Record& tableRecord(int position) { return store_.tableRecord(position); }
    RECORD_PREFETCH void prefetchTable(int position) const noexcept { store_.prefetchTable(position); }
    // Records of the table that are not listed.
    int unlistedCount() const { return store_.unlistedCount(); }

    const std::vector<std::string>& titles() const { return titles_; }
    const std::string& title(int column) const { return titles_[std::size_t(column)]; }
    void setTitle(int column, std::string title);

    // A record of the fields in the table's arena, for insertRecord; with
    // `kept`, the record keeps that much of its line (see KeptLine). Throws
    // std::bad_alloc or std::length_error.
    Record buildRecord(const std::vector<std::string_view>& fields, const KeptLine* kept = nullptr)
    {
        return store_.buildRecord(fields, kept);
    }
    Record buildRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                       std::size_t total, const KeptLine* kept = nullptr)
    {
        return store_.buildRecord(base, begin, end, n, total, kept);
    }
    // Record `old` with field `column` set to value, or with new fields (a
    // replace), in the table's arena (RecordStore::editedRecord).
    Record editedRecord(const Record& old, int column, std::string_view value)
    {
        return store_.editedRecord(old, column, value);
    }
    Record editedRecord(const Record& old, const std::vector<std::string_view>& fields)
    {
        return store_.editedRecord(old, fields);
    }
    // The separators the records' kept lines are in (set by the load).
    void setKeptDialect(char d, char q) { store_.setKeptDialect(d, q); }
    Record buildPaddedRecord(const char* base, const std::size_t* begin, const std::size_t* end, std::size_t n,
                             std::size_t total, const KeptLine* kept = nullptr)
    {
        return store_.buildPaddedRecord(base, begin, end, n, total, kept);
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
    // The same for records built in an arena of their own (a chunk of a file
    // read on another thread): its chunks become the table's with them.
    // Throws as above, and then built keeps its records.
    void appendRecords(std::vector<Record>& records, std::size_t arenaBytes, RecordArena& built);
    // The same, counting what the records take in the arena.
    void appendRecords(std::vector<Record>& records);
    std::size_t arenaBytesUsed() const noexcept { return store_.arenaBytesUsed(); }
    // Makes the chunks of an arena whose records were built on another
    // thread (RecordStore::editedRecordIn) the table's, so that its records
    // can replace the table's. Throws std::bad_alloc, and then takes nothing.
    void takeArena(RecordArena& built)
    {
        store_.reserveArenaFor(built);
        store_.absorbArena(built);
    }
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
    void dropPending() noexcept { store_.dropFrom(announced_); }
    // Throws std::bad_alloc unless the memory the view needs to take that
    // many rows is free now (a bulk insertion holds it already): a change
    // checks it before it is made, so that telling the view cannot fail.
    void requireViewRoom(std::size_t rows) const { store_.requireViewRoom(rows); }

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
    // Given the rows moved in, allocates nothing (it follows a change made).
    void recordsChanged(std::vector<int> rows);

    // Lists only the records of the table whose keep entry (by table
    // position) is true, in table order; the rest stay in the table unlisted,
    // losing their selected marks. Persistent indexes of records still listed
    // follow them; the others become invalid.
    void listSubset(const std::vector<bool>& keep);
    // Lists every record of the table again, in table order.
    void listAll();
    bool subsetListed() const { return store_.subsetListed(); }

    // ---- selected marks (by row) ----
    bool isMarked(int row) const { return store_.isMarked(row); }
    // Sets or clears the mark of rows [first, last]; returns how many changed.
    int setMarked(int first, int last, bool on) { return store_.setMarked(first, last, on); }
    void toggleMarked(int first, int last) { store_.toggleMarked(first, last); }
    void clearMarks() { store_.clearMarks(); }
    int markedCount() const { return store_.markedCount(); }
    // The first marked row at or after from, or -1.
    int nextMarked(int from) const { return store_.nextMarked(from); }
    // Every marked row, ascending.
    std::vector<int> markedRows() const { return store_.markedRows(); }

    // How field and title bytes are shown (the document's encoding).
    const text::Encoding& encoding() const { return encoding_; }
    void setEncoding(const text::Encoding& encoding);

    // Bytes the table holds (record blocks, for the benchmark's accounting).
    std::size_t payloadBytes() const { return store_.payloadBytes(); }

    // ---- record identity, for undo (see RecordStore) ----
    RecordId idAt(int row) const { return store_.idAt(row); }
    // The row listing the record, -1 when it is unlisted or gone.
    int rowOf(RecordId id) const { return store_.rowOf(id); }
    // rowOf for each record, in one pass over the listing when they are many.
    std::vector<int> rowsOf(const std::vector<RecordId>& ids) const { return store_.rowsOf(ids); }
    // The table position (listed or not) of each record, -1 when it is not
    // in the table: one pass over the table order when they are many.
    std::vector<int> positionsOf(const std::vector<RecordId>& ids) const { return store_.positionsOf(ids); }
    // The record, listed or not; nullptr when it is not in the table.
    Record* recordById(RecordId id) { return store_.recordById(id); }
    // Replaces the record, listed or not, keeping the arena's count of live
    // bytes right (assigning through recordById or record(row) does not);
    // tells the view nothing: a batch ends with recordsChanged. False when
    // the record is not in the table.
    bool putRecord(RecordId id, Record&& record) { return store_.putRecord(id, std::move(record)); }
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
    // Lays every record out again in table order in a fresh arena, now.
    // False when memory ran out (the table stays as it is, readable). Field
    // views into the records, and references to them, become invalid.
    bool compact();
    // Starts laying the records out again in table order: at once in a small
    // table, else in idle slices. A relayout already running starts over
    // from the first record (records already moved stay).
    void beginRelayout() { store_.beginRelayout(); }
    bool relayoutPending() const { return store_.relayoutPending(); }
    // Moves up to `records` records into the new layout (in no longer than
    // `within`, when given); at the end frees the old chunks. True when the
    // relayout is over (or none was pending).
    bool relayoutStep(std::size_t records, std::chrono::milliseconds within = {})
    {
        return store_.relayoutStep(records, within);
    }
    // Starts a relayout when edits or removals left more dead bytes in the
    // arena than half the live ones.
    void compactIfWasteful() noexcept { store_.compactIfWasteful(); }
    // Dead bytes in the arenas (edited, removed or moved records).
    std::size_t arenaWaste() const { return store_.arenaWaste(); }

    // Records replaced as one change (see RecordStore::Rewrite); a rewrite
    // that ends without commit() tells the view every row changed.
    class Rewrite : public RecordStore::Rewrite {
    public:
        explicit Rewrite(RecordModel& model) : RecordStore::Rewrite(model.store_) {}
    };

signals:
    // A removal, insertion or listing change is about to move rows: the
    // selection model settles its pending range on the rows as they stand.
    void rowsAboutToMove();
    // A column is about to be removed: the cell deselection Qt sends for it
    // is no row's deselection.
    void columnAboutToGo();

private:
    // What the store reports, told to the views in their turn.
    void rowsWillMove() override;
    void rowsInserting(int first, int last) override;
    void rowsInserted() override;
    void rowsRemoving(int first, int last) override;
    void rowsRemoved() override;
    void layoutChanging() override;
    void layoutChanged(const std::vector<int>& newRowOf) override;
    void rowsChanged(int first, int last) override;
    void relayoutWanted(int ms) noexcept override;

    void flushPending();
    // Takes in the rebuilt records with a new column `column`.
    void commitColumn(int column, std::string title, RecordStore::Rebuilt& rebuilt);
    void relayoutWhenIdle();

    RecordStore store_;
    std::vector<std::string> titles_;
    int announced_ = 0; // rows the view has been told of
    int bulkDepth_ = 0;
    bool viewRoomLost_ = false;
    // The hint of the next layout change (a reordering is a sort's).
    QAbstractItemModel::LayoutChangeHint layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
    QTimer* relayoutTimer_ = nullptr;
    text::Encoding encoding_;
};
