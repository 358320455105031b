#pragma once
// Progress of a loop that is usually quick (filter, replace): the progress
// window appears only once the loop has run for a while, so that a run that
// ends soon shows nothing and pays nothing, and a long one shows the window
// well within half a second of its start.

#include "base/CProgressDlg.h"

#include <QElapsedTimer>
#include <QPointer>

class QWidget;

class LateProgress {
public:
    static constexpr int DefaultDelay = 300; // ms

    // total: the number of items the loop goes through.
    LateProgress(QWidget* owner, qint64 total, int delayMs = DefaultDelay);

    // Called with the index (0-based) of every item reached; the clock is
    // read at every 1024th.
    void reach(qint64 index)
    {
        if ((index & 1023) == 0)
            check(index);
    }
    // Takes the window away while the user is asked something; it comes back
    // once the loop has again run for the delay.
    void pause();
    void finish();

    // The window while it is shown (tests).
    QDialog* window() const { return dlg_.window(); }

private:
    void check(qint64 index);

    CProgressDlg dlg_;
    QPointer<QWidget> owner_;
    qint64 total_;
    int delay_;
    QElapsedTimer timer_;
};
