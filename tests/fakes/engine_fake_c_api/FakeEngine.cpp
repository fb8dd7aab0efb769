#include "tests/fakes/engine_fake_c_api/FakeEngine.h"

#include "Classes/ShellApi.h"
#include "engine/platform-ios/EngineShellApi.h"

#include <algorithm>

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
}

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

void Reset()
{
    Calls().clear();
    Get() = Answers{};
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
    Record("EngineReportControllerAxis", joystick * 100 + axis);
}
void EngineReportKeyState(int keyCode, int down)
{
    Record("EngineReportKeyState", keyCode * 10 + (down != 0));
}
int EngineKeyCodeFromName(const char*)
{
    return 0;
}
}
