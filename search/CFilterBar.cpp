/*
 * Keeps a row of filter boxes and buttons in step with a model's columns and with the header
 * sections they sit under. Three parallel vectors, indexed by the model's column, hold the box,
 * the button and a flag for an edit not yet reported, so they must grow and shrink together.
 * Typing sets the flag and starts one shared timer; Enter, loss of focus, the timeout or typing in
 * another box then leads to finished(), which emits textChanged once. The bar does no filtering
 * itself: a listener reads text() and applies it.
 */
#include "search/CFilterBar.h"

#include "table/CRowvexHeader.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

// A funnel: the filter button's picture.
QIcon funnelIcon()
{
    QPixmap pm(12, 12);
    // A new pixmap has undefined contents, so it has to be cleared before the shape is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    const QPointF shape[] = {{1, 2}, {11, 2}, {7, 6.5}, {7, 11}, {5, 10}, {5, 6.5}};
    p.drawPolygon(shape, 6);
    return QIcon(pm);
}

} // namespace

// The bar is a child of the header, which therefore owns it. The header should already have its
// view as parent here, because the scroll bar is looked up just once; without it, scrolling would
// not move the boxes.
CFilterBar::CFilterBar(CRowvexHeader* header, QAbstractItemModel* model)
    : QWidget(header)
    , header_(header)
    , model_(model)
{
    setObjectName(QStringLiteral("filterBar"));
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    delay_->setInterval(DefaultDelay);
    connect(delay_, &QTimer::timeout, this, [this] {
        if (delayedColumn_ >= 0)
            finished(delayedColumn_);
    });
    connect(header_, &CRowvexHeader::stripGeometryChanged, this, &CFilterBar::place);
    if (auto* view = qobject_cast<QAbstractScrollArea*>(header_->parentWidget()))
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CFilterBar::place);
    connect(model_, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertBoxes(first, last); });
    connect(model_, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeBoxes(first, last); });
    connect(model_, &QAbstractItemModel::modelReset, this, &CFilterBar::rebuild);
    // Hidden before the boxes are made, so that place() returns at once and no layout is done
    // until setShown(true).
    hide();
    rebuild();
}

CFilterBar::~CFilterBar() = default;

// The order matters when showing: the boxes must match the model before one is measured, the strip
// must have its height, and place() does nothing until the bar is visible.
void CFilterBar::setShown(bool shown)
{
    if (shown) {
        rebuild();
        // With no columns a temporary box supplies the height. The 2 extra pixels are the margin
        // place() takes off again: a hint of 24 gives a strip of 26 and boxes 24 high starting at
        // y = 1.
        const int h = edits_.empty() ? QLineEdit().sizeHint().height() : edits_.front()->sizeHint().height();
        header_->setStripHeight(h + 2);
        show();
        place();
    } else {
        hide();
        header_->setStripHeight(0);
    }
}

void CFilterBar::setChangeDelay(int ms)
{
    delay_->setInterval(ms);
}

// The box itself accepts longer input; the cut is made here, so listeners should use this and not
// edit()->text(). An invalid column gives an empty text.
QString CFilterBar::text(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    return edits_[std::size_t(column)]->text().left(MaxUsed);
}

// QLineEdit::clear() does not emit textEdited, so edited() is not run. Stopping the timer and
// resetting the flags also keeps an earlier, unreported edit from being reported later.
void CFilterBar::clearTexts()
{
    delay_->stop();
    delayedColumn_ = -1;
    for (std::size_t c = 0; c < edits_.size(); ++c) {
        edits_[c]->clear();
        dirty_[c] = false;
    }
}

QLineEdit* CFilterBar::edit(int column) const
{
    return column >= 0 && column < columnCount() ? edits_[std::size_t(column)] : nullptr;
}

QToolButton* CFilterBar::button(int column) const
{
    return column >= 0 && column < columnCount() ? buttons_[std::size_t(column)] : nullptr;
}

// Adjusts the number of boxes at the right end only, leaving the others with their texts: 3 boxes
// and 5 columns call insertBoxes(3, 4). A model reset with an unchanged column count thus keeps
// every text.
void CFilterBar::rebuild()
{
    const int n = model_->columnCount();
    if (n < columnCount())
        removeBoxes(n, columnCount() - 1);
    else if (n > columnCount())
        insertBoxes(columnCount(), n - 1);
}

int CFilterBar::columnOf(const QObject* box) const
{
    for (std::size_t c = 0; c < edits_.size(); ++c) {
        if (edits_[c] == box || buttons_[c] == box)
            return int(c);
    }
    return -1;
}

void CFilterBar::insertBoxes(int first, int last)
{
    first = std::clamp(first, 0, columnCount());
    static const QIcon icon = funnelIcon();
    for (int c = first; c <= last; ++c) {
        auto* e = new QLineEdit(this);
        e->setFrame(true);
        auto* b = new QToolButton(this);
        b->setIcon(icon);
        b->setAutoRaise(true);
        // Without focus on click, pressing the button leaves the cursor in the text box and does
        // not end its editing.
        b->setFocusPolicy(Qt::NoFocus);
        // Boxes move when columns are inserted or removed before them, so
        // they look their column up when they report.
        connect(e, &QLineEdit::textEdited, this, [this, e] { edited(columnOf(e)); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { finished(columnOf(e)); });
        connect(b, &QToolButton::clicked, this, [this, b] { emit buttonClicked(columnOf(b)); });
        e->show();
        b->show();
        edits_.insert(edits_.begin() + c, e);
        buttons_.insert(buttons_.begin() + c, b);
        dirty_.insert(dirty_.begin() + c, false);
    }
    // A pending edit moves with its box: column 2 becomes 4 when columns 1 to 2 are inserted. The
    // idle value -1 is below any first and stays.
    if (delayedColumn_ >= first)
        delayedColumn_ += last - first + 1;
    renumber();
    place();
}

// The queued textChanged carries the column now at the removed place, or the last one; it is -1
// when no column is left, so listeners must accept that.
void CFilterBar::removeBoxes(int first, int last)
{
    last = std::min(last, columnCount() - 1);
    if (first < 0 || first > last)
        return;
    // The texts of the other columns stay with their columns; a text that
    // goes with its column no longer filters, so the filter is applied again.
    bool usedText = false;
    std::vector<QWidget*> gone;
    for (int c = first; c <= last; ++c) {
        usedText = usedText || !edits_[std::size_t(c)]->text().isEmpty();
        gone.push_back(edits_[std::size_t(c)]);
        gone.push_back(buttons_[std::size_t(c)]);
    }
    edits_.erase(edits_.begin() + first, edits_.begin() + last + 1);
    buttons_.erase(buttons_.begin() + first, buttons_.begin() + last + 1);
    dirty_.erase(dirty_.begin() + first, dirty_.begin() + last + 1);
    // Out of the lists first: a box losing focus as it goes reports nothing.
    for (QWidget* w : gone)
        delete w;
    if (delayedColumn_ >= first && delayedColumn_ <= last) {
        delay_->stop();
        delayedColumn_ = -1;
    } else if (delayedColumn_ > last) {
        delayedColumn_ -= last - first + 1;
    }
    renumber();
    place();
    // Told once the model's change is over (this runs inside its notification).
    if (usedText)
        QMetaObject::invokeMethod(
            this, [this, first] { emit textChanged(std::min(first, columnCount() - 1)); }, Qt::QueuedConnection);
}

void CFilterBar::renumber()
{
    for (std::size_t c = 0; c < edits_.size(); ++c) {
        edits_[c]->setObjectName(QStringLiteral("filterEdit%1").arg(c));
        buttons_[c]->setObjectName(QStringLiteral("filterButton%1").arg(c));
    }
}

// Lays the bar along the header's bottom edge and puts each box at its section's viewport
// position, which already accounts for scrolling and moved sections.
void CFilterBar::place()
{
    if (!header_ || !isVisible())
        return;
    const int strip = header_->stripHeight();
    setGeometry(0, header_->height() - strip, header_->width(), strip);
    const int h = strip - 2;
    for (int c = 0; c < columnCount(); ++c) {
        QLineEdit* e = edits_[std::size_t(c)];
        QToolButton* b = buttons_[std::size_t(c)];
        if (header_->isSectionHidden(c)) {
            e->hide();
            b->hide();
            continue;
        }
        const int x = header_->sectionViewportPosition(c);
        const int w = header_->sectionSize(c);
        // The button is square, but takes at most half of a narrow column: with h = 24, a width of
        // 100 gives 76 + 24 and a width of 30 gives 15 + 15.
        const int bw = std::min(h, w / 2);
        e->setGeometry(x, 1, std::max(w - bw, 0), h);
        b->setGeometry(x + w - bw, 1, bw, h);
        e->show();
        b->show();
    }
}

void CFilterBar::edited(int column)
{
    if (column < 0)
        return;
    dirty_[std::size_t(column)] = true;
    // Typing in another box first ends the pending one.
    if (delayedColumn_ >= 0 && delayedColumn_ != column)
        finished(delayedColumn_);
    delayedColumn_ = column;
    // Starting a running timer restarts it, so the delay counts from the last keystroke.
    delay_->start();
}

// May be called several times for one edit, as when Enter is followed by loss of focus; the dirty
// flag lets just the first call report.
void CFilterBar::finished(int column)
{
    if (column == delayedColumn_) {
        delay_->stop();
        delayedColumn_ = -1;
    }
    if (column < 0 || column >= columnCount() || !dirty_[std::size_t(column)])
        return;
    // Cleared before the signal, so a listener that causes another finished() does not trigger a
    // second report.
    dirty_[std::size_t(column)] = false;
    emit textChanged(column);
}

void CFilterBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
