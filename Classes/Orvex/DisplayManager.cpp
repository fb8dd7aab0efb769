#include "Classes/Orvex/DisplayManager.h"

#include "Classes/Orvex/GlesHelper.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "platform/core/AssertionHandler.h"
#include "platform/eagl/Context.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <cmath>

namespace
{
// Never destroyed by static destruction: the surfaces' GL host may be gone
// by then. Shut-down releases the surfaces; tests reset the slot.
std::unique_ptr<DisplayManager>& InstanceSlot()
{
    static auto* s_Instance = new std::unique_ptr<DisplayManager>();
    return *s_Instance;
}
}

float ScreenNativeScale(const plat::ui::Screen& screen)
{
    double s = screen.nativeScale();
    if (!(s > 0) || std::isnan(s))
        return 1.0f;
    return float(s);
}

// ---------------------------------------------------------------- DisplayConnection

DisplayConnection::DisplayConnection(std::shared_ptr<plat::ui::Screen> screen) : _screen(std::move(screen))
{
    _screen->setCurrentMode(_screen->preferredMode());
    _screen->setOverscanCompensation(plat::ui::OverscanCompensation::None);
    _screenSize = _screen->currentMode().size;
}

DisplayConnection::~DisplayConnection()
{
    destroySurface();
}

void DisplayConnection::createWithWindowAndView(std::shared_ptr<plat::ui::Window> window,
                                                std::shared_ptr<plat::ui::View> view)
{
    _window = std::move(window);
    _view = std::move(view);
    if (_view)
    {
        plat::cg::Rect b = _view->layer().bounds();
        double scale = _view->contentScaleFactor();
        _screenSize = {scale * std::round(b.size.width), scale * std::round(b.size.height)};
    }
}

void DisplayConnection::initRendering()
{
    if (_surface)
        return;
    const int api = OrvexSelectedRenderingAPI();
    // Only the OpenGL ES surfaces exist in this build; no surface is made
    // for another API, and every caller checks for its absence.
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return;
    _surface = std::make_unique<OrvexDisplaySurfaceGLES>();
    _surface->eaglLayer = _view ? dynamic_cast<plat::ca::EAGLLayer*>(&_view->layer()) : nullptr;
    _surface->eaglContext = CreateContextGLES(ShellGetMainEAGLContext(), api);
    _surface->api = api;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& p)
{
    initRendering();
    if (!_surface || !_view)
        return;
    OrvexDisplaySurfaceGLES* s = _surface.get();
    const float scale = ScreenNativeScale(*_screen);
    const plat::cg::Rect b = _view->layer().bounds();
    const uint32_t systemW = uint32_t(b.size.width * scale);
    const uint32_t systemH = uint32_t(b.size.height * scale);
    _screenSize = {double(systemW), double(systemH)};

    const uint32_t oldSystemW = s->layerWidth, oldSystemH = s->layerHeight;
    const bool systemChanged = oldSystemW != systemW || oldSystemH != systemH;
    const bool samplesChanged = g_ShellFlags.msaaSupported && s->sampleCount != p.sampleCount;
    const bool sizeChanged = (p.renderWidth > 0 && uint32_t(p.renderWidth) != s->renderWidth) ||
                             (p.renderHeight > 0 && uint32_t(p.renderHeight) != s->renderHeight) ||
                             (p.renderWidth <= 0 && s->renderWidth != oldSystemW) ||
                             (p.renderHeight <= 0 && s->renderHeight != oldSystemH);
    const bool depthChanged = s->noDepthStencil != p.noDepthStencil;

    s->noDepthStencil = p.noDepthStencil;
    s->layerWidth = systemW;
    s->layerHeight = systemH;
    s->renderWidth = p.renderWidth > 0 ? uint32_t(p.renderWidth) : systemW;
    s->renderHeight = p.renderHeight > 0 ? uint32_t(p.renderHeight) : systemH;
    s->sampleCount = g_ShellFlags.msaaSupported ? p.sampleCount : 0;
    s->srgbFormat = p.srgbFormat;
    s->extendedRange = p.extendedRange;
    s->renderToVideoTexture = p.renderToVideoTexture;

    if (systemChanged || !s->layerFramebuffer)
    {
        // The layer's pixel size is what the drawable storage takes.
        if (s->eaglLayer)
            s->eaglLayer->setContentsScale(scale);
        BuildSystemFramebufferGLES(s);
        ++_systemBuilds;
    }
    if (systemChanged || sizeChanged || samplesChanged || depthChanged)
        BuildDepthbufferGLES(s);
    BindEngineSurfacesGLES(s);
}

void DisplayConnection::present()
{
    if (_surface)
        PresentSurfaceGLES(_surface.get());
}

void DisplayConnection::destroySurface()
{
    if (!_surface)
        return;
    ReleaseSurfaceGLES(_surface.get());
    _surface.reset();
}

OrvexDisplaySurfaceBase* DisplayConnection::surface() const
{
    return _surface.get();
}

OrvexDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    return _surface.get();
}

// ---------------------------------------------------------------- DisplayManager

DisplayManager::DisplayManager()
{
    for (const auto& screen : plat::ui::Screen::Screens())
        _displays.emplace_back(screen.get(), std::make_shared<DisplayConnection>(screen));
    for (const auto& [screen, connection] : _displays)
        if (screen == plat::ui::Screen::Main().get())
            _mainDisplay = connection;
}

void DisplayManager::Initialize()
{
    if (InstanceSlot())
    {
        plat::AssertFail("[DisplayManager Initialize] called after creating handler", __FILE__, __LINE__);
        return;
    }
    InstanceSlot().reset(new DisplayManager());
}

DisplayManager& DisplayManager::Instance()
{
    if (!InstanceSlot())
        InstanceSlot().reset(new DisplayManager());
    return *InstanceSlot();
}

void DisplayManager::Reset()
{
    InstanceSlot().reset();
}

void DisplayManager::present()
{
    for (const auto& [screen, connection] : _displays)
        if (connection->surface())
            connection->present();
}

void DisplayManager::destroySurfaces()
{
    for (const auto& [screen, connection] : _displays)
        connection->destroySurface();
}

extern "C" void ShellDestroyDisplaySurfaces(void)
{
    DisplayManager::Instance().destroySurfaces();
}

extern "C" OrvexDisplaySurfaceBase* ShellGetMainDisplaySurface(void)
{
    const auto& main = DisplayManager::Instance().mainDisplay();
    return main ? main->surface() : nullptr;
}
