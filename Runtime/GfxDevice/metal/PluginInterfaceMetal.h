#pragma once
// The Metal back-end as native plug-ins see it: nine functions registered
// with the plug-in interface registry under their own identifier. Each
// answers for the running Metal device, and null (nothing) when the device
// is not Metal.
#include "Runtime/GfxDevice/PluginInterfaces.h"

struct RenderSurfaceBase;

constexpr OrvexInterfaceGUID kOrvexGraphicsMetalInterfaceGUID = {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};

struct IOrvexGraphicsMetal
{
    // The Metal framework bundle the shell loaded.
    void* (*MetalBundle)();
    // The Metal device object.
    void* (*MetalDevice)();
    void* (*CurrentCommandBuffer)();
    // The open render command encoder (null between passes).
    void* (*CurrentCommandEncoder)();
    // Ends the open render pass; the back buffer becomes the target again.
    void (*EndCurrentCommandEncoder)();
    // The real render surface behind a render buffer handle.
    RenderSurfaceBase* (*RenderSurfaceFromHandle)(RenderSurfaceBase* handle);
    // The texture rendered into.
    void* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);
    // Where a colour surface resolves to (null for depth surfaces).
    void* (*ResolveTextureFromRenderSurface)(RenderSurfaceBase* surface);
    // The stencil texture of a depth surface (null for colour surfaces).
    void* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);
};

// Fills the table and adds it to the registry; engine start-up runs it.
void RegisterMetalPluginInterface();
