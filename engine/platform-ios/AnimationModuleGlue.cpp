#include "engine/platform-ios/AnimationModuleGlue.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorInternalCalls.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/animation/director/PlayableScriptBindings.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/time/TimeManager.h"

namespace
{
float TimeScale()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetTimeScale() : 1.0f;
}
float FrameDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().deltaTime : 0.0f;
}
float FrameUnscaledDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().unscaledDeltaTime : 0.0f;
}
float FixedDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFixedDeltaTime() : 0.0f;
}
bool DeviceValid()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device && device->IsValidState();
}
} // namespace

void RegisterAnimationModuleWithPlayer()
{
    RegisterAnimationClasses();
    RegisterAnimationModule();
    RegisterAnimatorInternalCalls();
    RegisterPlayableInternalCalls();
    DirectorHostServices& host = GetDirectorHostServices();
    host.timeScale = &TimeScale;
    host.frameDeltaTime = &FrameDelta;
    host.frameUnscaledDeltaTime = &FrameUnscaledDelta;
    host.fixedDeltaTime = &FixedDelta;
    host.isInPlayModeThisFrame = &IsInPlayModeThisFrame;
    host.isRenderingEnabled = &IsRenderingEnabled;
    host.isGraphicsDeviceValid = &DeviceValid;
}
