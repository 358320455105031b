/*
 * Hands a view its sort, import, export and print command objects, each built with a reference to
 * that same view and passed over through addCommands.
 */
#include "doc/ViewCommands.h"

#include "output/ExportCommands.h"
#include "output/ImportCommands.h"
#include "output/PrintCommands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"

#include <memory>

void installViewCommands(CRowvexView& view)
{
    view.addCommands(std::make_unique<SortCommands>(view));
    view.addCommands(std::make_unique<ImportCommands>(view));
    view.addCommands(std::make_unique<ExportCommands>(view));
    view.addCommands(std::make_unique<PrintCommands>(view));
}
