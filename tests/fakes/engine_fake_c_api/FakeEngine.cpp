/*
 * Answers the engine's C functions for tests without running an engine. Calls enter through the
 * extern "C" functions, which append text to the list behind Calls(), return values the test has
 * put in Get(), or leave pointers, sizes and counters in Observed(). Two of them call back:
 * PlayerStartupGraphics can raise ShellNotifyGfxInited and EngineRunFrame can raise ShellPresent.
 * Surfaces are real heap objects, made through FakeSurface and freed by EngineDestroySurface, with
 * a live count kept between the two. The state is process-wide, so it carries over from test to
 * test until Reset() is called.
 */
#include "tests/fakes/engine_fake_c_api/FakeEngine.h"

#include "Classes/ShellApi.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/platform-ios/EngineShellApi.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace fake_engine
{
// Last size given to EngineSetScreenSize, used as the fallback in EngineRequestedRenderingSize. It
// is 0 by 0 before the first such call and again after Reset().
int s_ScreenWidth = 0, s_ScreenHeight = 0;
namespace
{


void Record(const std::string& call)
{
    Calls().push_back(call);
}

// Puts the argument in brackets, so OrvexPause with 1 is logged as "OrvexPause(1)". Tests that
// compare whole entries depend on this exact form.
void Record(const std::string& name, long long value)
{
    Calls().push_back(name + "(" + std::to_string(value) + ")");
}
}

// The object is built on first use and handed out by reference, so a change the test makes is seen
// by the next engine call. Nothing here locks: the test and the code under test must not use it
// from two threads at once.
Answers& Get()
{
    static Answers s_Answers;
    return s_Answers;
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Returns copies in call order. The match is on plain text, so "EngineStoreGyroRate" also picks up
// "EngineStoreGyroRateUnbiased", while "EngineTouchesBegan(" with its bracket pins one function.
// An empty prefix returns the whole log.
std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& c : Calls())
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

Seen& Observed()
{
    static Seen s_Seen;
    return s_Seen;
}

void Reset()
{
    Calls().clear();
    Get() = Answers{};
    // Surfaces made before the reset may be destroyed after it. If the count went back to 0 here,
    // such a destroy would take it to -1, so the live count is the one value carried across.
    const int live = Observed().liveSurfaces;
    Observed() = Seen{};
    Observed().liveSurfaces = live;
    s_ScreenWidth = s_ScreenHeight = 0;
}
}

using fake_engine::Record;

void InitializeTimeBase()
{
    Record("InitializeTimeBase");
}

extern "C" {
void PlayerReadBootConfigAndArguments(int argc, const char* const*)
{
    Record("PlayerReadBootConfigAndArguments", argc);
}
void PlayerStartupNoGraphics(const char*)
{
    Record("PlayerStartupNoGraphics");
}
void PlayerStartupGraphics(void)
{
    Record("PlayerStartupGraphics");
    // The call is logged before the callback, so the startup entry comes ahead of whatever the
    // shell calls in response.
    if (fake_engine::Get().notifyGfxInitedOnStartup)
        ShellNotifyGfxInited();
}
void PlayerStartFirstScene(void)
{
    Record("PlayerStartFirstScene");
}
void PlayerShutdown(void)
{
    Record("PlayerShutdown");
}
void EngineFrameInput(void)
{
    Record("EngineFrameInput");
}
void EngineRunFrame(void)
{
    Record("EngineRunFrame");
    if (fake_engine::Get().presentInFrame)
        ShellPresent(nullptr);
}
void EngineBeforeRepaint(void)
{
    Record("EngineBeforeRepaint");
}
void OrvexPause(int paused)
{
    Record("OrvexPause", paused);
    // Stored among the answers, so EngineIsPausedByApplication reports the test's preset or the
    // last OrvexPause, whichever came later. Any non-zero value counts as paused, while the log
    // keeps the raw number.
    fake_engine::Get().pausedByApplication = paused != 0;
}
bool EngineIsPausedByApplication(void)
{
    return fake_engine::Get().pausedByApplication;
}
void EnginePrepareForPause(void)
{
    Record("EnginePrepareForPause");
}
void EnginePrepareForResume(void)
{
    Record("EnginePrepareForResume");
}
void EngineNotifyFocusChanged(int focused)
{
    Record("EngineNotifyFocusChanged", focused);
}
void EngineNotifyLowMemory(void)
{
    Record("EngineNotifyLowMemory");
}
int EngineAppInBackgroundBehavior(void)
{
    return fake_engine::Get().appInBackgroundBehavior;
}
int EngineTargetFrameRate(void)
{
    return fake_engine::Get().targetFrameRate;
}
void EngineInstallLogHandler(EngineLogHandler)
{
    Record("EngineInstallLogHandler");
}
void EngineQueueLocalNotification(const char* notification)
{
    // A std::string cannot be built from a null pointer, so null is logged like an empty text:
    // "EngineQueueLocalNotification()".
    Record(std::string("EngineQueueLocalNotification(") + (notification ? notification : "") + ")");
}
const char* EngineLaunchStoryboardName(void)
{
    Record("EngineLaunchStoryboardName");
    return nullptr;
}
void EngineTouchesBegan(const plat::ui::TouchSet* touches, const plat::ui::Event*)
{
    // A null set is logged as -1, which keeps it apart from an empty set, logged as 0. The other
    // three touch functions follow the same rule.
    Record("EngineTouchesBegan", touches ? (long long)touches->size() : -1);
}
void EngineTouchesMoved(const plat::ui::TouchSet* touches, const plat::ui::Event*)
{
    Record("EngineTouchesMoved", touches ? (long long)touches->size() : -1);
}
void EngineTouchesEnded(const plat::ui::TouchSet* touches, const plat::ui::Event*)
{
    Record("EngineTouchesEnded", touches ? (long long)touches->size() : -1);
}
void EngineTouchesCancelled(const plat::ui::TouchSet* touches, const plat::ui::Event*)
{
    Record("EngineTouchesCancelled", touches ? (long long)touches->size() : -1);
}
void EngineSetViewTouchMode(plat::ui::View*, int mode)
{
    Record("EngineSetViewTouchMode", mode);
}
int EngineListAllowedRenderingAPIs(int capacity, int* outCodes)
{
    const auto& apis = fake_engine::Get().allowedApis;
    // The result is the number of codes written, not the number available: with three allowed APIs
    // and a capacity of 2, two are copied and 2 is returned.
    int n = std::min<int>(capacity, int(apis.size()));
    for (int i = 0; i < n; ++i)
        outCodes[i] = apis[i];
    return n;
}
// Leaves no entry in the log; tests read the values from Observed(). The orientation is also what
// EngineRequestedOrientation falls back to later.
int EngineSetScreenSize(int width, int height, int orientation)
{
    fake_engine::s_ScreenWidth = width;
    fake_engine::s_ScreenHeight = height;
    auto& seen = fake_engine::Observed();
    seen.lastScreenWidth = width;
    seen.lastScreenHeight = height;
    seen.lastScreenOrientation = orientation;
    return orientation;
}
void EngineRequestedRenderingSize(int* width, int* height)
{
    const auto& a = fake_engine::Get();
    // Each axis falls back on its own: with requestedWidth 800, requestedHeight 0 and a 1000 by
    // 500 screen, the answer is 800 by 500. A null pointer skips that axis.
    if (width)
        *width = a.requestedWidth > 0 ? a.requestedWidth : fake_engine::s_ScreenWidth;
    if (height)
        *height = a.requestedHeight > 0 ? a.requestedHeight : fake_engine::s_ScreenHeight;
}
void EngineScreenSizeChanged(int, int)
{
    Record("EngineScreenSizeChanged");
}
int EngineSelectedRenderingAPI(void)
{
    return OrvexSelectedRenderingAPI();
}
int EngineRequestedOrientation(void)
{
    const auto& a = fake_engine::Get();
    // Without a pending request the last orientation passed to EngineSetScreenSize is returned, so
    // a caller sees "no change" rather than a made-up value.
    return a.orientationRequest ? a.requestedOrientation : fake_engine::Observed().lastScreenOrientation;
}
bool EngineHasOrientationRequest(void)
{
    return fake_engine::Get().orientationRequest;
}
void EngineClearOrientationRequest(void)
{
    Record("EngineClearOrientationRequest");
    // Clears the test's own answer, so after this call EngineHasOrientationRequest is false until
    // the test sets a new request.
    fake_engine::Get().orientationRequest = false;
    fake_engine::Get().requestedOrientation = 0;
}
bool EngineAutorotationEnabled(void)
{
    return fake_engine::Get().autorotation;
}
bool EngineIsOrientationAllowed(int orientation)
{
    // Orientations 1 to 4 map to bits 0 to 3 of the mask. With mask 5 (binary 0101), orientation 3
    // shifts by 2 and is allowed, orientation 2 shifts by 1 and is not. The range test runs first
    // because orientation 0 would shift by -1.
    return orientation >= 1 && orientation <= 4 && (fake_engine::Get().allowedOrientations >> (orientation - 1)) & 1u;
}
bool EngineUseOSAutorotation(void)
{
    return fake_engine::Get().useOSAutorotation;
}
void EngineSetDisplayList(plat::ui::Screen* const* displays, int count)
{
    auto& seen = fake_engine::Observed();
    // Replaces the previous list and copies only the pointers; the screens stay the caller's. A
    // count of zero or less gives an empty list, and the update is still counted.
    seen.displayList.assign(displays, displays + (count > 0 ? count : 0));
    ++seen.displayListUpdates;
}
void EngineDisplaySurfaceRecreated(plat::ui::Screen*)
{
    ++fake_engine::Observed().displaySurfacesRecreated;
}
DisplayRecord* EngineDisplayRecord(int)
{
    return nullptr;
}
bool EngineIsMainDisplay(int index)
{
    return index == 0;
}
int EngineQualityAntiAliasing(int)
{
    return fake_engine::Get().antiAliasing;
}
bool EngineIsLinearColorSpace(void)
{
    return fake_engine::Get().linearColorSpace;
}
bool EngineDisableDepthAndStencil(void)
{
    return fake_engine::Get().disableDepthAndStencil;
}
bool EngineMetalFramebufferOnly(void)
{
    return fake_engine::Get().metalFramebufferOnly;
}
bool EngineIsWideColorGamut(void)
{
    return fake_engine::Get().wideColorGamut;
}
bool EngineHasGLESExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Padding both the list and the name with spaces forces a whole-word match, so a name that is
    // merely the start of a longer extension is not found, and the first and last entries still
    // are. A null name or a null list from GL gives false.
    return name && list && std::string(" ").append(list).append(" ").find(std::string(" ") + name + " ") !=
                               std::string::npos;
}
void EngineNotifyOrientationChanged(void)
{
    Record("EngineNotifyOrientationChanged");
}
}

namespace
{
// Shared base of the EngineCreate functions. A null surface allocates and counts a new one;
// otherwise the same object is refilled, so the caller's pointer stays valid and the live count
// does not move. Only the fields set here change, and the callers then write their own handles.
RenderSurfaceBase* FakeSurface(RenderSurfaceBase* s, bool color, const RenderSurfaceDesc* d)
{
    if (!s)
    {
        s = new RenderSurfaceBase();
        ++fake_engine::Observed().liveSurfaces;
    }
    s->colorSurface = color;
    s->width = d ? d->width : 0;
    s->height = d ? d->height : 0;
    // A missing description, 0 and 1 all end up as 1 sample, so code that reads the field never
    // sees 0.
    s->samples = d && d->samples > 1 ? d->samples : 1;
    return s;
}
}

extern "C" {
RenderSurfaceBase* EngineCreateSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                           uint32_t renderbuffer, uint32_t storageFormat, const RenderSurfaceDesc* desc)
{
    RenderSurfaceBase* s = FakeSurface(surface, color, desc);
    s->glTexture = texture;
    s->glRenderbuffer = renderbuffer;
    s->storageFormat = storageFormat;
    return s;
}
RenderSurfaceBase* EngineCreateSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* texture,
                                            plat::mtl::Texture* resolveTexture, const RenderSurfaceDesc* desc,
                                            OrvexDisplaySurfaceBase* shellSurface)
{
    RenderSurfaceBase* s = FakeSurface(surface, true, desc);
    s->metalTexture = texture;
    s->metalResolveTexture = resolveTexture;
    s->shellSurface = shellSurface;
    return s;
}
RenderSurfaceBase* EngineCreateDepthSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* depth,
                                                 plat::mtl::Texture* stencil, const RenderSurfaceDesc* desc)
{
    RenderSurfaceBase* s = FakeSurface(surface, false, desc);
    // The depth texture goes in the same field that a colour surface uses for its colour texture;
    // colorSurface, set to false above, tells the two apart.
    s->metalTexture = depth;
    s->metalStencilTexture = stencil;
    return s;
}
RenderSurfaceBase* EngineCreateEmptySurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDesc* desc)
{
    RenderSurfaceBase* s = FakeSurface(surface, color, desc);
    // A reused surface may still carry handles from its earlier life, so they are cleared here.
    // The sample count is forced to 1 after FakeSurface, even if the description asks for 4.
    s->glTexture = s->glRenderbuffer = 0;
    s->metalTexture = s->metalResolveTexture = s->metalStencilTexture = s->shellSurface = nullptr;
    s->samples = 1;
    return s;
}
void EngineDestroySurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // Balances the increment in FakeSurface. A null surface returns earlier and leaves the count
    // alone.
    --fake_engine::Observed().liveSurfaces;
    delete surface;
}
void EngineDetachSurfaces(RenderSurfaceBase*, RenderSurfaceBase*)
{
    Record("EngineDetachSurfaces");
}
void EngineSetRenderTargets(RenderSurfaceBase*, RenderSurfaceBase*) {}
void EngineRegisterFramebufferGLES(RenderSurfaceBase*, RenderSurfaceBase*, uint32_t) {}
// A target of 1 binds for reading; any other value binds for drawing.
void EngineBindFramebufferGLES(int target, uint32_t framebuffer)
{
    // No state cache here: every bind reaches GL.
    glBindFramebuffer(target == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}
void EngineSetCurrentContextGLES(plat::eagl::Context*) {}
void EngineSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    auto& seen = fake_engine::Observed();
    // Keeps the bare pointers without owning them, so they go stale once the surfaces are
    // destroyed.
    seen.backBufferColor = color;
    seen.backBufferDepth = depth;
    ++seen.surfacesRecreated;
}
void EngineBlitToBackBuffer(RenderSurfaceBase*, RenderSurfaceBase*, RenderSurfaceBase*)
{
    ++fake_engine::Observed().blits;
}
bool EngineBeforePresentHook(void)
{
    return false;
}
void EngineAfterPresentHook(void) {}
void EngineQueueAccelerometerSample(float, float, float, double)
{
    Record("EngineQueueAccelerometerSample");
}
void EngineStoreGyroRate(float, float, float)
{
    Record("EngineStoreGyroRate");
}
void EngineStoreGyroRateUnbiased(float, float, float)
{
    Record("EngineStoreGyroRateUnbiased");
}
void EngineStoreGravity(float, float, float)
{
    Record("EngineStoreGravity");
}
void EngineStoreUserAcceleration(float, float, float)
{
    Record("EngineStoreUserAcceleration");
}
void EngineStoreAttitude(float, float, float, float)
{
    Record("EngineStoreAttitude");
}
void EngineStoreLocation(double, float, float, float, float, float)
{
    Record("EngineStoreLocation");
}
void EngineStoreHeading(float, float, float, float, float, double)
{
    Record("EngineStoreHeading");
}
int EngineAccelerometerFrequency(void)
{
    return 60;
}
void EngineReportControllerAxis(int joystick, int axis, float)
{
    // Packs both numbers into one: joystick 1, axis 3 is logged as 103. This reads back
    // unambiguously while axis stays below 100. The axis value itself is not logged.
    Record("EngineReportControllerAxis", joystick * 100 + axis);
}
void EngineReportKeyState(int keyCode, int down)
{
    // The last digit is the state: key 65 gives 651 when down and 650 when up. Any non-zero down
    // counts as 1.
    Record("EngineReportKeyState", keyCode * 10 + (down != 0));
}
int EngineKeyCodeFromName(const char*)
{
    return 0;
}
}
