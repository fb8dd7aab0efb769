/*
 * Connects the text module to the player by registering its classes and script calls and handing
 * it function pointers for the frame count, the builtin font and the fallback font names. The
 * pointers are called later, so each looks up its manager at that time.
 */
#include "engine/platform-ios/TextModuleGlue.h"

#include "Classes/ShellApi.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/time/TimeManager.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/FontEngine.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/TextRenderingModule.h"
#include "engine/text-and-canvas/bindings/TextBindings.h"
#include "engine/text-and-canvas/canvas/CanvasBindings.h"

namespace
{
int32_t PlayerFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the frame count reads 0.
    return time != nullptr ? time->GetFrameCount() : 0;
}

Object* BuiltinFont()
{
    BuiltinResourceTable* table = GetBuiltinResourceTable();
    // Null when the builtin resource table does not exist.
    return table != nullptr ? table->Find(&TextRendering::Font::s_TypeRecord, "Arial.ttf") : nullptr;
}
} // namespace

void RegisterTextModuleWithPlayer()
{
    TextRendering::RegisterTextRenderingModule();
    TextRendering::FontImpl::SetFrameCountSource(&PlayerFrameCount);
    UI::RegisterCanvasInternalCalls();
    TextRendering::SetBuiltinFontProvider(&BuiltinFont);
    TextRendering::SetDeviceFallbackFontNamesSource(&ShellGetFallbackFontNames);
    RegisterTextInternalCalls();
}
