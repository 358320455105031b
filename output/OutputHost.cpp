/*
 * Keeps one host pointer without owning it; install(nullptr) clears it.
 */
#include "output/OutputHost.h"

namespace {
OutputHost* installed = nullptr;
}

OutputHost* OutputHost::current()
{
    return installed;
}

void OutputHost::install(OutputHost* host)
{
    installed = host;
}
