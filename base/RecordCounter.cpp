/*
 * Hands record numbers to one callback shared by the whole process.
 */
#include "base/RecordCounter.h"

namespace {
std::function<void(const QString&)>& pane()
{
    static std::function<void(const QString&)> p;
    return p;
}
} // namespace

void RecordCounter::setPane(std::function<void(const QString&)> p)
{
    pane() = std::move(p);
}

void RecordCounter::show(qint64 number)
{
    if (!pane())
        return;
    const qint64 now = timer_.elapsed();
    // shownAt_ starts at 0, so nothing shows in the first 100 ms either.
    if (now - shownAt_ < 100)
        return;
    shownAt_ = now;
    pane()(QString::number(number));
}
