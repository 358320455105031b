#pragma once
// The colours of every picture the program paints, so they read as one set.
// Outlines, paper and the greys come from the palette the pictures are shown
// on, so a dark theme gets light strokes on dark paper; the accent colours
// are kept, lightened or darkened only as far as contrast with the ground needs.

#include <QColor>
#include <QPalette>

namespace PicturePalette {

struct Colours {
    QColor ink;
    QColor paper;
    QColor shade;
    QColor grey;
    QColor blue;
    QColor lightBlue;
    QColor green;
    QColor red;
    QColor yellow; // a fill
    QColor spark;  // yellow as a stroke on the ground
};

// The colours for pictures shown on the palette's window and button colours.
Colours of(const QPalette& palette);

// Relative luminance (sRGB, 0 black .. 1 white) and the contrast ratio of two
// colours (1 .. 21), as accessibility guidelines define them.
double luminance(const QColor& colour);
double contrast(const QColor& a, const QColor& b);

// The colour itself when it stands out from the ground by at least the ratio,
// else the nearest mix toward black or white (whichever the ground is further
// from) that does.
QColor legibleOn(const QColor& colour, const QColor& ground, double ratio = 3.0);

} // namespace PicturePalette
