#include "table/TableCopy.h"

#include "base/CProgressDlg.h"
#include "base/WaitCursor.h"
#include "table/CRowvexView.h"

#include <string>
#include <string_view>

void copyRows(const CRowvexView& source, const std::vector<int>& rows, CRowvexView& target)
{
    target.clearTable();
    const std::vector<int> order = source.displayOrder();
    const std::size_t columns = order.size();
    std::vector<std::string> titles;
    titles.reserve(columns);
    for (std::size_t p = 0; p < columns; ++p)
        titles.push_back(source.columnTitle(int(p)));
    target.createColumns(titles);
    // The bytes are copied as they are: the new table reads and writes them
    // in the source's encoding and with its separators.
    target.setEncoding(source.format().encoding);
    target.setDialect(source.format().dialect);

    WaitCursor wait;
    CProgressDlg progress;
    progress.start(target.progressOwner(), qint64(rows.size()));
    target.beginBulkInsert();
    std::vector<std::string_view> fields(columns);
    int next = 0;
    for (int row : rows) {
        const Record& record = source.recordAt(row);
        for (std::size_t j = 0; j < columns; ++j)
            fields[j] = record.field(std::size_t(order[j]));
        if (target.insertRecord(next, fields) < 0)
            break;
        ++next;
        progress.advance(1);
    }
    target.endBulkInsert();
    progress.finish();
    target.setSortKeys(SortKeys());
    if (!rows.empty())
        target.selectRow(0);
}
