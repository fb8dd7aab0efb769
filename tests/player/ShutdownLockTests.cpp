// The shut-down's destruction of every object holds the object-creation
// lock from the pooled textures' release to its last pass: a thread that
// wants to create an object meanwhile waits until the objects are gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/Object.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "tests/player/PlayerTestSupport.h"

namespace
{
std::atomic<bool> s_Taken{false};
bool s_WaitedThroughThePass = false;
std::thread s_Creator;

void StartCreatorAndLook()
{
    s_Creator = std::thread(
        []
        {
            LockObjectCreation();
            s_Taken = true;
            UnlockObjectCreation();
        });
    // Long enough for a free lock to be taken many times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s_WaitedThroughThePass = !s_Taken;
}
void JoinCreator()
{
    s_Creator.join();
}
} // namespace

TEST(DestroyAllObjectsLock, AThreadThatWantsToCreateWaitsUntilTheObjectsAreGone)
{
    RegisterPlayerTestClasses();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.afterNonManagerObjectsDestroyed().Register(&StartCreatorAndLook);
    events.afterDestroyAllObjects().Register(&JoinCreator);
    DestroyAllObjects();
    events.afterNonManagerObjectsDestroyed().Unregister(&StartCreatorAndLook);
    events.afterDestroyAllObjects().Unregister(&JoinCreator);
    EXPECT_TRUE(s_WaitedThroughThePass);
    EXPECT_TRUE(s_Taken) << "the lock is free again once the objects are gone";
}
