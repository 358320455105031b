#pragma once
// One link of the command routing chain (view and its command objects,
// document, child frame, main frame, application): the first target with a
// handler runs the command.

#include <functional>
#include <unordered_map>

class QWidget;

// What the main frame's enabling rules read of the active view. The view
// fills in the table's facts; each of its command objects adds the ones it
// knows (the filter whether it is on, the editor whether an edit is open).
struct CommandState {
    bool tableLoaded = false;
    int rowCount = 0;
    int columnCount = 0;
    int focusedRow = -1;
    int selectedCount = 0;
    // The first sort key is in use.
    bool sortInUse = false;
    bool filterOn = false;
    // The open in-place cell editor, nullptr when no edit is open.
    QWidget* editor = nullptr;
    // Where the last context menu was asked for: row (-2 the header, -1
    // none) and column (-1 none).
    int contextRow = -1;
    int contextColumn = -1;
    // The view's undo stack has a step to undo, to redo.
    bool canUndo = false;
    bool canRedo = false;

    bool editOpen() const { return editor != nullptr; }
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target has a handler for the command id.
    virtual bool hasCommand(int id) const = 0;
    // Runs the command; only called when hasCommand(id).
    virtual void runCommand(int id) = 0;
    // Adds the enabling facts this target knows to the state the main frame
    // reads; a view's command objects are asked after the view itself.
    virtual void addState(CommandState& state) const { (void)state; }
};

// A command target whose handlers are one table from command id to handler:
// a command is added once, with its handler, and is then both known and run.
class CommandTable : public CommandTarget {
public:
    bool hasCommand(int id) const override { return handlers_.count(id) != 0; }
    void runCommand(int id) override
    {
        if (const auto it = handlers_.find(id); it != handlers_.end())
            it->second(id);
    }

protected:
    void addCommand(int id, std::function<void()> handler)
    {
        handlers_[id] = [h = std::move(handler)](int) { h(); };
    }
    // One handler for the ids first..last; it gets the id that ran.
    void addCommands(int first, int last, const std::function<void(int)>& handler)
    {
        for (int id = first; id <= last; ++id)
            handlers_[id] = handler;
    }

private:
    std::unordered_map<int, std::function<void(int)>> handlers_;
};
