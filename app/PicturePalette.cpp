/*
 * Derives one set of picture colours from a palette. of() decides whether the theme is dark, picks
 * fixed or palette-based colours accordingly, and sends the strokes through legibleOn(), which
 * mixes them toward black or white until contrast() is high enough.
 */
#include "app/PicturePalette.h"

#include <cmath>

namespace PicturePalette {
namespace {

// The program's own look on a light ground.
const QColor Ink(52, 65, 77);
const QColor Paper(255, 255, 255);
const QColor Shade(214, 222, 229);
const QColor Blue(47, 127, 211);
const QColor LightBlue(120, 176, 232);
const QColor Green(58, 157, 74);
const QColor Red(216, 67, 58);
const QColor Yellow(242, 184, 48);
const QColor Grey(138, 150, 160);

// Undoes the sRGB gamma curve for one channel of 0..255, since luminance has to be summed from
// linear light.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// t = 0 gives a, t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

double luminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleOn(const QColor& colour, const QColor& ground, double ratio)
{
    if (contrast(colour, ground) >= ratio)
        return colour;
    // Near a luminance of 0.18 black and white contrast about equally with the ground, roughly 4.6
    // each, so the ratios of 3.0 and 4.5 used below can be reached on any single ground.
    const QColor target = luminance(ground) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Twenty steps are finer than the eye tells apart.
    for (int step = 1; step <= 20; ++step) {
        const QColor c = mix(colour, target, step / 20.0);
        if (contrast(c, ground) >= ratio)
            return c;
    }
    return target;
}

Colours of(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::WindowText);
    // A theme is dark when its text is lighter than its windows.
    const bool dark = luminance(text) > luminance(window);
    // Toolbars paint on the button colour, menus on the window colour.
    const auto legible = [&](const QColor& c, double ratio = 3.0) {
        return legibleOn(legibleOn(c, window, ratio), button, ratio);
    };
    Colours c;
    // Set before shade and grey, which are mixed from it on a dark theme.
    c.ink = legible(dark ? text : Ink, 4.5);
    c.paper = dark ? palette.color(QPalette::Base) : Paper;
    c.shade = dark ? mix(c.paper, c.ink, 0.25) : Shade;
    c.grey = legible(dark ? mix(c.paper, c.ink, 0.6) : Grey);
    c.blue = legible(Blue);
    c.lightBlue = legible(LightBlue);
    c.green = legible(Green);
    c.red = legible(Red);
    c.yellow = Yellow; // a fill, always inside an outline
    c.spark = legible(Yellow);
    return c;
}

} // namespace PicturePalette
