/*
 * Offers the Metal device's objects to plugins through a table of plain functions. A static object
 * hands in the callback that fills this table and adds it to the interface registry. The functions
 * keep no device pointer but look it up on each call, and give null, or do nothing, when the real
 * device is not Metal.
 */
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
// The real device when it is the Metal one (the threaded client forwards
// to it), else null.
GfxDeviceMetal* MetalDevice()
{
    GfxDevice* device = GetRealGfxDevicePtr();
    // The renderer check is what makes the downcast valid.
    return device && device->GetRenderer() == 16 ? static_cast<GfxDeviceMetal*>(device) : nullptr;
}

void* Bundle()
{
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    return hooks.metalBundle ? hooks.metalBundle() : nullptr;
}

void* Device()
{
    GfxDeviceMetal* device = MetalDevice();
    return device ? &device->GetMetalDevice() : nullptr;
}

void* CommandBuffer()
{
    GfxDeviceMetal* device = MetalDevice();
    return device ? device->EnsureCommandBuffer() : nullptr;
}

void* CommandEncoder()
{
    GfxDeviceMetal* device = MetalDevice();
    return device ? device->CurrentRenderEncoder() : nullptr;
}

void EndCommandEncoder()
{
    if (GfxDeviceMetal* device = MetalDevice())
        device->EndCurrentRenderPass();
}

RenderSurfaceBase* RealSurface(RenderSurfaceBase* handle)
{
    GfxDeviceMetal* device = MetalDevice();
    return device && handle ? device->GetRealRenderSurface(handle) : nullptr;
}

void* MainTexture(RenderSurfaceBase* surface)
{
    // A surface comes back only if there was a Metal device, so the second MetalDevice() call
    // needs no test.
    RenderSurfaceBase* s = RealSurface(surface);
    if (!s)
        return nullptr;
    return MetalDevice()->SurfaceTexture(s);
}

void* ResolveTexture(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* s = RealSurface(surface);
    // Colour surfaces only; StencilTexture below takes only the others.
    return s && s->colorSurface ? s->metalResolveTexture : nullptr;
}

void* StencilTexture(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* s = RealSurface(surface);
    return s && !s->colorSurface ? s->metalStencilTexture : nullptr;
}

// Static, so the address given to the registry stays valid while the program runs.
IOrvexGraphicsMetal s_Table;

void Register(void*)
{
    RegisterMetalPluginInterface();
}

RegisterRuntimeInitializeAndCleanup s_Register(Register, nullptr);
} // namespace

void RegisterMetalPluginInterface()
{
    // Filled before it is registered, and by position: the order must follow the members of
    // IOrvexGraphicsMetal.
    s_Table = {Bundle,      Device,      CommandBuffer,  CommandEncoder, EndCommandEncoder,
               RealSurface, MainTexture, ResolveTexture, StencilTexture};
    GetInterfaceRegistry()->AddInterfaceByHalves(kOrvexGraphicsMetalInterfaceGUID.high,
                                                 kOrvexGraphicsMetalInterfaceGUID.low, &s_Table);
}
