// Column operations as undoable steps, and the column width commands.

#include "edit/ColumnCommands.h"
#include "table/JournalSteps.h"

#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "edit/CHeaderEditDlg.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/EditCommand.h"
#include "table/RecordModel.h"
#include "table/SortKeys.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"
#include "table/WidthMeter.h"

#include <QFontMetrics>
#include <QHash>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <optional>
#include <array>
#include <memory>
#include <vector>

namespace {

// One column operation. Every one of them clears the sort keys (column
// indexes may have moved); undo puts back the keys.
class ColumnEdit : public EditCommand {
public:
    // Add and Duplicate append a column after the last index; Delete and Rename act on column_.
    enum Kind { Add, Duplicate, Delete, Rename };
    // Changes nothing in the table, but copies the sort keys now, because redo() clears them.
    ColumnEdit(CRowvexView& view, Kind kind, int column, std::string title)
        : view_(view)
        , kind_(kind)
        , column_(column)
        , title_(std::move(title))
        , keys_(view.sortKeys())
    {
    }

    void redo() override
    {
        RecordModel& m = *view_.recordModel();
        const int n = view_.columnCount();
        // What the change needs is taken before it is made (the model's
        // changes are whole or none); the view follows in its turn.
        switch (kind_) {
        case Add:
        case Duplicate: {
            m.insertColumn(n, title_, kind_ == Duplicate ? column_ : -1);
            ViewTurn turn;
            view_.setColumnWidthAt(n, view_.titleWidth(std::string_view(title_)));
            break;
        }
        case Delete: {
            std::string title = m.title(column_);
            const int position = view_.header()->visualIndex(column_);
            const int width = view_.columnWidthAt(column_);
            held_ = m.removeColumn(column_);
            oldTitle_.swap(title);
            position_ = position;
            width_ = width;
            break;
        }
        case Rename: {
            std::string title = m.title(column_);
            m.setTitle(column_, std::string(title_));
            oldTitle_.swap(title);
            break;
        }
        }
        ViewTurn turn;
        view_.setSortKeys(SortKeys());
        emit view_.stateChanged();
    }

    void undo() override
    {
        RecordModel& m = *view_.recordModel();
        switch (kind_) {
        case Add:
        case Duplicate:
            m.removeColumn(view_.columnCount() - 1);
            break;
        case Delete: {
            m.insertColumn(column_, oldTitle_, held_);
            held_ = RecordModel::ColumnValues();
            // Back to its place and width; the other columns stay where the
            // user may have moved them since.
            ViewTurn turn;
            CRowvexHeader* header = view_.header();
            header->moveSection(header->visualIndex(column_), std::min(position_, view_.columnCount() - 1));
            view_.setColumnWidthAt(column_, width_);
            break;
        }
        case Rename:
            m.setTitle(column_, std::string(oldTitle_));
            break;
        }
        ViewTurn turn;
        view_.setSortKeys(keys_);
        emit view_.stateChanged();
    }

    std::size_t memoryBytes() const override
    {
        return title_.size() + oldTitle_.size() + held_.bytes.size() + held_.ids.size() * 8;
    }
    JournalFrame journalFrame(std::int64_t timeMs) const override
    {
        static_assert(int(Add) == int(journal::ColumnOp::Add) && int(Rename) == int(journal::ColumnOp::Rename));
        return journal::ready(journal::encodeColumn(journal::ColumnOp(kind_), column_, title_, timeMs));
    }

private:
    CRowvexView& view_;
    Kind kind_;
    // Index in the model, not display position; -1 for Add.
    int column_;
    // The new title; empty for Delete.
    std::string title_;
    // Filled by redo() for Delete and Rename.
    std::string oldTitle_;
    SortKeys keys_;
    int position_ = 0; // display position of a deleted column
    int width_ = 0; // and its width
    // Holds values only while a deletion is in effect.
    RecordModel::ColumnValues held_;
};

bool holdsLineBreak(const std::string& s)
{
    return s.find('\r') != std::string::npos || s.find('\n') != std::string::npos;
}

} // namespace

// The context column is asked for when a command runs, not when it is registered. Add has no
// source column and passes -1.
ColumnCommands::ColumnCommands(CRowvexView& view)
    : view_(view)
{
    using namespace Commands;
    addCommand(AddColumn, [this] { runNameDialog(CColumnNameDlg::Add, -1, &view_); });
    addCommand(RenameColumn, [this] { runNameDialog(CColumnNameDlg::Rename, view_.contextColumn(), &view_); });
    addCommand(DuplicateColumn,
               [this] { runNameDialog(CColumnNameDlg::Duplicate, view_.contextColumn(), &view_); });
    addCommand(DeleteColumn, [this] { runNameDialog(CColumnNameDlg::Delete, view_.contextColumn(), &view_); });
    addCommand(ColumnWidthByData, [this] { widthByData(); });
    addCommand(ColumnWidthByTitle, [this] { widthByTitle(); });
    addCommand(ExactSize, [this] { exactSize(); });
    addCommand(Align, [this] { align(); });
    addCommand(AlignLeft, [this] { alignLeft(); });
    addCommand(EditHeader, [this] { editHeader(); });
}

bool ColumnCommands::runNameDialog(CColumnNameDlg::Mode mode, int column, QWidget* parent)
{
    const int n = view_.columnCount();
    if (mode != CColumnNameDlg::Add && (column < 0 || column >= n))
        return false;
    // The header dialog's buttons call this too: memory that runs out must
    // not pass through them. The name dialog is the window's own, built in
    // its turn with room checked free.
    QString title;
    try {
        if (column >= 0)
            title = view_.displayText(view_.columnTitle(view_.header()->visualIndex(column)));
        view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return false;
    }
    InTurn<CColumnNameDlg> dlg(
        mode, title,
        [this, mode, column](const QString& name) {
            switch (mode) {
            case CColumnNameDlg::Add: return addColumn(name);
            case CColumnNameDlg::Duplicate: return duplicateColumn(column, name);
            case CColumnNameDlg::Rename: return renameColumn(column, name);
            case CColumnNameDlg::Delete: return deleteColumn(column);
            }
            return false;
        },
        parent);
    return Ui::instance().execDialog(*dlg) == QDialog::Accepted;
}

bool ColumnCommands::titleBytes(const QString& name, std::string& out) const
{
    std::string bytes;
    if (!view_.bytesFromTyped(name, bytes))
        return false;
    // Only what is kept counts: a separator past the cut is no obstacle.
    bytes.resize(view_.recordModel()->encoding().cut(bytes, MaxNameBytes).size());
    const char d = view_.delimiter(DelimiterKind::Data);
    const char h = view_.delimiter(DelimiterKind::Header);
    // A separator or a line break in a title would split the header line
    // differently when the file is read again.
    if (bytes.find(d) != std::string::npos || (h && bytes.find(h) != std::string::npos) || holdsLineBreak(bytes)) {
        const auto show = [](char c) { return c == '\t' ? QStringLiteral("Tab") : QString(QChar(c)); };
        showMessage(Strings::format(Strings::text(Strings::ColumnNameRefused), {show(d), show(h)}));
        return false;
    }
    out = std::move(bytes);
    return !out.empty();
}

// The steps are made inside perform: a title that runs out of memory is
// shown as such, with the table as it was (the dialogs' buttons call these).
bool ColumnCommands::addColumn(const QString& name)
{
    if (view_.columnCount() >= CRowvexView::MaxColumns)
        return false;
    return view_.undoStack().perform([&]() -> std::unique_ptr<EditCommand> {
        std::string title;
        if (!titleBytes(name, title))
            return nullptr;
        return std::make_unique<ColumnEdit>(view_, ColumnEdit::Add, -1, std::move(title));
    });
}

bool ColumnCommands::duplicateColumn(int column, const QString& name)
{
    if (column < 0 || column >= view_.columnCount() || view_.columnCount() >= CRowvexView::MaxColumns)
        return false;
    return view_.undoStack().perform([&]() -> std::unique_ptr<EditCommand> {
        std::string title;
        if (!titleBytes(name, title))
            return nullptr;
        return std::make_unique<ColumnEdit>(view_, ColumnEdit::Duplicate, column, std::move(title));
    });
}

bool ColumnCommands::renameColumn(int column, const QString& name)
{
    if (column < 0 || column >= view_.columnCount())
        return false;
    return view_.undoStack().perform([&]() -> std::unique_ptr<EditCommand> {
        std::string title;
        if (!titleBytes(name, title))
            return nullptr;
        return std::make_unique<ColumnEdit>(view_, ColumnEdit::Rename, column, std::move(title));
    });
}

bool ColumnCommands::deleteColumn(int column)
{
    if (column < 0 || column >= view_.columnCount() || view_.columnCount() < 2)
        return false;
    return view_.undoStack().perform(
        [&] { return std::make_unique<ColumnEdit>(view_, ColumnEdit::Delete, column, std::string()); });
}

bool ColumnCommands::replayColumnStep(int op, int column, std::string title)
{
    if (op < ColumnEdit::Add || op > ColumnEdit::Rename)
        return false;
    const auto kind = ColumnEdit::Kind(op);
    if (kind != ColumnEdit::Add && (column < 0 || column >= view_.columnCount()))
        return false;
    return view_.undoStack().perform(
        [&] { return std::make_unique<ColumnEdit>(view_, kind, column, std::move(title)); });
}

int ColumnCommands::dataWidth(int column) const
{
    return view_.dataWidth(column);
}

int ColumnCommands::titleWidthWithMark(int column) const
{
    const int position = view_.header()->visualIndex(column);
    int w = view_.titleWidth(std::string_view(view_.columnTitle(position)));
    // A column among the sort keys gets 30 pixels more: a title of 80 becomes 110.
    if (view_.sortKeys().keyOf(column) >= 0)
        w += 30;
    return w;
}

// The width is set directly, not through the undo stack, so it is not an undoable step.
void ColumnCommands::widthByData()
{
    const int c = view_.contextColumn();
    if (c < 0 || c >= view_.columnCount())
        return;
    WaitCursor wait;
    view_.setColumnWidthAt(c, dataWidth(c));
}

void ColumnCommands::widthByTitle()
{
    const int c = view_.contextColumn();
    if (c < 0 || c >= view_.columnCount())
        return;
    view_.setColumnWidthAt(c, titleWidthWithMark(c));
}

// Each column gets the larger of its two widths: data of 120 and a title of 90 give 120. Updates
// are off during the loop to avoid a repaint per column and must be turned on again afterwards.
void ColumnCommands::exactSize()
{
    WaitCursor wait;
    view_.setUpdatesEnabled(false);
    for (int c : view_.displayOrder())
        view_.setColumnWidthAt(c, std::max(dataWidth(c), titleWidthWithMark(c)));
    view_.setUpdatesEnabled(true);
}

void ColumnCommands::align()
{
    const int n = view_.columnCount();
    if (n <= 0)
        return;
    // Whole pixels only: 1000 over 3 columns gives 333 each and leaves 1 over. The test above
    // keeps the divisor from being 0.
    const int w = view_.viewport()->width() / n;
    for (int c = 0; c < n; ++c)
        view_.setColumnWidthAt(c, w);
}

// Fits each column to its title without reading any records.
void ColumnCommands::alignLeft()
{
    for (int c = 0; c < view_.columnCount(); ++c)
        view_.setColumnWidthAt(c, titleWidthWithMark(c));
}

void ColumnCommands::editHeader()
{
    // The window's own, as the name dialog is: built in its turn, with the
    // room it and the view take checked free first (memory that runs out
    // there is told by the command's guard).
    view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    InTurn<CHeaderEditDlg> dlg(view_, *this, &view_);
    Ui::instance().execDialog(*dlg);
    // The display order may have changed, which the file keeps.
    ViewTurn turn;
    view_.setModified(true);
    view_.viewport()->update();
}
