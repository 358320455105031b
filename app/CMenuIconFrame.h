#pragma once
// The main window's base: menus show, beside each item whose command has a
// button on a registered toolbar, that button's picture; a highlighted item
// gets a small raised frame around it, a disabled one a flat one-colour shape,
// and a checked one its check mark instead of the picture.

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QToolBar;

class CMenuIconFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMenuIconFrame(QWidget* parent = nullptr);
    ~CMenuIconFrame() override;

    // Pixels between the picture's frame and the item's text.
    static constexpr int PictureMargin = 3;

    // Adds a toolbar whose button pictures serve as menu pictures (not owned).
    void registerToolBar(QToolBar* toolBar);
    // The picture a menu item of this action shows; null when no registered
    // toolbar has a button for the action's command.
    QIcon menuIcon(const QAction* action, const QPalette& palette) const;
    // The toolbar picture of the action's command (null when none).
    QPixmap toolBarPicture(const QAction* action) const;
    // Size of the picture cell of a menu item: the first toolbar's picture
    // size plus room for the raised frame.
    QSize pictureCell() const;

    // The frame a menu belongs to (through its parents), or the newest frame.
    static CMenuIconFrame* frameOf(const QWidget* widget);

private:
    QList<QPointer<QToolBar>> toolBars_;
};

namespace MenuPictures {
// The three looks of one toolbar picture in a menu cell of the given size:
// the picture centred, the picture inside a raised frame, and the one-colour
// silhouette. Exposed for the tests.
QPixmap normalLook(const QPixmap& picture, QSize cell);
QPixmap raisedLook(const QPixmap& picture, QSize cell, const QPalette& palette);
QPixmap silhouetteLook(const QPixmap& picture, QSize cell, const QPalette& palette);
} // namespace MenuPictures
