#include "table/RecordModel.h"

#include "table/TextCodec.h"

#include <algorithm>

RecordModel::RecordModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return QVariant();
    if (role == Qt::DisplayRole) {
        const std::string_view f = rows_[std::size_t(index.row())].field(std::size_t(index.column()));
        return text::toDisplay(text::cutForDisplay(f, DisplayLimit));
    }
    return QVariant();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < int(titles_.size()))
        return text::toDisplay(titles_[std::size_t(section)]);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

const Record& RecordModel::record(int row) const
{
    const auto r = std::size_t(row);
    return r < rows_.size() ? rows_[r] : pending_[r - rows_.size()];
}

Record& RecordModel::record(int row)
{
    const auto r = std::size_t(row);
    return r < rows_.size() ? rows_[r] : pending_[r - rows_.size()];
}

void RecordModel::setTitle(int column, std::string title)
{
    titles_[std::size_t(column)] = std::move(title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordModel::insertRecord(int row, Record&& record)
{
    const int count = recordCount();
    if (row < 0 || row > count)
        row = count;
    if (bulkDepth_ > 0 && row == count) {
        pending_.push_back(std::move(record));
        return;
    }
    flushPending();
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + row, std::move(record));
    endInsertRows();
}

void RecordModel::clearAll()
{
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    pending_.clear();
    titles_.clear();
    endResetModel();
}

void RecordModel::setColumns(std::vector<std::string> titles)
{
    beginResetModel();
    titles_ = std::move(titles);
    endResetModel();
}

void RecordModel::beginBulkInsert()
{
    ++bulkDepth_;
}

void RecordModel::endBulkInsert()
{
    if (bulkDepth_ > 0 && --bulkDepth_ == 0)
        flushPending();
}

void RecordModel::flushPending()
{
    if (pending_.empty())
        return;
    const int first = int(rows_.size());
    const int last = first + int(pending_.size()) - 1;
    beginInsertRows(QModelIndex(), first, last);
    if (rows_.empty()) {
        rows_.swap(pending_);
    } else {
        rows_.reserve(rows_.size() + pending_.size());
        std::move(pending_.begin(), pending_.end(), std::back_inserter(rows_));
    }
    pending_.clear();
    pending_.shrink_to_fit();
    endInsertRows();
}

void RecordModel::permute(const std::vector<std::uint32_t>& order)
{
    if (order.size() != rows_.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Record> sorted;
    sorted.reserve(rows_.size());
    for (std::uint32_t i : order)
        sorted.push_back(std::move(rows_[i]));
    rows_.swap(sorted);
    // Keep persistent indexes (the current index among them) on their records.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        std::vector<int> newRowOf(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            newRowOf[order[i]] = int(i);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(index(newRowOf[std::size_t(i.row())], i.column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordModel::removeRecords(int row, int count)
{
    flushPending();
    if (row < 0 || count <= 0 || row + count > int(rows_.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
}

std::size_t RecordModel::payloadBytes() const
{
    std::size_t n = 0;
    for (const Record& r : rows_)
        n += r.blockSize();
    for (const Record& r : pending_)
        n += r.blockSize();
    return n;
}
