#pragma once
// One undoable change of a table: the base of every step on the undo stack.
//
// Contract for implementations (field edits, record insertion and removal,
// moves, and later replace, paste, column operations, import):
// - A step is pushed after its change has been made (UndoStack::push) or is
//   carried out by the stack (UndoStack::perform). From then on undo() and
//   redo() alternate, starting with undo().
// - A step refers to records by their stable identity (RecordModel::RecordId),
//   never by a row number alone: sorting and filtering are not steps and move
//   records between steps.
// - A step owns copies of the bytes it restores (a removed record, an old
//   field value): no compaction of the table may free them.
// - undo() and redo() do not touch the modified flag; the stack sets it from
//   its clean index. They may change the sort state (moves and pastes clear
//   the sort keys, their undo puts them back) without making the file's state
//   unreachable: the stack is applying while they run.
// - undo() and redo() make their whole change or none: when memory runs out
//   at any allocation they throw (std::bad_alloc, std::length_error) with
//   the table as it was, and the stack shows the message. What they tell
//   the view after the change (selection, repaint) runs in its turn
//   (ViewTurn), with the memory for it checked free before the change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Makes a recovery journal frame (table/JournalFormat.h) on the journal's
// writer thread from what a step copied for it.
using JournalFrame = std::function<std::string()>;

class EditCommand {
public:
    virtual ~EditCommand() = default;

    virtual void undo() = 0;
    virtual void redo() = 0;
    // Heap bytes the step holds, counted against the stack's memory limit
    // once when it is pushed.
    virtual std::size_t memoryBytes() const = 0;
    // What the step's redo changed, as a recovery journal frame naming
    // records by their table positions, asked right after it was added while
    // its change stands: the bytes it needs are copied now, the frame is
    // made on the writer thread. Empty when the step cannot say: the journal
    // then ends there.
    virtual JournalFrame journalFrame(std::int64_t timeMs) const
    {
        (void)timeMs;
        return {};
    }
};
