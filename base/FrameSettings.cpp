/*
 * Keeps an unowned pointer to the installed settings, which must outlive their use.
 */
#include "base/FrameSettings.h"

namespace {
FrameSettings* installed = nullptr;
}

FrameSettings& FrameSettings::current()
{
    static FrameSettings fallback;
    return installed ? *installed : fallback;
}

void FrameSettings::install(FrameSettings* settings)
{
    installed = settings;
}
