/*
 * A list widget in which selection stands for checking: a private delegate paints each item's
 * selected state as a check box, and the widget's own methods read and write that same state, so
 * there is no separate set of flags to keep in step. Calling setTitles replaces the items and
 * leaves the new ones unchecked, so checks have to be set after it.
 */
#include "output/CColumnCheckList.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Draws the selection as a check box in front of the text, never as a highlight.
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool checked = option.state & QStyle::State_Selected;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        painter->fillRect(option.rect, option.palette.base());

        // The box is 14 pixels square and centred in the row: in a row 20 pixels high it starts 3
        // pixels below the top.
        QStyleOptionButton box;
        box.rect = QRect(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 14) / 2, 14, 14);
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

        // The box ends 15 pixels from the left edge; starting the text at 19 leaves a gap of 4,
        // and sizeHint widens the item by the same 19.
        const QRect textRect = option.rect.adjusted(19, 0, 0, 0);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = option.palette;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += 19;
        s.setHeight(qMax(s.height(), 16));
        return s;
    }
};

} // namespace

CColumnCheckList::CColumnCheckList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("list1039"));
    setSelectionMode(QAbstractItemView::MultiSelection);
    // The view doesn't own its delegate; the parent given here is what deletes it.
    setItemDelegate(new CheckDelegate(this));
    setUniformItemSizes(true);
}

void CColumnCheckList::setTitles(const QStringList& titles)
{
    clear();
    for (const QString& t : titles) {
        // Titles are data: shown as they are, never as markup.
        auto* item = new QListWidgetItem(t, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    scrollToTop();
}

bool CColumnCheckList::isChecked(int row) const
{
    // A row outside the list gives null, which reads as unchecked; setChecked ignores such a row.
    const QListWidgetItem* it = item(row);
    return it && it->isSelected();
}

void CColumnCheckList::setChecked(int row, bool checked)
{
    if (QListWidgetItem* it = item(row))
        it->setSelected(checked);
}

void CColumnCheckList::setAllChecked(bool checked)
{
    const int top = verticalScrollBar()->value();
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(checked);
    verticalScrollBar()->setValue(top);
}
