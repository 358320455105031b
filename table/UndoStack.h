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

#include "table/EditCommand.h"

#include <QObject>
#include <cstddef>
#include <deque>
#include <memory>

class UndoStack : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t DefaultMemoryLimit = std::size_t(512) << 20;
    // Counted for every step besides what it reports itself.
    static constexpr std::size_t StepOverhead = 64;

    explicit UndoStack(QObject* parent = nullptr);
    ~UndoStack() override;

    // Adds a step whose change has already been made.
    void push(std::unique_ptr<EditCommand> step);
    // Runs step->redo() (as an application of the stack) and adds it.
    void perform(std::unique_ptr<EditCommand> step);

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < int(steps_.size()); }
    void undo();
    void redo();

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
    void add(std::unique_ptr<EditCommand> step);
    void dropRedoSteps();
    void trimToLimit();

    std::deque<Entry> steps_;
    int index_ = 0;
    int cleanIndex_ = 0;
    int applying_ = 0;
    std::size_t memoryLimit_ = DefaultMemoryLimit;
    std::size_t memoryUsed_ = 0;
};
