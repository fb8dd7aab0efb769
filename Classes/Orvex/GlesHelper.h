#pragma once
// OpenGL ES display surfaces: the surface record every display surface
// starts with, the framebuffer over the view's layer, an optional target
// framebuffer (another size, or a CoreVideo texture), an optional
// multisampled framebuffer, the shared depth-and-stencil buffer, the engine
// render surfaces over them, the resolve and final blit before present, and
// disciplined context switching (every helper runs with the surface's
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
struct RenderSurfaceBase;
struct VideoTextureCache;
struct VideoTexture;
namespace plat::cv
{
class PixelBuffer;
}

// The shared head of every display surface.
struct OrvexDisplaySurfaceBase
{
    RenderSurfaceBase* renderColorBuffer = nullptr;
    RenderSurfaceBase* renderDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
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
    // The CoreVideo objects the three opaque fields above point at.
    std::shared_ptr<VideoTextureCache> cvCache;
    std::shared_ptr<VideoTexture> cvTexture;
    std::shared_ptr<plat::cv::PixelBuffer> cvPixelBuffer;
    virtual ~OrvexDisplaySurfaceBase() = default;
};

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase
{
    plat::ca::EAGLLayer* eaglLayer = nullptr;
    // The main display shares the shell's main context (one fewer context to
    // set up at start); other displays own a context of its sharegroup.
    std::shared_ptr<plat::eagl::Context> eaglContext;
    uint32_t layerFramebuffer = 0;
    uint32_t layerColorRenderbuffer = 0;
    uint32_t renderFramebuffer = 0;
    uint32_t targetColorRT = 0;
    uint32_t multisampleFramebuffer = 0;
    uint32_t multisampleColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthStencilRenderbuffer = 0;
    uint32_t colorStorageFormat = 0;
    uint32_t depthStorageFormat = 0;
};

// Makes the wanted context current for its lifetime and restores the
// previous one, telling the engine each time; a Metal surface (or none)
// switches nothing.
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

constexpr uint32_t kGLColorStorageRGBA8 = 0x8058;
constexpr uint32_t kGLDepth24Stencil8 = 0x88F0;
constexpr uint32_t kGLDepthComponent24 = 0x81A6;

// The capability flags, once graphics are up. Needs API 2 or 3 selected.
void InitRenderingGLES();
bool IsDiscardSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();

// A context sharing `existing`'s sharegroup and API, or a new sharegroup with `api`.
std::unique_ptr<plat::eagl::Context> CreateContextGLES(plat::eagl::Context* existing, int api);
// The shell's main context (made when the rendering API was chosen), shared.
std::shared_ptr<plat::eagl::Context> GetShellMainEAGLContextShared();

void BuildSystemFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseSystemFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void BuildTargetFramebuffersGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseTargetFramebuffersGLES(OrvexDisplaySurfaceGLES* surface);
void BuildDepthbufferGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseDepthbufferGLES(OrvexDisplaySurfaceGLES* surface);
void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
// Resolve, final blit and discards before present.
void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface);
void PresentSurfaceGLES(OrvexDisplaySurfaceGLES* surface);

// One engine frame (input, then the player loop) with the main display's
// context current.
void RunOneFrame();
// One engine frame that is drawn but not shown. The shell's present is
// skipped until the graphics device has run the frame, whichever thread
// runs it: a graphics thread would otherwise present it after the skip ended.
void RunOneFrameUnpresented();
