#pragma once
// A view's export choices: the columns to export by display position and
// whether only the selected records go. They live as long as the view, in
// its export commands, and change only by the export dialog's choice (and
// the command's preset of the records).

#include "output/ColumnFlags.h"

struct ExportOptions {
    ColumnFlags exportColumns;
    bool exportSelectedOnly = true;
};
