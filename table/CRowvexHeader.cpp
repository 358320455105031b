#include "table/CRowvexHeader.h"

#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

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
    setMouseTracking(true);
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(TipDelay);
    connect(&tipTimer_, &QTimer::timeout, this, &CRowvexHeader::showTip);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit sectionClickedWithModifiers(logical, ctrlAtPress_); });
    connect(this, &QHeaderView::sectionResized, this, &CRowvexHeader::stripGeometryChanged);
    connect(this, &QHeaderView::sectionMoved, this, &CRowvexHeader::stripGeometryChanged);
}

void CRowvexHeader::setStripHeight(int height)
{
    if (height == stripHeight_)
        return;
    stripHeight_ = std::max(height, 0);
    updateGeometries();
    // The view lays out its header from the size hint.
    if (QWidget* p = parentWidget())
        QMetaObject::invokeMethod(p, "updateGeometries", Qt::DirectConnection);
}

QSize CRowvexHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + stripHeight_);
    return s;
}

void CRowvexHeader::updateGeometries()
{
    // The sections keep the upper part; the strip below is outside the viewport.
    setViewportMargins(0, 0, 0, stripHeight_);
    QHeaderView::updateGeometries();
    emit stripGeometryChanged();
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

void CRowvexHeader::mouseMoveEvent(QMouseEvent* event)
{
    // Every move restarts the wait; a shown hint stays while the pointer is
    // over the header.
    tipAt_ = event->globalPosition().toPoint();
    if (!QToolTip::isVisible())
        tipTimer_.start();
    QHeaderView::mouseMoveEvent(event);
}

void CRowvexHeader::showTip()
{
    if (!underMouse() && !rect().contains(mapFromGlobal(tipAt_)))
        return;
    QToolTip::showText(tipAt_, Strings::text(Strings::ClickToSort), this);
}

bool CRowvexHeader::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return true; // the hint has its own delay
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        tipTimer_.stop();
        break;
    default:
        break;
    }
    return QHeaderView::event(event);
}
