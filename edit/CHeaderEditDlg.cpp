/*
 * Lists the table's column titles in display order and runs column changes on the chosen one. The
 * add, rename, duplicate and delete handlers turn the list position into a column index, leave the
 * work to ColumnCommands and call refresh(). That collects the titles with titles() and puts them
 * into the list with showTitles(). Moves swap two header sections directly. position_ carries the
 * selection across each rebuild, so a handler sets it before the list is shown again.
 */
#include "edit/CHeaderEditDlg.h"

#include "edit/CColumnNameDlg.h"
#include "edit/ColumnCommands.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <new>

CHeaderEditDlg::CHeaderEditDlg(CRowvexView& view, ColumnCommands& commands, QWidget* parent)
    : QDialog(parent)
    , view_(view)
    , commands_(commands)
{
    setObjectName(QStringLiteral("dialog146"));
    setWindowTitle(tr("Правка заголовка"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list1039"));
    auto make = [this](const QString& text, int id) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        return b;
    };
    add_ = make(tr("Добавить"), 3);
    rename_ = make(tr("Переименовать"), 5);
    duplicate_ = make(tr("Дублировать"), 6);
    delete_ = make(tr("Удалить"), 4);
    up_ = make(tr("Вверх"), 8);
    down_ = make(tr("Вниз"), 9);
    close_ = make(tr("Закрыть"), 1);
    close_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, &CHeaderEditDlg::addColumn);
    connect(rename_, &QPushButton::clicked, this, &CHeaderEditDlg::renameColumn);
    connect(duplicate_, &QPushButton::clicked, this, &CHeaderEditDlg::duplicateColumn);
    connect(delete_, &QPushButton::clicked, this, &CHeaderEditDlg::deleteColumn);
    connect(up_, &QPushButton::clicked, this, &CHeaderEditDlg::moveUp);
    connect(down_, &QPushButton::clicked, this, &CHeaderEditDlg::moveDown);
    connect(close_, &QPushButton::clicked, this, &CHeaderEditDlg::accept);
    // Row -1 means the list has no current item; the last real position is then kept.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            position_ = row;
    });

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, 8, 1);
    int r = 0;
    for (QPushButton* b : {add_, rename_, duplicate_, delete_, up_, down_})
        layout->addWidget(b, r++, 1);
    // Row 6 takes the spare height: the six buttons stay together at the top and Close sits at the
    // bottom.
    layout->setRowStretch(6, 1);
    layout->addWidget(close_, 7, 1);
    resize(420, 340);
    refresh();
}

// Takes the number used in the button's object name; an unused number such as 2 or 7 gives
// nullptr.
QPushButton* CHeaderEditDlg::button(int id) const
{
    switch (id) {
    case 1: return close_;
    case 3: return add_;
    case 4: return delete_;
    case 5: return rename_;
    case 6: return duplicate_;
    case 8: return up_;
    case 9: return down_;
    default: return nullptr;
    }
}

void CHeaderEditDlg::setPosition(int position)
{
    // Taken as given; showTitles() brings it into range.
    position_ = position;
    refresh();
}

bool CHeaderEditDlg::titles(QStringList& out) const
{
    // On failure out may hold part of the titles, so callers pass a local list and drop it.
    try {
        const int n = view_.columnCount();
        out.reserve(n);
        for (int p = 0; p < n; ++p)
            out << view_.displayText(view_.columnTitle(p));
        view_.recordModel()->requireViewRoom(std::size_t(view_.rowCount()));
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return false;
    }
    return true;
}

void CHeaderEditDlg::showTitles(const QStringList& titles)
{
    ViewTurn turn;
    const int n = int(titles.size());
    // The currentRowChanged handler writes position_; blocked, it cannot disturb the value while
    // the list is rebuilt.
    const QSignalBlocker block(list_);
    list_->clear();
    list_->addItems(titles);
    // Position 5 with 3 titles becomes 2. The inner max keeps the upper bound at 0 for an empty
    // list, as std::clamp needs bounds in order.
    position_ = std::clamp(position_, 0, std::max(n - 1, 0));
    if (n > 0)
        list_->setCurrentRow(position_);
    // The last remaining column cannot be deleted from here.
    delete_->setEnabled(n > 1);
    add_->setEnabled(n < CRowvexView::MaxColumns);
    duplicate_->setEnabled(n < CRowvexView::MaxColumns);
}

bool CHeaderEditDlg::refresh()
{
    QStringList t;
    if (!titles(t))
        return false;
    showTitles(t);
    return true;
}

int CHeaderEditDlg::selectedPosition() const
{
    const int row = list_->currentRow();
    return row >= 0 ? row : position_;
}

void CHeaderEditDlg::addColumn()
{
    // Counted before the dialog runs: with 3 columns at positions 0 to 2, the added one is
    // selected at position 3.
    const int n = view_.columnCount();
    if (commands_.runNameDialog(CColumnNameDlg::Add, -1, this))
        position_ = n;
    refresh();
}

void CHeaderEditDlg::renameColumn()
{
    const int p = selectedPosition();
    // The list gives a display position, while the command takes a column index.
    if (commands_.runNameDialog(CColumnNameDlg::Rename, view_.columnAtPosition(p), this))
        position_ = p;
    refresh();
}

void CHeaderEditDlg::duplicateColumn()
{
    const int n = view_.columnCount();
    if (commands_.runNameDialog(CColumnNameDlg::Duplicate, view_.columnAtPosition(selectedPosition()), this))
        position_ = n;
    refresh();
}

void CHeaderEditDlg::deleteColumn()
{
    const int n = view_.columnCount();
    const int p = selectedPosition();
    if (commands_.runNameDialog(CColumnNameDlg::Delete, view_.columnAtPosition(p), this))
        position_ = std::min(p, n - 2);
    refresh();
}

void CHeaderEditDlg::moveBy(int delta)
{
    const int p = selectedPosition();
    const int to = p + delta;
    if (to < 0 || to >= view_.columnCount())
        return;
    // The list as the move leaves it, made before anything moves.
    QStringList t;
    if (!titles(t))
        return;
    // Mirrors the header swap below: moving B up in A, B, C has p 1 and to 0 and gives B, A, C.
    t.swapItemsAt(p, to);
    {
        ViewTurn turn;
        view_.header()->swapSections(p, to);
    }
    // Set before showTitles(), which selects this position, so the selection follows the moved
    // column.
    position_ = to;
    showTitles(t);
}

void CHeaderEditDlg::moveUp()
{
    moveBy(-1);
}

void CHeaderEditDlg::moveDown()
{
    moveBy(1);
}
