/*
 * Registers the record commands of one view and carries them out. Insertions and removals go
 * through the edits functions, while a move is an undo step of its own, RecordMoveEdit, run by the
 * view's undo stack. That step names its two records by id, so undo and redo find them wherever
 * they stand by then. Exchanging the same two records twice restores the order, so both directions
 * share one swap and differ only in how they treat the sort keys. The places of the last exchange
 * are kept for the journal frame.
 */
#include "edit/RecordCommands.h"
#include "table/JournalSteps.h"

#include <array>

#include "base/Ui.h"
#include "edit/CRecordEditDlg.h"
#include "edit/SortState.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "table/SortKeys.h"
#include "table/CRowvexView.h"
#include "table/EditCommand.h"
#include "table/TableEdits.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include <QPointer>
#include <optional>
#include <string>
#include <vector>

namespace {

// Two records exchange their places; the selection goes with the moved one
// and the sort keys are dropped (undo puts them back).
class RecordMoveEdit : public EditCommand {
public:
    // The sort state is taken on construction, before redo drops the keys; undo restores from this
    // copy.
    RecordMoveEdit(CRowvexView& view, RecordModel::RecordId moved, RecordModel::RecordId other)
        : view_(view), moved_(moved), other_(other), sort_(SortState::of(view))
    {
    }
    void redo() override
    {
        swap();
        ViewTurn turn;
        if (auto* sort = view_.commands<SortCommands>())
            sort->setSortState(nullptr, 0);
        else
            view_.setSortKeys(SortKeys());
    }
    void undo() override
    {
        swap();
        ViewTurn turn;
        sort_.restore(view_);
    }
    std::size_t memoryBytes() const override { return 0; }
    JournalFrame journalFrame(std::int64_t timeMs) const override
    {
        // The places the exchange just found, else looked up.
        std::array<int, 2> at = placed_;
        // Still -1 when the last swap ran under a filter or could not find both records.
        if (at[0] < 0 || at[1] < 0) {
            const std::vector<int> found = view_.recordModel()->positionsOf({moved_, other_});
            at = {found[0], found[1]};
        }
        // Tested before the casts below, which would turn -1 into position 4294967295.
        if (at[0] < 0 || at[1] < 0)
            return {};
        // Two places only, encoded on the writer.
        return [a = std::uint32_t(at[0]), b = std::uint32_t(at[1]), timeMs] { return journal::encodeSwap(a, b, timeMs); };
    }

private:
    void swap()
    {
        RecordModel& m = *view_.recordModel();
        const int a = m.rowOf(moved_);
        const int b = m.rowOf(other_);
        // Forgotten first, so that an early return leaves no places of an earlier exchange for the
        // journal.
        placed_[0] = placed_[1] = -1;
        if (a >= 0 && b >= 0) {
            m.swapRows(a, b);
            // Under a filter, rows count only the listed records; placed_ then stays unknown and
            // journalFrame looks the places up. Without one, a record moved from row 2 to row 3
            // gives {3, 2}.
            if (!m.subsetListed()) // rows are table positions
                placed_ = {b, a};
            ViewTurn turn;
            view_.clearSelection();
            view_.selectRow(b); // the moved record now stands there
            return;
        }
        // A filter changed since hides one of them: the two exchange their
        // places in the table all the same.
        const Record* first = m.recordById(moved_);
        const Record* second = m.recordById(other_);
        if (!first || !second)
            return;
        // Starts as the identity and has two entries exchanged: with four records and places 1 and
        // 3 it becomes 0, 3, 2, 1. Such an exchange is its own inverse, so undo can use it
        // unchanged.
        std::vector<std::uint32_t> order(std::size_t(m.tableCount()));
        int pa = -1;
        int pb = -1;
        for (int p = 0; p < m.tableCount(); ++p) {
            order[std::size_t(p)] = std::uint32_t(p);
            // Compared by address: both pointers come from the same model and are used only before
            // permuteTable reorders it.
            if (&m.tableRecord(p) == first)
                pa = p;
            else if (&m.tableRecord(p) == second)
                pb = p;
        }
        if (pa < 0 || pb < 0)
            return;
        std::swap(order[std::size_t(pa)], order[std::size_t(pb)]);
        m.permuteTable(order);
        placed_ = {pb, pa};
        ViewTurn turn;
        view_.clearSelection();
        // The moved record may be the hidden one; its row is then negative and the selection stays
        // empty.
        const int row = m.rowOf(moved_);
        if (row >= 0)
            view_.selectRow(row);
    }

    CRowvexView& view_;
    RecordModel::RecordId moved_;
    RecordModel::RecordId other_;
    SortState sort_;
    // Table positions of the two records after the last exchange (-1: not known).
    std::array<int, 2> placed_{-1, -1};
};

} // namespace

RecordCommands::RecordCommands(CRowvexView& view)
    : view_(view)
{
    using namespace Commands;
    addCommand(AddRecord, [this] { addRecord(); });
    addCommand(DuplicateRecord, [this] { duplicateRecord(); });
    addCommand(DeleteRecords, [this] { deleteRecords(); });
    addCommand(MoveRecordUp, [this] { moveRecord(-1); });
    addCommand(MoveRecordDown, [this] { moveRecord(1); });
    addCommand(EditRecord, [this] {
        if (view_.rowCount() > 0)
            editRecord(view_.focusedRow());
    });
    // Row -1 asks the form for a new record. Unlike EditRecord this needs a loaded table but no
    // rows.
    addCommand(NewRecord, [this] {
        if (view_.isTableLoaded())
            editRecord(-1);
    });
}

// Takes the negative result of insertRecord and shows it as the error number. The table is marked
// modified although no record was added.
void RecordCommands::insertFailed(int result)
{
    ViewTurn turn;
    showMessage(Strings::format(QStringLiteral("%s %s %d"), {Strings::text(Strings::RecordNotAdded),
                                                             Strings::text(Strings::Error), QString::number(result)}));
    view_.setModified(true);
}

void RecordCommands::addRecord()
{
    const std::vector<std::string_view> empty(static_cast<std::size_t>(view_.columnCount()));
    // Read before the insertion: with 5 rows the new record goes to row 5, which is also the row
    // selected afterwards.
    const int at = view_.rowCount();
    const int result = edits::insertRecord(view_, at, empty);
    if (result < 0) {
        insertFailed(result);
        return;
    }
    ViewTurn turn;
    view_.clearSelection();
    view_.selectRow(at);
}

void RecordCommands::duplicateRecord()
{
    const int f = view_.focusedRow();
    if (f < 0 || f >= view_.rowCount())
        return;
    const Record& source = view_.recordAt(f);
    // These views point at the source record's bytes, so they are passed on at once, before
    // anything else can change the table.
    std::vector<std::string_view> copy(source.size());
    for (std::size_t c = 0; c < copy.size(); ++c)
        copy[c] = source.field(c);
    const int result = edits::insertRecord(view_, f + 1, copy);
    if (result < 0)
        insertFailed(result);
    ViewTurn turn;
    view_.clearSelection();
    view_.selectRow(f + 1);
}

void RecordCommands::deleteRecords()
{
    const int n = view_.selectedCount();
    const QString question = Strings::format(
        QStringLiteral("%s %d %s ?"),
        {Strings::text(Strings::DeleteRecords), QString::number(n), Strings::text(Strings::Records)});
    // The view may be destroyed while the question is open. The guard is a local, so it can be
    // tested before any member is touched.
    QPointer<CRowvexView> alive(&view_);
    const Ui::Answer answer = showMessage(question, Ui::YesNo, Ui::Warning, Strings::text(Strings::DeleteRecords),
                                          Ui::AnswerNo);
    // The question ran an event loop: read the selection again afterwards.
    if (!alive || answer != Ui::AnswerYes)
        return;
    const std::vector<int> rows = view_.selectedRows();
    if (rows.empty())
        view_.setModified(true); // nothing selected: the table counts as changed all the same
    else
        edits::removeRows(view_, rows);
}

// Works on listed rows: under a filter the neighbour is the next record shown, not the next in the
// table. Moving the first row up gives t = -1 and does nothing.
void RecordCommands::moveRecord(int delta)
{
    const int f = view_.focusedRow();
    const int t = f + delta;
    if (f < 0 || t < 0 || t >= view_.rowCount())
        return;
    RecordModel& m = *view_.recordModel();
    view_.undoStack().perform([&] { return std::make_unique<RecordMoveEdit>(view_, m.idAt(f), m.idAt(t)); });
}

bool RecordCommands::replayMove(int from, int to)
{
    RecordModel& m = *view_.recordModel();
    // idAt takes rows while from and to are table positions. The two agree only when no subset is
    // listed, so a filter makes this return false.
    if (from < 0 || to < 0 || from >= m.tableCount() || to >= m.tableCount() || m.subsetListed())
        return false;
    return view_.undoStack().perform([&] { return std::make_unique<RecordMoveEdit>(view_, m.idAt(from), m.idAt(to)); });
}

void RecordCommands::editRecord(int row)
{
    // The form is the window's own: built in its turn, with room checked free.
    view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    InTurn<CRecordEditDlg> dlg(view_, row, &view_);
    Ui::instance().execDialog(*dlg);
}
