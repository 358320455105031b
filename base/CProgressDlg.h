#pragma once
// The small modeless window with one progress bar that long table operations
// show while they run. It has no buttons and cancels nothing. One object per
// run: start, any number of advance, finish.

#include <QPointer>
#include <QtGlobal>
#include <limits>

class QDialog;
class QProgressBar;
class QWidget;

class CProgressDlg {
public:
    CProgressDlg() = default;
    // Destroys a window that finish() did not (an operation left by an exception).
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Shows the window centred over the owner's window (over the screen when
    // owner is nullptr) with the bar at 0 of total.
    void start(QWidget* owner, qint64 total);
    // Accounts for that much progress. The bar moves only in tenths of the
    // total: once a tenth has gathered it moves by one tenth and whatever
    // gathered beyond it is dropped. Cheap enough to call per record.
    void advance(qint64 amount)
    {
        accumulated_ += amount;
        if (accumulated_ >= step_)
            moveStep();
    }
    // Puts the bar at the end and destroys the window.
    void finish();
    // Some operation's window is up: work deferred to idle time waits.
    static bool running() { return running_ > 0; }

    qint64 total() const { return total_; }
    qint64 step() const { return step_; }
    // Where the bar stands, in units of the total.
    qint64 position() const { return position_; }
    // The window while it is shown, else nullptr.
    QDialog* window() const;
    QProgressBar* bar() const { return bar_; }

private:
    void moveStep();
    void showPosition();

    // Gets the activation back when the window goes.
    void close();

    QPointer<QDialog> window_;
    QPointer<QWidget> owner_;
    QProgressBar* bar_ = nullptr;
    qint64 total_ = 0;
    // Before start nothing ever reaches a step.
    qint64 step_ = std::numeric_limits<qint64>::max();
    qint64 accumulated_ = 0;
    qint64 position_ = 0;
    // The bar counts in int; totals beyond its range are shown shifted down.
    int shift_ = 0;
    bool counted_ = false;
    static int running_;
};
