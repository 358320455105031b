#pragma once
// Where long loops that have no progress window show how far they got: the
// one-based record number in the status bar's record pane. The main window
// installs the pane; without one (tests, the benchmark) nothing is shown.

#include <QElapsedTimer>
#include <QString>
#include <functional>

class RecordCounter {
public:
    RecordCounter() { timer_.start(); }

    // Called for every record index the loop reaches. The pane is written at
    // indexes that are multiples of 1024, and only when a tenth of a second
    // has passed since the last write: a loop that ends quickly pays for no
    // repaint at all.
    void reach(qint64 index)
    {
        if ((index & 1023) == 0)
            show(index + 1);
    }

    // Shows a record number (one-based) under the same tenth-of-a-second rule.
    void show(qint64 number);

    static void setPane(std::function<void(const QString&)> pane);

private:

    QElapsedTimer timer_;
    qint64 shownAt_ = 0;
};
