// The clocks the player gives the physics steps: the pose restore before the
// fixed-update loop runs only in frames that run a fixed step.
#include <gtest/gtest.h>

#include "engine/core/time/EngineClock.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/platform-ios/PhysicsModuleGlue.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/time/TimeManager.h"

namespace
{
uint64_t s_Nanoseconds = 0;
uint64_t ReadVirtualClock()
{
    return s_Nanoseconds;
}

TEST(PlayerPhysicsClocks, TheRestoreStepAsksTheTimeManagerWhetherAFixedStepRuns)
{
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    const PhysicsTimeSource saved = GetDefaultPhysicsTimeSource();
    InstallPhysicsClocks();
    const PhysicsTimeSource source = GetDefaultPhysicsTimeSource();
    ASSERT_NE(source.willRunFixedStep, nullptr);
    Object* before = GetGameManagerByIndex(kManagerTimeManager);
    SetGameManager(kManagerTimeManager, nullptr);
    EXPECT_FALSE(source.willRunFixedStep()) << "no time manager, no fixed step";

    s_Nanoseconds = 0;
    SetEngineClockSource(&ReadVirtualClock);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    SetGameManager(kManagerTimeManager, time);
    time->SetFixedDeltaTime(0.02f);
    time->RestartClocks(true);
    // The first frame after a restart runs one fixed step at fixed time 0.
    s_Nanoseconds += 100000000ull;
    time->Update();
    EXPECT_TRUE(source.willRunFixedStep());
    int passes = 0;
    while (time->AdvanceFixedStep() && passes < 100)
        ++passes;
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(source.willRunFixedStep()) << "caught up";
    // Game time standing still (scale 0): the next frame runs no fixed step.
    time->ChangeTimeScale(0.0f);
    s_Nanoseconds += 100000000ull;
    time->Update();
    EXPECT_EQ(source.willRunFixedStep(), time->WillRunFixedStep());
    EXPECT_FALSE(source.willRunFixedStep());

    SetGameManager(kManagerTimeManager, before);
    Object::DestroyObject(time);
    SetEngineClockSource(nullptr);
    SetDefaultPhysicsTimeSource(saved);
}
} // namespace
