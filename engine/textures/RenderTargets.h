#pragma once
// Switching the device's render targets between render textures and the
// back buffer, and clearing the current target.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurfaceBase;
struct ShaderPassContext;
struct DynamicVBOChunkHandle;
class GfxDevice;
class RenderTexture;
class Shader;

struct RectFloat
{
    float x = 0, y = 0, width = 0, height = 0;
};

// What the camera module says about the current camera, for the viewport a
// target switch starts with.
struct RenderTargetCameraState
{
    int32_t stereoMode = 0;                    // 0 when it does not render stereo, 1 multi-pass, 2 single-pass
    bool rendering = false;                    // a current camera exists and is in the middle of rendering
    RectFloat normalizedRect;                  // its normalized viewport rectangle
    RectInt screenRect;                        // its screen viewport rectangle, rounded
    int32_t screenWidth = 0, screenHeight = 0; // the screen size (0 when unknown)
};
// Installed by the camera module; without it a switch starts with the whole
// first colour surface as viewport.
void SetRenderTargetCameraQuery(bool (*query)(RenderTargetCameraState* state));
// Rounds a rectangle to whole pixels: edges at floor(v + 0.5), the far edges
// first, so adjacent rectangles share their edges.
RectInt RoundRectToViewport(const RectFloat& rect);

// The optional VR device's eye rectangle (eye 0 left, 1 right; normalized
// over the target): false when the device gives none. No VR device is built
// in; a platform layer that has one installs its query (null: none).
void SetVREyeRectangleQuery(bool (*query)(int32_t eye, RectFloat& rect));

// Null colour or depth surfaces stand for the back buffer's. Flags as for
// RenderTexture::SetActiveTarget, bits 4 and 5 passed through (bit 5 also
// skips resolving the targets left). Always true.
bool SetRenderTargetsFromSurfaces(int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t cubeFace,
                                  int32_t depthSlice, uint32_t flags);
// The surfaces as given, straight to a device: no back-buffer defaults,
// clamping, resolve, viewport or projection work.
void SetRenderTargetsOnDevice(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags);
// Unless render textures already have the screen's orientation: the sign of
// the texture's texel height says whether it is upright.
void FlipProjectionYForRenderTarget(RenderTexture* texture, bool upright);
// Clears the current target (bits of kGfxClearColor, kGfxClearDepth,
// kGfxClearStencil): with the device when the viewport covers the target,
// else by drawing a quad with the clear shader.
void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil,
                        ShaderPassContext& context);
void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil);
// Whether the device's viewport covers the whole current target (at its mip level).
bool ViewportCoversCurrentTarget();
// The drawn clear: a full-target quad with pass (flags & 7) of the clear
// shader. Nothing is drawn without a clear shader of eight passes.
// The store hint of a multisampled target (its colour and depth surfaces;
// none: the back buffer's): 4 when `store`, else 0. Single-sampled surfaces
// keep theirs.
void SetTargetStoreAction(RenderTexture* texture, bool store);
void ClearWithQuad(uint32_t clearFlags, const float color[4], float depth, ShaderPassContext& context);
// The shader drawn clears use; the module that loads builtin resources installs it.
void SetClearShaderGetter(Shader* (*getter)());

// The blit quad: four vertices of position (x, y, z) and texture coordinate
// (u, v), 20 bytes each, over the unit square at z = 0.1, texture
// coordinates from the source rectangle (flipped vertically with `flip`).
bool FillBlitQuad(GfxDevice& device, bool flip, const RectFloat& source, DynamicVBOChunkHandle& chunk);
void DrawBlitQuad(GfxDevice& device, uint32_t channelMask, const DynamicVBOChunkHandle& chunk);
