/*
 * Keeps one process-wide host pointer, which install replaces without deleting anything.
 */
#include "table/ViewMenuHost.h"

namespace {
ViewMenuHost* installed = nullptr;
}

ViewMenuHost* ViewMenuHost::current()
{
    return installed;
}

void ViewMenuHost::install(ViewMenuHost* host)
{
    installed = host;
}
