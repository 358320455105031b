#include "doc/ViewCommands.h"

#include "sort/SortCommands.h"
#include "table/CRowvexView.h"

#include <memory>

void installViewCommands(CRowvexView& view)
{
    view.addCommands(std::make_unique<SortCommands>(view));
}
