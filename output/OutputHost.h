#pragma once
// What export and printing need of the main window, without depending on it:
// the record-counter pane of the status bar, and hiding the status and
// document bars while a print job runs.

#include <QString>

class QWidget;

class OutputHost {
public:
    virtual ~OutputHost() = default;
    // Writes a record counter into the status bar's position pane.
    virtual void setPositionPaneText(const QString& text) = 0;
    // Hides the status bar (and the document bar when it is shown by the
    // settings) for a print job; the matching restore shows them again.
    virtual void hideBarsForPrinting() = 0;
    virtual void restoreBarsAfterPrinting() = 0;

    // The installed host; nullptr without a main window (tests, benchmark).
    static OutputHost* current();
    static void install(OutputHost* host);
};
