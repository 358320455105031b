#pragma once
// Who shows a table view's context menu: the main window, whose actions and
// enabling rules the menu shares. The view sets its context cell first and
// hands the request over; without a host (a view on its own) no menu shows.

class CRowvexView;
class QPoint;

class ViewMenuHost {
public:
    // The two popups of the table's context menu.
    enum Popup { EditPopup = 0, ColumnPopup = 1 };

    virtual ~ViewMenuHost() = default;
    // Shows the popup at a screen position; its commands go to this view.
    virtual void showViewMenu(CRowvexView& view, const QPoint& globalPos, Popup popup) = 0;

    static ViewMenuHost* current();
    // Installs a host (not owned); nullptr removes it.
    static void install(ViewMenuHost* host);
};
