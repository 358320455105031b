#include "table/TableCopy.h"

#include "base/CProgressDlg.h"
#include "base/WaitCursor.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"

#include <QPointer>
#include <string>
#include <string_view>

void copyRows(const CRowvexView& source, const std::vector<int>& rows, CRowvexView& target)
{
    // Showing the progress window lets queued events run (a timer, a file
    // handed over): either table may change or close meanwhile. The records
    // are held by identity and found again once it is up.
    QPointer<QObject> sourceAlive(const_cast<CRowvexView*>(&source));
    QPointer<CRowvexView> targetAlive(&target);
    const RecordModel& from = *source.recordModel();
    std::vector<RecordModel::RecordId> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < source.rowCount())
            ids.push_back(from.idAt(row));

    WaitCursor wait;
    CProgressDlg progress;
    progress.start(target.progressOwner(), qint64(ids.size()));
    if (!sourceAlive || !targetAlive)
        return;
    const std::vector<int> now = from.rowsOf(ids);

    target.clearTable();
    const std::vector<int> order = source.displayOrder();
    const std::size_t columns = order.size();
    std::vector<std::string> titles;
    titles.reserve(columns);
    for (std::size_t p = 0; p < columns; ++p)
        titles.push_back(source.recordModel()->title(order[p])); // whole, as the file has it
    target.createColumns(titles);
    // The bytes are copied as they are: the new table reads and writes them
    // in the source's encoding and with its separators.
    target.setEncoding(source.format().encoding);
    target.setDialect(source.format().dialect);

    target.beginBulkInsert();
    std::vector<std::string_view> fields(columns);
    int next = 0;
    for (int row : now) {
        if (row < 0)
            continue; // gone while the window came up
        const Record& record = source.recordAt(row);
        for (std::size_t j = 0; j < columns; ++j)
            fields[j] = record.field(std::size_t(order[j]));
        // A failed insertion shows its message (an event loop) and ends the copy.
        if (target.insertRecord(next, fields) < 0)
            break;
        ++next;
        progress.advance(1);
    }
    if (!targetAlive)
        return;
    target.endBulkInsert();
    progress.finish();
    target.setSortKeys(SortKeys());
    if (next > 0)
        target.selectRow(0);
}
