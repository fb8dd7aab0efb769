#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include "Classes/ShellApi.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/platform-ios/EngineShellApi.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>

namespace fake_engine
{
int s_ScreenWidth = 0, s_ScreenHeight = 0;
namespace
{

void Record(const std::string& call)
{
    Calls().push_back(call);
}

void Record(const std::string& name, long long value)
{
    Calls().push_back(name + "(" + std::to_string(value) + ")");
}
} // namespace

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

namespace
{
std::vector<std::string>& KeyNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}
} // namespace

int KeyCode(const std::string& name)
{
    if (name.empty())
        return 0;
    auto& names = KeyNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        it = names.insert(names.end(), name);
    return int(it - names.begin()) + 1;
}

std::string KeyName(int code)
{
    const auto& names = KeyNames();
    return code >= 1 && size_t(code) <= names.size() ? names[size_t(code - 1)] : std::to_string(code);
}

void RecordValues(const std::string& name, std::initializer_list<float> values)
{
    std::string text = name + "[";
    bool first = true;
    for (float v : values)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", first ? "" : " ", double(v) == 0.0 ? 0.0 : double(v));
        text += buf;
        first = false;
    }
    Calls().push_back(text + "]");
}

void Reset()
{
    Calls().clear();
    Get() = Answers{};
    const int live = Observed().liveSurfaces;
    Observed() = Seen{};
    Observed().liveSurfaces = live;
    s_ScreenWidth = s_ScreenHeight = 0;
}
} // namespace fake_engine

using fake_engine::Record;

void InitializeTimeBase()
{
    Record("InitializeTimeBase");
}

extern "C"
{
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
    bool EngineRequestQuit(void)
    {
        Record("EngineRequestQuit");
        return fake_engine::Get().quitStands;
    }
    // Web connection reports: recorded.
    void EngineWebRequestHttpError(void*, int, const char*)
    {
        Record("EngineWebRequestHttpError");
    }
    void EngineWebRequestResponse(void*, int, int, const char*)
    {
        Record("EngineWebRequestResponse");
    }
    void EngineWebRequestReceivedData(void*, const void*, int, int)
    {
        Record("EngineWebRequestReceivedData");
    }
    void EngineWebRequestFailed(void*, int, const char*)
    {
        Record("EngineWebRequestFailed");
    }
    void EngineWebRequestFinished(void*)
    {
        Record("EngineWebRequestFinished");
    }
    void EngineWebRequestSentData(void*, int, int)
    {
        Record("EngineWebRequestSentData");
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
    void EngineWaitForRendering(void)
    {
        Record("EngineWaitForRendering");
    }
    void EngineBeforeRepaint(void)
    {
        Record("EngineBeforeRepaint");
    }
    void OrvexPause(int paused)
    {
        Record("OrvexPause", paused);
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
        Record(std::string("EngineQueueLocalNotification(") + (notification ? notification : "") + ")");
    }
    const char* EngineLaunchStoryboardName(void)
    {
        Record("EngineLaunchStoryboardName");
        return nullptr;
    }
    void EngineTouchesBegan(const plat::ui::TouchSet* touches, const plat::ui::Event*)
    {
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
        int n = std::min<int>(capacity, int(apis.size()));
        for (int i = 0; i < n; ++i)
            outCodes[i] = apis[i];
        return n;
    }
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
        return a.orientationRequest ? a.requestedOrientation : fake_engine::Observed().lastScreenOrientation;
    }
    bool EngineHasOrientationRequest(void)
    {
        return fake_engine::Get().orientationRequest;
    }
    void EngineClearOrientationRequest(void)
    {
        Record("EngineClearOrientationRequest");
        fake_engine::Get().orientationRequest = false;
        fake_engine::Get().requestedOrientation = 0;
    }
    bool EngineAutorotationEnabled(void)
    {
        return fake_engine::Get().autorotation;
    }
    bool EngineIsOrientationAllowed(int orientation)
    {
        return orientation >= 1 && orientation <= 4 &&
               (fake_engine::Get().allowedOrientations >> (orientation - 1)) & 1u;
    }
    bool EngineUseOSAutorotation(void)
    {
        return fake_engine::Get().useOSAutorotation;
    }
    void EngineSetDisplayList(plat::ui::Screen* const* displays, int count)
    {
        auto& seen = fake_engine::Observed();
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
    bool EngineIsColorGamutSupported(int32_t gamut)
    {
        return gamut == 0 || (gamut == 3 && fake_engine::Get().wideColorGamut);
    }
    bool EngineHasGLESExtension(const char* name)
    {
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return name && list &&
               std::string(" ").append(list).append(" ").find(std::string(" ") + name + " ") != std::string::npos;
    }
    void EngineNotifyOrientationChanged(void)
    {
        Record("EngineNotifyOrientationChanged");
    }
}

namespace
{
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
    s->samples = d && d->samples > 1 ? d->samples : 1;
    return s;
}
} // namespace

extern "C"
{
    RenderSurfaceBase* EngineCreateSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                               uint32_t renderbuffer, uint32_t storageFormat,
                                               const RenderSurfaceDesc* desc)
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
        s->metalTexture = depth;
        s->metalStencilTexture = stencil;
        return s;
    }
    RenderSurfaceBase* EngineCreateEmptySurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDesc* desc)
    {
        RenderSurfaceBase* s = FakeSurface(surface, color, desc);
        s->glTexture = s->glRenderbuffer = 0;
        s->metalTexture = s->metalResolveTexture = s->metalStencilTexture = s->shellSurface = nullptr;
        s->samples = 1;
        return s;
    }
    void EngineDestroySurface(RenderSurfaceBase* surface)
    {
        if (!surface)
            return;
        --fake_engine::Observed().liveSurfaces;
        delete surface;
    }
    void EngineDetachSurfaces(RenderSurfaceBase*, RenderSurfaceBase*)
    {
        Record("EngineDetachSurfaces");
    }
    void EngineSetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        Record("EngineSetRenderTargets");
        fake_engine::Observed().renderTargetColor = color;
        fake_engine::Observed().renderTargetDepth = depth;
    }
    void EngineRegisterFramebufferGLES(RenderSurfaceBase*, RenderSurfaceBase*, uint32_t) {}
    void EngineBindFramebufferGLES(int target, uint32_t framebuffer)
    {
        // No state cache here: every bind reaches GL.
        glBindFramebuffer(target == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
    }
    void EngineSetCurrentContextGLES(plat::eagl::Context*) {}
    void EngineSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        auto& seen = fake_engine::Observed();
        seen.backBufferColor = color;
        seen.backBufferDepth = depth;
        ++seen.surfacesRecreated;
    }
    void EngineBlitToBackBuffer(RenderSurfaceBase*, RenderSurfaceBase*, RenderSurfaceBase*)
    {
        ++fake_engine::Observed().blits;
    }
    plat::mtl::CommandBuffer* EngineGetCurrentMetalCommandBuffer(void)
    {
        return nullptr;
    }
    bool EngineBeforePresentHook(void)
    {
        return false;
    }
    void EngineAfterPresentHook(void) {}
    void EngineQueueAccelerometerSample(float x, float y, float z, double)
    {
        fake_engine::RecordValues("EngineQueueAccelerometerSample", {x, y, z});
    }
    void EngineStoreGyroRate(float x, float y, float z)
    {
        fake_engine::RecordValues("EngineStoreGyroRate", {x, y, z});
    }
    void EngineStoreGyroRateUnbiased(float x, float y, float z)
    {
        fake_engine::RecordValues("EngineStoreGyroRateUnbiased", {x, y, z});
    }
    void EngineStoreGravity(float x, float y, float z)
    {
        fake_engine::RecordValues("EngineStoreGravity", {x, y, z});
    }
    void EngineStoreUserAcceleration(float x, float y, float z)
    {
        fake_engine::RecordValues("EngineStoreUserAcceleration", {x, y, z});
    }
    void EngineStoreAttitude(float x, float y, float z, float w)
    {
        fake_engine::RecordValues("EngineStoreAttitude", {x, y, z, w});
    }
    void EngineStoreLocation(double, float latitude, float longitude, float altitude, float horizontalAccuracy,
                             float verticalAccuracy)
    {
        fake_engine::RecordValues("EngineStoreLocation",
                                  {latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy});
    }
    void EngineStoreHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double)
    {
        fake_engine::RecordValues("EngineStoreHeading", {magneticHeading, trueHeading, rawX, rawY, rawZ});
    }
    int EngineAccelerometerFrequency(void)
    {
        return fake_engine::Get().accelerometerFrequency;
    }
    void EngineReportControllerAxis(int joystick, int axis, float value)
    {
        fake_engine::RecordValues(
            "EngineReportControllerAxis(" + std::to_string(joystick) + "," + std::to_string(axis) + ")", {value});
    }
    void EngineReportKeyState(int keyCode, int down)
    {
        Record("EngineReportKeyState(" + fake_engine::KeyName(keyCode) + "," + std::to_string(down != 0) + ")");
    }
    int EngineKeyCodeFromName(const char* name)
    {
        return fake_engine::KeyCode(name ? name : "");
    }
}
