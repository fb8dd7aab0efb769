#include "engine/platform-ios/PhysicsModuleGlue.h"

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/time/TimeManager.h"

namespace
{
float FixedDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFixedDeltaTime() : 0.02f;
}
double FixedTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFixedClock().curFrameTime : 0.0;
}
// Interpolation blends by how far the frame clock has run past the last step.
double FrameTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().curFrameTime : 0.0;
}
float InverseFrameTime()
{
    TimeManager* t = GetTimeManagerPtr();
    const float dt = t ? t->GetDeltaTime() : 0.0f;
    return dt > 0.0f ? 1.0f / dt : 0.0f;
}
bool PlayMode()
{
    return IsInPlayModeThisFrame();
}
// The poses are restored only in frames that run a fixed step.
bool FixedStepThisFrame()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr && t->WillRunFixedStep();
}
} // namespace

// The manager comes with the global managers; the clocks are installed on it
// whenever physics steps ask for them.
void InstallPhysicsClocks()
{
    PhysicsTimeSource source;
    source.fixedDeltaTime = &FixedDelta;
    source.fixedTime = &FixedTime;
    source.currentTime = &FrameTime;
    source.inverseFrameTime = &InverseFrameTime;
    source.isInPlayMode = &PlayMode;
    source.willRunFixedStep = &FixedStepThisFrame;
    SetDefaultPhysicsTimeSource(source);
}

void RegisterPhysicsModuleWithPlayer()
{
    PhysicsManager::RegisterModule();
    GetGlobalCallbacks().initializeModules.Register(&InstallPhysicsClocks);
}
