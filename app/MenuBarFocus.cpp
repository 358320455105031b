#include "app/MenuBarFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>
#include <QTimer>

MenuBarFocus::MenuBarFocus(QMenuBar* bar)
    : QObject(bar), bar_(bar)
{
    bar->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == bar_ && old && old != bar_ && old->window() == bar_->window())
            before_ = old;
    });
}

bool MenuBarFocus::eventFilter(QObject* watched, QEvent* event)
{
    // The bar ends its navigation when the window loses the activation, so
    // a focus that the reactivated window gives back to it is left over.
    // (Its own focus comes for the navigation, and back from a menu closed
    // during it, with other reasons.)
    if (watched == bar_ && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
        // After the window has finished its own focus handling for the
        // activation, which would otherwise override this.
        QTimer::singleShot(0, this, [this] {
            if (!bar_->hasFocus())
                return;
            QWidget* target = before_;
            if (!target || !target->isVisible() || !target->isEnabled() || target->window() != bar_->window())
                target = nullptr;
            if (target)
                target->setFocus(Qt::ActiveWindowFocusReason);
            else
                bar_->clearFocus();
        });
    }
    return QObject::eventFilter(watched, event);
}
