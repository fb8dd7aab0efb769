#pragma once
// Switching the device's render targets between render textures and the
// back buffer, and clearing the current target.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurfaceBase;
class GfxDevice;
class RenderTexture;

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
// Clears the current target with the device (bits of kGfxClearColor,
// kGfxClearDepth, kGfxClearStencil).
void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil);
