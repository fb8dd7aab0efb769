#include "engine/platform-ios/TextModuleGlue.h"

#include "engine/player/time/TimeManager.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/TextRenderingModule.h"
#include "engine/text-and-canvas/canvas/CanvasBindings.h"

namespace
{
int32_t PlayerFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

void RegisterTextModuleWithPlayer()
{
    TextRendering::RegisterTextRenderingModule();
    TextRendering::FontImpl::SetFrameCountSource(&PlayerFrameCount);
    UI::RegisterCanvasInternalCalls();
}
