#include "table/UndoStack.h"

#include "base/Ui.h"
#include "res/Strings.h"
#include "table/ViewTurn.h"

#include <stdexcept>

namespace {
// Counts a running application so that changes the step makes (the sort
// state a move clears) are not taken for changes outside the stack; the
// count drops even when the step throws.
class Applying {
public:
    explicit Applying(int& depth)
        : depth_(depth)
    {
        ++depth_;
    }
    ~Applying() { --depth_; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    int& depth_;
};
} // namespace

void UndoStack::showMemoryMessage()
{
    // What the failed step had taken is given back by now.
    ViewTurn turn;
    showMessage(Strings::text(Strings::MemoryError));
}

UndoStack::UndoStack(QObject* parent)
    : QObject(parent)
{
}

UndoStack::~UndoStack() = default;

void UndoStack::push(std::unique_ptr<EditCommand> step)
{
    if (!step)
        return;
    const bool wasClean = isClean();
    steps_.reserve(steps_.size() + 1);
    add(std::move(step));
    if (observer_)
        observer_->stepAdded(*steps_.back().step);
    notify(wasClean);
}

template <class Apply>
bool UndoStack::apply(Apply&& run)
{
    try {
        Applying guard(applying_);
        run();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // A record too long for a block: as memory that ran out.
    }
    showMemoryMessage();
    return false;
}

bool UndoStack::perform(std::unique_ptr<EditCommand> step)
{
    if (!step)
        return false;
    const bool wasClean = isClean();
    try {
        steps_.reserve(steps_.size() + 1);
    } catch (const std::bad_alloc&) {
        showMemoryMessage();
        return false;
    }
    if (!apply([&] { step->redo(); }))
        return false;
    add(std::move(step));
    if (observer_)
        observer_->stepAdded(*steps_.back().step);
    notify(wasClean);
    return true;
}

void UndoStack::add(std::unique_ptr<EditCommand> step) noexcept
{
    dropRedoSteps();
    Entry e;
    e.bytes = step->memoryBytes() + StepOverhead;
    e.step = std::move(step);
    memoryUsed_ += e.bytes;
    steps_.push_back(std::move(e));
    ++index_;
    trimToLimit();
}

void UndoStack::dropRedoSteps() noexcept
{
    if (index_ >= int(steps_.size()))
        return;
    if (cleanIndex_ > index_)
        cleanIndex_ = -1;
    while (int(steps_.size()) > index_) {
        memoryUsed_ -= steps_.back().bytes;
        steps_.pop_back();
    }
}

void UndoStack::trimToLimit() noexcept
{
    // Only done steps go, oldest first; the newest step always stays.
    std::size_t dropped = 0;
    while (steps_.size() - dropped > 1 && index_ > 0 && memoryUsed_ > memoryLimit_) {
        memoryUsed_ -= steps_[dropped].bytes;
        steps_[dropped].step.reset();
        ++dropped;
        --index_;
        // The file's state lay before the dropped step: no longer reachable.
        if (cleanIndex_ >= 0)
            cleanIndex_ = cleanIndex_ > 0 ? cleanIndex_ - 1 : -1;
    }
    if (dropped > 0)
        steps_.erase(steps_.begin(), steps_.begin() + std::ptrdiff_t(dropped));
}

bool UndoStack::undo()
{
    if (!canUndo())
        return false;
    const bool wasClean = isClean();
    if (!apply([&] { steps_[std::size_t(index_ - 1)].step->undo(); }))
        return false;
    --index_;
    if (observer_)
        observer_->stepUndone();
    notify(wasClean);
    return true;
}

bool UndoStack::redo()
{
    if (!canRedo())
        return false;
    const bool wasClean = isClean();
    if (!apply([&] { steps_[std::size_t(index_)].step->redo(); }))
        return false;
    ++index_;
    if (observer_)
        observer_->stepRedone();
    notify(wasClean);
    return true;
}

void UndoStack::setClean()
{
    const bool wasClean = isClean();
    cleanIndex_ = index_;
    notify(wasClean);
}

void UndoStack::resetClean()
{
    const bool wasClean = isClean();
    cleanIndex_ = -1;
    notify(wasClean);
}

void UndoStack::clear()
{
    const bool wasClean = isClean();
    steps_.clear();
    index_ = 0;
    cleanIndex_ = 0;
    memoryUsed_ = 0;
    notify(wasClean);
}

void UndoStack::setMemoryLimit(std::size_t bytes)
{
    memoryLimit_ = bytes;
    const bool wasClean = isClean();
    // A lower limit takes effect at once. If everything is undone, nothing is dropped, since
    // index_ is 0.
    trimToLimit();
    notify(wasClean);
}

void UndoStack::notify(bool wasClean)
{
    // The window follows the stack (the commands' enabling, the modified
    // flag): its turn, after the change.
    ViewTurn turn;
    emit changed();
    if (wasClean != isClean())
        emit cleanChanged(isClean());
}
