/*
 * Keeps the steps in one deque that index_ divides: those before it are done, those from it on can
 * be redone. push and perform both end in add, which drops the redo steps, appends the new one and
 * trims to the memory limit. Each public change notes the clean state beforehand and passes it to
 * notify, which always emits changed but emits cleanChanged only on a flip.
 */
#include "table/UndoStack.h"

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
    add(std::move(step));
    notify(wasClean);
}

void UndoStack::perform(std::unique_ptr<EditCommand> step)
{
    if (!step)
        return;
    const bool wasClean = isClean();
    {
        Applying guard(applying_);
        // Runs before the stack is touched: if redo() throws, the step is not recorded and the
        // redo steps survive.
        step->redo();
    }
    add(std::move(step));
    notify(wasClean);
}

void UndoStack::add(std::unique_ptr<EditCommand> step)
{
    dropRedoSteps();
    Entry e;
    // The size is taken once and stored, so removing the step later subtracts exactly what was
    // added, even if the step would report another size by then.
    e.bytes = step->memoryBytes() + StepOverhead;
    e.step = std::move(step);
    memoryUsed_ += e.bytes;
    steps_.push_back(std::move(e));
    ++index_;
    trimToLimit();
}

void UndoStack::dropRedoSteps()
{
    if (index_ >= int(steps_.size()))
        return;
    // With index_ 2, a clean index of 3 lies among the steps about to go and is lost; a clean
    // index of 2 stays reachable.
    if (cleanIndex_ > index_)
        cleanIndex_ = -1;
    while (int(steps_.size()) > index_) {
        memoryUsed_ -= steps_.back().bytes;
        steps_.pop_back();
    }
}

void UndoStack::trimToLimit()
{
    // Only done steps go, oldest first; the newest step always stays.
    while (steps_.size() > 1 && index_ > 0 && memoryUsed_ > memoryLimit_) {
        memoryUsed_ -= steps_.front().bytes;
        steps_.pop_front();
        // Both indexes count from the front, so each drop shifts them. With index_ 3 and
        // cleanIndex_ 1, the first drop gives 2 and 0, the second 1 and -1.
        --index_;
        // The file's state lay before the dropped step: no longer reachable.
        if (cleanIndex_ >= 0)
            cleanIndex_ = cleanIndex_ > 0 ? cleanIndex_ - 1 : -1;
    }
}

void UndoStack::undo()
{
    if (!canUndo())
        return;
    const bool wasClean = isClean();
    {
        Applying guard(applying_);
        // index_ moves only after undo() has returned, so a step that throws still counts as done.
        steps_[std::size_t(index_ - 1)].step->undo();
    }
    --index_;
    notify(wasClean);
}

void UndoStack::redo()
{
    if (!canRedo())
        return;
    const bool wasClean = isClean();
    {
        Applying guard(applying_);
        steps_[std::size_t(index_)].step->redo();
    }
    ++index_;
    notify(wasClean);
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
    emit changed();
    if (wasClean != isClean())
        emit cleanChanged(isClean());
}
