/*
 * Keeps one shared host pointer, null until one is installed.
 */
#include "document/DocumentHost.h"

namespace {
DocumentHost* installed = nullptr;
}

DocumentHost* DocumentHost::current()
{
    return installed;
}

// The previous host is replaced, not deleted.
void DocumentHost::install(DocumentHost* host)
{
    installed = host;
}
