/*
 * Draws sort-key pictures over the sections of a horizontal header, keeps a strip free below them,
 * reports clicks with the Ctrl state and shows a delayed hint. The pictures are drawn once at
 * construction; setting the sort keys fills a per-column table, which painting then looks up by
 * logical index. The strip height enters both the size hint and the viewport margin, and a signal
 * tells listeners when sections or margins have changed. Mouse moves feed a single-shot timer
 * whose timeout shows the hint.
 */
#include "table/CRowvexHeader.h"

#include "res/Strings.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

CRowvexHeader::CRowvexHeader(QAbstractItemView* view)
    : QHeaderView(Qt::Horizontal, view)
    , view_(view)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStretchLastSection(false);
    // Zero lifts the style's own minimum width, so a section may become narrower than a sort
    // picture; paintSection then leaves the picture out.
    setMinimumSectionSize(0);
    setMouseTracking(true);
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(TipDelay);
    connect(&tipTimer_, &QTimer::timeout, this, &CRowvexHeader::showTip);
    // Qt emits sectionClicked on release and without modifiers, so the Ctrl state comes from what
    // mousePressEvent stored.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit sectionClickedWithModifiers(logical, ctrlAtPress_); });
    connect(this, &QHeaderView::sectionResized, this, &CRowvexHeader::stripGeometryChanged);
    connect(this, &QHeaderView::sectionMoved, this, &CRowvexHeader::stripGeometryChanged);
    buildPictures();
}

// ---- sort-key pictures ----

void CRowvexHeader::buildPictures()
{
    const qreal dpr = 1.0;
    auto blank = [&] {
        QPixmap pm(16, 16);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        return pm;
    };
    const QColor ink(60, 60, 60);
    pictures_[BlankPicture] = blank();
    for (SortPicture i : {DescendingPicture, AscendingPicture}) {
        QPixmap pm = blank();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath path;
        // The y axis grows downwards: a base at 5 with its tip at 11 points down.
        if (i == DescendingPicture) { // down
            path.moveTo(3, 5);
            path.lineTo(13, 5);
            path.lineTo(8, 11);
        } else { // up
            path.moveTo(3, 11);
            path.lineTo(13, 11);
            path.lineTo(8, 5);
        }
        path.closeSubpath();
        p.drawPath(path);
        pictures_[i] = pm;
    }
    for (SortPicture i : {SecondKeyPicture, ThirdKeyPicture}) {
        QPixmap pm = blank();
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f(QStringLiteral("Arial"));
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter,
                   i == SecondKeyPicture ? QStringLiteral("2") : QStringLiteral("3"));
        pictures_[i] = pm;
    }
}

void CRowvexHeader::setSortPictures(const SortKeys& keys, int columnCount)
{
    // Refilling the whole table drops the pictures of former keys; a negative count gives an empty
    // table.
    pictureOf_.assign(std::size_t(std::max(columnCount, 0)), NoPicture);
    // Later keys first, so that where a column stands in two keys the
    // earlier key's picture is the one left.
    for (int k = SortKeys::Count - 1; k >= 0; --k) {
        const int c = keys.column[k];
        if (c < 0 || c >= int(pictureOf_.size()))
            continue;
        // Only the first key shows its direction. For the others k = 1 gives SecondKeyPicture and
        // k = 2 the value after it, so the enum must keep these pictures consecutive in key order.
        pictureOf_[std::size_t(c)] = k == 0 ? (keys.reversed ? DescendingPicture : AscendingPicture)
                                            : SortPicture(SecondKeyPicture + k - 1);
    }
    viewport()->update();
}

void CRowvexHeader::clearSortPictures()
{
    pictureOf_.clear();
}

// Columns outside the table count as having no picture, which also covers the time before any keys
// are set and after clearSortPictures.
CRowvexHeader::SortPicture CRowvexHeader::sortPicture(int column) const
{
    if (column < 0 || column >= int(pictureOf_.size()))
        return NoPicture;
    return pictureOf_[std::size_t(column)];
}

void CRowvexHeader::setStripHeight(int height)
{
    if (height == stripHeight_)
        return;
    stripHeight_ = std::max(height, 0);
    // The margin changes first; the parent is then called by name, since updateGeometries is a
    // protected slot in Qt's item views.
    updateGeometries();
    // The view lays out its header from the size hint.
    if (QWidget* p = parentWidget())
        QMetaObject::invokeMethod(p, "updateGeometries", Qt::DirectConnection);
}

QSize CRowvexHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // With a base height of 24 and a strip of 20 the hint is 44; the bottom margin takes the 20
    // off again, so the sections keep their 24.
    s.setHeight(s.height() + stripHeight_);
    return s;
}

void CRowvexHeader::updateGeometries()
{
    // The sections keep the upper part; the strip below is outside the viewport.
    setViewportMargins(0, 0, 0, stripHeight_);
    QHeaderView::updateGeometries();
    // Sent last, so that listeners find the new margins in place.
    emit stripGeometryChanged();
}

void CRowvexHeader::mousePressEvent(QMouseEvent* event)
{
    // Kept until the next press, so Ctrl released before the mouse button still counts for the
    // click.
    ctrlAtPress_ = event->modifiers().testFlag(Qt::ControlModifier);
    QHeaderView::mousePressEvent(event);
}

void CRowvexHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base painting leaves the painter clipped to nothing; keep our own state.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const SortPicture picture = sortPicture(logicalIndex);
    // This also guards the array index below: a picture to be drawn must be numbered above
    // BlankPicture.
    if (picture <= BlankPicture)
        return;
    const QPixmap& pm = pictures_[std::size_t(picture)];
    const int x = rect.right() - pm.width() - 2;
    const int y = rect.top() + (rect.height() - pm.height()) / 2;
    // A section 20 wide from left 0 has right() 19, so x is 1 and the picture is drawn; at 19 wide
    // x is 0 and it is skipped.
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
    // sendEvent delivers before it returns, so the event may live on the stack.
    QCoreApplication::sendEvent(view_->viewport(), &forwarded);
    event->accept();
}

void CRowvexHeader::mouseMoveEvent(QMouseEvent* event)
{
    // Every move restarts the wait; a shown hint stays while the pointer is
    // over the header.
    tipAt_ = event->globalPosition().toPoint();
    // Starting a running timer begins its delay anew, so the hint waits until the pointer has
    // rested.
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
        // Ends a pending wait, so no hint pops up after the event; the base class still handles
        // the event.
        tipTimer_.stop();
        break;
    default:
        break;
    }
    return QHeaderView::event(event);
}
