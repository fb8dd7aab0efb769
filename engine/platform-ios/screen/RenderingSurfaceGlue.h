#pragma once
// The engine's side of the rendering surfaces the shell builds: the project
// settings that shape them, engine render surfaces over the shell's GL
// objects and Metal textures, the OpenGL ES framebuffer state cache kept in
// step with the shell, and the copy of the rendered frame into the system
// back buffer before each present. Main thread only.
#include <cstdint>

struct RenderSurfaceBase;

// Anti-aliasing samples a quality level's setting asks for, within 0..4.
int ClampAntiAliasingSamples(int setting);
// The first supported entry of a colour-gamut list is the wide gamut (3);
// 0 is always supported, 3 only when `wideSupported`.
bool FirstSupportedGamutIsWide(const int32_t* gamuts, int count, bool wideSupported);

// What the glue last made of the surfaces (tests and the back-ends).
struct RenderSurfaceGlueState
{
    RenderSurfaceBase* backBufferColor;
    RenderSurfaceBase* backBufferDepth;
    uint32_t backBufferFramebuffer; // OpenGL ES
    RenderSurfaceBase* currentColor;
    RenderSurfaceBase* currentDepth;
    // The blit texture's size and texel size at the last back-buffer blit;
    // the vertical texel size is negative on Metal (the image is flipped).
    int32_t blitWidth, blitHeight;
    float blitTexelX, blitTexelY;
    void* lastBlitTarget; // Metal: the drawable texture the blit drew into
    int64_t blits;
    int64_t liveSurfaces;
};
RenderSurfaceGlueState GetRenderSurfaceGlueState();
// The framebuffer registered for a colour surface in the current context; 0 when none.
uint32_t LookUpFramebufferGLES(const RenderSurfaceBase* color);
// Forgets the cache and the back buffer (between tests; surfaces are the shell's to free).
void ResetRenderSurfaceGlue();

// ---- what the graphics device asks of the platform layer
// OpenGL ES start (the level is not used): the shell's main context, the
// shell's rendering brought up, the main display's surface cached and made
// current, the cameras told the screen changed and the present objects
// forgotten. True when a main context exists.
extern "C" bool EngineInitGLESContext(int level);
// Makes the cached main surface's context current on this thread, asking
// the shell for it first when none is cached; always true.
extern "C" bool EngineMainSurfaceGLES(void);
// No context is current on this thread any more.
extern "C" void EngineClearCurrentContextGLES(void);
// Deletes the GL program and two buffers kept for presenting (names 0 are
// skipped) and forgets them.
extern "C" void EngineReleasePresentObjectsGLES(void);
// What the present objects record holds now (tests).
struct PresentObjectsGLES
{
    uint32_t program;
    uint32_t buffers[2];
};
PresentObjectsGLES& GetPresentObjectsGLES();
// Makes a drawable-backed colour surface and its depth surface the targets.
extern "C" void EngineSetDrawableTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth);
