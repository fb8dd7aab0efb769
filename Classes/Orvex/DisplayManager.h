#pragma once
// One display connection per screen, the main screen's first. A connection
// holds the screen, its window and view, and the display surface through
// which the engine renders to that screen, rebuilt when the wanted size or
// depth setting changes.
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
}

struct OrvexDisplaySurfaceBase;
struct OrvexDisplaySurfaceGLES;

// What the engine wants of a surface; eight 32-bit integers in this order.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = 0;   // 0 or negative: the system width
    int32_t renderHeight = 0;
    int32_t srgbFormat = 0;
    int32_t extendedRange = 0;
    int32_t framebufferOnly = 0;
    int32_t noDepthStencil = 0;
    int32_t renderToVideoTexture = 0;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(std::shared_ptr<plat::ui::Screen> screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindowAndView(std::shared_ptr<plat::ui::Window> window, std::shared_ptr<plat::ui::View> view);
    // Creates the surface record once, for the selected API.
    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    void present();
    // Releases the surface's GL objects and the record.
    void destroySurface();

    const std::shared_ptr<plat::ui::Screen>& screen() const { return _screen; }
    const std::shared_ptr<plat::ui::Window>& window() const { return _window; }
    const std::shared_ptr<plat::ui::View>& view() const { return _view; }
    plat::cg::Size screenSize() const { return _screenSize; }
    OrvexDisplaySurfaceBase* surface() const;
    OrvexDisplaySurfaceGLES* surfaceGLES() const;
    // How many times the system framebuffer was (re)built (tests).
    int systemBuilds() const { return _systemBuilds; }

private:
    std::shared_ptr<plat::ui::Screen> _screen;
    std::shared_ptr<plat::ui::Window> _window;
    std::shared_ptr<plat::ui::View> _view;
    plat::cg::Size _screenSize;
    std::unique_ptr<OrvexDisplaySurfaceGLES> _surface;
    int _systemBuilds = 0;
};

class DisplayManager
{
public:
    // Creates the instance; a second call is an assertion failure.
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the instance (between in-process tests).
    static void Reset();

    const std::shared_ptr<DisplayConnection>& mainDisplay() const { return _mainDisplay; }
    size_t displayCount() const { return _displays.size(); }
    void startFrameRendering() {}
    void endFrameRendering() {}
    void present();
    void destroySurfaces();

private:
    DisplayManager();
    std::vector<std::pair<plat::ui::Screen*, std::shared_ptr<DisplayConnection>>> _displays;
    std::shared_ptr<DisplayConnection> _mainDisplay;
};

// The screen's native scale, 1 when it reports none.
float ScreenNativeScale(const plat::ui::Screen& screen);
