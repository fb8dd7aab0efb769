#pragma once
// An engine render surface: a colour or depth target of a given size and
// sample count over a platform object the shell owns (a GL texture or
// renderbuffer, or Metal textures), or over nothing (an empty surface whose
// storage is pointed at per frame). The device's back-ends render into
// these; the shell only ever holds pointers to them.
#include <cstdint>

struct RenderSurfaceBase
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    bool colorSurface = true;
    // The rendering API the surface belongs to (2, 3 or 4).
    int32_t api = 0;
    // OpenGL ES: the shell's objects and the storage format they were made with.
    uint32_t glTexture = 0;
    uint32_t glRenderbuffer = 0;
    uint32_t storageFormat = 0;
    // Metal: the texture rendered into, where it resolves to, the stencil
    // texture beside a depth texture, and the shell surface whose next
    // drawable a back-buffer blit targets (all owned by the shell).
    void* metalTexture = nullptr;
    void* metalResolveTexture = nullptr;
    void* metalStencilTexture = nullptr;
    void* shellSurface = nullptr;
};
