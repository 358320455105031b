#pragma once
// The pictures of the main toolbar (18 x 16) and of the document bar
// (16 x 15), painted in code in one flat look: outlines in the palette's
// text colour, paper in its base colour, a few plain accent colours.

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace ToolbarPictures {

inline constexpr int Width = 18;
inline constexpr int Height = 16;
inline constexpr int DocumentWidth = 16;
inline constexpr int DocumentHeight = 15;

// The picture of a toolbar command by its picture name; a null pixmap for an
// unknown name. devicePixelRatio > 1 paints a sharper copy of the same size;
// the colours suit the palette the picture is shown on.
QPixmap picture(const QString& name, qreal devicePixelRatio = 1.0,
                const QPalette& palette = QGuiApplication::palette());
// The picture at the normal and at double resolution.
QIcon icon(const QString& name, const QPalette& palette = QGuiApplication::palette());
// Every name picture() knows.
QStringList names();

// The document bar's picture.
QPixmap documentPicture(qreal devicePixelRatio = 1.0, const QPalette& palette = QGuiApplication::palette());
QIcon documentIcon(const QPalette& palette = QGuiApplication::palette());

} // namespace ToolbarPictures
