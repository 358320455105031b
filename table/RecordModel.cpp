/*
 * Shows the records of a store to Qt views as a flat table with one column per title. Changes go
 * to the store, which reports back through calls such as rowsInserting and layoutChanged, and
 * these become the signals Qt expects. announced_ is the number of rows the views know of; it
 * falls behind the store while a bulk insert appends quietly, and flushPending closes the gap.
 * Operations that move, remove or list rows flush first, so that row numbers mean the same to the
 * store and the views. Signals go out while a ViewTurn is in scope.
 */
#include "table/RecordModel.h"

#include "base/CProgressDlg.h"
#include "table/TextCodec.h"
#include "table/ViewTurn.h"

#include <QThread>
#include <QTimer>
#include <algorithm>

RecordModel::RecordModel(QObject* parent)
    : QAbstractTableModel(parent)
    , store_(*this)
    , relayoutTimer_(new QTimer(this))
{
    // relayoutWhenIdle starts the timer again itself while work is left, so one shot at a time is
    // enough.
    relayoutTimer_->setSingleShot(true);
    connect(relayoutTimer_, &QTimer::timeout, this, &RecordModel::relayoutWhenIdle);
}

RecordModel::~RecordModel() = default;

// Counts only announced rows: a view must not meet a row before beginInsertRows has told of it.
// The table is flat, so a valid parent has no rows.
int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : announced_;
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= announced_)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // The field is cut before it is converted, so a very long one costs no more than its first
        // part to show.
        const std::string_view f = record(index.row()).field(std::size_t(index.column()));
        return text::toCellText(encoding_.cut(f, DisplayLimit), encoding_);
    }
    return QVariant();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < int(titles_.size()))
        return encoding_.decode(encoding_.cut(titles_[std::size_t(section)], DisplayLimit));
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The stored bytes stay as they are and only their reading changes, so it is enough to have the
// views ask for titles and cells again. Without rows or columns there is no valid index to signal
// with.
void RecordModel::setEncoding(const text::Encoding& encoding)
{
    if (encoding == encoding_)
        return;
    encoding_ = encoding;
    ViewTurn turn;
    if (!titles_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(titles_.size()) - 1);
    if (announced_ > 0 && !titles_.empty())
        emit dataChanged(index(0, 0), index(announced_ - 1, int(titles_.size()) - 1), {Qt::DisplayRole});
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void RecordModel::setTitle(int column, std::string title)
{
    titles_[std::size_t(column)] = std::move(title);
    ViewTurn turn;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// ---- what the store reports ----

void RecordModel::rowsWillMove()
{
    ViewTurn turn;
    emit rowsAboutToMove();
}

void RecordModel::rowsInserting(int first, int last)
{
    // announced_ keeps the old count until rowsInserted, as Qt expects rowCount to grow only
    // between the begin and end calls.
    ViewTurn turn;
    beginInsertRows(QModelIndex(), first, last);
}

void RecordModel::rowsInserted()
{
    ViewTurn turn;
    // The count is taken before endInsertRows, because views ask for rowCount as soon as that
    // signal arrives.
    announced_ = store_.recordCount();
    endInsertRows();
}

void RecordModel::rowsRemoving(int first, int last)
{
    ViewTurn turn;
    beginRemoveRows(QModelIndex(), first, last);
}

void RecordModel::rowsRemoved()
{
    ViewTurn turn;
    // As with insertion, the new count has to be in place before the views hear that the rows are
    // gone.
    announced_ = store_.recordCount();
    endRemoveRows();
}

// layoutHint_ is set around the store call by permute, permuteTable and putRecordsBack; other
// layout changes go out without a hint.
void RecordModel::layoutChanging()
{
    ViewTurn turn;
    emit layoutAboutToBeChanged({}, layoutHint_);
}

// newRowOf gives the new row for each old one, negative for a record that is no longer listed.
// With 2, 0, -1 an index on row 0 moves to row 2, and one on row 2 becomes invalid.
void RecordModel::layoutChanged(const std::vector<int>& newRowOf)
{
    ViewTurn turn;
    // Must come before the index calls below: index checks the row against rowCount and returns an
    // invalid index for one beyond it.
    announced_ = store_.recordCount();
    // Persistent indexes (the current index among them) stay on their records.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            const auto old = std::size_t(i.row());
            const int r = old < newRowOf.size() ? newRowOf[old] : -1;
            to.append(r >= 0 ? index(r, i.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
    }
    // Named with its class because this class's own layoutChanged hides the signal.
    emit QAbstractItemModel::layoutChanged({}, layoutHint_);
}

void RecordModel::rowsChanged(int first, int last)
{
    ViewTurn turn;
    // A negative first row stands for the whole table.
    if (first < 0) {
        if (announced_ > 0 && !titles_.empty())
            emit dataChanged(index(0, 0), index(announced_ - 1, int(titles_.size()) - 1));
        return;
    }
    const int lastColumn = std::max(columnCount() - 1, 0);
    emit dataChanged(index(first, 0), index(last, lastColumn));
}

// Starting a timer that already runs restarts it, so the latest request sets the delay.
void RecordModel::relayoutWanted(int ms) noexcept
{
    // The event loop's bookkeeping of the timer, as the window's own: its turn.
    ViewTurn turn;
    try {
        relayoutTimer_->start(ms);
    } catch (...) {
        // No timer: the relayout waits for the next edit or sort to start it.
    }
}

// ---- insertion ----

void RecordModel::insertRecord(int row, Record&& record)
{
    const int count = recordCount();
    // A row out of range means the end of the table.
    if (row < 0 || row > count)
        row = count;
    // Within a bulk insert a record at the end is stored without a signal and waits for
    // flushPending. While a subset is listed this way is closed, and the record goes through the
    // ordinary insertion.
    if (bulkDepth_ > 0 && row == count && !store_.subsetListed()) {
        store_.appendQuietly(std::move(record));
        return;
    }
    std::vector<Record> one;
    one.push_back(std::move(record));
    insertRecords(row, std::move(one));
}

void RecordModel::insertRecords(int row, std::vector<Record>&& records)
{
    // Rows still pending are announced first; otherwise the store would report an insertion to
    // views that know fewer rows than it counts from.
    flushPending();
    store_.insertRecords(row, std::move(records));
}

void RecordModel::appendRecords(std::vector<Record>& records, std::size_t arenaBytes)
{
    if (records.empty())
        return;
    // The ordinary insertion takes over the vector and leaves the caller's empty. It has no use
    // for arenaBytes, which only the quiet way passes on.
    if (bulkDepth_ == 0 || store_.subsetListed()) {
        std::vector<Record> moved;
        moved.swap(records);
        insertRecords(recordCount(), std::move(moved));
        return;
    }
    store_.appendQuietly(records, arenaBytes);
}

void RecordModel::appendRecords(std::vector<Record>& records, std::size_t arenaBytes, RecordArena& built)
{
    // The order matters: reserving may throw, and at this point nothing has been appended yet.
    // Once the records are in, built must hand over its chunks, or they would be unmapped under
    // the records when built is cleared or destroyed.
    store_.reserveArenaFor(built);
    appendRecords(records, arenaBytes);
    store_.absorbArena(built);
}

void RecordModel::appendRecords(std::vector<Record>& records)
{
    // Records outside an arena add nothing to the sum. Footprints are used because the arena
    // counts rounded sizes too.
    std::size_t bytes = 0;
    for (const Record& r : records)
        if (r.inArena())
            bytes += RecordArena::footprint(r);
    appendRecords(records, bytes);
}

void RecordModel::reserveRecords(std::size_t count)
{
    if (count <= store_.capacity() || store_.subsetListed())
        return;
    store_.reserveRecords(count);
    // The view's share of memory, for the rows to come (else for those
    // announced so far).
    if (bulkDepth_ > 0 && !viewRoomLost_ && !store_.holdViewRoom(count, std::size_t(announced_)))
        viewRoomLost_ = true;
}

// Store, count and titles change together inside the reset, so the views see either the old table
// or the empty one. An open bulk insert stays open.
void RecordModel::clearAll()
{
    ViewTurn turn;
    beginResetModel();
    relayoutTimer_->stop();
    store_.clear();
    announced_ = 0;
    titles_.clear();
    endResetModel();
}

// Only the titles are replaced; the records keep the fields they have.
void RecordModel::setColumns(std::vector<std::string> titles)
{
    ViewTurn turn;
    beginResetModel();
    titles_ = std::move(titles);
    endResetModel();
}

// ---- columns ----

void RecordModel::insertColumn(int column, std::string title, int sourceColumn)
{
    // The new records are built aside before titles or views are touched, so a failure here leaves
    // the table as it was.
    RecordStore::Rebuilt rebuilt = store_.withColumn(std::size_t(column), sourceColumn);
    commitColumn(column, std::move(title), rebuilt);
}

void RecordModel::insertColumn(int column, std::string title, const ColumnValues& values)
{
    RecordStore::Rebuilt rebuilt = store_.withColumn(std::size_t(column), values);
    commitColumn(column, std::move(title), rebuilt);
}

void RecordModel::commitColumn(int column, std::string title, RecordStore::Rebuilt& rebuilt)
{
    // With room reserved, the title can be inserted between the begin and end signals without an
    // allocation. A throw there would leave the views in an unfinished insertion.
    titles_.reserve(titles_.size() + 1);
    store_.requireViewRoom(std::size_t(recordCount()));
    store_.takeRebuilt(rebuilt);
    {
        ViewTurn turn;
        beginInsertColumns(QModelIndex(), column, column);
    }
    // columnCount follows titles_, so the title goes in between the two signals, just when Qt
    // expects the count to change.
    titles_.insert(titles_.begin() + column, std::move(title));
    ViewTurn turn;
    endInsertColumns();
}

RecordModel::ColumnValues RecordModel::removeColumn(int column)
{
    // Built before anything is told: a failure leaves table and views as they were.
    ColumnValues held;
    RecordStore::Rebuilt rebuilt = store_.withoutColumn(std::size_t(column), held);
    store_.requireViewRoom(std::size_t(recordCount()));
    {
        // The selection settles first: the view moves its current index off a
        // removed column, which would drop a pending selection range.
        ViewTurn turn;
        emit rowsAboutToMove();
        emit columnAboutToGo();
        beginRemoveColumns(QModelIndex(), column, column);
    }
    store_.takeRebuilt(rebuilt);
    // The title has to be gone before endRemoveColumns, since columnCount is read from titles_.
    titles_.erase(titles_.begin() + column);
    ViewTurn turn;
    endRemoveColumns();
    return held;
}

// ---- bulk insertion ----

void RecordModel::beginBulkInsert()
{
    // Bulk inserts may nest; only the outermost end announces the rows.
    ++bulkDepth_;
}

void RecordModel::endBulkInsert()
{
    // An end without a begin is ignored. The depth is already 0 when flushPending runs, so it does
    // not take the view's memory back for rows to come.
    if (bulkDepth_ > 0 && --bulkDepth_ == 0) {
        flushPending();
        store_.releaseViewRoom();
        viewRoomLost_ = false;
        store_.settleAfterLoad();
    }
}

// Announces all quietly appended rows as one insertion: with 1000 rows announced and 5000 in the
// store, the views hear of rows 1000 to 4999.
void RecordModel::flushPending()
{
    const int total = recordCount();
    if (announced_ == total)
        return;
    // The view's share of memory is given back just before it takes the rows.
    const bool room = store_.holdsViewRoom();
    store_.releaseViewRoom();
    {
        ViewTurn turn;
        beginInsertRows(QModelIndex(), announced_, total - 1);
        announced_ = total;
        endInsertRows();
    }
    // Within a bulk insert more rows will follow, so the memory is held again, but only if it was
    // held before.
    if (room && bulkDepth_ > 0 && !store_.retakeViewRoom())
        viewRoomLost_ = true;
}

// ---- reordering ----

void RecordModel::permute(const std::vector<std::uint32_t>& order)
{
    flushPending();
    // layoutChanging and layoutChanged pass this hint to the views. It is reset on both ways out,
    // or a later change of the listing would be taken for a sort.
    layoutHint_ = QAbstractItemModel::VerticalSortHint;
    try {
        store_.permute(order);
    } catch (...) {
        layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
        throw;
    }
    layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
}

void RecordModel::permuteTable(const std::vector<std::uint32_t>& order)
{
    flushPending();
    layoutHint_ = QAbstractItemModel::VerticalSortHint;
    try {
        store_.permuteTable(order);
    } catch (...) {
        layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
        throw;
    }
    layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
}

void RecordModel::swapRows(int a, int b)
{
    flushPending();
    store_.swapRows(a, b);
}

// ---- removal ----

void RecordModel::removeRecords(int row, int count)
{
    flushPending();
    // A span that does not fit the table is ignored as a whole, not shortened to the part that
    // does.
    if (row < 0 || count <= 0 || row + count > recordCount())
        return;
    // The store takes a list of rows: row 5 and count 3 become 5, 6, 7.
    std::vector<int> span(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        span[std::size_t(i)] = row + i;
    store_.removeRows(span, false);
}

void RecordModel::removeRows(std::vector<int> rows)
{
    flushPending();
    store_.removeRows(store_.cleanRows(std::move(rows)), false);
}

std::vector<Record> RecordModel::takeRows(std::vector<int> rows)
{
    flushPending();
    // Passing true has the store return the removed records, which removeRows does without.
    return store_.removeRows(store_.cleanRows(std::move(rows)), true);
}

// ---- changes to records ----

void RecordModel::setRecord(int row, Record&& record)
{
    if (store_.setRecord(row, std::move(record)))
        recordChanged(row);
}

void RecordModel::setField(int row, int column, std::string_view value)
{
    if (store_.setField(row, column, value))
        recordChanged(row);
}

void RecordModel::recordChanged(int row)
{
    // A row that is still pending needs no signal: the views read it in its new state once it is
    // announced.
    if (row < 0 || row >= announced_ || titles_.empty())
        return;
    ViewTurn turn;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordModel::recordsChanged(std::vector<int> rows)
{
    // One notification per run of neighbouring rows: a replace over a
    // million records is one signal, not a million.
    const std::vector<int> clean = store_.cleanRows(std::move(rows));
    if (titles_.empty())
        return;
    ViewTurn turn;
    // Rows 2, 3, 4 and 9 give two signals, 2 to 4 and 9 alone. This relies on cleanRows returning
    // them in ascending order.
    for (std::size_t i = 0; i < clean.size();) {
        std::size_t j = i + 1;
        while (j < clean.size() && clean[j] == clean[j - 1] + 1)
            ++j;
        const int first = clean[i];
        // A run is cut at the announced rows: with 10 announced, 8 to 12 is signalled as 8 to 9,
        // and 11 to 12 ends up with last below first and is skipped.
        const int last = std::min(clean[j - 1], announced_ - 1);
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        i = j;
    }
}

// ---- listing ----

void RecordModel::listSubset(const std::vector<bool>& keep)
{
    // Quiet appending stops while a subset is listed (see insertRecord), so what it has left
    // pending is announced before the listing changes.
    flushPending();
    store_.listSubset(keep);
}

void RecordModel::listAll()
{
    flushPending();
    store_.listAll();
}

// ---- identity ----

std::vector<RecordModel::TakenRecord> RecordModel::takeRecords(std::vector<int> rows)
{
    flushPending();
    // Row numbers shift as records are taken out, so the rows are first turned into ids.
    std::vector<RecordId> ids;
    ids.reserve(rows.size());
    for (int r : store_.cleanRows(std::move(rows)))
        ids.push_back(idAt(r));
    return store_.takeRecordsById(ids);
}

std::vector<RecordModel::TakenRecord> RecordModel::takeRecordsById(const std::vector<RecordId>& ids, int* firstRow)
{
    flushPending();
    return store_.takeRecordsById(ids, firstRow);
}

std::vector<int> RecordModel::putRecordsBack(std::vector<TakenRecord>&& records)
{
    flushPending();
    // Handled as in permute: the hint holds for the store call only and is reset on return and on
    // a throw.
    layoutHint_ = QAbstractItemModel::VerticalSortHint;
    try {
        std::vector<int> rows = store_.putRecordsBack(std::move(records));
        layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
        return rows;
    } catch (...) {
        layoutHint_ = QAbstractItemModel::NoLayoutChangeHint;
        throw;
    }
}

// ---- layout ----

bool RecordModel::compact()
{
    flushPending();
    // Calls off a waiting idle step, so that the timer does not fire for work this call takes
    // over.
    relayoutTimer_->stop();
    return store_.compact();
}

// Does one slice of the relayout for each timer shot. The wish may be out of date by the time the
// timer fires, so the store is asked again first.
void RecordModel::relayoutWhenIdle()
{
    if (!store_.relayoutPending())
        return;
    // Only at the event loop's top level with no long operation running:
    // the end of a relayout frees the old chunks, and an operation (or a
    // dialog it opened) may hold field views into them.
    if (QThread::currentThread()->loopLevel() > 1 || CProgressDlg::running()) {
        // The timer has fired and will not repeat, so putting the step off means starting it
        // again, with the longer idle delay.
        relayoutWanted(IdleStartMs);
        return;
    }
    // False means work is left. A delay of 0 lets the events already waiting run before the next
    // slice, which keeps the window responsive.
    if (!store_.relayoutStep(RelayoutSlice, RelayoutSliceTime))
        relayoutWanted(0);
}
