#pragma once
// Development overlays of GI textures over a camera's picture: one texture
// of a renderer in a screen-fitted rectangle with a one-pixel frame, the
// renderer's lightmap coordinates as a wireframe over it, and a renderer's
// bounds as a wire box. The three materials ("Hidden/GIDebug/TextureUV",
// "Hidden/GIDebug/UV1sAsPositions", "Unlit/Color") are found by name once
// and kept; a missing shader makes its draw do nothing.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector4f.h"

class Renderer;
class Texture;

// The image rectangle and its frame in pixels of a screen of W x H (from the
// top left): with scale s > 0, h' = trunc((H - 10 + 0.5) s) at most
// (h / w) trunc((W - 10 + 0.5) s) and w' = h' / (h / w); the texture's own
// size otherwise. The image at (5, 5), the frame one pixel round it.
struct GIDebugRects
{
    RectInt image, frame;
};
GIDebugRects ComputeGIDebugRects(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight,
                                 float scale);
// White for a positive scale, (242, 184, 68) / 255 otherwise.
ColorRGBAf GetGIDebugFrameColor(float scale);
// The wireframe and bounds colour (125, 176, 250, 95) / 255.
ColorRGBAf GetGIDebugWireColor();
// "_Decode_HDR" and whether "_ConvertToLinearSpace" is set for a texture kind.
Vector4f GetGIDebugDecodeValues(int32_t kind, bool rgb9e5Output, bool& convertToLinear);

// Draws the texture of the kind over the current viewport; channel 1 the
// real-time lightmap coordinates, 0 the baked ones, -1 no wireframe.
void DrawGIDebugTexture(Texture* texture, int32_t channel, Renderer* renderer, int32_t kind, float scale);
// The box grown by 1% of each extent, as twelve lines in world space.
void DrawGIDebugBounds(const AABB& bounds);
// Sets the builtin scale-offsets of both lightmaps.
void SetLightmapSTBuiltins(const Vector4f& scaleOffset);
