/*
 * Carries layout, rotation and touches from the view to the engine and rebuilds the main display's
 * surface when it no longer fits. InitializeForAPI has to choose the layer class before a view
 * creates its layer. Layout passes the new pixel size on at once but only marks the surface stale
 * in _shouldRecreateView; the rebuild waits for recreateRenderingSurfaceIfNeeded or didRotate.
 * Both go through recreateRenderingSurface, which clears the mark.
 */
#include "Classes/OrvexView.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/ClassRegistry.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Screen.h"

#include <functional>

namespace
{
// The accessibility trait that lets direct touches reach the view.
constexpr uint64_t kAccessibilityTraitAllowsDirectInteraction = 1ull << 13;

void RegisterViewClasses()
{
    // The static's initialiser runs once, so repeated calls register nothing twice. The base class
    // goes first because OrvexView names it as its base.
    static const bool s_Registered = []
    {
        plat::objc::ClassInfo rendering;
        rendering.name = "OrvexRenderingView";
        rendering.base = "UIView";
        rendering.selectors = {"layerClass"};
        plat::objc::RegisterClass(rendering);
        plat::objc::ClassInfo view;
        view.name = "OrvexView";
        view.base = "OrvexRenderingView";
        plat::objc::RegisterClass(view);
        return true;
    }();
    (void)s_Registered;
}

// Null while there is no app controller or it holds no delegate, so callers test the result before
// each hook.
RenderPluginDelegate* RenderDelegate()
{
    OrvexAppController* app = GetAppController();
    return app ? app->renderDelegate().get() : nullptr;
}

// The surface parameters the engine wants now: requested size, samples,
// colour space and gamut, Metal framebuffer-only and depth settings.
RenderingSurfaceParams WantedParams()
{
    RenderingSurfaceParams p;
    EngineRequestedRenderingSize(&p.renderWidth, &p.renderHeight);
    p.sampleCount = EngineQualityAntiAliasing(0);
    p.srgbFormat = EngineIsLinearColorSpace() ? 1 : 0;
    p.extendedRange = EngineIsWideColorGamut() ? 1 : 0;
    p.framebufferOnly = EngineMetalFramebufferOnly() ? 1 : 0;
    p.noDepthStencil = EngineDisableDepthAndStencil() ? 1 : 0;
    p.renderToVideoTexture = 0;
    return p;
}
} // namespace

void OrvexRenderingView::InitializeForAPI(int api)
{
    RegisterViewClasses();
    std::string layer;
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        layer = "CAEAGLLayer";
    else if (api == apiMetal)
        layer = "CAMetalLayer";
    // The lambda holds its own copy of the name because the registered method outlives this call.
    plat::objc::SetMethod("OrvexRenderingView", "layerClass", std::function<std::string()>([layer] { return layer; }));
}

OrvexView::OrvexView(const plat::cg::Rect& frame, double scale) : OrvexRenderingView(frame)
{
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    setContentScaleFactor(scale);
    setAccessibilityTraits(kAccessibilityTraitAllowsDirectInteraction);
    // Needs the scale set above, since the pixel size is points times scale. It also records the
    // frame's size, so a first layout at that same size does not mark the surface stale.
    onUpdateSurfaceSize(frame.size);
    // The cast gives null for an OpenGL ES layer. With framebuffer-only off, a Metal drawable's
    // texture can also be read or sampled.
    if (auto* metal = dynamic_cast<plat::ca::MetalLayer*>(&layer()))
        metal->setFramebufferOnly(false);
}

std::shared_ptr<OrvexView> OrvexView::InitFromMainScreen()
{
    auto screen = plat::ui::Screen::Main();
    return std::make_shared<OrvexView>(screen->bounds(), ScreenNativeScale(*screen));
}

void OrvexView::onUpdateSurfaceSize(plat::cg::Size size)
{
    _surfaceSize = size;
    // The cast drops the fraction: 414 x 736 points at scale 2.608 is 1079.7 x 1919.5, which
    // becomes 1079 x 1919. The engine and the Metal layer get the same whole numbers.
    const int w = int(size.width * contentScaleFactor());
    const int h = int(size.height * contentScaleFactor());
    _curOrientation = EngineSetScreenSize(w, h, _curOrientation);
    if (auto* metal = dynamic_cast<plat::ca::MetalLayer*>(&layer()))
        metal->setDrawableSize({double(w), double(h)});
}

void OrvexView::layoutSubviews()
{
    // Must be compared before onUpdateSurfaceSize overwrites _surfaceSize; afterwards the two
    // sizes would be equal and no resize would be noticed.
    if (!(_surfaceSize == bounds().size))
        _shouldRecreateView = true;
    onUpdateSurfaceSize(bounds().size);
    // Observers run after the engine has the new size and before the base class lays out.
    for (const auto& sub : subviews())
        if (auto* observer = dynamic_cast<OrvexViewLayoutObserver*>(sub.get()))
            observer->onOrvexUpdateViewLayout();
    OrvexRenderingView::layoutSubviews();
}

void OrvexView::recreateRenderingSurfaceIfNeeded()
{
    const RenderingSurfaceParams want = WantedParams();
    const auto& main = DisplayManager::Instance().mainDisplay();
    const OrvexDisplaySurfaceBase* s = main ? main->surface() : nullptr;
    if (!_shouldRecreateView && s)
    {
        // A wanted size of 0 (screen size not reported yet) means the
        // layer's size, as the rebuild reads it.
        const uint32_t w = want.renderWidth > 0 ? uint32_t(want.renderWidth) : s->layerWidth;
        const uint32_t h = want.renderHeight > 0 ? uint32_t(want.renderHeight) : s->layerHeight;
        // Sample counts are compared only where MSAA is supported; elsewhere a wanted count the
        // surface cannot take would force a rebuild on each call.
        const bool same = s->renderWidth == w && s->renderHeight == h && s->noDepthStencil == want.noDepthStencil &&
                          (!g_ShellFlags.msaaSupported || s->sampleCount == want.sampleCount) &&
                          s->srgbFormat == want.srgbFormat && s->extendedRange == want.extendedRange;
        if (same)
            return;
    }
    recreateRenderingSurface();
}

void OrvexView::recreateRenderingSurface()
{
    if (g_ShellFlags.graphicsInited)
    {
        RenderingSurfaceParams params = WantedParams();
        RenderPluginDelegate* delegate = RenderDelegate();
        // The hook gets the parameters by pointer, so its changes take effect in the rebuild
        // below.
        if (delegate && delegate->respondsTo(kSelOnBeforeMainDisplaySurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        const auto& main = DisplayManager::Instance().mainDisplay();
        if (main)
        {
            main->recreateSurface(params);
            // The surface is fetched after the rebuild, so the engine is given the buffers that
            // exist now.
            if (OrvexDisplaySurfaceBase* s = main->surface())
                EngineSurfaceRecreated(s->renderColorBuffer, s->renderDepthBuffer);
        }
        if (delegate && delegate->respondsTo(kSelOnAfterMainDisplaySurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
        if (g_ShellFlags.engineStarted)
        {
            RunOneFrameUnpresented();
        }
    }
    _shouldRecreateView = false;
}

void OrvexView::willRotateToOrientationFromOrientation(int to, int from)
{
    to = ClampOrientation(to);
    // `from` is tested before clamping, while 0 still means that there is no earlier orientation.
    // Otherwise the turn is applied to the current value, which keeps any offset between content
    // and interface.
    if (from == 0)
        _curOrientation = to;
    else
        _curOrientation =
            OrientationAfterTransform(_curOrientation, TransformBetweenOrientations(ClampOrientation(from), to));
}

void OrvexView::didRotate()
{
    // The mark is set by a layout that changed the size; a rotation that leaves the size alone
    // needs no rebuild.
    if (!_shouldRecreateView)
        return;
    recreateRenderingSurface();
    if (g_ShellFlags.engineStarted && !EngineIsPausedByApplication())
        RunOneFrame();
}

void OrvexView::touchesBegan(const plat::ui::TouchSet& touches, const plat::ui::Event& event)
{
    EngineTouchesBegan(&touches, &event);
}

void OrvexView::touchesMoved(const plat::ui::TouchSet& touches, const plat::ui::Event& event)
{
    EngineTouchesMoved(&touches, &event);
}

void OrvexView::touchesEnded(const plat::ui::TouchSet& touches, const plat::ui::Event& event)
{
    EngineTouchesEnded(&touches, &event);
}

void OrvexView::touchesCancelled(const plat::ui::TouchSet& touches, const plat::ui::Event& event)
{
    EngineTouchesCancelled(&touches, &event);
}
