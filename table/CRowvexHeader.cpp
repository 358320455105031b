#include "table/CRowvexHeader.h"

#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CRowvexHeader::CRowvexHeader(CRowvexView* view)
    : QHeaderView(Qt::Horizontal, view)
    , view_(view)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStretchLastSection(false);
    setMinimumSectionSize(0);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit sectionClickedWithModifiers(logical, ctrlAtPress_); });
}

void CRowvexHeader::mousePressEvent(QMouseEvent* event)
{
    ctrlAtPress_ = event->modifiers().testFlag(Qt::ControlModifier);
    QHeaderView::mousePressEvent(event);
}

void CRowvexHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base painting leaves the painter clipped to nothing; keep our own state.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int image = view_->headerImageIndex(logicalIndex);
    if (image <= 0)
        return;
    const QPixmap& pm = view_->headerImages()[std::size_t(image)];
    const int x = rect.right() - pm.width() - 2;
    const int y = rect.top() + (rect.height() - pm.height()) / 2;
    if (x > rect.left()) {
        painter->save();
        painter->setClipRect(rect);
        painter->drawPixmap(x, y, pm);
        painter->restore();
    }
}

void CRowvexHeader::contextMenuEvent(QContextMenuEvent* event)
{
    // The header is not the view's viewport, so hand the request on explicitly.
    QContextMenuEvent forwarded(event->reason(), view_->viewport()->mapFromGlobal(event->globalPos()),
                                event->globalPos(), event->modifiers());
    QCoreApplication::sendEvent(view_->viewport(), &forwarded);
    event->accept();
}

bool CRowvexHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), Strings::text(Strings::ClickToSort), this);
        return true;
    }
    return QHeaderView::event(event);
}
