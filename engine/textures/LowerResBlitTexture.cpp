/*
 * Sizes the texture through the inherited setters first, then overwrites the texel size they
 * derived.
 */
#include "engine/textures/LowerResBlitTexture.h"

void LowerResBlitTexture::TakeSource(int32_t width, int32_t height, bool flipped)
{
    SetWidth(width);
    SetHeight(height);
    m_TexelSize = {width > 0 ? 1.0f / float(width) : 0.0f,
                   height > 0 ? (flipped ? -1.0f : 1.0f) / float(height) : 0.0f};
}
