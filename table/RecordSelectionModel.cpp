/*
 * Rows are selected in two layers: the marks stored with the records, and the latest command with
 * its row spans, which is laid over the marks without being written to them. A row under a current
 * span shows the command's result for its mark, any other row shows the mark itself. settle()
 * writes the upper layer into the marks, and it has to run while the row numbers still mean the
 * same records. select() turns cell ranges into row spans, and changes reach the view through
 * announce().
 */
#include "table/RecordSelectionModel.h"

#include "table/RecordModel.h"

#include <algorithm>

RecordSelectionModel::RecordSelectionModel(RecordModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
    , records_(model)
{
    // Rows are about to change places: the current range was meant for the
    // rows as they stand now.
    connect(model, &RecordModel::rowsAboutToMove, this, &RecordSelectionModel::settle);
    // Until columnsRemoved arrives select() ignores everything, since it would widen a deselection
    // of the column's cells to whole rows.
    connect(model, &RecordModel::columnAboutToGo, this, [this] { columnGoing_ = true; });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { columnGoing_ = false; });
    // The spans are row numbers and mean nothing after a reset, so they are dropped, not settled.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        current_.clear();
        currentDelta_ = 0;
    });
}

// The binary search needs current_ sorted and free of overlaps, as select() leaves it. With spans
// 2-4 and 8-9, row 5 finds 8-9, steps back to 2-4 and is past its end, so the result is null.
const RecordSelectionModel::Span* RecordSelectionModel::currentSpanOf(int row) const
{
    const auto it = std::upper_bound(current_.begin(), current_.end(), row,
                                     [](int r, const Span& s) { return r < s.first; });
    if (it == current_.begin())
        return nullptr;
    const Span* s = &*(it - 1);
    return row <= s->last ? s : nullptr;
}

// Toggle is tested first and wins over the other flags. The answer holds only for rows inside a
// current span.
bool RecordSelectionModel::commandResult(bool marked) const
{
    if (currentCommand_ & QItemSelectionModel::Toggle)
        return !marked;
    if (currentCommand_ & QItemSelectionModel::Deselect)
        return false;
    return true; // Select
}

bool RecordSelectionModel::isRowSelected(int row) const
{
    if (row < 0 || row >= records_->recordCount())
        return false;
    const bool marked = records_->isMarked(row);
    if (!current_.empty() && currentSpanOf(row))
        return commandResult(marked);
    return marked;
}

int RecordSelectionModel::selectedCount() const
{
    // The marks alone miss the unsettled command; currentDelta_ is the net number of rows it adds
    // or takes away.
    return int(records_->markedCount() + currentDelta_);
}

std::vector<int> RecordSelectionModel::selectedRows() const
{
    if (current_.empty())
        return records_->markedRows();
    std::vector<int> out;
    out.reserve(std::size_t(std::max(selectedCount(), 0)));
    const int n = records_->recordCount();
    for (int r = 0; r < n; ++r)
        if (isRowSelected(r))
            out.push_back(r);
    return out;
}

int RecordSelectionModel::nextSelectedRow(int from) const
{
    if (current_.empty())
        return records_->nextMarked(from);
    const int n = records_->recordCount();
    for (int r = std::max(from, 0); r < n; ++r)
        if (isRowSelected(r))
            return r;
    return -1;
}

void RecordSelectionModel::settle()
{
    // No announcement is needed: each row looks the same before and after, only the layer holding
    // its state changes. The spans must not overlap, or a toggle would hit a row twice and undo
    // itself.
    if (current_.empty())
        return;
    for (const Span& s : current_) {
        if (currentCommand_ & QItemSelectionModel::Toggle)
            records_->toggleMarked(s.first, s.last);
        else
            records_->setMarked(s.first, s.last, !(currentCommand_ & QItemSelectionModel::Deselect));
    }
    current_.clear();
    currentDelta_ = 0;
}

void RecordSelectionModel::setRowsSelected(int first, int last, bool selected)
{
    // Left unsettled, the current spans would still cover the new marks and could hide them.
    settle();
    first = std::max(first, 0);
    last = std::min(last, records_->recordCount() - 1);
    if (first > last)
        return;
    if (records_->setMarked(first, last, selected) > 0)
        announce({{first, last}}, false);
}

void RecordSelectionModel::selectRows(const std::vector<int>& rows)
{
    settle();
    std::vector<Span> changed;
    // Neighbouring rows are marked as one run: 3, 4, 5, 9 becomes 3-5 and 9-9. Row numbers are not
    // clamped here, so callers must pass listed rows.
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        if (records_->setMarked(rows[i], rows[j - 1], true) > 0)
            changed.push_back({rows[i], rows[j - 1]});
        i = j;
    }
    if (!changed.empty())
        announce(changed, false);
}

void RecordSelectionModel::deselectAll()
{
    // Rows selected only by the current command (a drag, a Shift+click not
    // yet settled) are painted selected too: they need the notice as well.
    const std::vector<Span> pending = std::move(current_);
    current_.clear();
    currentDelta_ = 0;
    const bool marked = records_->markedCount() > 0;
    if (!marked && pending.empty())
        return;
    records_->clearMarks();
    // With marks set, the whole table is announced; otherwise the pending spans are enough.
    announce(pending, marked);
}

void RecordSelectionModel::invert()
{
    // A pending Select would otherwise keep its rows selected after the marks beneath were
    // toggled.
    settle();
    const int n = records_->recordCount();
    if (n == 0)
        return;
    records_->toggleMarked(0, n - 1);
    announce({}, true);
}

void RecordSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection s;
    // An invalid index still passes on an empty selection, so a command with Clear takes effect.
    if (index.isValid())
        s.select(index, index);
    select(s, command);
}

void RecordSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (command == QItemSelectionModel::NoUpdate || columnGoing_)
        return;
    const int n = records_->recordCount();

    // Every cell stands for its row: rows are selected as a whole.
    std::vector<Span> spans;
    spans.reserve(std::size_t(selection.size()));
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model())
            continue;
        const int top = std::max(range.top(), 0);
        const int bottom = std::min(range.bottom(), n - 1);
        if (top <= bottom)
            spans.push_back({top, bottom});
    }
    // Several cells of one row give the same span repeatedly, and a repeated row would be counted
    // and toggled more than once. Touching spans join too: 5-8, 1-3 and 4-4 become 1-8.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, s.last);
        else
            merged.push_back(s);
    }

    std::vector<Span> changed = current_; // the old current range may change back
    bool everything = false;
    if (command & QItemSelectionModel::Clear) {
        everything = records_->markedCount() > 0 || !current_.empty();
        records_->clearMarks();
        current_.clear();
        currentDelta_ = 0;
    }
    // With Current, the previous spans are replaced unsettled, so a drag that shrinks from rows
    // 2-6 to 2-4 gives rows 5 and 6 back their marks. Without it they become permanent, which must
    // happen before currentCommand_ is overwritten.
    if (!(command & QItemSelectionModel::Current))
        settle();
    if (command & (QItemSelectionModel::Toggle | QItemSelectionModel::Select | QItemSelectionModel::Deselect)) {
        current_ = std::move(merged);
        currentCommand_ = command;
        currentDelta_ = 0;
        for (const Span& s : current_)
            for (int r = s.first; r <= s.last; ++r) {
                const bool marked = records_->isMarked(r);
                // Toggling rows 2-4 with only row 3 marked adds 1, -1 and 1: the delta is 1 and
                // two rows count as selected.
                currentDelta_ += int(commandResult(marked)) - int(marked);
            }
        changed.insert(changed.end(), current_.begin(), current_.end());
    }
    if (everything || !changed.empty())
        announce(changed, everything);
}

void RecordSelectionModel::clear()
{
    deselectAll();
    clearCurrentIndex();
}

void RecordSelectionModel::reset()
{
    // Spans and marks go without an announcement, as Qt's reset() is meant to emit no selection
    // signals.
    current_.clear();
    currentDelta_ = 0;
    records_->clearMarks();
    QItemSelectionModel::reset();
}

void RecordSelectionModel::announce(const std::vector<Span>& changed, bool everything)
{
    // The ranges name the rows whose state may have changed (the view
    // repaints them); they are not the exact difference.
    QItemSelection rows;
    const int lastColumn = model()->columnCount() - 1;
    const int n = records_->recordCount();
    if (lastColumn >= 0 && n > 0) {
        if (everything) {
            rows.select(model()->index(0, 0), model()->index(n - 1, lastColumn));
        } else if (changed.size() > 64) {
            // Scattered rows: one range over them all is enough for a repaint.
            int first = n, last = -1;
            for (const Span& s : changed) {
                first = std::min(first, s.first);
                last = std::max(last, s.last);
            }
            if (first <= last && last < n)
                rows.select(model()->index(first, 0), model()->index(last, lastColumn));
        } else {
            for (const Span& s : changed)
                if (s.first <= s.last && s.last < n)
                    rows.select(model()->index(s.first, 0), model()->index(s.last, lastColumn));
        }
    }
    // Deselected rows are also passed in the first argument, so a listener must ask
    // isRowSelected() for the real state. With no rows or columns the signal still goes out, with
    // an empty selection.
    emit selectionChanged(rows, QItemSelection());
}
