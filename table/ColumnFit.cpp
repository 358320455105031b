// Column widths measured from the data: the width command's and the widths a
// file without stored widths opens with.

#include "table/CRowvexView.h"

#include "table/RecordModel.h"
#include "table/WidthMeter.h"

#include <QStyle>
#include <algorithm>

int CRowvexView::dataWidth(int column, int records) const
{
    const RecordModel& m = *model_;
    WidthMeter meter(font(), m.encoding());
    int widest = 0;
    const int rows = std::min(m.recordCount(), records);
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, meter.width(m.record(r).field(std::size_t(column))));
    // The item's text margins on both sides and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return widest + 2 * margin + 1;
}

void CRowvexView::fitColumnsToData(int records)
{
    // Half the main window (the view's own width when it stands alone).
    const int cap = std::max(window()->width() / 2, 1);
    const RecordModel& m = *model_;
    const int rows = std::min(m.recordCount(), records);
    const int n = columnCount();
    WidthMeter meter(font(), m.encoding());
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    std::vector<int> widest(std::size_t(n > 0 ? n : 0), 0);
    // Record by record: the first records' bytes are read once, in order.
    for (int r = 0; r < rows; ++r) {
        const Record& record = m.record(r);
        for (int c = 0; c < n; ++c)
            widest[std::size_t(c)] = std::max(widest[std::size_t(c)], meter.width(record.field(std::size_t(c))));
    }
    for (int c = 0; c < n; ++c) {
        // The title measured in the encoding the load settled on.
        const int title = titleWidth(m.encoding().cut(m.title(c), MaxTitleBytes));
        const int data = std::min(widest[std::size_t(c)] + 2 * margin + 1, cap);
        setColumnWidthAt(c, std::max(title, data));
    }
}
