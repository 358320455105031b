#pragma once
// One link of the command routing chain (view, document, child frame, main
// frame, application): the first target with a handler runs the command.

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target has a handler for the command id.
    virtual bool hasCommand(int id) const = 0;
    // Runs the command; only called when hasCommand(id).
    virtual void runCommand(int id) = 0;
};
