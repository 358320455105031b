#pragma once
// Copying records from one table view into another (a new document from the
// selection, the report's result).

#include <vector>

class CRowvexView;

// Makes target a table of source's columns (in source's display order) and
// the given rows of source, in the given order, with the fields re-ordered
// to match, in source's encoding and with its separators; the target ends up
// unsorted with its first row selected. A row
// that cannot be inserted ends the copy (its message has been shown); what
// was copied stays.
void copyRows(const CRowvexView& source, const std::vector<int>& rows, CRowvexView& target);
