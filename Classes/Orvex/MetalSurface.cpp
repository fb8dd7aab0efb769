/*
 * Creates the Metal textures behind a display surface, wraps them in engine render surfaces and
 * carries a frame to the screen. The system surface is built first, since it stores the colour
 * format the target textures read; the bind step then needs the finished colour, depth and stencil
 * textures. Each frame starts on a proxy texture in place of a drawable, and a real drawable is
 * taken from the layer when the engine requests one. Blit and present follow, and the end of the
 * frame lets the drawable go. All of this state lives in the display surface, apart from one flag
 * for texture usage.
 */
#include "Classes/Orvex/MetalSurface.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/corevideo/MetalTextureCache.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Drawable.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/Layer.h"

#include <cmath>

namespace mtl = plat::mtl;

namespace
{
// Stays false until CheckMetalFeatures runs, so a descriptor made before that gets the unknown
// usage.
bool s_UsageSupported = false;

constexpr uint32_t kUsageColor = mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget; // 5
constexpr uint32_t kUsageTarget = mtl::kTextureUsageRenderTarget;                               // 4

// One sample or fewer gives a plain 2D texture; the multisample type is set just for larger
// counts. Without the usage property, the requested usage is replaced by the unknown one.
mtl::TextureDescriptor Describe(uint32_t format, uint32_t w, uint32_t h, int samples, uint32_t usage)
{
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(format, w, h, false);
    if (samples > 1)
    {
        d.textureType = mtl::kTextureType2DMultisample;
        d.sampleCount = uint32_t(samples);
    }
    d.usage = s_UsageSupported ? usage : mtl::kTextureUsageUnknown;
    return d;
}

// Falls back to 4 samples when the device refuses the requested count: a request for 8 on a device
// that takes 1, 2 and 4 yields 4. Colour and depth both go through here, so their counts agree.
int SupportedSamples(const OrvexDisplaySurfaceMTL* s)
{
    return DeviceSupportsSampleCount(s->metalDevice.get(), s->sampleCount) ? s->sampleCount : 4;
}

RenderSurfaceDesc TargetDesc(const OrvexDisplaySurfaceBase* s)
{
    return {int32_t(s->renderWidth), int32_t(s->renderHeight), s->sampleCount};
}

RenderSurfaceDesc SystemDesc(const OrvexDisplaySurfaceBase* s)
{
    return {int32_t(s->layerWidth), int32_t(s->layerHeight), 1};
}
} // namespace

void CheckMetalFeatures()
{
    g_ShellFlags.msaaSupported = true;
    s_UsageSupported = mtl::TextureDescriptor::HasProperty("usage");
}

bool MetalTextureUsageSupported()
{
    return s_UsageSupported;
}

uint32_t MetalColorFormat(bool wideColor, bool srgb)
{
    if (wideColor)
        return srgb ? mtl::kPixelFormatBGR10_XR_sRGB : mtl::kPixelFormatBGR10_XR;
    return srgb ? mtl::kPixelFormatBGRA8Unorm_sRGB : mtl::kPixelFormatBGRA8Unorm;
}

// A null device is treated like one that can't answer. The count > 0 test comes before the cast,
// as -1 would otherwise turn into 4294967295.
bool DeviceSupportsSampleCount(mtl::Device* device, int count)
{
    // A device too old to answer the query still takes 1 and 4 samples.
    if (device && device->respondsToSupportsTextureSampleCount())
        return count > 0 && device->supportsTextureSampleCount(uint32_t(count));
    return count == 1 || count == 4;
}

// Without a layer or device, just the system texture reference is dropped; the stored format and
// the proxies stay as they were.
void BuildSystemSurfaceMTL(OrvexDisplaySurfaceMTL* s)
{
    s->systemColorTexture.reset();
    if (!s->metalLayer || !s->metalDevice)
        return;
    plat::ca::MetalLayer& layer = *s->metalLayer;
    const bool wide = s->extendedRange != 0, srgb = s->srgbFormat != 0;
    // The srgb flag alters the colour space in wide colour alone. Otherwise the space is SRGB
    // either way and the flag shows just in the pixel format.
    const plat::cg::ColorSpace space =
        wide ? (srgb ? plat::cg::ColorSpace::ExtendedLinearSRGB : plat::cg::ColorSpace::ExtendedSRGB)
             : plat::cg::ColorSpace::SRGB;
    layer.setPresentsWithTransaction(false);
    layer.setDrawsAsynchronously(true);
    layer.setBackgroundColor({0, 0, 0, 1, space});
    layer.setColorSpace(space);
    layer.setDevice(s->metalDevice.get());
    const uint32_t format = MetalColorFormat(wide, srgb);
    layer.setPixelFormat(int(format));
    layer.setFramebufferOnly(s->framebufferOnly != 0);
    layer.setDrawableSize({double(s->layerWidth), double(s->layerHeight)});
    // BuildTargetTexturesMTL reads this, so that offscreen targets match the layer's format.
    s->colorStorageFormat = format;
    // Same format and size as the layer's drawables, so a proxy can stand in for one when surfaces
    // are set up.
    const mtl::TextureDescriptor d = Describe(format, s->layerWidth, s->layerHeight, 1, kUsageColor);
    // Generation, slots and proxies are replaced under one lock, so other holders of layerLock
    // don't see new textures beside old slot values.
    std::lock_guard<std::mutex> lock(s->layerLock);
    s->proxyGeneration.store(0, std::memory_order_seq_cst);
    for (auto& slot : s->proxySlots)
        slot.store(-1, std::memory_order_seq_cst);
    for (auto& proxy : s->proxyTextures)
        proxy = s->metalDevice->newTexture(d);
}

void ReleaseSystemSurfaceMTL(OrvexDisplaySurfaceMTL* s)
{
    s->systemColorTexture.reset();
}

void BuildTargetTexturesMTL(OrvexDisplaySurfaceMTL* s)
{
    ReleaseTargetTexturesMTL(s);
    if (!s->metalDevice)
        return;
    const uint32_t format = s->colorStorageFormat ? s->colorStorageFormat : mtl::kPixelFormatBGRA8Unorm;
    // A separate target exists just when sizes differ or video needs it: rendering 1280x720 to a
    // 1920x1080 layer makes one. Otherwise targetColorRT stays null, which later steps read as
    // rendering straight into the drawable.
    if (s->renderWidth != s->layerWidth || s->renderHeight != s->layerHeight || s->renderToVideoTexture)
    {
        if (s->renderToVideoTexture)
        {
            s->cvCache = CreateVideoTextureCache();
            s->videoTextureCache = s->cvCache.get();
        }
        // The release above cleared the cache, so it is set here only if video was requested and
        // its creation succeeded.
        if (s->cvCache)
        {
            s->cvTexture = CreateTextureWithNewPixelBuffer(s->cvCache.get(), int(s->renderWidth), int(s->renderHeight),
                                                           &s->cvPixelBuffer);
            s->videoTexture = s->cvTexture.get();
            s->videoPixelBuffer = s->cvPixelBuffer.get();
            if (s->cvTexture && s->cvTexture->metal)
                s->targetColorRT = s->cvTexture->metal->texture();
        }
        // Also covers a video request whose cache or texture could not be made: rendering
        // continues into an ordinary texture.
        if (!s->targetColorRT)
            s->targetColorRT =
                s->metalDevice->newTexture(Describe(format, s->renderWidth, s->renderHeight, 1, kUsageColor));
        if (s->targetColorRT)
            s->targetColorRT->setLabel("targetColorRT");
    }
    if (s->sampleCount > 1)
    {
        // Needs render-target usage alone, because its samples are resolved into another texture
        // and not read by shaders.
        s->targetAAColorRT = s->metalDevice->newTexture(
            Describe(format, s->renderWidth, s->renderHeight, SupportedSamples(s), kUsageTarget));
        if (s->targetAAColorRT)
            s->targetAAColorRT->setLabel("targetAAColorRT");
    }
}

void ReleaseTargetTexturesMTL(OrvexDisplaySurfaceMTL* s)
{
    s->targetColorRT.reset();
    s->targetAAColorRT.reset();
    s->cvTexture.reset();
    s->cvPixelBuffer.reset();
    s->cvCache.reset();
    // These raw pointers borrow from the shared pointers reset above and would dangle if left set.
    s->videoTexture = s->videoPixelBuffer = s->videoTextureCache = nullptr;
}

void BuildDepthStencilMTL(OrvexDisplaySurfaceMTL* s)
{
    ReleaseDepthStencilMTL(s);
    if (!s->metalDevice)
        return;
    // Metal requires all attachments of a pass to have the same sample count, so this must follow
    // the choice made for the multisampled colour texture.
    const int samples = s->sampleCount > 1 ? SupportedSamples(s) : 1;
    s->depthTexture = s->metalDevice->newTexture(
        Describe(mtl::kPixelFormatDepth32Float, s->renderWidth, s->renderHeight, samples, kUsageTarget));
    s->stencilTexture = s->metalDevice->newTexture(
        Describe(mtl::kPixelFormatStencil8, s->renderWidth, s->renderHeight, samples, kUsageTarget));
}

void ReleaseDepthStencilMTL(OrvexDisplaySurfaceMTL* s)
{
    s->depthTexture.reset();
    s->stencilTexture.reset();
}

// Run after the textures are built. The multisampled texture comes first, with targetColorRT as
// its resolve target, if there is one. With neither texture, an empty surface holds the place
// until StartFrameMTL supplies a proxy.
void BindEngineSurfacesMTL(OrvexDisplaySurfaceMTL* s)
{
    const RenderSurfaceDesc target = TargetDesc(s);
    const RenderSurfaceDesc system = SystemDesc(s);
    if (s->targetAAColorRT)
        s->renderColorBuffer = EngineCreateSurfaceMetal(s->renderColorBuffer, s->targetAAColorRT.get(),
                                                        s->targetColorRT.get(), &target, nullptr);
    else if (s->targetColorRT)
        s->renderColorBuffer =
            EngineCreateSurfaceMetal(s->renderColorBuffer, s->targetColorRT.get(), nullptr, &target, nullptr);
    else
        s->renderColorBuffer = EngineCreateEmptySurface(s->renderColorBuffer, true, &system);
    s->renderDepthBuffer =
        EngineCreateDepthSurfaceMetal(s->renderDepthBuffer, s->depthTexture.get(), s->stencilTexture.get(), &target);
    s->systemColorBuffer = EngineCreateEmptySurface(s->systemColorBuffer, true, &system);
    s->systemDepthBuffer = EngineCreateEmptySurface(s->systemDepthBuffer, false, &system);
}

void ReleaseEngineSurfacesMTL(OrvexDisplaySurfaceMTL* s)
{
    // Walks the addresses of the fields, not copies, so that each one is nulled after its surface
    // is destroyed.
    for (RenderSurfaceBase** r :
         {&s->renderColorBuffer, &s->renderDepthBuffer, &s->systemColorBuffer, &s->systemDepthBuffer})
    {
        EngineDestroySurface(*r);
        *r = nullptr;
    }
}

void StartFrameMTL(OrvexDisplaySurfaceMTL* s)
{
    s->currentDrawable.reset();
    // Frames 0, 1, 2, 3 use proxies 0, 1, 2, 0.
    s->systemColorTexture = s->proxyTextures[size_t(s->frameIndex.load() % 3)];
    // With no proxy there is nothing to draw to, so the render surfaces are detached for this
    // frame.
    if (!s->systemColorTexture)
    {
        EngineDetachSurfaces(s->renderColorBuffer, s->renderDepthBuffer);
        return;
    }
    const RenderSurfaceDesc system = SystemDesc(s);
    s->systemColorBuffer =
        EngineCreateSurfaceMetal(s->systemColorBuffer, s->systemColorTexture.get(), nullptr, &system, s);
    // The proxy changes from frame to frame, so a colour buffer that draws or resolves into it
    // must be bound again. A separate target keeps its earlier binding.
    if (!s->targetColorRT)
    {
        const RenderSurfaceDesc target = TargetDesc(s);
        // Rendered (or resolved) straight into the frame's drawable: the
        // device asks for it when its first pass targets this surface.
        if (s->targetAAColorRT)
            s->renderColorBuffer = EngineCreateSurfaceMetal(s->renderColorBuffer, s->targetAAColorRT.get(),
                                                            s->systemColorTexture.get(), &target, s);
        else
            s->renderColorBuffer =
                EngineCreateSurfaceMetal(s->renderColorBuffer, s->systemColorTexture.get(), nullptr, &target, s);
    }
}

// Call after PresentSurfaceMTL, which needs currentDrawable. Metal accepts completion handlers
// only before commit, hence the status test.
void EndFrameMTL(OrvexDisplaySurfaceMTL* s)
{
    // The frame's command buffer commits after the frame ends and still holds
    // the blit into the drawable's texture, which the device names without
    // owning it: the buffer keeps the drawable until it has run.
    if (s->currentDrawable)
        if (mtl::CommandBuffer* frame = EngineGetCurrentMetalCommandBuffer();
            frame && frame->status() < mtl::CommandBufferStatus::Committed)
            frame->addCompletedHandler([keep = s->currentDrawable](mtl::CommandBuffer&) {});
    // A layer has few drawables, and holding these references past the frame would keep one from
    // being reused.
    s->systemColorTexture.reset();
    s->currentDrawable.reset();
}

void PreparePresentMTL(OrvexDisplaySurfaceMTL* s)
{
    // Without a separate target the image is already in the system texture, so no copy is needed.
    if (s->targetColorRT)
        EngineBlitToBackBuffer(s->renderColorBuffer, s->systemColorBuffer, s->systemDepthBuffer);
    OrvexAppController* app = GetAppController();
    if (RenderPluginDelegate* d = app ? app->renderDelegate().get() : nullptr; d && d->respondsTo(kSelOnFrameResolved))
        d->onFrameResolved();
}

void PresentSurfaceMTL(OrvexDisplaySurfaceMTL* s)
{
    // No drawable was requested this frame, or the layer had none to give, so nothing is shown.
    if (!s->currentDrawable)
        return;
    // On the frame's own command buffer, after the frame's work: the engine
    // commits it once the frame ends. Without one (no engine device) the
    // drawable goes on a buffer of its own.
    if (mtl::CommandBuffer* frame = EngineGetCurrentMetalCommandBuffer())
    {
        frame->presentDrawable(s->currentDrawable);
        return;
    }
    if (!s->presentQueue)
        return;
    auto buffer = s->presentQueue->commandBuffer();
    buffer->presentDrawable(s->currentDrawable);
    buffer->commit();
}

// Swaps the frame's proxy for a real drawable. The cast turns away null and surfaces of another
// API. The returned pointer is borrowed: systemColorTexture holds the texture until the frame ends
// or another call replaces it.
extern "C" mtl::Texture* ShellGetNextDrawableTexture(OrvexDisplaySurfaceBase* surface)
{
    auto* s = dynamic_cast<OrvexDisplaySurfaceMTL*>(surface);
    if (!s || !s->metalLayer)
        return nullptr;
    s->currentDrawable = mtl::Drawable::Next(*s->metalLayer);
    // If the layer yields no drawable, both fields end up null and PresentSurfaceMTL skips the
    // frame.
    s->systemColorTexture = s->currentDrawable ? s->currentDrawable->texture() : nullptr;
    return s->systemColorTexture.get();
}
