#pragma once
// The vertex of the camera-space effects, lens flares and light halos: a
// position, a colour and one texture coordinate (24 bytes), as their draws
// lay it out.
#include "engine/core/math/Color.h"

struct EffectVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(EffectVertex) == 24);
