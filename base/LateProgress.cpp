/*
 * Opens a progress window only once a loop has outlasted its delay, then moves it in whole steps.
 */
#include "base/LateProgress.h"

#include <QDialog>

LateProgress::LateProgress(QWidget* owner, qint64 total, int delayMs)
    : owner_(owner)
    , total_(total)
    , delay_(delayMs)
{
    timer_.start();
}

void LateProgress::check(qint64 index)
{
    if (!dlg_.window()) {
        if (timer_.elapsed() < delay_)
            return;
        dlg_.start(owner_.data(), total_);
    }
    // The bar stands at the last tenth the loop has passed.
    const qint64 step = dlg_.step();
    // With a step of 0 the position would never pass index and the loop would not end.
    while (step > 0 && dlg_.position() + step <= index)
        dlg_.advance(step);
}

void LateProgress::pause()
{
    if (dlg_.window())
        dlg_.finish();
    timer_.restart();
}

void LateProgress::finish()
{
    if (dlg_.window())
        dlg_.finish();
}
