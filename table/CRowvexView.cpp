// CRowvexView: its making, the table operations, the selection marks and
// the routing of commands to the feature command objects. Keys and mouse
// are in ViewInput.cpp, loading, the file's form and saving in their own files.

#include "table/CRowvexView.h"

#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexHeader.h"
#include "table/RecordModel.h"
#include "table/RecordSelectionModel.h"
#include "table/TextCodec.h"
#include "table/UndoStack.h"

#include <QApplication>
#include <QItemSelection>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>
#include <new>

namespace {
// Rows are selected and focused as a whole: no focus frame around one cell.
// The selected state comes from the record's mark: the selection model's own
// ranges, which the table asks first, are always empty.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const RecordSelectionModel* selection, QObject* parent)
        : QStyledItemDelegate(parent)
        , selection_(selection)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        if (selection_->isRowSelected(index.row()))
            option->state |= QStyle::State_Selected;
        else
            option->state &= ~QStyle::State_Selected;
    }

    // The focused record carries a dotted band, wherever the focus moved.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QModelIndex current = selection_->currentIndex();
        if (!current.isValid() || current.row() != index.row())
            return;
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 1,
                             Qt::DotLine));
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

private:
    const RecordSelectionModel* selection_;
};
} // namespace

CRowvexView::CRowvexView(QWidget* parent)
    : QTableView(parent)
{
    const DelimiterSettings& defaults = FrameSettings::current().delimiters;
    format_.dialect = csv::Dialect{defaults.data, defaults.header, defaults.quote};
    format_.readDialect = format_.dialect;

    model_ = new RecordModel(this);
    undoStack_ = new UndoStack(this);
    header_ = new CRowvexHeader(this);
    setHorizontalHeader(header_);
    setModel(model_);
    QItemSelectionModel* initial = selectionModel();
    selection_ = new RecordSelectionModel(model_, this);
    setSelectionModel(selection_);
    delete initial;
    setItemDelegate(new RowDelegate(selection_, this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // A cell narrower than its text ends in an ellipsis, so a cut number or
    // date is never read as a whole one.
    setTextElideMode(Qt::ElideRight);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::StyledPanel);

    // Selected rows stay highlighted when the view loses the keyboard focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    applyListLook();

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CRowvexView::stateChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CRowvexView::stateChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &CRowvexView::stateChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &CRowvexView::stateChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &CRowvexView::stateChanged);
    connect(undoStack_, &UndoStack::changed, this, &CRowvexView::stateChanged);
    // Undo and redo set the flag from the clean index, never through
    // setModified (which would take them for a change outside the stack).
    connect(undoStack_, &UndoStack::cleanChanged, this, [this](bool clean) {
        emit documentModified(!clean);
        emit stateChanged();
    });
}

CRowvexView::~CRowvexView()
{
    // Command objects hold a reference to the view: they go first.
    commands_.clear();
}

void CRowvexView::applyListLook()
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(listFontSize_ / 10.0);
    setFont(f);
    const int h = QFontMetrics(f).height() + 4;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
}

// ---- table operations ----

const Record& CRowvexView::recordAt(int row) const
{
    return model_->record(row);
}

Record& CRowvexView::recordAt(int row)
{
    return model_->record(row);
}

int CRowvexView::rowCount() const
{
    return model_->recordCount();
}

int CRowvexView::columnCount() const
{
    return model_->columnCount();
}

int CRowvexView::columnAtPosition(int position) const
{
    return header_->logicalIndex(position);
}

std::string CRowvexView::columnTitle(int position) const
{
    const int c = columnAtPosition(position);
    if (c < 0 || c >= columnCount())
        return std::string();
    const std::string& t = model_->title(c);
    return std::string(model_->encoding().cut(t, std::size_t(MaxTitleBytes)));
}

int CRowvexView::titleWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text) + 20;
}

int CRowvexView::titleWidth(std::string_view bytes) const
{
    return titleWidth(displayText(bytes));
}

int CRowvexView::insertRecord(int row, const std::vector<std::string>& fields)
{
    std::vector<std::string_view> views(fields.begin(), fields.end());
    return insertRecord(row, views);
}

int CRowvexView::insertRecord(int row, const std::vector<std::string_view>& fields, const KeptLine* kept)
{
    Record record;
    try {
        record = model_->buildRecord(fields, kept);
    } catch (const std::bad_alloc&) {
        showMessage(Strings::text(Strings::MemoryError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -1;
    } catch (const std::length_error&) {
        showMessage(Strings::text(Strings::MemoryError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -1;
    }
    return insertBuilt(row, std::move(record));
}

int CRowvexView::insertRecord(int row, const char* base, const std::size_t* begin, const std::size_t* end,
                              std::size_t n, std::size_t total, const KeptLine* kept)
{
    Record record;
    try {
        record = model_->buildRecord(base, begin, end, n, total, kept);
    } catch (const std::bad_alloc&) {
        showMessage(Strings::text(Strings::MemoryError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -1;
    } catch (const std::length_error&) {
        showMessage(Strings::text(Strings::MemoryError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -1;
    }
    return insertBuilt(row, std::move(record));
}

int CRowvexView::insertBuilt(int row, Record&& record)
{
    // The list holds at most INT_MAX - 1 rows; past that it refuses.
    if (rowCount() >= INT_MAX - 1) {
        showMessage(Strings::text(Strings::InsertError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -2;
    }
    try {
        model_->insertRecord(row, std::move(record));
    } catch (const std::bad_alloc&) {
        showMessage(Strings::text(Strings::InsertError) + u' '
                    + Strings::format(Strings::text(Strings::RecordDNotAdded), {QString::number(row)}));
        return -2;
    }
    return 0;
}

void CRowvexView::clearTable()
{
    undoStack_->clear();
    model_->clearAll();
    header_->clearSortPictures();
    headerAsRead_ = HeaderAsRead();
    recordsAsRead_ = RecordsAsRead();
}

void CRowvexView::createColumns(const std::vector<std::string>& titles)
{
    applyListLook();
    model_->setColumns(titles);
    header_->clearSortPictures();
    for (int c = 0; c < int(titles.size()); ++c)
        header_->resizeSection(c, titleWidth(model_->encoding().cut(titles[std::size_t(c)], MaxTitleBytes)));
}

int CRowvexView::sortKeyPosition(int k) const
{
    if (k < 0 || k >= SortKeys::Count || sortKeys_.column[k] == -1)
        return -1;
    for (int p = 0; p < columnCount(); ++p)
        if (columnAtPosition(p) == sortKeys_.column[k])
            return p;
    return -1;
}

std::vector<int> CRowvexView::displayOrder() const
{
    const int n = columnCount();
    std::vector<int> order(std::size_t(n > 0 ? n : 0));
    for (int p = 0; p < n; ++p)
        order[std::size_t(p)] = columnAtPosition(p);
    return order;
}

void CRowvexView::setSortKeys(const SortKeys& keys)
{
    sortKeys_ = keys;
    setModified(true);
    header_->setSortPictures(sortKeys_, columnCount());
    emit sortKeysChanged();
}

void CRowvexView::setListFontSize(int tenths)
{
    listFontSize_ = tenths;
    applyListLook();
}

void CRowvexView::readScreenResolution()
{
    screenDpiX_ = logicalDpiX();
    screenDpiY_ = logicalDpiY();
}

void CRowvexView::setContext(int row, int column, bool ctrlHeld)
{
    contextRow_ = row;
    contextColumn_ = column;
    contextCtrlHeld_ = ctrlHeld;
}

char CRowvexView::delimiter(DelimiterKind kind) const
{
    const csv::Dialect& d = format_.dialect;
    switch (kind) {
    case DelimiterKind::Header: return d.header;
    case DelimiterKind::Quote: return d.quote;
    default: return d.data;
    }
}

void CRowvexView::setModified(bool modified)
{
    if (undoStack_->isApplying())
        return; // the stack sets the flag from its clean index
    if (modified)
        undoStack_->resetClean(); // a change the stack does not know about
    else
        undoStack_->setClean(); // loaded or saved: the table is its file
    emit documentModified(modified);
    emit stateChanged();
}

void CRowvexView::clearSelection()
{
    selection_->deselectAll();
}

void CRowvexView::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex idx = model_->index(row, 0);
    // The row comes into view; across, the list stays where it is (the
    // index names column 0, and scrolling to it would jump to the left).
    QScrollBar* across = horizontalScrollBar();
    const int x = across->value();
    scrollTo(idx, QAbstractItemView::EnsureVisible);
    selectionModel()->select(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Moving the current index with NoUpdate makes it the anchor of a later
    // Shift selection without touching other rows' states.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    across->setValue(x);
}

int CRowvexView::focusedRow() const
{
    const QModelIndex c = selectionModel()->currentIndex();
    return c.isValid() ? c.row() : -1;
}

bool CRowvexView::isRowSelected(int row) const
{
    return selection_->isRowSelected(row);
}

int CRowvexView::selectedCount() const
{
    return selection_->selectedCount();
}

std::vector<int> CRowvexView::selectedRows() const
{
    return selection_->selectedRows();
}

int CRowvexView::nextSelectedRow(int from) const
{
    return selection_->nextSelectedRow(from);
}

void CRowvexView::setRowsSelected(int first, int last, bool selected)
{
    selection_->setRowsSelected(first, last, selected);
}

int CRowvexView::columnWidthAt(int column) const
{
    return header_->sectionSize(column);
}

void CRowvexView::setColumnWidthAt(int column, int width)
{
    header_->resizeSection(column, width);
}

void CRowvexView::beginBulkInsert()
{
    if (bulkDepth_++ == 0) {
        setUpdatesEnabled(false);
        model_->beginBulkInsert();
    }
}

void CRowvexView::endBulkInsert()
{
    if (bulkDepth_ > 0 && --bulkDepth_ == 0) {
        model_->endBulkInsert();
        setUpdatesEnabled(true);
    }
}

void CRowvexView::showLoadedSoFar()
{
    if (!isVisible())
        return;
    model_->announcePending();
    const bool updates = updatesEnabled();
    setUpdatesEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    setUpdatesEnabled(updates);
}

QWidget* CRowvexView::progressOwner() const
{
    QWidget* top = window();
    return top == this ? nullptr : top;
}

// ---- commands ----

void CRowvexView::addCommands(std::unique_ptr<CommandTarget> commands)
{
    commands_.push_back(std::move(commands));
}

bool CRowvexView::hasCommand(int id) const
{
    switch (id) {
    case Commands::Undo:
    case Commands::Redo:
        return true;
    default:
        return std::any_of(commands_.begin(), commands_.end(), [id](const auto& c) { return c->hasCommand(id); });
    }
}

void CRowvexView::runCommand(int id)
{
    switch (id) {
    case Commands::Undo: undoStack_->undo(); return;
    case Commands::Redo: undoStack_->redo(); return;
    default: break;
    }
    for (const auto& c : commands_)
        if (c->hasCommand(id)) {
            // Every change of the table is whole or none (see UndoStack):
            // memory that runs out anywhere in a command leaves the table as
            // it was and ends the command with the message.
            runGuarded([&] { c->runCommand(id); });
            return;
        }
}

void CRowvexView::memoryRanOut()
{
    UndoStack::showMemoryMessage();
}

CommandState CRowvexView::commandState() const
{
    CommandState s;
    s.tableLoaded = tableLoaded_;
    s.rowCount = rowCount();
    s.columnCount = columnCount();
    s.focusedRow = focusedRow();
    s.selectedCount = selectedCount();
    s.sortInUse = sortKeys_.inUse();
    s.contextRow = contextRow_;
    s.contextColumn = contextColumn_;
    s.canUndo = undoStack_->canUndo();
    s.canRedo = undoStack_->canRedo();
    for (const auto& c : commands_)
        c->addState(s);
    return s;
}
