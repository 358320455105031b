#include "table/RecordModel.h"

#include "table/KeptLine.h"

#include "base/CProgressDlg.h"
#include "table/TextCodec.h"
#include "table/ViewTurn.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {
constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;

// Room for extra more elements, growing geometrically: single inserts in a
// loop must not copy the whole index each time.
template <typename T>
void reserveFor(std::vector<T>& v, std::size_t extra)
{
    const std::size_t want = v.size() + extra;
    if (want > v.capacity())
        v.reserve(std::max(want, v.capacity() * 2));
}

// Tells the view (and whoever follows the model): its turn.
template <class Tell>
void tell(Tell&& t)
{
    ViewTurn turn;
    t();
}

// Address space for the view, apart from the allocator (see holdViewRoom).
void* mapRoom(std::size_t bytes) noexcept
{
#if defined(__unix__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(bytes);
#endif
}

void unmapRoom(void* p, std::size_t bytes) noexcept
{
#if defined(__unix__)
    ::munmap(p, bytes);
#else
    (void)bytes;
    std::free(p);
#endif
}

// What the view may need for that many rows: 8 bytes a row (the vertical
// header), a list it grows by copying or doubling, and some megabytes more
// for painting and for a message that may follow.
std::size_t viewRoomFor(std::size_t rows) noexcept
{
    return (std::size_t(8) << 20) + 16 * rows;
}
} // namespace

RecordModel::RecordModel(QObject* parent)
    : QAbstractTableModel(parent)
    , relayoutTimer_(new QTimer(this))
{
    relayoutTimer_->setSingleShot(true);
    connect(relayoutTimer_, &QTimer::timeout, this, &RecordModel::relayoutWhenIdle);
}

RecordModel::~RecordModel()
{
    releaseViewRoom();
}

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
    tell([&] { emit headerDataChanged(Qt::Horizontal, column, column); });
}

void RecordModel::requireViewRoom(std::size_t rows) const
{
    // A bulk insertion holds its room already.
    if (viewRoom_)
        return;
    const std::size_t bytes = viewRoomFor(rows);
    void* p = mapRoom(bytes);
    if (!p)
        throw std::bad_alloc();
    unmapRoom(p, bytes);
}

// ---- slots ----

void RecordModel::replaceInSlot(std::uint32_t slot, Record&& record)
{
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

void RecordModel::discardBlock(const Record& record, std::size_t bytes) noexcept
{
    if (arena_.discard(record, bytes))
        return;
    for (RecordArena& a : retired_)
        if (a.discard(record, bytes))
            return;
}

void RecordModel::discardBlock(const Record& record) noexcept
{
    if (arena_.discard(record))
        return;
    for (RecordArena& a : retired_)
        if (a.discard(record))
            return;
}

std::uint32_t RecordModel::newSlot(Record&& record)
{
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

void RecordModel::freeSlot(std::uint32_t slot)
{
    replaceInSlot(slot, Record());
    if (marks_[slot]) {
        marks_[slot] = false;
        --markedCount_;
    }
    gone_[slot] = true;
}

std::uint32_t RecordModel::slotOfId(RecordId id) const
{
    if (id == NoRecord || id > slots_.size())
        return NoSlot;
    const std::uint32_t slot = slotOfId_.empty() ? id - 1 : slotOfId_[id - 1];
    return gone_[slot] ? NoSlot : slot;
}

std::size_t RecordModel::positionOf(std::uint32_t slot) const
{
    return std::size_t(std::find(order_.begin(), order_.end(), slot) - order_.begin());
}

// ---- insertion ----

void RecordModel::insertRecord(int row, Record&& record)
{
    const int count = recordCount();
    if (row < 0 || row > count)
        row = count;
    if (bulkDepth_ > 0 && row == count && !subset_) {
        const std::uint32_t s = newSlot(std::move(record));
        try {
            order_.push_back(s);
        } catch (...) {
            freeSlot(s);
            throw;
        }
        return;
    }
    std::vector<Record> one;
    one.push_back(std::move(record));
    insertRecords(row, std::move(one));
}

void RecordModel::appendRecords(std::vector<Record>& records, std::size_t arenaBytes)
{
    if (records.empty())
        return;
    if (bulkDepth_ == 0 || subset_) {
        std::vector<Record> moved;
        moved.swap(records);
        insertRecords(recordCount(), std::move(moved));
        return;
    }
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

void RecordModel::appendRecords(std::vector<Record>& records)
{
    std::size_t bytes = 0;
    for (const Record& r : records)
        if (r.inArena())
            bytes += RecordArena::footprint(r);
    appendRecords(records, bytes);
}

void RecordModel::reserveRecords(std::size_t count)
{
    if (count <= slots_.capacity() || subset_)
        return;
    slots_.reserve(count);
    marks_.reserve(count);
    gone_.reserve(count);
    order_.reserve(count);
    if (bulkDepth_ > 0)
        holdViewRoom(count);
}

// ---- memory kept free for the view during a bulk insert ----

void RecordModel::holdViewRoom(std::size_t rows)
{
    // The view keeps 8 bytes a row (the vertical header) and grows that
    // list by copying or doubling it; some megabytes more for painting and
    // for the message that may follow. The whole of it where it fits, else
    // what the rows announced so far need.
    constexpr std::size_t Base = std::size_t(8) << 20;
    if (viewRoomLost_ || (viewRoom_ && viewRoomBytes_ >= Base + 16 * rows))
        return;
    releaseViewRoom();
    if (!mapViewRoom(Base + 16 * rows) && !mapViewRoom(Base + 16 * std::size_t(announced_)))
        viewRoomLost_ = true;
}

bool RecordModel::mapViewRoom(std::size_t bytes) noexcept
{
    // Address space only: never touched, it costs no memory unless the
    // system counts what a process may use (a limit, strict accounting),
    // which is where it is needed. Mapped apart from the allocator so that
    // giving it back changes nothing in how the heap behaves.
#if defined(__unix__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
#else
    void* p = std::malloc(bytes);
    if (!p)
        return false;
#endif
    viewRoom_ = p;
    viewRoomBytes_ = bytes;
    return true;
}

void RecordModel::releaseViewRoom() noexcept
{
    if (!viewRoom_)
        return;
#if defined(__unix__)
    ::munmap(viewRoom_, viewRoomBytes_);
#else
    std::free(viewRoom_);
#endif
    viewRoom_ = nullptr;
}

void RecordModel::insertRecords(int row, std::vector<Record>&& records)
{
    flushPending();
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
        tell([&] { emit rowsAboutToMove(); });
    for (Record& r : records)
        added.push_back(newSlot(std::move(r)));
    tell([&] { beginInsertRows(QModelIndex(), row, row + int(added.size()) - 1); });
    listedRows.insert(listedRows.begin() + row, added.begin(), added.end());
    if (subset_)
        order_.insert(order_.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    announced_ = int(rows().size());
    tell([&] { endInsertRows(); });
}

void RecordModel::clearAll()
{
    ViewTurn turn;
    beginResetModel();
    relayoutTimer_->stop();
    slots_.clear();
    slots_.shrink_to_fit();
    arena_.clear();
    retired_.clear();
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = false;
    stopRenumbering();
    arenaLive_ = 0;
    marks_.clear();
    marks_.shrink_to_fit();
    gone_.clear();
    gone_.shrink_to_fit();
    idOfSlot_.clear();
    idOfSlot_.shrink_to_fit();
    slotOfId_.clear();
    slotOfId_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    listed_.clear();
    listed_.shrink_to_fit();
    subset_ = false;
    markedCount_ = 0;
    announced_ = 0;
    titles_.clear();
    endResetModel();
}

void RecordModel::setColumns(std::vector<std::string> titles)
{
    ViewTurn turn;
    beginResetModel();
    titles_ = std::move(titles);
    endResetModel();
}

// A column change touches every record: building them all anew in one fresh
// arena costs bump allocations, where changing each heap block cost a
// million allocations and frees (and left the loaded arena behind).
template <class FieldsOf>
RecordModel::Rebuilt RecordModel::rebuildRecords(FieldsOf&& fieldsOf) const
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

void RecordModel::takeRebuilt(Rebuilt& rebuilt) noexcept
{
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

namespace {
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

void RecordModel::insertColumn(int column, std::string title, int sourceColumn)
{
    const auto c = std::size_t(column);
    Rebuilt rebuilt = rebuildRecords([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const Record& r = slots_[slot];
        withField(r, c, sourceColumn >= 0 ? r.field(std::size_t(sourceColumn)) : std::string_view(), views);
    });
    commitColumn(column, std::move(title), rebuilt);
}

void RecordModel::commitColumn(int column, std::string title, Rebuilt& rebuilt)
{
    titles_.reserve(titles_.size() + 1);
    requireViewRoom(rows().size());
    takeRebuilt(rebuilt);
    tell([&] { beginInsertColumns(QModelIndex(), column, column); });
    titles_.insert(titles_.begin() + column, std::move(title));
    tell([&] { endInsertColumns(); });
}

void RecordModel::insertColumn(int column, std::string title, const ColumnValues& values)
{
    const auto c = std::size_t(column);
    // Value index by record identity; records the values do not name get an
    // empty field.
    constexpr std::uint32_t None = ~std::uint32_t(0);
    std::vector<std::uint32_t> valueOf(slots_.size() + 1, None);
    for (std::size_t i = 0; i < values.ids.size(); ++i)
        if (values.ids[i] < valueOf.size())
            valueOf[values.ids[i]] = std::uint32_t(i);
    const std::string_view bytes(values.bytes);
    Rebuilt rebuilt = rebuildRecords([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const RecordId id = idOfSlot(slot);
        std::string_view value;
        if (id < valueOf.size() && valueOf[id] != None) {
            const std::uint32_t i = valueOf[id];
            const std::uint32_t begin = i == 0 ? 0 : values.ends[i - 1];
            value = bytes.substr(begin, values.ends[i] - begin);
        }
        withField(slots_[slot], c, value, views);
    });
    commitColumn(column, std::move(title), rebuilt);
}

RecordModel::ColumnValues RecordModel::removeColumn(int column)
{
    const auto c = std::size_t(column);
    ColumnValues held;
    held.ids.reserve(order_.size());
    held.ends.reserve(order_.size());
    for (std::uint32_t slot : order_) {
        held.ids.push_back(idOfSlot(slot));
        held.bytes += slots_[slot].field(c);
        held.ends.push_back(std::uint32_t(held.bytes.size()));
    }
    // Built before anything is told: a failure leaves table and views as they were.
    Rebuilt rebuilt = rebuildRecords([&](std::uint32_t slot, std::vector<std::string_view>& views) {
        const Record& r = slots_[slot];
        views.clear();
        for (std::size_t k = 0; k < r.size(); ++k)
            if (k != c)
                views.push_back(r.field(k));
    });
    requireViewRoom(rows().size());
    // The selection settles first: the view moves its current index off a
    // removed column, which would drop a pending selection range.
    tell([&] {
        emit rowsAboutToMove();
        emit columnAboutToGo();
        beginRemoveColumns(QModelIndex(), column, column);
    });
    takeRebuilt(rebuilt);
    titles_.erase(titles_.begin() + column);
    tell([&] { endRemoveColumns(); });
    return held;
}

void RecordModel::beginBulkInsert()
{
    ++bulkDepth_;
}

void RecordModel::endBulkInsert()
{
    if (bulkDepth_ > 0 && --bulkDepth_ == 0) {
        flushPending();
        releaseViewRoom();
        viewRoomLost_ = false;
        arena_.releaseRest();
        relayoutIntoHugePages();
    }
}

void RecordModel::dropPending() noexcept
{
    // Only appends to the whole table wait (see insertRecord).
    if (subset_ || std::size_t(announced_) >= order_.size())
        return;
    for (std::size_t p = std::size_t(announced_); p < order_.size(); ++p)
        freeSlot(order_[p]);
    order_.resize(std::size_t(announced_));
}

void RecordModel::relayoutIntoHugePages()
{
    // A large table that got many 4 KB pages moves into huge pages while
    // the program is idle (the relayout's slices, as after a sort): closing
    // it then gives back hundreds of pages instead of hundreds of thousands,
    // and the filling of huge pages costs no one a wait.
    constexpr std::size_t From = std::size_t(64) << 20;
    if (!retired_.empty() || arena_.bytesUsed() < From || !arena_.manySmallPages())
        return;
    retired_.push_back(std::move(arena_));
    arena_.fillHugePagesAlways(true);
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    scheduleRelayout(IdleStartMs);
}

void RecordModel::flushPending()
{
    const int total = recordCount();
    if (announced_ == total)
        return;
    // The view's share of memory is given back just before it takes the rows.
    const bool room = viewRoom_ != nullptr;
    releaseViewRoom();
    tell([&] {
        beginInsertRows(QModelIndex(), announced_, total - 1);
        announced_ = total;
        endInsertRows();
    });
    if (room && bulkDepth_ > 0 && !mapViewRoom(viewRoomBytes_))
        viewRoomLost_ = true;
}

// ---- reordering ----

void RecordModel::permute(const std::vector<std::uint32_t>& order)
{
    flushPending();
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
    ViewTurn turn;
    emit rowsAboutToMove();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    listedRows.swap(sorted);
    if (subset_)
        order_.swap(table);
    // Keep persistent indexes (the current index among them) on their records.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(index(newRowOf[std::size_t(i.row())], i.column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordModel::permuteTable(const std::vector<std::uint32_t>& order)
{
    flushPending();
    if (!subset_) {
        permute(order);
        return;
    }
    if (order.size() != order_.size())
        return;
    std::vector<std::uint32_t> table(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        table[i] = order_[order[i]];
    std::vector<int> newRowOf(slots_.size(), -1);
    for (std::uint32_t s : listed_)
        newRowOf[s] = 0;
    std::vector<std::uint32_t> listed;
    listed.reserve(listed_.size());
    for (std::uint32_t s : table)
        if (newRowOf[s] == 0)
            listed.push_back(s);
    for (std::size_t r = 0; r < listed.size(); ++r)
        newRowOf[listed[r]] = int(r);

    requireViewRoom(listed_.size());
    ViewTurn turn;
    emit rowsAboutToMove();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(newRowOf[listed_[std::size_t(i.row())]], i.column()));
    order_.swap(table);
    listed_.swap(listed);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordModel::swapRows(int a, int b)
{
    flushPending();
    const int n = recordCount();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    std::vector<std::uint32_t>& listedRows = rows();
    const std::uint32_t sa = listedRows[std::size_t(a)];
    const std::uint32_t sb = listedRows[std::size_t(b)];
    requireViewRoom(listedRows.size());
    tell([&] { emit rowsAboutToMove(); });
    if (subset_)
        std::swap(order_[positionOf(sa)], order_[positionOf(sb)]);
    std::swap(listedRows[std::size_t(a)], listedRows[std::size_t(b)]);
    const int last = std::max(columnCount() - 1, 0);
    tell([&] {
        emit dataChanged(index(a, 0), index(a, last));
        emit dataChanged(index(b, 0), index(b, last));
    });
}

// ---- removal ----

std::vector<int> RecordModel::cleanRows(std::vector<int> rows) const
{
    const int n = recordCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](int r) { return r < 0 || r >= n; }), rows.end());
    // Callers mostly pass rows in order already.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void RecordModel::removeRecords(int row, int count)
{
    flushPending();
    if (row < 0 || count <= 0 || row + count > recordCount())
        return;
    std::vector<int> span(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        span[std::size_t(i)] = row + i;
    removeCleanRows(span, false);
}

void RecordModel::removeRows(std::vector<int> rows)
{
    flushPending();
    removeCleanRows(cleanRows(std::move(rows)), false);
}

std::vector<Record> RecordModel::takeRows(std::vector<int> rows)
{
    flushPending();
    return removeCleanRows(cleanRows(std::move(rows)), true);
}

RecordModel::Removal RecordModel::prepareRemoval(const std::vector<int>& gone, bool keep) const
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

void RecordModel::removeListed(int first, int last, std::vector<Record>& taken, std::size_t at, bool keep) noexcept
{
    const std::vector<std::uint32_t>& listedRows = rows();
    for (int r = first; r <= last; ++r, ++at) {
        const std::uint32_t s = listedRows[std::size_t(r)];
        if (keep && !slots_[s].inArena())
            taken[at] = std::move(slots_[s]);
        freeSlot(s);
    }
}

void RecordModel::dropGone(std::vector<std::uint32_t>& v) noexcept
{
    v.erase(std::remove_if(v.begin(), v.end(), [&](std::uint32_t s) { return gone_[s]; }), v.end());
}

std::vector<Record> RecordModel::removeCleanRows(const std::vector<int>& gone, bool keep)
{
    if (gone.empty())
        return {};
    Removal plan = prepareRemoval(gone, keep);
    commitRemoval(gone, plan, keep);
    return std::move(plan.taken);
}

void RecordModel::commitRemoval(const std::vector<int>& gone, Removal& plan, bool keep) noexcept
{
    tell([&] { emit rowsAboutToMove(); });
    std::vector<std::uint32_t>& listedRows = rows();
    if (plan.newRowOf.empty()) {
        // Last span first, so that earlier rows keep their numbers.
        std::size_t end = gone.size();
        for (auto it = plan.spans.rbegin(); it != plan.spans.rend(); ++it) {
            const std::size_t at = end - std::size_t(it->second - it->first + 1);
            tell([&] { beginRemoveRows(QModelIndex(), it->first, it->second); });
            removeListed(it->first, it->second, plan.taken, at, keep);
            listedRows.erase(listedRows.begin() + it->first, listedRows.begin() + it->second + 1);
            announced_ = int(listedRows.size());
            tell([&] { endRemoveRows(); });
            end = at;
        }
        if (subset_)
            dropGone(order_);
        return;
    }
    ViewTurn turn;
    emit layoutAboutToBeChanged();
    std::size_t at = 0;
    for (const auto& span : plan.spans) {
        removeListed(span.first, span.second, plan.taken, at, keep);
        at += std::size_t(span.second - span.first + 1);
    }
    dropGone(listedRows);
    if (subset_)
        dropGone(order_);
    announced_ = int(listedRows.size());
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        const int r = plan.newRowOf[std::size_t(i.row())];
        to.append(r >= 0 ? index(r, i.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

// ---- changes to records ----

void RecordModel::setRecord(int row, Record&& record)
{
    if (row < 0 || row >= recordCount())
        return;
    replaceInSlot(slotOf(row), std::move(record));
    recordChanged(row);
}

void RecordModel::setField(int row, int column, std::string_view value)
{
    if (row < 0 || row >= recordCount())
        return;
    const Record& old = record(row);
    const std::size_t n = old.size();
    if (column < 0 || std::size_t(column) >= n)
        return;
    // value may point into this record or elsewhere in the arena: the new
    // record is built before anything is freed or moved.
    Record rebuilt = editedRecord(old, column, value);
    replaceInSlot(slotOf(row), std::move(rebuilt));
    recordChanged(row);
}

Record RecordModel::editedRecord(const Record& old, int column, std::string_view value)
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

Record RecordModel::editedRecord(const Record& old, const std::vector<std::string_view>& fields)
{
    int changed = -1;
    for (std::size_t i = 0; i < fields.size() && i < old.size(); ++i) {
        if (fields[i] != old.field(i)) {
            if (changed >= 0)
                changed = -2;
            if (changed == -1)
                changed = int(i);
        }
    }
    if (changed >= 0 && fields.size() == old.size())
        return editedRecord(old, changed, fields[std::size_t(changed)]);
    // Several fields changed: the line's shape and line end stay, its own bytes go.
    KeptLine kept = old.keptLine();
    if (kept.shape == KeptLine::Own)
        kept = KeptLine{KeptLine::Fields, kept.lineEnd, {}};
    return arena_.build(fields, old.keepsLine() ? &kept : nullptr);
}

void RecordModel::recordChanged(int row)
{
    if (row < 0 || row >= announced_ || titles_.empty())
        return;
    tell([&] { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

void RecordModel::recordsChanged(std::vector<int> rows)
{
    // One notification per run of neighbouring rows: a replace over a
    // million records is one signal, not a million. Given the rows moved
    // in, it allocates nothing (it follows a change made).
    const std::vector<int> clean = cleanRows(std::move(rows));
    if (titles_.empty())
        return;
    for (std::size_t i = 0; i < clean.size();) {
        std::size_t j = i + 1;
        while (j < clean.size() && clean[j] == clean[j - 1] + 1)
            ++j;
        const int first = clean[i];
        const int last = std::min(clean[j - 1], announced_ - 1);
        if (first <= last)
            tell([&] { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); });
        i = j;
    }
}

// ---- listing ----

void RecordModel::changeListing(std::vector<std::uint32_t> listed, bool subset)
{
    flushPending();
    const std::vector<std::uint32_t>& before = rows();
    // New row of every slot that stays listed.
    std::vector<int> newRowOf(slots_.size(), -1);
    const std::vector<std::uint32_t>& after = subset ? listed : order_;
    for (std::size_t r = 0; r < after.size(); ++r)
        newRowOf[after[r]] = int(r);
    requireViewRoom(after.size());
    ViewTurn turn;
    emit rowsAboutToMove();
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        const int r = newRowOf[before[std::size_t(i.row())]];
        to.append(r >= 0 ? index(r, i.column()) : QModelIndex());
    }
    // Unlisted records lose their marks: a hidden record is never selected.
    for (std::uint32_t s : order_)
        if (newRowOf[s] < 0 && marks_[s]) {
            marks_[s] = false;
            --markedCount_;
        }
    listed_.swap(listed);
    subset_ = subset;
    if (!subset_) {
        listed_.clear();
        listed_.shrink_to_fit();
    }
    announced_ = recordCount();
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void RecordModel::listSubset(const std::vector<bool>& keep)
{
    std::vector<std::uint32_t> listed;
    for (std::size_t p = 0; p < order_.size(); ++p)
        if (p < keep.size() && keep[p])
            listed.push_back(order_[p]);
    changeListing(std::move(listed), true);
}

void RecordModel::listAll()
{
    if (!subset_)
        return;
    changeListing({}, false);
}

// ---- selected marks ----

int RecordModel::setMarked(int first, int last, bool on)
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

void RecordModel::toggleMarked(int first, int last)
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

void RecordModel::clearMarks()
{
    if (markedCount_ == 0)
        return;
    marks_.assign(marks_.size(), false);
    markedCount_ = 0;
}

int RecordModel::nextMarked(int from) const
{
    const std::vector<std::uint32_t>& listedRows = rows();
    if (markedCount_ == 0)
        return -1;
    for (std::size_t r = std::size_t(std::max(from, 0)); r < listedRows.size(); ++r)
        if (marks_[listedRows[r]])
            return int(r);
    return -1;
}

std::vector<int> RecordModel::markedRows() const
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

bool RecordModel::compact()
{
    flushPending();
    if (retired_.empty())
        retired_.push_back(std::move(arena_));
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    relayoutTimer_->stop();
    relayoutStep(std::size_t(-1));
    return retired_.empty();
}

void RecordModel::beginRelayout()
{
    if (order_.size() < RelayoutAtOnceBelow) {
        compact();
        return;
    }
    if (retired_.empty())
        retired_.push_back(std::move(arena_));
    // A relayout under way walks the new order from its start; what it moved
    // already stays where it is.
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    scheduleRelayout(IdleStartMs);
}

void RecordModel::startRenumbering()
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
    try {
        if (idOfSlot_.empty()) {
            std::vector<std::uint32_t> ids(slots_.size());
            std::vector<std::uint32_t> places(slots_.size());
            for (std::size_t s = 0; s < ids.size(); ++s) {
                ids[s] = std::uint32_t(s + 1);
                places[s] = std::uint32_t(s);
            }
            idOfSlot_.swap(ids);
            slotOfId_.swap(places);
        }
        placeOfSlot_.assign(slots_.size(), NoSlot);
    } catch (const std::bad_alloc&) {
        // The slots simply stay as they are.
        placeOfSlot_.clear();
        return;
    }
    placesFound_ = 0;
    renumbering_ = true;
}

void RecordModel::stopRenumbering() noexcept
{
    renumbering_ = false;
    std::vector<std::uint32_t>().swap(placeOfSlot_);
    placesFound_ = 0;
}

bool RecordModel::renumberAt(std::size_t p)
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

bool RecordModel::relayoutStep(std::size_t records)
{
    if (retired_.empty())
        return true;
    // Work done, in record copies; a look at a record that stays is an
    // eighth of one.
    constexpr std::size_t CopyCost = 8;
    const std::size_t budget = records > std::size_t(-1) / CopyCost ? std::size_t(-1) : records * CopyCost;
    std::size_t work = 0;
    // The slots take table order too, position by position as the records
    // move below (so that this walk and every later one in table order read
    // the slots forwards); first the table place of every slot is found.
    if (renumberPending_) {
        renumberPending_ = false;
        startRenumbering();
    }
    while (renumbering_ && placesFound_ < order_.size() && work < budget) {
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
        while (relayoutCursor_ < order_.size() && work < budget) {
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
        while (relayoutCursor_ >= order_.size() && relayoutSweep_ < slots_.size() && work < budget)
            move(std::uint32_t(relayoutSweep_++));
    } catch (const std::bad_alloc&) {
        // Without the memory for the new layout the table stays as it is:
        // both layouts hold live records, and the old one is kept.
        stopRenumbering();
        relayoutTimer_->stop();
        return true;
    }
    if (relayoutCursor_ < order_.size() || relayoutSweep_ < slots_.size())
        return false;
    // No record points into the retired chunks any more.
    retired_.clear();
    arena_.releaseRest();
    arena_.fillHugePagesAlways(false);
    relayoutCursor_ = relayoutSweep_ = 0;
    return true;
}

void RecordModel::relayoutWhenIdle()
{
    if (retired_.empty())
        return;
    // Only at the event loop's top level with no long operation running:
    // the end of a relayout frees the old chunks, and an operation (or a
    // dialog it opened) may hold field views into them.
    if (QThread::currentThread()->loopLevel() > 1 || CProgressDlg::running()) {
        scheduleRelayout(IdleStartMs);
        return;
    }
    if (!relayoutStep(RelayoutSlice))
        scheduleRelayout(0);
}

std::size_t RecordModel::arenaWaste() const
{
    std::size_t used = arena_.bytesUsed();
    for (const RecordArena& a : retired_)
        used += a.bytesUsed();
    return used - arenaLive_;
}

void RecordModel::compactIfWasteful() noexcept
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
    relayoutCursor_ = relayoutSweep_ = 0;
    renumberPending_ = true;
    scheduleRelayout(IdleStartMs);
}

void RecordModel::scheduleRelayout(int ms) noexcept
{
    // The event loop's bookkeeping of the timer, as the window's own: its turn.
    ViewTurn turn;
    try {
        relayoutTimer_->start(ms);
    } catch (...) {
        // No timer: the relayout waits for the next edit or sort to start it.
    }
}

std::size_t RecordModel::payloadBytes() const
{
    std::size_t n = 0;
    for (std::uint32_t s : order_)
        n += slots_[s].blockSize();
    return n;
}

// ---- record identity, for undo ----

int RecordModel::rowOf(RecordId id) const
{
    const std::uint32_t slot = slotOfId(id);
    if (slot == NoSlot)
        return -1;
    const std::vector<std::uint32_t>& listedRows = rows();
    const auto it = std::find(listedRows.begin(), listedRows.end(), slot);
    return it == listedRows.end() ? -1 : int(it - listedRows.begin());
}

std::vector<int> RecordModel::rowsOf(const std::vector<RecordId>& ids) const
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

Record* RecordModel::recordById(RecordId id)
{
    const std::uint32_t slot = slotOfId(id);
    return slot == NoSlot ? nullptr : &slots_[slot];
}

bool RecordModel::putRecord(RecordId id, Record&& record)
{
    const std::uint32_t slot = slotOfId(id);
    if (slot == NoSlot)
        return false;
    replaceInSlot(slot, std::move(record));
    return true;
}

std::vector<RecordModel::TakenRecord> RecordModel::takeRecords(std::vector<int> rows)
{
    flushPending();
    std::vector<RecordId> ids;
    ids.reserve(rows.size());
    for (int r : cleanRows(std::move(rows)))
        ids.push_back(idAt(r));
    return takeRecordsById(ids);
}

std::vector<RecordModel::TakenRecord> RecordModel::takeRecordsById(const std::vector<RecordId>& ids, int* firstRow)
{
    flushPending();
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

std::vector<int> RecordModel::putRecordsBack(std::vector<TakenRecord>&& records)
{
    flushPending();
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
    commitListing(places, added, listing);
    return places;
}

RecordModel::Listing RecordModel::prepareListing(const std::vector<int>& places,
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
        plan.before.resize(places.size());
        for (std::size_t k = 0; k < places.size(); ++k)
            plan.before[k] = places[k] - int(k);
    }
    requireViewRoom(listedRows.size() + added.size());
    return plan;
}

void RecordModel::commitListing(const std::vector<int>& places, const std::vector<std::uint32_t>& added,
                                Listing& plan) noexcept
{
    (void)places;
    std::vector<std::uint32_t>& listedRows = rows();
    tell([&] { emit rowsAboutToMove(); });
    if (plan.merged.empty()) {
        // First span first: the rows above each span are then already final.
        std::size_t j = 0;
        for (const auto& [top, bottom] : plan.spans) {
            const int at = std::min(top, int(listedRows.size()));
            const int count = bottom - top + 1;
            tell([&] { beginInsertRows(QModelIndex(), at, at + count - 1); });
            // Within the capacity reserved: no allocation.
            listedRows.insert(listedRows.begin() + at, added.begin() + std::ptrdiff_t(j),
                              added.begin() + std::ptrdiff_t(j) + count);
            j += std::size_t(count);
            announced_ = int(listedRows.size());
            tell([&] { endInsertRows(); });
        }
        return;
    }
    ViewTurn turn;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    listedRows.swap(plan.merged);
    announced_ = int(listedRows.size());
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            const int k = int(std::upper_bound(plan.before.begin(), plan.before.end(), i.row()) - plan.before.begin());
            to.append(index(i.row() + k, i.column()));
        }
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- records replaced as one change ----

bool RecordModel::Rewrite::put(RecordId id, Record&& record)
{
    const std::uint32_t slot = model_.slotOfId(id);
    if (slot == NoSlot)
        return false;
    old_.push_back({slot, 0, Record()});
    // The old record is kept whole (its block not discarded): it may come back.
    Record& r = model_.slots_[slot];
    if (r.inArena()) {
        const std::size_t bytes = RecordArena::footprint(r);
        model_.arenaLive_ -= bytes;
        old_.back().bytes = std::uint32_t(bytes);
    }
    if (record.inArena())
        model_.arenaLive_ += RecordArena::footprint(record);
    old_.back().record = std::move(r);
    r = std::move(record);
    return true;
}

void RecordModel::Rewrite::commit() noexcept
{
    committed_ = true;
    for (Old& old : old_) {
        if (old.record.inArena())
            model_.discardBlock(old.record, old.bytes);
        old.record = Record();
    }
    old_.clear();
    model_.compactIfWasteful();
}

RecordModel::Rewrite::~Rewrite()
{
    if (committed_ || old_.empty())
        return;
    // Last first: a record put twice comes back as it was before the first.
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
        Record& r = model_.slots_[it->slot];
        if (r.inArena()) {
            model_.arenaLive_ -= RecordArena::footprint(r);
            model_.discardBlock(r);
        }
        model_.arenaLive_ += it->bytes;
        r = std::move(it->record);
    }
    if (model_.announced_ > 0 && !model_.titles_.empty())
        tell([&] {
            emit model_.dataChanged(model_.index(0, 0),
                                    model_.index(model_.announced_ - 1, int(model_.titles_.size()) - 1));
        });
}
