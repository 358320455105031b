#pragma once
// The area behind the child windows: a checkerboard of the program's grey
// logo picture and plain grey cells of the same size.

#include <QPixmap>

class QMdiArea;

class CMdiClientPainter {
public:
    // The grey colour of the plain cells.
    static constexpr int Grey = 123;

    CMdiClientPainter();

    // Gives the area its background (once, at the end of the frame's creation).
    void attach(QMdiArea* area) const;

    // The logo picture, 450 x 120 pixels in grey tones.
    const QPixmap& bitmap() const { return bitmap_; }
    // One period of the checkerboard: two by two cells, the picture first.
    QPixmap tile() const;

private:
    QPixmap bitmap_;
};
