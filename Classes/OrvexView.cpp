#include "Classes/OrvexView.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/ClassRegistry.h"
#include "platform/uikit/Screen.h"

#include <functional>

namespace
{
// The accessibility trait that lets direct touches reach the view.
constexpr uint64_t kAccessibilityTraitAllowsDirectInteraction = 1ull << 13;

void RegisterViewClasses()
{
    static const bool s_Registered = [] {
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
}

void OrvexRenderingView::InitializeForAPI(int api)
{
    RegisterViewClasses();
    std::string layer;
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        layer = "CAEAGLLayer";
    else if (api == apiMetal)
        layer = "CAMetalLayer";
    plat::objc::SetMethod("OrvexRenderingView", "layerClass", std::function<std::string()>([layer] { return layer; }));
}

OrvexView::OrvexView(const plat::cg::Rect& frame, double scale) : OrvexRenderingView(frame)
{
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    setContentScaleFactor(scale);
    setAccessibilityTraits(kAccessibilityTraitAllowsDirectInteraction);
    onUpdateSurfaceSize(frame.size);
}

std::shared_ptr<OrvexView> OrvexView::InitFromMainScreen()
{
    auto screen = plat::ui::Screen::Main();
    return std::make_shared<OrvexView>(screen->bounds(), ScreenNativeScale(*screen));
}

void OrvexView::onUpdateSurfaceSize(plat::cg::Size size)
{
    _surfaceSize = size;
    const int w = int(size.width * contentScaleFactor());
    const int h = int(size.height * contentScaleFactor());
    _curOrientation = EngineSetScreenSize(w, h, _curOrientation);
}

void OrvexView::layoutSubviews()
{
    if (!(_surfaceSize == bounds().size))
        _shouldRecreateView = true;
    onUpdateSurfaceSize(bounds().size);
    // Overlay views that resize with the game view (video) do not exist in
    // this build; UIKit's own layout follows.
    OrvexRenderingView::layoutSubviews();
}

void OrvexView::recreateRenderingSurfaceIfNeeded()
{
    int w = 0, h = 0;
    EngineRequestedRenderingSize(&w, &h);
    const auto& main = DisplayManager::Instance().mainDisplay();
    const OrvexDisplaySurfaceBase* s = main ? main->surface() : nullptr;
    // A wanted size of 0 (screen size not reported yet) means the layer's
    // size, as the surface rebuild itself reads it; comparing the raw 0 would
    // rebuild the same surface on every frame until the first layout.
    if (s && w <= 0)
        w = int(s->layerWidth);
    if (s && h <= 0)
        h = int(s->layerHeight);
    // Anti-aliasing, colour space and the depth setting come from the
    // quality and player settings through the engine's GL device, which
    // does not exist yet: only the size and the layout decide here.
    if (!_shouldRecreateView && s && int(s->renderWidth) == w && int(s->renderHeight) == h)
        return;
    recreateRenderingSurface();
}

void OrvexView::recreateRenderingSurface()
{
    if (g_ShellFlags.graphicsInited)
    {
        RenderingSurfaceParams params;
        EngineRequestedRenderingSize(&params.renderWidth, &params.renderHeight);
        DisplayManager::Instance().mainDisplay()->recreateSurface(params);
        if (g_ShellFlags.engineStarted)
        {
            g_ShellFlags.skipPresent = true;
            if (!EngineIsPausedByApplication())
                RunOneFrame();
            g_ShellFlags.skipPresent = false;
        }
    }
    _shouldRecreateView = false;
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
