#pragma once
// One display connection per connected screen, the main screen's first. A
// connection holds the screen, its window and view, and the display
// surface (OpenGL ES or Metal) through which the engine renders to that
// screen, rebuilt when the wanted size, sample count, depth setting or
// texture-cache use changes. The manager follows screens connecting and
// disconnecting and tells the engine the list of screens.
#include "platform/coregraphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat::ui
{
class Screen;
class View;
class Window;
} // namespace plat::ui

struct OrvexDisplaySurfaceBase;
struct OrvexDisplaySurfaceGLES;
struct OrvexDisplaySurfaceMTL;

// What the engine wants of a surface; eight 32-bit integers in this order.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = 0; // 0 or negative: the system width
    int32_t renderHeight = 0;
    int32_t srgbFormat = 0;
    int32_t extendedRange = 0;
    int32_t framebufferOnly = 0;
    int32_t noDepthStencil = 0;
    int32_t renderToVideoTexture = 0;
};

// How often each part of a surface was built (tests read these).
struct SurfaceBuildCounts
{
    int system = 0;
    int target = 0;
    int depth = 0;
    int engine = 0;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(std::shared_ptr<plat::ui::Screen> screen);
    // Releases the surface (system, target, depth, engine surfaces), the
    // view and the window.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindowAndView(std::shared_ptr<plat::ui::Window> window, std::shared_ptr<plat::ui::View> view);
    // A window and view on this (non-main) screen: a rendering view when
    // `useForRendering`; shown now unless told otherwise.
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    // Creates the surface record once, for the selected API.
    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    // Applied after the next present of this display.
    void requestRenderingResolution(plat::cg::Size size);
    void present();
    // Makes sure the display can render: a view, and a surface at the
    // system size (for the engine's resolution questions).
    void ensureRenderable();
    // Releases the surface record and everything built on it.
    void destroySurface();

    const std::shared_ptr<plat::ui::Screen>& screen() const { return _screen; }
    const std::shared_ptr<plat::ui::Window>& window() const { return _window; }
    const std::shared_ptr<plat::ui::View>& view() const { return _view; }
    plat::cg::Size screenSize() const { return _screenSize; }
    plat::cg::Size requestedRenderingSize() const { return _requestedRenderingSize; }
    bool needRecreateSurface() const { return _needRecreateSurface; }
    OrvexDisplaySurfaceBase* surface() const { return _surface.get(); }
    // The surface as the other kind is an assertion failure.
    OrvexDisplaySurfaceGLES* surfaceGLES() const;
    OrvexDisplaySurfaceMTL* surfaceMTL() const;
    const SurfaceBuildCounts& buildCounts() const { return _builds; }

private:
    bool _needRecreateSurface = false;
    plat::cg::Size _requestedRenderingSize{-1, -1};
    std::shared_ptr<plat::ui::Screen> _screen;
    std::shared_ptr<plat::ui::Window> _window;
    std::shared_ptr<plat::ui::View> _view;
    plat::cg::Size _screenSize;
    std::unique_ptr<OrvexDisplaySurfaceBase> _surface;
    SurfaceBuildCounts _builds;
};

class DisplayManager
{
public:
    // Creates the instance; a second call is an assertion failure.
    static void Initialize();
    // The instance, created on first use.
    static DisplayManager& Instance();
    // Drops the instance (between in-process tests).
    static void Reset();
    ~DisplayManager();

    const std::shared_ptr<DisplayConnection>& mainDisplay() const { return _mainDisplay; }
    size_t displayCount() const { return _displays.size(); }
    // The connection of a screen; null when it has none.
    std::shared_ptr<DisplayConnection> display(const plat::ui::Screen* screen) const;
    bool displayAvailable(const plat::ui::Screen* screen) const { return display(screen) != nullptr; }
    // A value that is not a screen raises the platform's subscript error.
    std::shared_ptr<DisplayConnection> objectForKeyedSubscript(const void* key, bool isScreen) const;
    void registerScreen(const std::shared_ptr<plat::ui::Screen>& screen);
    // The main screen first, then the others in map order, at most 8.
    void updateDisplayListInOrvex();
    template <typename F> void enumerateDisplaysWithBlock(F&& f) const
    {
        for (const auto& entry : _displays)
            if (entry.second->surface())
                f(*entry.second);
    }
    void startFrameRendering();
    void endFrameRendering();
    void present();
    // Destroys every connection's surface (shut-down).
    void destroySurfaces();

    void screenDidConnect(const std::shared_ptr<plat::ui::Screen>& screen);
    void screenDidDisconnect(const plat::ui::Screen* screen);

private:
    DisplayManager();
    std::vector<std::pair<std::shared_ptr<plat::ui::Screen>, std::shared_ptr<DisplayConnection>>> _displays;
    std::shared_ptr<DisplayConnection> _mainDisplay;
};

// The screen's native scale: 1 when it is 0 or not a number.
float ScreenNativeScale(const plat::ui::Screen& screen);
