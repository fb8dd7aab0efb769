#pragma once
// The Metal device for the whole-frame suites: the stand-in over llvmpipe
// with a 64 x 64 back buffer the suite owns (BGRA8 colour, a depth-stencil
// texture), for EngineStart::makeDevice and releaseDevice.
#include <cstdlib>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace frametest
{
struct MetalBackBuffer
{
    std::shared_ptr<plat::mtl::Texture> color, depth;
    RenderSurfaceBase colorSurface, depthSurface;
};
inline MetalBackBuffer* s_MetalBackBuffer = nullptr;

inline bool MetalFrameBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = &s_MetalBackBuffer->colorSurface;
    *depth = &s_MetalBackBuffer->depthSurface;
    return true;
}

// The device with its back buffer; null when the stand-in has no GL here.
inline GfxDevice* MakeMetalFrameDevice()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    plat::frameworks::SetPresent({"Metal"});
    if (!plat::frameworks::Load("Metal"))
        return nullptr;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    hooks.getBackBufferMetal = MetalFrameBackBuffer;
    SetGfxDeviceShellHooks(hooks);
    auto* device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
    if (!device)
        return nullptr;
    s_MetalBackBuffer = new MetalBackBuffer();
    auto c = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatBGRA8Unorm, kBackBufferSize,
                                                     kBackBufferSize, false);
    c.usage = plat::mtl::kTextureUsageRenderTarget | plat::mtl::kTextureUsageShaderRead;
    auto d = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatDepth32Float_Stencil8, kBackBufferSize,
                                                     kBackBufferSize, false);
    d.usage = plat::mtl::kTextureUsageRenderTarget;
    s_MetalBackBuffer->color = device->GetMetalDevice().newTexture(c);
    s_MetalBackBuffer->depth = device->GetMetalDevice().newTexture(d);
    for (RenderSurfaceBase* s : {&s_MetalBackBuffer->colorSurface, &s_MetalBackBuffer->depthSurface})
    {
        s->width = s->height = kBackBufferSize;
        s->api = 4;
    }
    s_MetalBackBuffer->colorSurface.metalTexture = s_MetalBackBuffer->color.get();
    s_MetalBackBuffer->depthSurface.colorSurface = false;
    s_MetalBackBuffer->depthSurface.metalTexture = s_MetalBackBuffer->depth.get();
    return device;
}

// After the device is destroyed: the back buffer and the shell's hooks.
inline void ReleaseMetalFrameDevice()
{
    delete s_MetalBackBuffer;
    s_MetalBackBuffer = nullptr;
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    plat::frameworks::SetPresent({"GameKit", "GameController"});
}

// The frame the suite's renders go into, the back buffer bound.
inline void BeginMetalFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, kBackBufferSize, kBackBufferSize});
}
} // namespace frametest
