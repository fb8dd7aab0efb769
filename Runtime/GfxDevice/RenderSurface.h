#pragma once
// An engine render surface: a colour or depth target of a given size and
// sample count over a platform object the shell owns (a GL texture or
// renderbuffer, or Metal textures), or over nothing (an empty surface whose
// storage is pointed at per frame). The device's back-ends render into
// these; the shell only ever holds pointers to them.
#include <atomic>
#include <cstdint>

struct RenderSurfaceBase
{
    // The texture the surface is sampled as (none for back buffers and
    // renderbuffer-only surfaces), and how it was made.
    int32_t textureID = 0;
    int32_t dimension = 2;
    int32_t format = 0; // render-texture format (colour) or depth format (depth)
    int32_t depth = 1;
    uint32_t flags = 0;
    bool backBuffer = false;
    // Load and store hints for the next use as a target.
    int32_t loadAction = 0;
    int32_t storeAction = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    bool colorSurface = true;
    // The rendering API the surface belongs to (2, 3 or 4).
    int32_t api = 0;
    // OpenGL ES: the shell's objects and the storage format they were made with.
    // A multisampled surface renders into the renderbuffer and resolves into
    // the texture.
    uint32_t glTexture = 0;
    uint32_t glRenderbuffer = 0;
    uint32_t storageFormat = 0;
    // The framebuffer the shell made for a back-buffer surface (0: none).
    uint32_t glFramebuffer = 0;
    // Records sharing these GL objects (aliases of one surface); the last
    // one released deletes them. Null for surfaces that share nothing.
    int32_t* sharedCount = nullptr;
    // Metal: the texture rendered into, where it resolves to, the stencil
    // texture beside a depth texture, and the shell surface whose next
    // drawable a back-buffer blit targets (all owned by the shell).
    void* metalTexture = nullptr;
    void* metalResolveTexture = nullptr;
    void* metalStencilTexture = nullptr;
    void* shellSurface = nullptr;
    // Metal: the single-sample stencil texture beside a depth surface's
    // single-sample depth texture (metalResolveTexture).
    void* metalResolveStencilTexture = nullptr;
    // Metal: what GfxDevice::SetSurfaceFlags last gave (4 or 0 for a
    // multisampled surface before a camera renders into it). Value 4 on a
    // GPU without family 3 version 2 renders the surface into its
    // single-sample textures.
    int32_t surfaceFlags = 0;
};

// A surface's pending load hint is set and consumed on the engine's thread
// and read and consumed by a device that may run on the graphics thread
// behind the threaded client (the one record serves both): relaxed atomic
// access keeps either side's read whole.
inline int32_t PendingLoadAction(const RenderSurfaceBase& s)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(s.loadAction)).load(std::memory_order_relaxed);
}
inline void SetPendingLoadAction(RenderSurfaceBase& s, int32_t action)
{
    std::atomic_ref<int32_t>(s.loadAction).store(action, std::memory_order_relaxed);
}
