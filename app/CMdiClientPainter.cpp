#include "app/CMdiClientPainter.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QMdiArea>
#include <QPainter>

namespace {

// An embossed logo: a small grid of table cells and the program's name, lit
// from the top left, on a grey a shade lighter than the plain cells.
QPixmap paintLogo()
{
    const QSize size(450, 120);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(CMdiClientPainter::Grey + 12, CMdiClientPainter::Grey + 12, CMdiClientPainter::Grey + 12));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);

    const QColor light(200, 200, 200);
    const QColor dark(80, 80, 80);
    const QColor face(150, 150, 150);

    // The grid: 3 x 4 cells, the header row darker.
    const QRect grid(28, 24, 96, 72);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect cell(grid.left() + column * 32, grid.top() + row * 18, 31, 17);
            p.fillRect(cell, row == 0 ? QColor(110, 110, 110) : face);
            p.setPen(light);
            p.drawLine(cell.topLeft(), cell.topRight());
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            p.setPen(dark);
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
        }
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    const QRect text(150, 14, 290, 92);
    const QString name = QStringLiteral("Tabrix");
    p.setPen(light);
    p.drawText(text.translated(-2, -2), Qt::AlignVCenter | Qt::AlignLeft, name);
    p.setPen(dark);
    p.drawText(text.translated(2, 2), Qt::AlignVCenter | Qt::AlignLeft, name);
    p.setPen(face);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);
    p.end();

    // Sixteen grey tones, as the picture is meant to hold.
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = uchar((line[x] / 16) * 17);
    }
    return QPixmap::fromImage(grey.convertToFormat(QImage::Format_RGB32));
}

} // namespace

CMdiClientPainter::CMdiClientPainter() : bitmap_(paintLogo()) {}

QPixmap CMdiClientPainter::tile() const
{
    const int w = bitmap_.width();
    const int h = bitmap_.height();
    QPixmap out(2 * w, 2 * h);
    out.fill(QColor(Grey, Grey, Grey));
    QPainter p(&out);
    p.drawPixmap(0, 0, bitmap_);
    p.drawPixmap(w, h, bitmap_);
    return out;
}

void CMdiClientPainter::attach(QMdiArea* area) const
{
    // A textured brush repeats from the area's top left corner, which gives
    // the checkerboard; the area paints it whole, so nothing flickers.
    if (area)
        area->setBackground(QBrush(tile()));
}
