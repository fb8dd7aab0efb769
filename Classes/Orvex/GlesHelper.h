#pragma once
// OpenGL ES display surfaces: the surface records shared by every display,
// the framebuffer over the view's layer with its depth buffer, presenting,
// and disciplined context switching (every helper runs with the surface's
// context current and restores the previous one).
#include <cstdint>
#include <memory>

namespace plat::ca
{
class EAGLLayer;
}
namespace plat::eagl
{
class Context;
}

// The shared head of every display surface.
struct OrvexDisplaySurfaceBase
{
    void* renderColorBuffer = nullptr;  // engine surfaces; none until the engine's GL device wraps them
    void* renderDepthBuffer = nullptr;
    void* systemColorBuffer = nullptr;
    void* systemDepthBuffer = nullptr;
    void* videoTextureCache = nullptr;
    void* videoTexture = nullptr;
    void* videoPixelBuffer = nullptr;
    uint32_t renderWidth = 0, renderHeight = 0;
    uint32_t layerWidth = 0, layerHeight = 0;
    int sampleCount = 0;
    int renderToVideoTexture = 0;
    int srgbFormat = 0;
    int extendedRange = 0;
    int noDepthStencil = 0;
    int allowPresentHook = 0;
    int api = 0;
};

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase
{
    plat::ca::EAGLLayer* eaglLayer = nullptr;
    std::unique_ptr<plat::eagl::Context> eaglContext;
    uint32_t layerFramebuffer = 0;
    uint32_t layerColorRenderbuffer = 0;
    uint32_t renderFramebuffer = 0;
    uint32_t targetColorRT = 0;
    uint32_t multisampleFramebuffer = 0;
    uint32_t multisampleColorRenderbuffer = 0;
    void* resolvedColorBuffer = nullptr;
    uint32_t depthStencilRenderbuffer = 0;
    uint32_t colorStorageFormat = 0;
    uint32_t depthStorageFormat = 0;
};

// Makes the wanted context current for its lifetime and restores the
// previous one; a Metal surface (or none) switches nothing.
class ScopedCurrentContextGLES
{
public:
    explicit ScopedCurrentContextGLES(plat::eagl::Context* wanted);
    explicit ScopedCurrentContextGLES(OrvexDisplaySurfaceBase* surface);
    ~ScopedCurrentContextGLES();
    ScopedCurrentContextGLES(const ScopedCurrentContextGLES&) = delete;
    ScopedCurrentContextGLES& operator=(const ScopedCurrentContextGLES&) = delete;

private:
    plat::eagl::Context* m_Previous = nullptr;
    plat::eagl::Context* m_Wanted = nullptr;
};

// The capability flags, once graphics are up. Needs API 2 or 3 selected.
void InitRenderingGLES();
bool IsDiscardSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();

// A context sharing `existing`'s sharegroup and API, or a new sharegroup with `api`.
std::unique_ptr<plat::eagl::Context> CreateContextGLES(plat::eagl::Context* existing, int api);

void BuildSystemFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseSystemFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void BuildDepthbufferGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseDepthbufferGLES(OrvexDisplaySurfaceGLES* surface);
// Hands the surface to the engine for drawing. Until the engine's GL device
// wraps the GL objects in render surfaces of its own, that is the layer's
// framebuffer left bound for drawing, with the viewport over the whole target.
void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
void PresentSurfaceGLES(OrvexDisplaySurfaceGLES* surface);
// Releases every GL object of the surface (shut-down, display gone).
void ReleaseSurfaceGLES(OrvexDisplaySurfaceGLES* surface);

// One engine frame (input, then the player loop) with the main display's
// context current.
void RunOneFrame();
