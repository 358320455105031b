#pragma once
// The program's own pictures outside the toolbars: the application icon and
// the two pictures of the About box, painted in code at any size.

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace AppPictures {

// The application icon (windows, the About box's version line).
QPixmap applicationPicture(int size);
QIcon applicationIcon();
// The About box's icon at the top left: a "T" built of table cells.
QPixmap aboutIcon(int size = 32, const QPalette& palette = QGuiApplication::palette());
// The About box's banner beside it: a strip of a table on a blue band.
QPixmap aboutBanner(const QSize& size = QSize(160, 32));

} // namespace AppPictures
