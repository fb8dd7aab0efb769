#include "engine/platform-ios/Physics2DModuleGlue.h"

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/physics2d/Physics2DBindings.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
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
float InverseFrameTime()
{
    TimeManager* t = GetTimeManagerPtr();
    const float dt = t ? t->GetDeltaTime() : 0.0f;
    return dt > 0.0f ? 1.0f / dt : 0.0f;
}
// Interpolation blends by how far the frame clock has run past the last step.
double FrameTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().curFrameTime : 0.0;
}

// The manager is made by the module start-up list; the clocks are installed
// once it exists.
void InstallClocks()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager)
        return;
    PhysicsManager2D::TimeSource source;
    source.fixedDeltaTime = &FixedDelta;
    source.fixedTime = &FixedTime;
    source.isInPlayMode = [] { return IsInPlayModeThisFrame(); };
    source.inverseFrameTime = &InverseFrameTime;
    manager->SetTimeSource(source);
    PhysicsManager2D::FrameClock clock;
    clock.time = &FrameTime;
    manager->SetFrameClock(clock);
}
} // namespace

void RegisterPhysics2DModuleWithPlayer()
{
    Physics2DSettings::RegisterModule();
    RegisterPhysics2DInternalCalls();
    GetGlobalCallbacks().initializeModules.Register(&InstallClocks);
}
