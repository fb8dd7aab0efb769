#pragma once
// The texture the final blit draws from when rendering goes to a surface
// other than the screen's own: the screen manager keeps one, and every blit
// gives it the rendered surface's size and texel size (the vertical one
// negative where the surface's rows run upside down). It never makes
// surfaces of its own; hidden and never saved.
#include "engine/textures/RenderTexture.h"

class LowerResBlitTexture : public RenderTexture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

    // The source of the next blit: its size in pixels and whether its rows
    // are stored upside down.
    void TakeSource(int32_t width, int32_t height, bool flipped);
};
