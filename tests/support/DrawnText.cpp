/*
 * Collects the strings a widget paints by rendering it onto a device that draws nothing. The
 * device reports a plausible 96 dpi screen of the widget's size, and its engine accepts each
 * drawing call but stores only the text items, in the order they arrive.
 */
#include "support/DrawnText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace {

class TextEngine : public QPaintEngine {
public:
    // Claiming all features is meant to keep QPainter from emulating operations, which could turn
    // text into other drawing calls.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return QPaintEngine::User; }
};

class TextDevice : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : size_(size) {}
    TextEngine engine;
    // paintEngine() is const yet must return a mutable pointer, and the engine collects texts
    // while painting.
    QPaintEngine* paintEngine() const override { return const_cast<TextEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Pixels to millimetres at 96 dpi, with 25.4 mm to the inch: 960 pixels give 254 mm, and
        // 800 give 211 after integer division.
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // The scaled form of the ratio 1 above; the two must agree.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
};

} // namespace

namespace testdraw {

QStringList drawnTexts(QWidget& widget)
{
    TextDevice device(widget.size());
    widget.render(&device);
    return device.engine.texts;
}

} // namespace testdraw
