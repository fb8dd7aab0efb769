// Display connections and the display manager. Sections: helpers, the
// connection (views, surface rebuild, present), the manager (screens
// connecting and disconnecting), the C functions the engine calls.
#include "Classes/Orvex/DisplayManager.h"

#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalSurface.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/eagl/Context.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Device.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <cmath>

std::shared_ptr<plat::mtl::Device> GetShellMetalDevice();

namespace
{
// Never destroyed by static destruction: the surfaces' GL host may be gone
// by then. Shut-down releases the surfaces; tests reset the slot.
std::unique_ptr<DisplayManager>& InstanceSlot()
{
    static auto* s_Instance = new std::unique_ptr<DisplayManager>();
    return *s_Instance;
}

constexpr int kMaxDisplaysForEngine = 8;

// Null counts as not Metal. A caller that treats false as OpenGL ES and then casts must rule out
// null first.
bool IsMetal(const OrvexDisplaySurfaceBase* s)
{
    return s && s->api == apiMetal;
}
} // namespace

float ScreenNativeScale(const plat::ui::Screen& screen)
{
    const double s = screen.nativeScale();
    // Written as !(s > 0) so that zero, negative values and NaN all fall back to 1, since
    // comparisons with NaN are false.
    if (!(s > 0) || std::isnan(s))
        return 1.0f;
    return float(s);
}

// ---------------------------------------------------------------- DisplayConnection

DisplayConnection::DisplayConnection(std::shared_ptr<plat::ui::Screen> screen) : _screen(std::move(screen))
{
    // The mode is set first because _screenSize is read from the current mode; it stays the mode's
    // size until a view or a surface supplies a better one.
    _screen->setCurrentMode(_screen->preferredMode());
    _screen->setOverscanCompensation(plat::ui::OverscanCompensation::None);
    _screenSize = _screen->currentMode().size;
}

DisplayConnection::~DisplayConnection()
{
    // The surface keeps a plain pointer to the view's layer, and releasing the system framebuffer
    // detaches storage from that layer. It therefore goes while _view is still held, before the
    // members are destroyed.
    destroySurface();
    if (_window)
        _window->setHidden(true);
}

void DisplayConnection::createWithWindowAndView(std::shared_ptr<plat::ui::Window> window,
                                                std::shared_ptr<plat::ui::View> view)
{
    _window = std::move(window);
    _view = std::move(view);
    if (_view)
    {
        const plat::cg::Rect b = _view->layer().bounds();
        const double scale = _view->contentScaleFactor();
        // Points are rounded before scaling here, while recreateSurface scales first and then
        // truncates. A width of 375.6 points at scale 2 gives 376 * 2 = 752 here and 751 there,
        // and the later value replaces this one.
        _screenSize = {scale * std::round(b.size.width), scale * std::round(b.size.height)};
    }
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    // The main screen's window and view come in through createWithWindowAndView, so the main
    // display must have its view before ensureRenderable is called on it; otherwise that call ends
    // in this assertion.
    PLAT_ASSERT(_screen != plat::ui::Screen::Main(),
                "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    if (_view)
        return;
    auto window = std::make_shared<plat::ui::Window>(_screen->bounds());
    window->setScreen(_screen);
    std::shared_ptr<plat::ui::View> view = useForRendering ? std::make_shared<OrvexRenderingView>(_screen->bounds())
                                                           : std::make_shared<plat::ui::View>(_screen->bounds());
    // The scale is set before the hand-over because createWithWindowAndView reads it back to work
    // out _screenSize.
    view->setContentScaleFactor(ScreenNativeScale(*_screen));
    createWithWindowAndView(window, view);
    if (showRightAway)
    {
        _window->addSubview(_view);
        _window->setHidden(false);
    }
}

// Hiding also takes the window off its screen, and showing puts it back on _screen. Without a
// window the call does nothing.
void DisplayConnection::shouldShowWindow(bool show)
{
    if (!_window)
        return;
    _window->setHidden(!show);
    _window->setScreen(show ? _screen : nullptr);
}

void DisplayConnection::initRendering()
{
    // Makes repeated calls harmless: recreateSurface calls this each time, and an existing record
    // with its GL or Metal objects must survive.
    if (_surface || !_view)
        return;
    const int api = OrvexSelectedRenderingAPI();
    if (api == apiMetal)
    {
        auto s = std::make_unique<OrvexDisplaySurfaceMTL>();
        // The cast gives null when the view's layer is of another class, as with a plain view made
        // by createView(false). ensureRenderable counts a null layer as a missing surface.
        s->metalLayer = dynamic_cast<plat::ca::MetalLayer*>(&_view->layer());
        s->metalDevice = GetShellMetalDevice();
        if (s->metalDevice)
        {
            // Two separate queues, handed to the engine by ShellGetMainSurfaceCommandQueue and
            // ShellGetMainSurfaceSecondCommandQueue. Both stay null without a device.
            s->renderQueue = s->metalDevice->newCommandQueue();
            s->presentQueue = s->metalDevice->newCommandQueue();
        }
        s->api = api;
        _surface = std::move(s);
        return;
    }
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return; // no API initialised: nothing can render
    auto s = std::make_unique<OrvexDisplaySurfaceGLES>();
    s->eaglLayer = dynamic_cast<plat::ca::EAGLLayer*>(&_view->layer());
    // The main display renders in the main context the device started in:
    // a second context would cost the driver a full set-up before the first
    // frame, and nothing else draws in the main one.
    if (DisplayManager::Instance().mainDisplay().get() == this)
        s->eaglContext = GetShellMainEAGLContextShared();
    if (!s->eaglContext)
        s->eaglContext = CreateContextGLES(ShellGetMainEAGLContext(), api);
    s->api = api;
    _surface = std::move(s);
}

// Compares the wanted settings with those stored in the surface, stores the new ones, then
// rebuilds just the parts affected. The order is system, targets, depth, engine surfaces, because
// each step reads sizes, formats or GL names left by the ones before it. With no view or no
// initialised API it returns without telling the engine anything.
void DisplayConnection::recreateSurface(const RenderingSurfaceParams& p)
{
    initRendering();
    if (!_surface || !_view)
        return;
    OrvexDisplaySurfaceBase* s = _surface.get();
    const float scale = ScreenNativeScale(*_screen);
    const plat::cg::Rect b = _view->layer().bounds();
    // The cast truncates: 320.5 points at scale 3 is 961.5, stored as 961 pixels.
    const uint32_t systemW = uint32_t(b.size.width * scale);
    const uint32_t systemH = uint32_t(b.size.height * scale);
    _screenSize = {double(systemW), double(systemH)};

    // The old layer size is saved because the fields are overwritten below and the size comparison
    // still needs it.
    const uint32_t oldSystemW = s->layerWidth, oldSystemH = s->layerHeight;
    const bool systemChanged = oldSystemW != systemW || oldSystemH != systemH;
    // Without multisampling the stored count is forced to 0, so a request for 4 samples would
    // differ on each call. The support flag keeps that from causing endless rebuilds.
    const bool samplesChanged = g_ShellFlags.msaaSupported && s->sampleCount != p.sampleCount;
    // A positive request is compared with the current render size. Zero or less means system size,
    // so it counts as a change only if the surface was not at the old system size. With a layer
    // 1170 wide and rendering at 585, asking for 585 changes nothing, while asking for 0 compares
    // 585 with 1170 and rebuilds. A change of the layer itself is caught by systemChanged.
    const bool sizeChanged = (p.renderWidth > 0 && uint32_t(p.renderWidth) != s->renderWidth) ||
                             (p.renderHeight > 0 && uint32_t(p.renderHeight) != s->renderHeight) ||
                             (p.renderWidth <= 0 && s->renderWidth != oldSystemW) ||
                             (p.renderHeight <= 0 && s->renderHeight != oldSystemH);
    const bool cacheChanged = s->renderToVideoTexture != p.renderToVideoTexture;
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

    bool systemRebuilt = false;
    if (IsMetal(s))
    {
        auto* m = static_cast<OrvexDisplaySurfaceMTL*>(s);
        m->framebufferOnly = p.framebufferOnly;
        // The second test covers the first build, and a layer size that happens to match while no
        // texture exists.
        if (systemChanged || !m->systemColorTexture)
        {
            BuildSystemSurfaceMTL(m);
            systemRebuilt = true;
        }
    }
    else
    {
        auto* g = static_cast<OrvexDisplaySurfaceGLES*>(s);
        if (systemChanged || !g->layerFramebuffer)
        {
            // The layer's pixel size is what the drawable storage takes.
            if (g->eaglLayer)
                g->eaglLayer->setContentsScale(scale);
            BuildSystemFramebufferGLES(g);
            systemRebuilt = true;
        }
    }
    if (systemRebuilt)
        ++_builds.system;

    // Targets depend on the layer size too: on OpenGL ES a separate target exists only when the
    // render size differs from the layer's or a video texture is wanted, so a new layer size can
    // add or remove it.
    const bool targetsRebuilt = systemChanged || sizeChanged || samplesChanged || cacheChanged;
    if (targetsRebuilt)
    {
        if (IsMetal(s))
            BuildTargetTexturesMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
        else
            BuildTargetFramebuffersGLES(static_cast<OrvexDisplaySurfaceGLES*>(s));
        ++_builds.target;
    }
    // Depth follows the targets because it is attached to the framebuffer the scene is drawn into,
    // which on OpenGL ES may just have been created.
    if (systemChanged || sizeChanged || samplesChanged || depthChanged)
    {
        if (IsMetal(s))
            BuildDepthStencilMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
        else
            BuildDepthbufferGLES(static_cast<OrvexDisplaySurfaceGLES*>(s));
        ++_builds.depth;
    }
    // A new depth buffer is a new GL object: the engine's depth surface
    // must wrap it too, or it would point at the deleted one.
    if (targetsRebuilt || systemRebuilt || depthChanged)
    {
        if (IsMetal(s))
            BindEngineSurfacesMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
        else
            BindEngineSurfacesGLES(static_cast<OrvexDisplaySurfaceGLES*>(s));
        ++_builds.engine;
    }
    // Sent on each pass that gets this far, even when none of the parts needed rebuilding.
    EngineDisplaySurfaceRecreated(_screen.get());
}

// Only records the wish. The rebuild waits for the end of present(), so the frame being drawn
// finishes on buffers of the old size. Several requests before that present collapse into the last
// one.
void DisplayConnection::requestRenderingResolution(plat::cg::Size size)
{
    _requestedRenderingSize = size;
    _needRecreateSurface = true;
}

// Prepares the frame (resolve and copy to the layer on OpenGL ES), shows it, and only then applies
// a pending resolution request.
void DisplayConnection::present()
{
    OrvexDisplaySurfaceBase* s = _surface.get();
    if (!s)
        return;
    if (IsMetal(s))
    {
        PreparePresentMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
        PresentSurfaceMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
    }
    else
    {
        PreparePresentGLES(static_cast<OrvexDisplaySurfaceGLES*>(s));
        PresentSurfaceGLES(static_cast<OrvexDisplaySurfaceGLES*>(s));
    }
    if (_needRecreateSurface)
    {
        // Everything but the size is copied from the live surface, so a resolution change does not
        // reset the sample count, color settings or depth choice. framebufferOnly is the exception
        // and goes back to 0.
        RenderingSurfaceParams p;
        p.sampleCount = s->sampleCount;
        p.renderWidth = int32_t(_requestedRenderingSize.width);
        p.renderHeight = int32_t(_requestedRenderingSize.height);
        p.srgbFormat = s->srgbFormat;
        p.extendedRange = s->extendedRange;
        p.framebufferOnly = 0;
        p.noDepthStencil = s->noDepthStencil;
        // Taken from the cache in use, not from the stored flag. On OpenGL ES a cache that could
        // not be created therefore turns into a request for an ordinary texture.
        p.renderToVideoTexture = s->videoTextureCache != nullptr;
        recreateSurface(p);
        _needRecreateSurface = false;
        // The pointer s is still good, since recreateSurface keeps an existing record. The request
        // is replaced by the size actually used: -1 by -1 on a 1170 by 2532 layer reads back as
        // 1170 by 2532.
        _requestedRenderingSize = {double(s->renderWidth), double(s->renderHeight)};
    }
}

// Does nothing for a display that already has its layer or framebuffer, so resolution queries can
// call it each time. Otherwise it builds a surface at system size with default settings, and can
// leave a new window showing on a secondary screen.
void DisplayConnection::ensureRenderable()
{
    if (!_view)
        createView(true);
    OrvexDisplaySurfaceBase* s = _surface.get();
    const bool missing = !s || (IsMetal(s) ? static_cast<OrvexDisplaySurfaceMTL*>(s)->metalLayer == nullptr
                                           : static_cast<OrvexDisplaySurfaceGLES*>(s)->layerFramebuffer == 0);
    if (!missing)
        return;
    RenderingSurfaceParams p;
    // Any value of 0 or below selects the system size in recreateSurface.
    p.renderWidth = p.renderHeight = -1;
    p.noDepthStencil = EngineDisableDepthAndStencil() ? 1 : 0;
    recreateSurface(p);
    // When the surface built belongs to another display, the main display is made ready to draw
    // again: its Metal frame is started, or its GL context is made current. For the main display
    // itself there is nothing to go back to.
    const auto& main = DisplayManager::Instance().mainDisplay();
    OrvexDisplaySurfaceBase* mainSurface = main ? main->surface() : nullptr;
    if (!mainSurface || main.get() == this)
        return;
    if (IsMetal(mainSurface))
        StartFrameMTL(static_cast<OrvexDisplaySurfaceMTL*>(mainSurface));
    else
        ShellMakeEAGLContextCurrent(static_cast<OrvexDisplaySurfaceGLES*>(mainSurface)->eaglContext.get());
}

// Safe to repeat, because an empty record returns at once. The connection, its view and its window
// stay, so a later recreateSurface can build a fresh surface.
void DisplayConnection::destroySurface()
{
    if (!_surface)
        return;
    if (IsMetal(_surface.get()))
    {
        auto* m = static_cast<OrvexDisplaySurfaceMTL*>(_surface.get());
        ReleaseSystemSurfaceMTL(m);
        ReleaseTargetTexturesMTL(m);
        ReleaseDepthStencilMTL(m);
        ReleaseEngineSurfacesMTL(m);
        m->proxyTextures[0] = m->proxyTextures[1] = m->proxyTextures[2] = nullptr;
    }
    else
    {
        auto* g = static_cast<OrvexDisplaySurfaceGLES*>(_surface.get());
        if (g->eaglContext)
        {
            // GL names mean something only in their own context or sharegroup, so the deletions
            // run with this surface's context current. The scope ends before the context itself is
            // given up.
            ScopedCurrentContextGLES scope(g->eaglContext.get());
            ReleaseSystemFramebufferGLES(g);
            ReleaseTargetFramebuffersGLES(g);
            ReleaseDepthbufferGLES(g);
        }
        ReleaseEngineSurfacesGLES(g);
        // The context goes last, and is not left current.
        if (plat::eagl::Context::Current() == g->eaglContext.get())
            ShellMakeEAGLContextCurrent(ShellGetMainEAGLContext());
    }
    _surface.reset();
}

// A display without a surface passes this assertion and gets null, whereas surfaceMTL asserts that
// a surface exists.
OrvexDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    PLAT_ASSERT(!IsMetal(_surface.get()), "_surface->api != apiMetal");
    return static_cast<OrvexDisplaySurfaceGLES*>(_surface.get());
}

OrvexDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    PLAT_ASSERT(_surface && IsMetal(_surface.get()), "_surface->api == apiMetal");
    return static_cast<OrvexDisplaySurfaceMTL*>(_surface.get());
}

// ---------------------------------------------------------------- DisplayManager

DisplayManager::DisplayManager()
{
    // Both observers capture this. They are registered under this as the key, and the destructor
    // removes them by it, so no notification can reach a destroyed manager.
    auto& center = plat::ns::NotificationCenter::Default();
    center.addObserver(this, plat::ui::kScreenDidConnectNotification, nullptr,
                       [this](const plat::ns::Notification& n)
                       {
                           // The notification carries a bare pointer, so the screen list is
                           // searched for the shared pointer that the connection must hold. A
                           // screen not in the list is ignored.
                           for (const auto& screen : plat::ui::Screen::Screens())
                               if (screen.get() == n.object)
                                   screenDidConnect(screen);
                       });
    center.addObserver(this, plat::ui::kScreenDidDisconnectNotification, nullptr,
                       [this](const plat::ns::Notification& n)
                       { screenDidDisconnect(static_cast<const plat::ui::Screen*>(n.object)); });
    // Registers directly instead of through screenDidConnect, so construction sends no display
    // list to the engine. The list goes out on the next explicit update or screen change.
    for (const auto& screen : plat::ui::Screen::Screens())
        registerScreen(screen);
    // Shares the connection held in _displays; null when the main screen is not registered.
    _mainDisplay = display(plat::ui::Screen::Main().get());
}

DisplayManager::~DisplayManager()
{
    plat::ns::NotificationCenter::Default().removeObserver(this);
}

// Also fails if Instance() was called earlier, because that call creates the manager too.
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
    // References obtained from Instance() dangle after this; the next Instance() call builds a new
    // manager from the screens present then.
    InstanceSlot().reset();
}

std::shared_ptr<DisplayConnection> DisplayManager::display(const plat::ui::Screen* screen) const
{
    // Screens are matched by address, so two objects describing the same display would count as
    // different.
    for (const auto& [s, connection] : _displays)
        if (s.get() == screen)
            return connection;
    return nullptr;
}

std::shared_ptr<DisplayConnection> DisplayManager::objectForKeyedSubscript(const void* key, bool isScreen) const
{
    if (!isScreen)
    {
        plat::AssertFail("DisplayManager allows only UIScreen as subscript", __FILE__, __LINE__);
        return nullptr;
    }
    return display(static_cast<const plat::ui::Screen*>(key));
}

void DisplayManager::registerScreen(const std::shared_ptr<plat::ui::Screen>& screen)
{
    if (!screen)
        return;
    auto connection = std::make_shared<DisplayConnection>(screen);
    // Registering a known screen replaces its connection in place and keeps its position. The
    // earlier connection releases its surface once its last owner lets go.
    for (auto& entry : _displays)
        if (entry.first == screen)
        {
            entry.second = connection;
            return;
        }
    _displays.emplace_back(screen, connection);
}

void DisplayManager::updateDisplayListInOrvex()
{
    plat::ui::Screen* list[kMaxDisplaysForEngine];
    int n = 0;
    plat::ui::Screen* main = plat::ui::Screen::Main().get();
    // The main screen takes the first slot if registered, and counts towards the limit: with ten
    // screens the list holds the main one and seven others.
    if (display(main))
        list[n++] = main;
    for (const auto& [screen, connection] : _displays)
        if (screen.get() != main && n < kMaxDisplaysForEngine)
            list[n++] = screen.get();
    EngineSetDisplayList(list, n);
}

void DisplayManager::startFrameRendering()
{
    // IsMetal is false for null, so displays without a surface are skipped along with the OpenGL
    // ES ones.
    for (const auto& [screen, connection] : _displays)
        if (OrvexDisplaySurfaceBase* s = connection->surface(); IsMetal(s))
            StartFrameMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
}

void DisplayManager::endFrameRendering()
{
    for (const auto& [screen, connection] : _displays)
        if (OrvexDisplaySurfaceBase* s = connection->surface(); IsMetal(s))
            EndFrameMTL(static_cast<OrvexDisplaySurfaceMTL*>(s));
}

void DisplayManager::present()
{
    // A copy: presenting never changes the map, but a connection is kept
    // alive for the length of its present whatever happens.
    const auto displays = _displays;
    for (const auto& [screen, connection] : displays)
        if (connection->surface())
            connection->present();
}

void DisplayManager::destroySurfaces()
{
    for (const auto& [screen, connection] : _displays)
        connection->destroySurface();
}

void DisplayManager::screenDidConnect(const std::shared_ptr<plat::ui::Screen>& screen)
{
    // The connection must exist before the list is sent, because the list is built from _displays.
    registerScreen(screen);
    updateDisplayListInOrvex();
}

void DisplayManager::screenDidDisconnect(const plat::ui::Screen* screen)
{
    for (auto it = _displays.begin(); it != _displays.end(); ++it)
    {
        if (it->first.get() != screen)
            continue;
        // The engine is told about both buffers while they still exist, since destroying the
        // connection releases its surface.
        if (OrvexDisplaySurfaceBase* s = it->second->surface())
            EngineDetachSurfaces(s->renderColorBuffer, s->renderDepthBuffer);
        // Keeps the connection alive past the erase so that it can be compared with _mainDisplay.
        // Leaving the loop drops this reference, which normally destroys the surface before the
        // new list goes to the engine. The break is also required because the erase invalidates
        // the iterator.
        const std::shared_ptr<DisplayConnection> gone = it->second;
        _displays.erase(it);
        if (gone == _mainDisplay)
            _mainDisplay.reset();
        break;
    }
    updateDisplayListInOrvex();
}

// ---------------------------------------------------------------- C functions for the engine

extern "C" void ShellDestroyDisplaySurfaces(void)
{
    DisplayManager::Instance().destroySurfaces();
}

extern "C" OrvexDisplaySurfaceBase* ShellGetMainDisplaySurface(void)
{
    // The returned pointer is borrowed from the connection and dies with destroySurface, so
    // callers fetch it again instead of storing it. It is null until a surface has been created.
    const auto& main = DisplayManager::Instance().mainDisplay();
    return main ? main->surface() : nullptr;
}

extern "C" plat::mtl::CommandQueue* ShellGetMainSurfaceCommandQueue(void)
{
    OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    return s && IsMetal(s) ? static_cast<OrvexDisplaySurfaceMTL*>(s)->renderQueue.get() : nullptr;
}

extern "C" plat::mtl::CommandQueue* ShellGetMainSurfaceSecondCommandQueue(void)
{
    OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    return s && IsMetal(s) ? static_cast<OrvexDisplaySurfaceMTL*>(s)->presentQueue.get() : nullptr;
}

extern "C" RenderSurfaceBase* ShellGetMainSurface(void)
{
    OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    return s ? s->renderColorBuffer : nullptr;
}

// Returns the depth buffer surface, the partner of the color surface from ShellGetMainSurface.
extern "C" RenderSurfaceBase* ShellGetMainSurfaceLayer(void)
{
    OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    return s ? s->renderDepthBuffer : nullptr;
}

// Points the engine at the main display's color and depth surfaces under either API. Nothing
// happens before the first surface is built.
extern "C" void ShellAcquireDrawableMetal(void)
{
    if (OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface())
        EngineSetRenderTargets(s->renderColorBuffer, s->renderDepthBuffer);
}

extern "C" int ShellGetDisplayCount(void)
{
    return int(DisplayManager::Instance().displayCount());
}

namespace
{
// Looking up a screen here may create its view and surface. The raw pointer outlives the local
// shared pointer because the manager's list still owns the connection; it must not be kept across
// a disconnect.
DisplayConnection* RenderableConnection(plat::ui::Screen* screen)
{
    if (!screen)
        return nullptr;
    std::shared_ptr<DisplayConnection> c = DisplayManager::Instance().display(screen);
    if (!c)
        return nullptr;
    c->ensureRenderable();
    return c.get();
}
} // namespace

// Reports the layer's size in pixels. Either output may be null, and both are left untouched when
// the screen is unknown or has no surface, so callers should set them beforehand.
extern "C" void ShellGetDisplaySystemResolution(plat::ui::Screen* screen, int* width, int* height)
{
    DisplayConnection* c = RenderableConnection(screen);
    const OrvexDisplaySurfaceBase* s = c ? c->surface() : nullptr;
    if (!s)
        return;
    if (width)
        *width = int(s->layerWidth);
    if (height)
        *height = int(s->layerHeight);
}

// Differs from the system resolution only when a render size was requested: 585 here against 1170
// there for a half-width target. The outputs follow the same rules.
extern "C" void ShellGetDisplayRenderingResolution(plat::ui::Screen* screen, int* width, int* height)
{
    DisplayConnection* c = RenderableConnection(screen);
    const OrvexDisplaySurfaceBase* s = c ? c->surface() : nullptr;
    if (!s)
        return;
    if (width)
        *width = int(s->renderWidth);
    if (height)
        *height = int(s->renderHeight);
}

extern "C" int ShellIsDisplayPresentDisabled(plat::ui::Screen*)
{
    return 0;
}

// Null under Metal or before the surface exists. ScopedCurrentContextGLES takes null as a request
// to do nothing, so the result can be passed to it directly.
extern "C" plat::eagl::Context* ShellGetMainDisplaySurfaceGLES(void)
{
    OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    if (!s || IsMetal(s))
        return nullptr;
    return static_cast<OrvexDisplaySurfaceGLES*>(s)->eaglContext.get();
}

extern "C" plat::eagl::Context* ShellGetMainDisplaySurfaceGLESForContext(void)
{
    return ShellGetMainDisplaySurfaceGLES();
}

extern "C" void ShellStartFrameRendering(void)
{
    DisplayManager::Instance().startFrameRendering();
}
