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
    // The bar takes the focus for its navigation with this reason alone;
    // any other focus it gets is one left over from a navigation that ended.
    if (watched == bar_ && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() != Qt::MenuBarFocusReason) {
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
