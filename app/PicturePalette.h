#pragma once
// The colours of every picture the program paints, so they read as one set.

#include <QColor>

namespace PicturePalette {
inline const QColor Ink(52, 65, 77);
inline const QColor Paper(255, 255, 255);
inline const QColor Shade(214, 222, 229);
inline const QColor Blue(47, 127, 211);
inline const QColor LightBlue(120, 176, 232);
inline const QColor Green(58, 157, 74);
inline const QColor Red(216, 67, 58);
inline const QColor Yellow(242, 184, 48);
inline const QColor Grey(138, 150, 160);
} // namespace PicturePalette
