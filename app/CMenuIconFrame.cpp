/*
 * Gives menu items the pictures of the tool bar buttons that carry the same command data. A proxy
 * style installed for the whole application intercepts the sizing and drawing of menu items, finds
 * a frame for the menu and asks it for an icon. The frame searches its registered tool bars for
 * the picture and renders it in normal, raised and silhouette looks. Constructing a frame installs
 * the style and enters the frame in a shared list, the fallback for menus with no frame among
 * their parents. Tool bars must be registered before pictures can appear.
 */
#include "app/CMenuIconFrame.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolBar>

namespace {

QList<CMenuIconFrame*>& frames()
{
    static QList<CMenuIconFrame*> list;
    return list;
}

// Centres the picture inside the frame lines: a 16 x 16 picture in a 20 x 20 cell gives a = 18 and
// bottom = 19, so the origin is (2, 2).
QPoint pictureOrigin(QSize picture, QSize cell)
{
    // A is where the frame's right line runs, B its bottom line.
    const int a = cell.width() - 2;
    const int bottom = cell.height() - 1;
    return QPoint((a - picture.width()) / 2 + 1, (bottom - picture.height()) / 2 + 1);
}

// Draws the menu pictures and sizes the items; everything else is the
// style the program runs with.
class MenuIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // The metric is a single number, so the cell's longer side is used; a smaller value would make
    // the style ask for the icon scaled down.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget)) {
            if (const CMenuIconFrame* frame = CMenuIconFrame::frameOf(widget)) {
                const QSize cell = frame->pictureCell();
                if (cell.isValid())
                    return qMax(cell.width(), cell.height());
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type != CT_MenuItem || !qobject_cast<const QMenu*>(widget))
            return s;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const CMenuIconFrame* frame = CMenuIconFrame::frameOf(widget);
        if (!item || !frame || item->menuItemType == QStyleOptionMenuItem::Separator)
            return s;
        const QSize cell = frame->pictureCell();
        if (!cell.isValid())
            return s;
        // With a 20 pixel cell h is 16, so an item is at least 18 high; a base height above 15
        // wins through the + 3.
        const int h = cell.height() - 4; // the picture's own height
        s.setHeight(qMax(h + 2, s.height() + 3));
        s.setWidth(s.width() + CMenuIconFrame::PictureMargin);
        return s;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element != CE_MenuItem || !item || !menu) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem copy(*item);
        const CMenuIconFrame* frame = CMenuIconFrame::frameOf(widget);
        // The style option carries no action, so it is looked up by the item's position in the
        // menu.
        QAction* action = menu->actionAt(item->rect.center());
        // The action's own icon is dropped too, so an item without a matching button shows no
        // picture.
        copy.icon = QIcon();
        // A checked item shows its check mark in the picture's place.
        if (frame && action && !item->checked)
            copy.icon = frame->menuIcon(action, item->palette);
        QProxyStyle::drawControl(element, &copy, painter, widget);
    }
};

// A later frame finds the style already in place and returns, which keeps proxies from nesting.
// The proxy takes ownership of the base style, and the application of the proxy.
void installStyle()
{
    if (dynamic_cast<MenuIconStyle*>(QApplication::style()))
        return;
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new MenuIconStyle(base));
}

} // namespace

namespace MenuPictures {

QPixmap normalLook(const QPixmap& picture, QSize cell)
{
    QPixmap out(cell);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(pictureOrigin(picture.size(), cell), picture);
    return out;
}

QPixmap raisedLook(const QPixmap& picture, QSize cell, const QPalette& palette)
{
    QPixmap out(cell);
    out.fill(Qt::transparent);
    const int a = cell.width() - 2;
    const int bottom = cell.height() - 1;
    QPainter p(&out);
    p.fillRect(QRect(0, 0, a + 2, bottom + 1), palette.color(QPalette::Window));
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(1, bottom, 1, 0);
    p.drawLine(1, 0, a, 0);
    // The dark lines come second and take over the corners shared with the light ones, at (a, 0)
    // and (1, bottom).
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(a, 0, a, bottom);
    p.drawLine(a, bottom, 0, bottom);
    p.drawPixmap(pictureOrigin(picture.size(), cell), picture);
    return out;
}

QPixmap silhouetteLook(const QPixmap& picture, QSize cell, const QPalette& palette)
{
    // The picture over the highlight colour: what shows that colour stays
    // empty (the paper of a page, the cells of a grid), everything else
    // becomes the disabled text colour, so the outlines keep their shape.
    const QRgb light = palette.color(QPalette::Light).rgb() | 0xff000000u;
    // Both colours compared below are forced opaque, so only the colour decides. A pixel blended
    // even slightly away from the highlight becomes full ink.
    QImage shape(picture.size(), QImage::Format_ARGB32);
    shape.fill(light);
    {
        // The inner block ends the painter before the rows are read and rewritten directly.
        QPainter p(&shape);
        p.drawPixmap(0, 0, picture);
    }
    const QRgb ink = palette.color(QPalette::Disabled, QPalette::WindowText).rgb() | 0xff000000u;
    for (int y = 0; y < shape.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < shape.width(); ++x)
            line[x] = (line[x] | 0xff000000u) == light ? 0u : ink;
    }
    return normalLook(QPixmap::fromImage(shape), cell);
}

} // namespace MenuPictures

CMenuIconFrame::CMenuIconFrame(QWidget* parent) : QMainWindow(parent)
{
    frames().append(this);
    installStyle();
}

CMenuIconFrame::~CMenuIconFrame()
{
    toolBars_.clear();
    // Keeps frameOf from handing out a destroyed frame.
    frames().removeAll(this);
}

// Registration order matters: the first bar still alive sets the cell size, and the first matching
// button supplies the picture. Null and repeated bars are ignored.
void CMenuIconFrame::registerToolBar(QToolBar* toolBar)
{
    if (toolBar && !toolBars_.contains(toolBar))
        toolBars_.append(toolBar);
}

QPixmap CMenuIconFrame::toolBarPicture(const QAction* action) const
{
    if (!action)
        return {};
    const QVariant command = action->data();
    for (const QPointer<QToolBar>& bar : toolBars_) {
        if (!bar)
            continue;
        for (QAction* button : bar->actions()) {
            // Two invalid variants compare equal, so without the validity test an action with no
            // data would take the picture of a button with none.
            if (button->isSeparator() || button->data() != command || !command.isValid())
                continue;
            return button->icon().pixmap(bar->iconSize());
        }
    }
    return {};
}

QSize CMenuIconFrame::pictureCell() const
{
    for (const QPointer<QToolBar>& bar : toolBars_) {
        // Two pixels on each side leave room for the raised frame: 16 x 16 icons give a 20 x 20
        // cell.
        if (bar)
            return bar->iconSize() + QSize(4, 4);
    }
    return {};
}

QIcon CMenuIconFrame::menuIcon(const QAction* action, const QPalette& palette) const
{
    const QPixmap picture = toolBarPicture(action);
    if (picture.isNull())
        return {};
    const QSize cell = pictureCell();
    QIcon icon;
    icon.addPixmap(MenuPictures::normalLook(picture, cell), QIcon::Normal);
    icon.addPixmap(MenuPictures::raisedLook(picture, cell, palette), QIcon::Active);
    icon.addPixmap(MenuPictures::silhouetteLook(picture, cell, palette), QIcon::Disabled);
    return icon;
}

// The nearest frame up the parent chain wins; otherwise the most recently constructed one still
// alive, or null when there is none.
CMenuIconFrame* CMenuIconFrame::frameOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CMenuIconFrame*>(const_cast<QWidget*>(w)))
            return frame;
    }
    return frames().isEmpty() ? nullptr : frames().last();
}
