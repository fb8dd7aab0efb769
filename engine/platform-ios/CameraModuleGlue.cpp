#include "engine/platform-ios/CameraModuleGlue.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/time/TimeManager.h"

namespace
{
int32_t ScreenWidth()
{
    ScreenManager* s = GetScreenManagerPtr();
    return s ? s->GetWidth() : 0;
}
int32_t ScreenHeight()
{
    ScreenManager* s = GetScreenManagerPtr();
    return s ? s->GetHeight() : 0;
}
bool DisplayActive(int32_t display)
{
    const FrameStepServices& s = GetFrameStepServices();
    return s.isDisplayActive ? s.isDisplayActive(display) : display == 0;
}
float DeltaTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetDeltaTime() : 0.0f;
}
int32_t FrameCount()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameCount() : 0;
}
} // namespace

void RegisterCameraModuleWithPlayer()
{
    RegisterCameraModule();
    // What scripts reach of cameras, renderers and meshes.
    RegisterGraphicsInternalCalls();
    RegisterMouseEventsStep();
    CameraHostServices& host = GetCameraHostServices();
    host.screenWidth = &ScreenWidth;
    host.screenHeight = &ScreenHeight;
    host.isDisplayActive = &DisplayActive;
    host.deltaTime = &DeltaTime;
    SetCustomRenderTextureClock(&FrameCount, &DeltaTime);
}
