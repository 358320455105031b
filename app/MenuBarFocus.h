#pragma once
// Keeps the menu bar from holding the keyboard focus once its keyboard
// navigation has ended.
//
// Alt (alone, or Esc out of a menu opened with Alt+letter) gives the menu
// bar the focus for navigating with the arrows. When the window loses the
// activation meanwhile (a focus-follows-mouse window manager does so as soon
// as the pointer leaves the window), the menu bar ends its navigation but
// stays the window's focus widget, and the reactivated window gives the
// focus back to it: the arrows then reach nothing (shortcuts still work)
// until a click. The guard hands such a focus back to the widget that had it
// before the navigation began.

#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

class MenuBarFocus : public QObject {
    Q_OBJECT
public:
    // Watches the bar for the life of the bar.
    explicit MenuBarFocus(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* bar_;
    // Where the focus was when the bar took it for its navigation.
    QPointer<QWidget> before_;
};
