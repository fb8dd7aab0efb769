/*
 * Runs the application without a window on a virtual clock, so time passes only as fast as ticks
 * are worked through. The constructor installs the clock, the GL choice and the present handlers
 * in process-wide places, and the destructor takes its hooks out again. prepare opens the script
 * and output files, launch starts the application, and run or runUntil then steps it. Each tick
 * posts its script events to the main run loop, advances refreshes until a display link fires, and
 * records the result.
 */
#include "platform/host/HeadlessHost.h"

#include "platform/core/FrameDrawing.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/DeviceServices.h"
#include "platform/host/FrameCapture.h"
#include "platform/host/PretendedGlVersion.h"
#include "platform/host/ScriptDelivery.h"
#include "platform/mtl/Drawable.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

#include <cinttypes>

namespace plat::host
{
namespace
{
// A tick waits at most this many refreshes for a display link; a link with
// a longer frame interval still fires, it just spans several ticks' worth.
constexpr int kMaxRefreshesPerTick = 64;

// --gl=none: no API initialises, as on a machine without OpenGL ES.
class NoGlHost final : public eagl::GlHost
{
public:
    void* createContext(int, void*) override { return nullptr; }
    void destroyContext(void*) override {}
    // Succeeds only for null, so releasing the current context still works.
    bool makeCurrent(void* context) override { return context == nullptr; }
    void* getProcAddress(const char*) override { return nullptr; }
};

// The platform lays out the key window at the end of each run-loop pass.
void LayOutKeyWindow()
{
    if (auto window = ui::Application::Shared().keyWindow())
        window->layoutIfNeeded();
}

const char* StateName(ui::ApplicationState s)
{
    switch (s)
    {
    case ui::ApplicationState::Active:
        return "active";
    case ui::ApplicationState::Inactive:
        return "inactive";
    case ui::ApplicationState::Background:
        return "background";
    }
    return "?";
}
} // namespace

HeadlessHost::HeadlessHost(const HostConfig& config) : m_Config(config)
{
    HostConfig::SetCurrent(m_Config);
    m_Clock = std::make_shared<darwin::VirtualClock>(60);
    darwin::SetClock(m_Clock);
    darwin::MarkMainThread();
    // Must agree with the rate given to the virtual clock above, or links would fire at the wrong
    // times.
    ca::SetDisplayRefreshRate(60);
    frameworks::SetPresent(m_Config.frameworks);
    ns::Bundle::ResetMain();
    ns::UserDefaults::ResetStandard();
    ui::Screen::ResetScreens();
    if (m_Config.gl == GlMode::None)
        eagl::SetGlHost(std::make_shared<NoGlHost>());
    // A negative major version means that no version is pretended.
    if (m_Config.glMajorVersion >= 0)
        PretendGlVersion(m_Config.glMajorVersion, m_Config.glMinorVersion);
    // A capture the script asks for is delivered before the tick's frame
    // runs, so the frame it names is drawn whatever its tick.
    if (m_Config.drawEvery > 1)
        SetFrameDrawQuery([this] { return (m_Tick - 1) % m_Config.drawEvery == 0 || !m_CaptureName.empty(); });
    eagl::Context::SetPresentHandler(
        [this](eagl::Context&, uint32_t rb, int w, int h)
        {
            ++m_Presents;
            // With captureEvery 10, presents 1, 11 and 21 are captured. One present can be both
            // named and periodic, and is then written to two files.
            const bool named = !m_CaptureName.empty(), every = (m_Presents - 1) % m_Config.captureEvery == 0;
            if (m_Config.captureDir.empty() || (!named && !every))
                return;
            std::vector<uint8_t> pixels;
            // A failed read leaves the capture name set, so the next present tries again.
            if (!eagl::ReadRenderbufferPixels(rb, w, h, &pixels))
                return;
            if (named)
            {
                if (WritePng(m_Config.captureDir + "/" + m_CaptureName + ".png", w, h, pixels, true))
                    ++m_Captures;
                // Cleared even if the write failed, so one request does not go on to later frames.
                m_CaptureName.clear();
            }
            if (!every)
                return;
            char name[64];
            // Present 42 becomes frame-000042.png, so the files sort in present order.
            std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", m_Presents);
            if (WritePng(m_Config.captureDir + name, w, h, pixels, true))
                ++m_Captures;
        });
    // Metal presents are counted and captured alike, from the drawable's
    // texture (row 0 is its top row).
    m_Services = std::make_unique<DeviceServices>(
        [this](const mtl::Drawable& d)
        {
            ++m_Presents;
            const bool named = !m_CaptureName.empty(), every = (m_Presents - 1) % m_Config.captureEvery == 0;
            // The present is already counted here, even when there is nothing to capture.
            if (m_Config.captureDir.empty() || (!named && !every) || !d.texture())
                return;
            std::vector<uint8_t> pixels;
            if (!ReadDrawablePixels(d, &pixels))
                return;
            if (named)
            {
                if (WritePng(m_Config.captureDir + "/" + m_CaptureName + ".png", int(d.texture()->width()),
                             int(d.texture()->height()), pixels, false))
                    ++m_Captures;
                m_CaptureName.clear();
            }
            if (!every)
                return;
            char name[64];
            std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", m_Presents);
            if (WritePng(m_Config.captureDir + name, int(d.texture()->width()), int(d.texture()->height()), pixels,
                         false))
                ++m_Captures;
        });
}

HeadlessHost::~HeadlessHost()
{
    // The present handler and the draw query hold this, so they must be gone before the host is.
    eagl::Context::SetPresentHandler(nullptr);
    SetFrameDrawQuery(nullptr);
    if (m_Config.gl == GlMode::None)
        eagl::SetGlHost(nullptr);
    if (m_Config.glMajorVersion >= 0)
        PretendGlVersion(-1, 0);
    if (m_Trace)
        std::fclose(m_Trace);
    darwin::SetClock(nullptr);
}

bool HeadlessHost::prepare(std::string* error)
{
    if (!m_Config.script.empty() && !m_Script.load(m_Config.script, error))
        return false;
    if (!m_Config.captureDir.empty() && !ns::FileManager::CreateDirectories(m_Config.captureDir))
    {
        *error = "cannot create capture folder " + m_Config.captureDir;
        return false;
    }
    if (!m_Config.trace.empty())
    {
        m_Trace = std::fopen(m_Config.trace.c_str(), "wb");
        if (!m_Trace)
        {
            *error = "cannot write trace " + m_Config.trace;
            return false;
        }
    }
    if (!m_Config.frameTimes.empty() && !m_FrameTimes.open(m_Config.frameTimes, error))
        return false;
    return true;
}

bool HeadlessHost::launch(const std::string& delegateClassName, std::map<std::string, std::any> launchOptions)
{
    if (!ui::Application::Shared().launch(delegateClassName, std::move(launchOptions)))
        return false;
    // One pass runs what the launch queued, and the layout follows it as it does in every tick.
    ns::RunLoop::Main().runOnce();
    LayOutKeyWindow();
    return true;
}

void HeadlessHost::touch(int finger, int phase, cg::Point p)
{
    // Queued rather than called, so the touch is handled in the next run-loop pass, like scripted
    // input.
    ns::RunLoop::Main().postInput([finger, phase, p]
                                  { ui::Application::Shared().handleTouch(finger, ui::TouchPhase(phase), p); });
}

void HeadlessHost::deliver(const ScriptEvent& e)
{
    // Captures belong to the host: the name only waits here until a present picks it up.
    if (e.kind == ScriptEvent::Kind::Capture)
        m_CaptureName = e.text;
    else
        DeliverScriptEvent(e);
}

void HeadlessHost::postScriptEvents(int64_t tick)
{
    // Both kinds of event in script line order.
    std::vector<ScriptEvent> app = m_Script.eventsAt(tick);
    std::vector<DeviceEvent> device = m_Script.deviceEventsAt(tick);
    size_t a = 0, d = 0;
    while (a < app.size() || d < device.size())
    {
        if (d == device.size() || (a < app.size() && app[a].line < device[d].line))
            ns::RunLoop::Main().postInput([this, e = app[a++]] { deliver(e); });
        else
            ns::RunLoop::Main().postInput([e = device[d++]] { DeliverDeviceEvent(e); });
    }
}

void HeadlessHost::runTicks(int64_t count)
{
    ns::RunLoop& loop = ns::RunLoop::Main();
    // Termination is checked before each tick, so the tick in which the application quits is still
    // finished and traced.
    for (int64_t i = 0; i < count && !ui::Application::Shared().isTerminating(); ++i)
    {
        m_FrameTimes.begin();
        ++m_Tick;
        m_Services->beginTick(m_Tick);
        // The script moves to this tick before its events are asked for.
        m_Script.advance(m_Tick);
        postScriptEvents(m_Tick);
        int64_t firesBefore = ca::DisplayLink::TotalFires();
        for (int r = 0; r < kMaxRefreshesPerTick; ++r)
        {
            m_Clock->AdvanceRefreshes(1);
            loop.runOnce();
            // Layout comes after the queued input and before the refresh, so display-link
            // callbacks find the views laid out.
            LayOutKeyWindow();
            loop.refresh();
            // A link that fires on every second refresh makes a tick of two refreshes, or 2/60 s
            // of virtual time. With no active link, one refresh is enough.
            if (ca::DisplayLink::TotalFires() != firesBefore || ca::DisplayLink::ActiveCount() == 0)
                break;
        }
        // Closed before the trace is written, so the cost of tracing stays out of the tick's time.
        m_FrameTimes.end(m_Tick, m_Presents);
        writeTrace();
    }
}

// The condition is tested before each tick and once more after the last, so a maxTicks of 0 just
// returns its present value.
bool HeadlessHost::runUntil(const std::function<bool()>& done, int64_t maxTicks)
{
    for (int64_t i = 0; i < maxTicks; ++i)
    {
        if (done())
            return true;
        runTicks(1);
    }
    return done();
}

int HeadlessHost::run()
{
    // A negative frame count means no limit; the run then ends only when the application
    // terminates.
    while (!ui::Application::Shared().isTerminating() && (m_Config.frames < 0 || m_Tick < m_Config.frames))
        runTicks(1);
    if (std::string waiting = m_Script.pendingWait(); !waiting.empty())
        std::fprintf(stderr, "script: the run ended while %s\n", waiting.c_str());
    if (m_Config.terminateAtEnd)
        terminate();
    return 0;
}

void HeadlessHost::terminate()
{
    ui::Application::Shared().terminate();
    // The files stay open until the host is destroyed, so flushing makes the lines readable now.
    if (m_Trace)
        std::fflush(m_Trace);
    m_FrameTimes.flush();
}

void HeadlessHost::writeTrace()
{
    if (!m_Trace)
        return;
    ui::Application& app = ui::Application::Shared();
    std::fprintf(m_Trace,
                 "{\"tick\":%" PRId64 ",\"refreshes\":%" PRId64 ",\"presents\":%" PRId64
                 ",\"touches\":%zu,\"state\":\"%s\"",
                 m_Tick, m_Clock->Refreshes(), m_Presents, app.activeTouchCount(), StateName(app.state()));
    if (m_TraceExtra)
    {
        // The extra text follows a comma inside the open object, so it must be bare JSON members;
        // an empty string adds nothing.
        std::string extra = m_TraceExtra();
        if (!extra.empty())
            std::fprintf(m_Trace, ",%s", extra.c_str());
    }
    std::fputs("}\n", m_Trace);
}
} // namespace plat::host
