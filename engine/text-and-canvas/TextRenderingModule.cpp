#include "engine/text-and-canvas/TextRenderingModule.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/text-and-canvas/Font.h"

namespace TextRendering
{
void RegisterTextRenderingModule()
{
    RegisterFontClass();
    FontImpl::SetMaxTextureSize(GetGfxCaps().maxTextureSize);
}
} // namespace TextRendering
