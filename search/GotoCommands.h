#pragma once
// Go to record, next selected record and invert selection: the small
// commands that move the focus or change the selection of one view.

#include "base/CommandTarget.h"

#include <vector>

class CRowvexView;

class GotoCommands : public CommandTarget {
public:
    explicit GotoCommands(CRowvexView& view);

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    // Dialog 186, then goTo.
    void goToRecordCommand();
    // Selects only record number (one-based); any other number does nothing.
    void goTo(int number);
    // Focuses the first selected record after the focused one, wrapping to
    // the first selected record of the table.
    void nextSelected();
    // Selects exactly the records that were not selected.
    void invertSelection();

private:
    CRowvexView& view_;
};
