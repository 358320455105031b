/*
 * Paints small pictures with QPainter from shape recipes kept in a map by name. A request looks up
 * its recipe and hands it to paint(), which loads the palette's colours into one shared variable,
 * prepares a transparent pixmap at the wanted pixel ratio and runs the recipe on it. The recipes
 * are built from helpers for sheets, tables, arrows, badges and the like, which read their colours
 * from that shared variable, so the colours must be loaded before any drawing starts. The helpers
 * leave their own pen and brush on the painter, and a recipe that goes on drawing must set what it
 * needs. The document picture takes the same route with a recipe outside the map.
 */
#include "app/ToolbarPictures.h"

#include "app/PicturePalette.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace ToolbarPictures {
namespace {

// The colours of the picture being painted; paint() sets them from the
// palette it is given, and the drawing helpers below read them by name.
PicturePalette::Colours shown = PicturePalette::of(QPalette());
// These references are bound once to the members of shown. When paint() assigns new colours, the
// members change in place and each name follows without rebinding. They must stay below shown,
// because definitions in one source file are initialised in order.
const QColor& Ink = shown.ink;
const QColor& Paper = shown.paper;
const QColor& Shade = shown.shade;
const QColor& Grey = shown.grey;
const QColor& Blue = shown.blue;
const QColor& Green = shown.green;
const QColor& Red = shown.red;
const QColor& Yellow = shown.yellow;

using Painter = std::function<void(QPainter&)>;

// The default colour is looked up at each call, so it is the ink of the picture now being painted.
// The square cap lengthens a line by half its width at both ends, and the callers' coordinates
// count on that.
QPen outline(const QColor& c = Ink, qreal w = 1.0)
{
    QPen pen(c, w);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Rectangles are given in whole pixels; the outline runs through the middle
// of the border pixels so it stays sharp at the normal size.
QRectF px(qreal x, qreal y, qreal w, qreal h)
{
    // For example px(2, 1, 14, 14) runs from (2.5, 1.5) to (15.5, 14.5), and a pen one unit wide
    // then covers exactly the pixels 2 to 15 across and 1 to 14 down.
    return QRectF(x + 0.5, y + 0.5, w - 1, h - 1);
}

// Draws an outlined rectangle whose outer size, border included, is w by h. Its fill stays behind
// as the painter's brush.
void box(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& fill)
{
    p.setPen(outline());
    p.setBrush(fill);
    p.drawRect(px(x, y, w, h));
}

// A sheet with its top right corner folded.
void page(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& fill = Paper)
{
    const QRectF r = px(x, y, w, h);
    // Size of the folded corner; the sheet's outline cuts the corner diagonally by this much, and
    // the fold below fills the triangle inside the cut.
    const qreal f = 3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(outline());
    p.setBrush(fill);
    p.drawPath(path);
    // The fold path stays open: filling closes it by itself, while the pen draws just the two
    // inner edges. The diagonal was already stroked as part of the sheet.
    QPainterPath fold;
    fold.moveTo(r.right() - f, r.top());
    fold.lineTo(r.right() - f, r.top() + f);
    fold.lineTo(r.right(), r.top() + f);
    p.setBrush(Shade);
    p.drawPath(fold);
}

// Draws count horizontal lines, each one pixel thick at whole steps. The ends are pulled in by
// half a pixel because the square cap adds it back: x = 3 and w = 5 cover the pixels 3 to 7. With
// the default step of 2 an empty pixel row separates the lines.
void textLines(QPainter& p, qreal x, qreal y, qreal w, int count, qreal step = 2, const QColor& c = Grey)
{
    p.setPen(outline(c));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x + 0.5, y + 0.5 + i * step), QPointF(x + w - 0.5, y + 0.5 + i * step));
}

// A small table: a header band and rows divided into three columns.
// highlight: row index -> fill colour.
void table(QPainter& p, qreal x, qreal y, qreal w, int rows, const std::map<int, QColor>& highlight = {})
{
    const qreal rowH = 3;
    // Header, rows and bottom border: four rows give 3 + 12 + 1 = 16, the full height of a toolbar
    // picture.
    const qreal h = 3 + rows * rowH + 1;
    box(p, x, y, w, h, Paper);
    p.setPen(Qt::NoPen);
    p.setBrush(Shade);
    p.drawRect(QRectF(x + 1, y + 1, w - 2, 2));
    // Row indexes count from 0 below the header and are not checked against rows, so a larger
    // index would paint outside the box. Row 1 fills from y + 6 to y + 9. The fills come before
    // the grid, because the grid lines run through the filled area and would be covered.
    for (const auto& [row, colour] : highlight) {
        p.setBrush(colour);
        p.drawRect(QRectF(x + 1, y + 3 + row * rowH, w - 2, rowH));
    }
    p.setPen(outline(Grey));
    for (int r = 1; r <= rows; ++r) {
        // The separator lies in the last pixel row of the row above it: for r = 1 it is at y +
        // 5.5, just over the fill of row 1. The last row gets none, since the box's border closes
        // it.
        const qreal ly = y + 3 + r * rowH - 0.5;
        if (r < rows)
            p.drawLine(QPointF(x + 1, ly), QPointF(x + w - 1, ly));
    }
    p.setPen(outline(Ink));
    p.drawLine(QPointF(x + 1, y + 3.5), QPointF(x + w - 1, y + 3.5));
    // Rounding to a whole pixel and stepping back half a pixel keeps the column lines sharp. With
    // w = 14 they fall at x + 4.5 and x + 8.5.
    const qreal c1 = x + qRound(w / 3.0) - 0.5;
    const qreal c2 = x + qRound(2 * w / 3.0) - 0.5;
    p.setPen(outline(Grey));
    p.drawLine(QPointF(c1, y + 1), QPointF(c1, y + h - 1));
    p.drawLine(QPointF(c2, y + 1), QPointF(c2, y + h - 1));
}

// A plus sign in colour with a thin paper-coloured plus inside. The point (cx, cy) is the top left
// corner of the middle pixel, not its centre, so the badge covers cx - 3 to cx + 4 and the same
// downwards. At (14, 12) it ends exactly at the right and bottom edges of an 18 x 16 picture.
void badgePlus(QPainter& p, qreal cx, qreal cy, const QColor& c = Green)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(cx - 3, cy - 1, 7, 3));
    p.drawRect(QRectF(cx - 1, cy - 3, 3, 7));
    p.setBrush(Paper);
    p.drawRect(QRectF(cx - 2, cy, 5, 1));
    p.drawRect(QRectF(cx, cy - 2, 1, 5));
}

// Here (cx, cy) is the true centre of the cross. The round caps reach about one unit beyond the
// end points, which a caller near the edge must allow for.
void badgeCross(QPainter& p, qreal cx, qreal cy)
{
    p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 2.5, cy - 2.5), QPointF(cx + 2.5, cy + 2.5));
    p.drawLine(QPointF(cx + 2.5, cy - 2.5), QPointF(cx - 2.5, cy + 2.5));
}

// A filled arrow from (x1, y) to (x2, y), head at x2.
void arrowH(QPainter& p, qreal x1, qreal x2, qreal y, const QColor& c = Blue)
{
    // The sign makes one routine serve both directions. The shaft stops 3 before the tip while the
    // head is 4 long, so they overlap by 1 and no gap shows: from 9 to 17 the shaft ends at 14 and
    // the head begins at 13.
    const qreal dir = x2 > x1 ? 1 : -1;
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x1, y), QPointF(x2 - dir * 3, y));
    QPainterPath head;
    head.moveTo(x2, y);
    head.lineTo(x2 - dir * 4, y - 3.5);
    head.lineTo(x2 - dir * 4, y + 3.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

// The vertical twin of arrowH(): the head is at y2, and the arrow points up when y2 is smaller
// than y1.
void arrowV(QPainter& p, qreal x, qreal y1, qreal y2, const QColor& c = Blue)
{
    const qreal dir = y2 > y1 ? 1 : -1;
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x, y1), QPointF(x, y2 - dir * 3));
    QPainterPath head;
    head.moveTo(x, y2);
    head.lineTo(x - 3.5, y2 - dir * 4);
    head.lineTo(x + 3.5, y2 - dir * 4);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

// The handle goes first so that the lens covers its inner end. It runs down to the right, to 1.7 r
// from the centre on both axes, so the picture needs that room beyond the lens.
void magnifier(QPainter& p, qreal cx, qreal cy, qreal r)
{
    p.setPen(QPen(Ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
    p.setPen(outline(Ink, 1.4));
    p.setBrush(QColor(205, 228, 250));
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.setPen(QPen(Paper, 1.0));
    // QPainter takes angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // arc goes from 100 to 170 degrees, a glint at the upper left. Its rectangle is 2r - 3 wide,
    // so r must be above 1.5.
    p.drawArc(QRectF(cx - r + 1.5, cy - r + 1.5, 2 * r - 3, 2 * r - 3), 100 * 16, 70 * 16);
}

void printer(QPainter& p, qreal x, qreal y)
{
    // paper in, body, paper out
    box(p, x + 3, y, 9, 5, Paper);
    // The order makes the overlaps: the body hides the lower edge of the sheet going in, and the
    // sheet coming out is laid over the body. The whole takes 15 x 14 units from (x, y).
    box(p, x, y + 4, 15, 7, Shade);
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawRect(QRectF(x + 11, y + 6, 2, 1));
    box(p, x + 3, y + 9, 9, 5, Paper);
    textLines(p, x + 5, y + 11, 5, 2, 1.5);
}

// A sheet of lines with varying lengths, aligned to the left or centred.
void alignedLines(QPainter& p, qreal x, qreal y, qreal w, bool centred)
{
    // The shortest line is w - 8 long, so w must be greater than 8. For w = 14 the lengths are 14,
    // 8, 12, 6 and 10; centred at x = 2, the second line starts at 2 + (14 - 8) / 2 = 5.
    const qreal lengths[] = {w, w - 6, w - 2, w - 8, w - 4};
    p.setPen(QPen(Ink, 1.6, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 5; ++i) {
        const qreal len = lengths[i];
        const qreal lx = centred ? x + (w - len) / 2 : x;
        const qreal ly = y + 1 + i * 3;
        p.drawLine(QPointF(lx, ly), QPointF(lx + len, ly));
    }
}

// Bars of growing length, the picture of a sorted column.
void sortedBars(QPainter& p, qreal x, qreal y)
{
    const qreal lengths[] = {4, 7, 10};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 2 ? Blue : Grey);
        p.drawRect(QRectF(x, y + i * 5, lengths[i], 3));
    }
}

// The map is built at the first call and kept. The recipes capture nothing and read the colour
// names when they run, so the same map serves each palette. A new entry here is enough for
// picture(), icon() and names() to know it.
const std::map<QString, Painter>& painters()
{
    static const std::map<QString, Painter> map = {
        {QStringLiteral("nextdoc"),
         [](QPainter& p) {
             page(p, 5, 0, 10, 12, Shade);
             page(p, 1, 3, 10, 12);
             textLines(p, 3, 7, 5, 3);
             arrowH(p, 9, 17, 12);
         }},
        {QStringLiteral("new"),
         [](QPainter& p) {
             page(p, 3, 1, 11, 14);
             textLines(p, 5, 7, 6, 3);
             // a spark at the corner: something just made
             p.setPen(QPen(shown.spark, 1.6, Qt::SolidLine, Qt::RoundCap));
             const QPointF c(14.5, 3.5);
             p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
             p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
             p.drawLine(c + QPointF(-2, -2), c + QPointF(2, 2));
             p.drawLine(c + QPointF(2, -2), c + QPointF(-2, 2));
         }},
        {QStringLiteral("open"),
         [](QPainter& p) {
             QPainterPath back;
             back.moveTo(1.5, 3.5);
             back.lineTo(6.5, 3.5);
             back.lineTo(8.5, 5.5);
             back.lineTo(14.5, 5.5);
             back.lineTo(14.5, 14.5);
             back.lineTo(1.5, 14.5);
             back.closeSubpath();
             p.setPen(outline());
             p.setBrush(QColor(214, 150, 30));
             p.drawPath(back);
             QPainterPath front;
             front.moveTo(1.5, 14.5);
             front.lineTo(4.5, 8.5);
             front.lineTo(17.5, 8.5);
             front.lineTo(14.5, 14.5);
             front.closeSubpath();
             // The pen is still the outline set for the back. The front is drawn second, so it
             // covers the lower part of the back and shares its bottom edge.
             p.setBrush(Yellow);
             p.drawPath(front);
         }},
        {QStringLiteral("save"),
         [](QPainter& p) {
             QPainterPath body;
             const QRectF r = px(2, 1, 14, 14);
             body.moveTo(r.topLeft());
             body.lineTo(r.right() - 2, r.top());
             body.lineTo(r.right(), r.top() + 2);
             body.lineTo(r.bottomRight());
             body.lineTo(r.bottomLeft());
             body.closeSubpath();
             p.setPen(outline());
             p.setBrush(Blue);
             p.drawPath(body);
             box(p, 5, 1, 8, 6, Paper);
             p.setPen(Qt::NoPen);
             p.setBrush(Ink);
             p.drawRect(QRectF(10, 2, 2, 4));
             box(p, 5, 9, 8, 6, Shade);
         }},
        {QStringLiteral("printoptions"),
         [](QPainter& p) {
             printer(p, 0, 1);
             // sliders: settings of the print
             p.setPen(outline(Ink));
             p.drawLine(QPointF(15.5, 1), QPointF(15.5, 15));
             p.setPen(Qt::NoPen);
             p.setBrush(Blue);
             p.drawRect(QRectF(14, 3, 4, 3));
             p.drawRect(QRectF(14, 10, 4, 3));
         }},
        {QStringLiteral("preview"),
         [](QPainter& p) {
             page(p, 1, 0, 11, 15);
             textLines(p, 3, 4, 6, 5);
             magnifier(p, 11, 9, 3.5);
         }},
        {QStringLiteral("print"),
         [](QPainter& p) { printer(p, 1, 1); }},
        {QStringLiteral("copy"),
         [](QPainter& p) {
             page(p, 1, 0, 10, 12);
             textLines(p, 3, 4, 5, 3);
             page(p, 7, 4, 10, 12);
             textLines(p, 9, 8, 5, 3);
         }},
        {QStringLiteral("paste"),
         [](QPainter& p) {
             box(p, 1, 2, 12, 14, QColor(196, 140, 72));
             box(p, 4, 0, 6, 4, Grey);
             page(p, 7, 5, 10, 11);
             textLines(p, 9, 9, 5, 3);
         }},
        {QStringLiteral("edit"),
         [](QPainter& p) {
             table(p, 0, 0, 14, 4, {{1, Blue}});
             // pencil across the chosen record
             p.save();
             // The pencil is drawn lying flat with its point at the left, then turned by 45
             // degrees so the point is at the lower left. Saving and restoring the painter keeps
             // the shift and the turn from affecting anything drawn afterwards.
             p.translate(13, 8);
             p.rotate(-45);
             p.setPen(outline());
             p.setBrush(Yellow);
             p.drawRect(QRectF(-1.5, -2, 8, 4));
             QPainterPath tip;
             tip.moveTo(-1.5, -2);
             tip.lineTo(-5, 0);
             tip.lineTo(-1.5, 2);
             tip.closeSubpath();
             p.setBrush(Paper);
             p.drawPath(tip);
             p.restore();
         }},
        {QStringLiteral("duplicate"),
         [](QPainter& p) {
             table(p, 0, 0, 14, 4, {{1, Blue}, {2, QColor(126, 178, 232)}});
             badgePlus(p, 14, 12, Blue);
         }},
        {QStringLiteral("delete"),
         [](QPainter& p) {
             table(p, 0, 0, 14, 4, {{1, QColor(240, 170, 165)}});
             badgeCross(p, 14, 11);
         }},
        {QStringLiteral("newrecord"),
         [](QPainter& p) {
             table(p, 4, 0, 14, 4, {{1, QColor(160, 215, 165)}});
             arrowH(p, 0, 6, 8.5, Green);
         }},
        {QStringLiteral("addrecord"),
         [](QPainter& p) {
             table(p, 0, 0, 14, 4, {{3, QColor(160, 215, 165)}});
             badgePlus(p, 14, 12);
         }},
        {QStringLiteral("find"),
         [](QPainter& p) { magnifier(p, 7, 6, 4.5); }},
        {QStringLiteral("findnext"),
         [](QPainter& p) {
             magnifier(p, 6, 5, 4);
             arrowH(p, 10, 17, 13);
         }},
        {QStringLiteral("replace"),
         [](QPainter& p) {
             box(p, 0, 0, 7, 7, QColor(126, 178, 232));
             box(p, 11, 9, 7, 7, QColor(160, 215, 165));
             QPainterPath bend;
             bend.moveTo(3.5, 8);
             bend.quadTo(3.5, 12.5, 8, 12.5);
             p.setPen(QPen(Ink, 1.6, Qt::SolidLine, Qt::FlatCap));
             // The box above left a fill brush, which would also fill the area under the curve.
             // The curve leaves the first box straight down and arrives level at the arrow head,
             // whose tip touches the second box.
             p.setBrush(Qt::NoBrush);
             p.drawPath(bend);
             QPainterPath head;
             head.moveTo(11, 12.5);
             head.lineTo(7.5, 9.5);
             head.lineTo(7.5, 15.5);
             head.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(Ink);
             p.drawPath(head);
         }},
        {QStringLiteral("sort"),
         [](QPainter& p) {
             sortedBars(p, 0, 2);
             arrowV(p, 14.5, 1, 15);
         }},
        {QStringLiteral("resort"),
         [](QPainter& p) {
             sortedBars(p, 0, 2);
             // a turning arrow: sort once more
             p.setPen(QPen(Blue, 1.8, Qt::SolidLine, Qt::FlatCap));
             p.setBrush(Qt::NoBrush);
             // The negative span runs clockwise, from twelve o'clock over 270 degrees to nine
             // o'clock. The head sits at the twelve o'clock end and points left, so the arrow
             // reads as turning counter-clockwise.
             p.drawArc(QRectF(10.5, 3.5, 6, 9), 90 * 16, -270 * 16);
             QPainterPath head;
             head.moveTo(13.5, 1);
             head.lineTo(10.5, 3.5);
             head.lineTo(13.5, 6);
             head.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(Blue);
             p.drawPath(head);
         }},
        {QStringLiteral("filter"),
         [](QPainter& p) {
             QPainterPath funnel;
             funnel.moveTo(1.5, 1.5);
             funnel.lineTo(16.5, 1.5);
             funnel.lineTo(10.5, 8.5);
             funnel.lineTo(10.5, 14.5);
             funnel.lineTo(7.5, 12.5);
             funnel.lineTo(7.5, 8.5);
             funnel.closeSubpath();
             p.setPen(outline());
             p.setBrush(Blue);
             p.drawPath(funnel);
             p.setPen(QPen(Paper, 1.0));
             p.drawLine(QPointF(4, 3), QPointF(14, 3));
         }},
        {QStringLiteral("report"),
         [](QPainter& p) {
             page(p, 2, 0, 13, 16);
             p.setPen(Qt::NoPen);
             p.setBrush(Blue);
             // Top and height of each bar add up to 14, which gives the three bars a common base
             // line.
             p.drawRect(QRectF(5, 9, 2, 5));
             p.setBrush(Green);
             p.drawRect(QRectF(8, 6, 2, 8));
             p.setBrush(Red);
             p.drawRect(QRectF(11, 10, 2, 4));
             textLines(p, 4, 3, 6, 1);
         }},
        {QStringLiteral("exact"),
         [](QPainter& p) {
             // column borders and the width fitted between them
             p.setPen(outline(Ink, 1.0));
             p.drawLine(QPointF(1.5, 1), QPointF(1.5, 15));
             p.drawLine(QPointF(16.5, 1), QPointF(16.5, 15));
             textLines(p, 4, 2, 10, 2, 3, Grey);
             // Both arrows start at 9 and part from there; their tips at 16 and 2 touch the inner
             // sides of the two border lines.
             arrowH(p, 9, 16, 11);
             arrowH(p, 9, 2, 11);
         }},
        {QStringLiteral("align"),
         [](QPainter& p) { alignedLines(p, 2, 1, 14, true); }},
        {QStringLiteral("left"),
         [](QPainter& p) { alignedLines(p, 1, 1, 14, false); }},
        {QStringLiteral("about"),
         [](QPainter& p) {
             p.setPen(outline(Ink));
             p.setBrush(Blue);
             p.drawEllipse(QRectF(1.5, 0.5, 15, 15));
             p.setPen(Qt::NoPen);
             p.setBrush(Paper);
             p.drawEllipse(QRectF(8, 3, 2.2, 2.2));
             p.drawRect(QRectF(8, 6.5, 2.2, 6.5));
         }},
    };
    return map;
}

// Runs one recipe on a fresh pixmap of w by h logical units. The colours are shared by the whole
// file, so two paintings must not overlap in time.
QPixmap paint(int w, int h, qreal dpr, const QPalette& palette, const Painter& draw)
{
    shown = PicturePalette::of(palette);
    // The pixmap is sized in device pixels: 18 x 16 at a ratio of 2 gives 36 x 32. The ratio is
    // set before the painter is opened, so the recipes keep drawing in the 18 x 16 units at any
    // ratio.
    QPixmap pm(qRound(w * dpr), qRound(h * dpr));
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it must be cleared before shapes are drawn that leave
    // parts of it uncovered.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
}

} // namespace

QPixmap picture(const QString& name, qreal devicePixelRatio, const QPalette& palette)
{
    // The name must match exactly, including upper and lower case.
    const auto it = painters().find(name);
    if (it == painters().end())
        return QPixmap();
    return paint(Width, Height, devicePixelRatio, palette, it->second);
}

QIcon icon(const QString& name, const QPalette& palette)
{
    QIcon result;
    // One pixmap for normal screens and one for double resolution. An unknown name already fails
    // in the first round and yields a null icon.
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = picture(name, dpr, palette);
        if (pm.isNull())
            return QIcon();
        result.addPixmap(pm);
    }
    return result;
}

// The names come in the map's sort order, not in the order of the entries above.
QStringList names()
{
    QStringList out;
    for (const auto& entry : painters())
        out.append(entry.first);
    return out;
}

QPixmap documentPicture(qreal devicePixelRatio, const QPalette& palette)
{
    // The sheet takes the full height of 15. This recipe is passed directly and has no name, so
    // picture() cannot find it and names() does not list it.
    return paint(DocumentWidth, DocumentHeight, devicePixelRatio, palette, [](QPainter& p) {
        page(p, 1, 0, 13, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(Shade);
        p.drawRect(QRectF(2, 4, 11, 2));
        p.setPen(outline(Grey));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(2, 7.5 + i * 2.5), QPointF(13, 7.5 + i * 2.5));
        p.drawLine(QPointF(6.5, 4), QPointF(6.5, 14));
        p.drawLine(QPointF(10.5, 4), QPointF(10.5, 14));
    });
}

QIcon documentIcon(const QPalette& palette)
{
    QIcon result;
    result.addPixmap(documentPicture(1.0, palette));
    result.addPixmap(documentPicture(2.0, palette));
    return result;
}

} // namespace ToolbarPictures
