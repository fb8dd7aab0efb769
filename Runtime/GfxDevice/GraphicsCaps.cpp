#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
GraphicsCaps s_Caps;
}

GraphicsCaps& GetGfxCaps()
{
    return s_Caps;
}

void ResetGfxCaps()
{
    s_Caps = GraphicsCaps();
}
