#pragma once
// The history of one table's changes: every edit is a step (EditCommand) that
// can be undone and redone. The view owns one stack; its document's modified
// flag follows the stack's clean index.
//
// Usage, for any folder that changes a table (edit/, search/, output/):
//
//     view.undoStack().push(std::move(step));    // the change is already made
//     view.undoStack().perform(std::move(step)); // the stack runs step->redo()
//
// Clean index: the step count at which the table equals its file. Loading and
// saving set it (setClean); undo or redo that reaches it clears the modified
// flag, leaving it sets the flag. A change the stack does not know about (a
// sort, a filter change) makes the file's state unreachable (resetClean): no
// undo may then clear the flag, so the flag never hides a difference from the
// file. Pushing after undoing drops the redo steps; when the clean index was
// among them it becomes unreachable too.
//
// Memory: the stack counts each step's memoryBytes() plus a small overhead;
// when the total passes the limit the oldest steps are dropped (the newest is
// always kept, so the last change can be undone however big it is).
//
// Running out of memory: a step's redo() and undo() either make their whole
// change or throw (std::bad_alloc, std::length_error) with the table as it
// was (see EditCommand). perform, undo and redo catch that, show the memory
// message and leave the stack as it was, so a command that cannot get its
// memory ends with the table unchanged and the program going on.

#include "table/EditCommand.h"

#include <QObject>
#include <concepts>
#include <cstddef>
#include <memory>
#include <vector>

// Told of every change the stack makes, in the order made (the recovery
// journal): a step added after its change, an undo, a redo. Calls run on the
// window's thread right after the change and must not throw.
class UndoObserver {
public:
    virtual ~UndoObserver() = default;
    virtual void stepAdded(const EditCommand& step) noexcept = 0;
    virtual void stepUndone() noexcept = 0;
    virtual void stepRedone() noexcept = 0;
};

class UndoStack : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t DefaultMemoryLimit = std::size_t(512) << 20;
    // Counted for every step besides what it reports itself.
    static constexpr std::size_t StepOverhead = 64;

    explicit UndoStack(QObject* parent = nullptr);
    ~UndoStack() override;

    // Adds a step whose change has already been made. Throws std::bad_alloc
    // with the stack unchanged: the caller then takes its change back.
    void push(std::unique_ptr<EditCommand> step);
    // Runs step->redo() (as an application of the stack) and adds it. False
    // when memory ran out: the message was shown and nothing changed.
    bool perform(std::unique_ptr<EditCommand> step);
    // The same for the step make() returns: building it may run out of
    // memory too (then shown, false).
    template <class Make>
        requires std::invocable<Make>
    bool perform(Make&& make)
    {
        std::unique_ptr<EditCommand> step;
        try {
            step = make();
        } catch (const std::bad_alloc&) {
            showMemoryMessage();
            return false;
        }
        return perform(std::move(step));
    }
    // The memory message, shown in the window's turn.
    static void showMemoryMessage();

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < int(steps_.size()); }
    // False when there was nothing to do or memory ran out (then shown).
    bool undo();
    bool redo();

    // Steps held, and how many of them are done (the rest can be redone).
    int count() const { return int(steps_.size()); }
    int index() const { return index_; }

    // -1 when the file's state cannot be reached by undo or redo.
    int cleanIndex() const { return cleanIndex_; }
    bool isClean() const { return cleanIndex_ == index_; }
    // The table now equals its file (after loading or saving).
    void setClean();
    // The table left its file's state by a change outside the stack.
    void resetClean();
    // Drops every step; the current state becomes the clean one.
    void clear();

    // True while a step's undo() or redo() runs (through the stack).
    bool isApplying() const { return applying_ > 0; }

    // One observer at a time; nullptr for none.
    void setObserver(UndoObserver* observer) { observer_ = observer; }
    UndoObserver* observer() const { return observer_; }

    void setMemoryLimit(std::size_t bytes);
    std::size_t memoryLimit() const { return memoryLimit_; }
    std::size_t memoryUsed() const { return memoryUsed_; }

signals:
    // Index, count or clean index changed (the undo/redo commands' enabling).
    void changed();
    // The clean state flipped: the modified flag is !clean.
    void cleanChanged(bool clean);

private:
    struct Entry {
        std::unique_ptr<EditCommand> step;
        std::size_t bytes = 0;
    };
    // Emits the signals for a change from the clean state wasClean.
    void notify(bool wasClean);
    // Adds the step; allocates nothing once room for it was reserved.
    void add(std::unique_ptr<EditCommand> step) noexcept;
    // Runs one application of a step; false (message shown) when it threw
    // for want of memory.
    template <class Apply>
    bool apply(Apply&& run);
    void dropRedoSteps() noexcept;
    void trimToLimit() noexcept;

    // A vector, so that room for the next step is reserved before it runs.
    std::vector<Entry> steps_;
    int index_ = 0;
    int cleanIndex_ = 0;
    int applying_ = 0;
    std::size_t memoryLimit_ = DefaultMemoryLimit;
    std::size_t memoryUsed_ = 0;
    UndoObserver* observer_ = nullptr;
};
