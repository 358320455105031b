#pragma once
// The application's File New for commands that build a new table (the
// report): the document layer above installs the maker, so the command gets
// the view of exactly the document it asked for.

#include <functional>

class CRowvexView;

namespace NewTable {

using Maker = std::function<CRowvexView*()>;

// Installs the maker; an empty one removes it.
void install(Maker maker);
// A new, untitled document's view, or nullptr when none could be made (or no
// maker is installed).
CRowvexView* make();

} // namespace NewTable
