/*
 * One shared maker, created on first use: install replaces it, make calls it.
 */
#include "table/NewTable.h"

namespace NewTable {

namespace {
Maker& maker()
{
    static Maker m;
    return m;
}
} // namespace

void install(Maker m)
{
    maker() = std::move(m);
}

CRowvexView* make()
{
    // Calling an empty std::function would throw.
    return maker() ? maker()() : nullptr;
}

} // namespace NewTable
