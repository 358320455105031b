#pragma once
// The table's rows and columns: owns every Record and the column titles and
// answers the view's questions for cell text on demand (no other copy exists).

#include "table/Record.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::size_t DisplayLimit = 254;

    explicit RecordModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows committed to the model plus rows pending in a bulk insertion.
    int recordCount() const { return int(rows_.size() + pending_.size()); }
    const Record& record(int row) const;
    Record& record(int row);
    const std::vector<Record>& records() const { return rows_; }

    const std::vector<std::string>& titles() const { return titles_; }
    const std::string& title(int column) const { return titles_[std::size_t(column)]; }
    void setTitle(int column, std::string title);

    // Inserts at row (row >= count appends). Outside a bulk insertion the view
    // is told at once; inside one, appended rows wait until endBulkInsert.
    void insertRecord(int row, Record&& record);
    // Removes every row and every column.
    void clearAll();
    // Replaces the columns of an empty-columned table.
    void setColumns(std::vector<std::string> titles);

    // While a bulk insertion runs, appends cost no view notification; the
    // whole batch is announced once at the end.
    void beginBulkInsert();
    void endBulkInsert();
    bool inBulkInsert() const { return bulkDepth_ > 0; }

    // Reorders the rows: new row i holds old row order[i]. Persistent indexes
    // (the current index among them) follow their records; selection ranges
    // cannot, so callers save and rebuild the selection.
    void permute(const std::vector<std::uint32_t>& order);

    // Removes rows [row, row + count).
    void removeRecords(int row, int count);

    // Bytes the table holds (record blocks, for the benchmark's accounting).
    std::size_t payloadBytes() const;

private:
    void flushPending();

    std::vector<Record> rows_;
    std::vector<Record> pending_;
    std::vector<std::string> titles_;
    int bulkDepth_ = 0;
};
