#pragma once
// Applies a recovery journal's steps (table/JournalFormat.h) to a table read
// again from its file, or to a new document holding the journal's content:
// each change becomes a step on the view's undo stack as it was made, so
// undo goes back to the file's state, and the journal's undos and redos run
// on the stack. Column order and widths, which are not steps, are set as the
// journal says they stood. The records a step names by table position are found with
// no filter on (the filter changes only listed records, not the table).

#include "table/JournalFormat.h"

#include <vector>

class CRowvexView;

struct ReplayResult {
    int applied = 0; // steps carried out
    // A step did not fit the table (a position or column beyond it) or ran
    // out of memory: the steps before it stand.
    bool stopped = false;
};

// The columns as the header says they stood, then every step.
ReplayResult replayJournal(CRowvexView& view, const journal::Decoded& journal);

// The table a new document starts from (Content): titles and records,
// outside the undo stack. False when the journal holds none.
bool fillFromContent(CRowvexView& view, const std::vector<journal::Step>& steps);
