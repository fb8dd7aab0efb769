// The rendering side of the application delegate: the rendering-API choice,
// the display link that runs one engine frame per tick, input pumping after
// a frame, and the C functions with which the graphics device reaches the
// shell.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalSurface.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/darwin/Clock.h"
#include "platform/eagl/Context.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/mtl/Device.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"

#include <memory>
#include <string>

namespace
{
// The API choice and what was opened for it, shared by the selection code, the controller's
// methods and the C getters below. The getters that return raw pointers lend objects owned here.
struct RenderingState
{
    int selectedApi = apiNone;
    // Separate from selectedApi, because a selection that found no usable API also leaves apiNone
    // there.
    bool selected = false;
    std::shared_ptr<plat::eagl::Context> mainContext;
    std::shared_ptr<plat::ns::Bundle> metalBundle;
    std::shared_ptr<plat::mtl::Device> metalDevice;
    // Set once processTouchEvents has chosen inputMode and inputDate, which then stay the same for
    // later frames.
    bool inputModeFixed = false;
    std::string inputMode;
    double inputDate = 0;
};

// Kept for the life of the process and never destroyed: the GL host under
// the context may already be gone when static destructors run.
RenderingState& Rendering()
{
    static RenderingState* s_State = new RenderingState();
    return *s_State;
}

bool TryOpenGLES(int api)
{
    Rendering().mainContext = CreateContextGLES(nullptr, api);
    return Rendering().mainContext != nullptr;
}

// Loads the framework, then asks it for a device. A missing framework, a missing function or a
// null device gives false, and selectRenderingAPI goes on to the next candidate.
bool TryMetal()
{
    RenderingState& r = Rendering();
    r.metalBundle = plat::ns::Bundle::WithPath("/System/Library/Frameworks/Metal.framework");
    if (!r.metalBundle)
        return false;
    r.metalBundle->load();
    // Looked up by name in the running program, as the function exists
    // only while the framework is loaded.
    plat::mtl::CreateDeviceFn create = plat::mtl::LookUpFunction("MTLCreateSystemDefaultDevice");
    r.metalDevice = create ? create() : nullptr;
    if (!r.metalDevice)
    {
        r.metalBundle->unload();
        return false;
    }
    return true;
}
} // namespace

// Tries the engine's allowed APIs in the order given and keeps the first that opens. With Metal
// listed before OpenGL ES 3 on a system older than iOS 8, Metal is passed over without a load and
// ES 3 is tried next. If none opens, selectedApi stays apiNone.
void OrvexAppController::selectRenderingAPI()
{
    RenderingState& r = Rendering();
    if (r.selected)
        plat::AssertFail("[OrvexAppController selectRenderingApi] called twice", __FILE__, __LINE__);
    r.selected = true;
    int allowed[3] = {0, 0, 0};
    int count = EngineListAllowedRenderingAPIs(3, allowed);
    // The array has room for three, so a larger reported count must not drive the loop past its
    // end.
    if (count > 3)
        count = 3;
    for (int i = 0; i < count; ++i)
    {
        const int api = allowed[i];
        bool ok = false;
        if (api == apiOpenGLES2)
            ok = TryOpenGLES(apiOpenGLES2);
        else if (api == apiOpenGLES3)
            ok = g_ShellFlags.ios70OrNewer && TryOpenGLES(apiOpenGLES3);
        else if (api == apiMetal)
            ok = g_ShellFlags.ios80OrNewer && TryMetal();
        if (ok)
        {
            r.selectedApi = api;
            return;
        }
    }
}

int OrvexAppController::renderingAPI() const
{
    if (!Rendering().selected)
        plat::AssertFail("[OrvexAppController renderingAPI] called before [OrvexAppController selectRenderingApi]",
                         __FILE__, __LINE__);
    return Rendering().selectedApi;
}

void OrvexAppController::createDisplayLink()
{
    _displayLink = plat::ca::DisplayLink::Create([this](plat::ca::DisplayLink&) { repaintDisplayLink(); });
    // -1 selects the engine's own target rate. The link must already be stored in _displayLink, or
    // the interval would not be applied to it.
    callbackFramerateChange(-1);
    _displayLink->addToRunLoop(plat::ns::kRunLoopCommonModes);
}

void OrvexAppController::destroyDisplayLink()
{
    if (_displayLink)
        _displayLink->invalidate();
    _displayLink.reset();
}

void OrvexAppController::repaintDisplayLink()
{
    // Held: the engine may destroy the link from inside the frame (quit).
    std::shared_ptr<plat::ca::DisplayLink> link = _displayLink;
    // processTouchEvents runs the run loop inside this tick, and the link is registered in the
    // common modes; unpaused, it could fire again and start a frame within a frame.
    if (link)
        link->setPaused(true);
    if (!g_ShellFlags.didResignActive)
    {
        repaint();
        processTouchEvents();
    }
    // destroyDisplayLink may have invalidated the link during the frame. The local pointer keeps
    // the object alive for this check, and an invalid link is not resumed.
    if (link && link->isValid())
        link->setPaused(false);
}

// Orientation and surface changes are settled before the engine draws, so the frame goes to a
// surface of the current size. A paused engine still gets these steps, but no frame.
void OrvexAppController::repaint()
{
    checkOrientationRequest();
    if (_orvexView)
        _orvexView->recreateRenderingSurfaceIfNeeded();
    EngineBeforeRepaint();
    if (!EngineIsPausedByApplication())
        RunOneFrame();
}

void OrvexAppController::processTouchEvents()
{
    if (!g_ShellFlags.inputPumpingEnabled || plat::ui::Application::Shared().isIgnoringInteractionEvents())
        return;
    RenderingState& r = Rendering();
    if (!r.inputModeFixed)
    {
        // The date is taken on the first call and kept. On later frames it already lies in the
        // past, so the run loop handles input that is waiting and does not block for more.
        r.inputModeFixed = true;
        r.inputMode = g_ShellFlags.ios90OrNewer ? plat::ns::kRunLoopDefaultMode : plat::ns::kRunLoopCommonModes;
        r.inputDate = plat::darwin::WallTime();
    }
    plat::ns::RunLoop::Main().acceptInputForModeBeforeDate(r.inputMode, r.inputDate);
}

void OrvexAppController::callbackGfxInited()
{
    if (Rendering().selectedApi == apiMetal)
        CheckMetalFeatures();
    else
        InitRenderingGLES();
    g_ShellFlags.graphicsInited = true;
    // Gives a subclass the chance to set _renderDelegate; it has to come before the delegate is
    // told about the surface below.
    shouldAttachRenderDelegate();
    // The main display's record exists from here (the graphics device's
    // start builds it), so the render delegate sees the surface it follows.
    const auto& main = DisplayManager::Instance().mainDisplay();
    if (main)
        main->initRendering();
    if (_renderDelegate && _renderDelegate->respondsTo(kSelMainDisplayInited))
        _renderDelegate->mainDisplayInited(main ? main->surface() : nullptr);
    if (_orvexView)
        _orvexView->recreateRenderingSurface();
    if (OrvexDisplaySurfaceBase* surface = main ? main->surface() : nullptr)
        surface->allowPresentHook = 1;
}

// Drops the present while a frame is run unpresented or the application is inactive; the engine's
// frame itself is not stopped here.
void OrvexAppController::callbackPresent(const void*)
{
    if (g_ShellFlags.skipPresent || g_ShellFlags.didResignActive)
        return;
    DisplayManager::Instance().present();
}

void OrvexAppController::callbackFramerateChange(int frameRate)
{
    if (frameRate <= 0)
        frameRate = EngineTargetFrameRate();
    // Screen refreshes per frame, on a base of 60: 30 gives 2, 45 gives 1 after truncation, and
    // 120 gives 0, which is raised to 1 before it reaches the link.
    const int interval = frameRate > 0 ? int(60.0 / frameRate) : 1;
    // Input is pumped after a frame only when frames come at every refresh and there is more than
    // one processor. At 30 frames per second the interval is 2, so processTouchEvents returns at
    // once.
    g_ShellFlags.inputPumpingEnabled = interval <= 1 && ShellGetProcessorCount() > 1;
    if (_displayLink)
        _displayLink->setFrameInterval(interval < 1 ? 1 : interval);
}

bool OrvexAppController::paused() const
{
    return EngineIsPausedByApplication();
}

void OrvexAppController::setPaused(bool paused)
{
    OrvexPause(paused ? 1 : 0);
}

void RunOneFrame()
{
    const auto& main = DisplayManager::Instance().mainDisplay();
    OrvexDisplaySurfaceBase* surface = main ? main->surface() : nullptr;
    // The named object lives until the function returns, so the scope covers both the input step
    // and the frame.
    ScopedCurrentContextGLES scope(surface);
    EngineFrameInput();
    EngineRunFrame();
}

void RunOneFrameUnpresented()
{
    g_ShellFlags.skipPresent = true;
    if (!EngineIsPausedByApplication())
    {
        RunOneFrame();
        // callbackPresent reads skipPresent when a present arrives, so rendering must finish
        // before the flag is cleared; otherwise a late present could still reach the display.
        EngineWaitForRendering();
    }
    g_ShellFlags.skipPresent = false;
}

// Forgets the API choice and the main context (between in-process tests).
void ResetRenderingStateForTests()
{
    // Assigns over the existing object, so references from Rendering() stay valid while the old
    // context, bundle and device references are released.
    Rendering() = RenderingState{};
}

// ---------------------------------------------------------------- C entry points

extern "C" void ShellNotifyGfxInited(void)
{
    if (OrvexAppController* app = GetAppController())
        app->callbackGfxInited();
}

extern "C" void ShellPresent(const void* frameStats)
{
    if (OrvexAppController* app = GetAppController())
        app->callbackPresent(frameStats);
}

extern "C" void ShellInitRendering(void)
{
    if (OrvexAppController* app = GetAppController())
        if (app->mainDisplay())
            app->mainDisplay()->initRendering();
}

extern "C" plat::ns::Bundle* ShellGetMetalBundle(void)
{
    return Rendering().metalBundle.get();
}

extern "C" void* ShellGetMetalDevice(void)
{
    return Rendering().metalDevice.get();
}

std::shared_ptr<plat::mtl::Device> GetShellMetalDevice()
{
    return Rendering().metalDevice;
}

std::shared_ptr<plat::eagl::Context> GetShellMainEAGLContextShared()
{
    return Rendering().mainContext;
}

extern "C" plat::eagl::Context* ShellGetMainEAGLContext(void)
{
    return Rendering().mainContext.get();
}

// Unlike renderingAPI(), this does not assert when called before the selection; it then returns
// apiNone.
extern "C" int OrvexSelectedRenderingAPI(void)
{
    return Rendering().selectedApi;
}

extern "C" void ShellEndFrameRendering(void)
{
    DisplayManager::Instance().endFrameRendering();
}
