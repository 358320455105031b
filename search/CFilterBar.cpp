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

namespace {

// A funnel: the filter button's picture.
QIcon funnelIcon()
{
    QPixmap pm(12, 12);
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
    connect(model_, &QAbstractItemModel::columnsInserted, this, &CFilterBar::rebuild);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &CFilterBar::rebuild);
    connect(model_, &QAbstractItemModel::modelReset, this, &CFilterBar::rebuild);
    hide();
    rebuild();
}

CFilterBar::~CFilterBar() = default;

void CFilterBar::setShown(bool shown)
{
    if (shown) {
        rebuild();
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

QString CFilterBar::text(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    return edits_[std::size_t(column)]->text().left(MaxUsed);
}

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

void CFilterBar::rebuild()
{
    const int n = model_->columnCount();
    if (n == columnCount())
        return;
    // Texts of columns that stay are kept.
    while (columnCount() > n) {
        delete edits_.back();
        delete buttons_.back();
        edits_.pop_back();
        buttons_.pop_back();
        dirty_.pop_back();
    }
    static const QIcon icon = funnelIcon();
    for (int c = columnCount(); c < n; ++c) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("filterEdit%1").arg(c));
        e->setFrame(true);
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("filterButton%1").arg(c));
        b->setIcon(icon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(e, &QLineEdit::textEdited, this, [this, c] { edited(c); });
        connect(e, &QLineEdit::editingFinished, this, [this, c] { finished(c); });
        connect(b, &QToolButton::clicked, this, [this, c] { emit buttonClicked(c); });
        e->show();
        b->show();
        edits_.push_back(e);
        buttons_.push_back(b);
        dirty_.push_back(false);
    }
    place();
}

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
        const int bw = std::min(h, w / 2);
        e->setGeometry(x, 1, std::max(w - bw, 0), h);
        b->setGeometry(x + w - bw, 1, bw, h);
        e->show();
        b->show();
    }
}

void CFilterBar::edited(int column)
{
    dirty_[std::size_t(column)] = true;
    // Typing in another box first ends the pending one.
    if (delayedColumn_ >= 0 && delayedColumn_ != column)
        finished(delayedColumn_);
    delayedColumn_ = column;
    delay_->start();
}

void CFilterBar::finished(int column)
{
    if (column == delayedColumn_) {
        delay_->stop();
        delayedColumn_ = -1;
    }
    if (column < 0 || column >= columnCount() || !dirty_[std::size_t(column)])
        return;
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
