#pragma once
// What a widget draws as text: renders it onto a device whose paint engine
// keeps every string drawn and nothing else, so a test reads a cell as the
// user sees it (cut, elided) instead of what the model holds.

#include <QStringList>

class QWidget;

namespace testdraw {

// The strings drawn when the widget paints itself, in drawing order.
QStringList drawnTexts(QWidget& widget);

} // namespace testdraw
