#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/FrameStepServices.h"

// Both records live at the bottom of the layers so that any module can fill
// its fields when it initialises; only the player loop walks them.
FrameStepTable gFrameSteps = {};

namespace
{
FrameStepServices s_Services;
} // namespace

FrameStepServices& GetFrameStepServices()
{
    return s_Services;
}

void SetPlatformEventsHandler(void (*handler)())
{
    s_Services.processPlatformEvents = handler;
}
