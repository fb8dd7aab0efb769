#include "engine/textures/RenderTargets.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/images/ImageMipChain.h"

namespace
{
// Pending load and store actions are consumed by the switch, except on
// memoryless surfaces, which keep theirs.
void ConsumePendingActions(RenderSurfaceBase* surface)
{
    if (surface && (surface->flags & 0x2000) == 0)
    {
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
}

bool Contains(RenderSurfaceBase* const* list, int32_t count, const RenderSurfaceBase* surface)
{
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == surface)
            return true;
    return false;
}
} // namespace

bool RenderTexture::NeedsInvertedProjection() const
{
    return (m_Flags & kRTFlagAllowVerticalFlip) && !GetGfxCaps().renderTexturesHaveScreenOrientation;
}

RenderTexture* RenderTexture::GetActiveTexture(int32_t index)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (RenderSurfaceBase* color = device.GetActiveRenderColorSurface(index))
        return RenderSurfaceOwnerMap::Find(color);
    return RenderSurfaceOwnerMap::Find(device.GetActiveRenderDepthSurface());
}

bool RenderTexture::SetActiveTarget(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                                    uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (texture)
    {
        if (!texture->IsCreated())
            texture->Create();
        if (!texture->IsCreated())
            texture = nullptr;
    }
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        if (texture->GetMipmapCount() <= 1)
            mipLevel = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTexture* textures[1] = {texture};
    return SetRenderTargetsFromSurfaces(1, &color, depth, textures, mipLevel, cubeFace, depthSlice, flags);
}

bool SetRenderTargetsFromSurfaces(int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t cubeFace,
                                  int32_t depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    colorCount = std::clamp(colorCount, 0, 8);
    RenderTargetSetup setup;
    setup.colorCount = colorCount;
    for (int32_t i = 0; i < colorCount; ++i)
    {
        setup.color[i] = colors[i] ? colors[i] : device.GetBackBufferColorSurface();
        if (setup.color[i] && (flags & 0x4))
            setup.color[i]->loadAction = 2;
    }
    setup.depth = depth ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth && (flags & 0x8))
        setup.depth->loadAction = 2;

    // The level exists on the first colour surface, or it becomes the nearest one that does.
    RenderSurfaceBase* first = colorCount > 0 ? setup.color[0] : nullptr;
    int32_t levels = 1;
    if (first && !first->backBuffer)
        levels = std::max(1, ComputeMipCount(first->width, first->height, 1));
    setup.mipLevel = std::clamp(mipLevel, 0, levels - 1);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;

    // Resolve on leave: multisampled textures that stop being targets (or
    // stay, when asked to) get their resolved surface brought up to date.
    const uint32_t setupFlags =
        (flags & 0x30) | ((flags & 0x4) ? 0x1u : 0u) | ((flags & 0x8) ? 0x2u : 0u) | ((flags & 0x2) ? 0x8u : 0u);
    if ((setupFlags & 0x20) == 0)
    {
        const int32_t active = device.GetActiveRenderTargetCount();
        for (int32_t i = 0; i < active; ++i)
        {
            RenderSurfaceBase* bound = device.GetActiveRenderColorSurface(i);
            if (!bound)
                continue;
            if (Contains(setup.color, colorCount, bound) && (setupFlags & 0x8) == 0)
                continue;
            RenderTexture* owner = RenderTexture::GetActiveTexture(i);
            if (owner && owner->GetAntiAliasing() >= 2 && (owner->GetFlags() & kRTFlagNoAutoResolve) == 0)
                owner->ResolveAntiAliasedSurface();
        }
    }

    device.SetRenderTargets(setup);
    for (int32_t i = 0; i < colorCount; ++i)
        ConsumePendingActions(setup.color[i]);
    ConsumePendingActions(setup.depth);

    if ((flags & 0x1) == 0 && first)
    {
        const int32_t w = std::max(1, first->width >> setup.mipLevel);
        const int32_t h = std::max(1, first->height >> setup.mipLevel);
        device.SetViewport(RectInt{0, 0, w, h});
    }
    const bool invert =
        first && !first->backBuffer && textures && textures[0] && textures[0]->NeedsInvertedProjection();
    device.SetInvertProjectionMatrix(invert);
    return true;
}

void SetRenderTargetsOnDevice(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = std::clamp(colorCount, 0, 8);
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        ConsumePendingActions(colors[i]);
    }
    setup.depth = depth;
    ConsumePendingActions(depth);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    (void)flags;
    device.SetRenderTargets(setup);
}

void FlipProjectionYForRenderTarget(RenderTexture* texture, bool upright)
{
    if (!texture || GetGfxCaps().renderTexturesHaveScreenOrientation)
        return;
    texture->SetTexelHeightSign(upright);
}

void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}
