#include "app/AppPictures.h"

#include "app/PicturePalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace AppPictures {
namespace {

// The application icon is the program's mark, the same on every desktop
// (and in the installed icon files): it keeps the light look.
const PicturePalette::Colours& own()
{
    static const PicturePalette::Colours colours = PicturePalette::of(QPalette(QColor(239, 239, 239)));
    return colours;
}

QPixmap canvas(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Everything is drawn on a 32 x 32 grid and scaled, so one drawing serves
// every icon size.
void toGrid(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing, size > 32);
    p.scale(size / 32.0, size / 32.0);
}

} // namespace

QPixmap applicationPicture(int size)
{
    QPixmap pixmap = canvas(QSize(size, size));
    const auto& [Ink, Paper, Shade, Grey, Blue, LightBlue, Green, Red, Yellow, Spark] = own();
    QPainter p(&pixmap);
    toGrid(p, size);

    // A sheet with a folded corner holding a small table.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(22.5, 1.5);
    sheet.lineTo(28.5, 7.5);
    sheet.lineTo(28.5, 30.5);
    sheet.lineTo(3.5, 30.5);
    sheet.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(22.5, 1.5);
    fold.lineTo(22.5, 7.5);
    fold.lineTo(28.5, 7.5);
    p.setBrush(Shade);
    p.drawPath(fold);

    // Header band, then rows in three columns.
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawRect(QRectF(6, 10, 20, 4));
    p.setPen(QPen(Grey, 1));
    for (int row = 0; row < 4; ++row) {
        const qreal y = 17.5 + row * 3.5;
        p.drawLine(QPointF(6.5, y), QPointF(25.5, y));
    }
    p.setPen(QPen(Ink, 1));
    p.drawLine(QPointF(12.5, 10), QPointF(12.5, 28));
    p.drawLine(QPointF(19.5, 10), QPointF(19.5, 28));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 9.5, 21, 19));
    return pixmap;
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(applicationPicture(size));
    return icon;
}

QPixmap aboutIcon(int size, const QPalette& palette)
{
    QPixmap pixmap = canvas(QSize(size, size));
    // Shown on the dialog's ground: its outline follows the palette.
    const auto& [Ink, Paper, Shade, Grey, Blue, LightBlue, Green, Red, Yellow, Spark] = PicturePalette::of(palette);
    QPainter p(&pixmap);
    toGrid(p, size);

    p.setPen(QPen(Ink, 1));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);

    // The bar of the T: a header row of three cells; the stem: cells below the middle one.
    p.setPen(QPen(Blue, 1));
    p.setBrush(Paper);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(5.5 + i * 7, 6.5, 7, 6));
    p.setBrush(QColor(232, 240, 250));
    for (int i = 0; i < 2; ++i)
        p.drawRect(QRectF(12.5, 13.5 + i * 6, 7, 6));
    return pixmap;
}

QPixmap aboutBanner(const QSize& size)
{
    QPixmap pixmap = canvas(size);
    // A band of its own colours: it needs nothing of the palette.
    const auto& [Ink, Paper, Shade, Grey, Blue, LightBlue, Green, Red, Yellow, Spark] = own();
    QPainter p(&pixmap);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient band(0, 0, w, 0);
    band.setColorAt(0, Ink);
    band.setColorAt(0.6, Blue);
    band.setColorAt(1, LightBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(0, 0, w, h));

    // Two rows of cells, each holding a bar of "text" of its own length.
    const qreal margin = h / 6;
    const qreal rowH = (h - 3 * margin) / 2;
    const qreal cellW = rowH * 2.5;
    const int lengths[] = {70, 45, 90, 60, 35, 80, 55, 65};
    int n = 0;
    for (int row = 0; row < 2; ++row) {
        const qreal y = margin + row * (rowH + margin);
        for (qreal x = margin; x + cellW <= w - margin; x += cellW + margin / 2, ++n) {
            p.setBrush(row == 0 ? Shade : Paper);
            p.drawRect(QRectF(x, y, cellW, rowH));
            p.setBrush(row == 0 ? Ink : Grey);
            const qreal bar = (cellW - 4) * lengths[n % 8] / 100.0;
            p.drawRect(QRectF(x + 2, y + rowH / 2 - 1, bar, 2));
        }
    }
    return pixmap;
}

} // namespace AppPictures
