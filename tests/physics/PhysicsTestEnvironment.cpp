// The object system's classes and the 3D physics module, registered and
// started once for the suite the way the engine starts modules.
#include <gtest/gtest.h>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics/PhysicsManager.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestController.h"

namespace
{
class PhysicsEnvironment : public testing::Environment
{
public:
    // Every class, including the test colliders, the controller and the message log, is registered
    // before BuildRuntimeTypeIndices. A class added for a new test belongs above that call too.
    void SetUp() override
    {
        InitializeJobSystem(2);
        RegisterAllNativeClasses();
        PhysicsManager::RegisterModule();
        PhysicsTestCollider::Register();
        PhysicsTestController::Register();
        physicstest::MessageLog::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    // Runs against the order of SetUp: classes are cleaned up before the modules shut down, and
    // the job system, started first, stops last.
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
// The static initialiser registers the environment before main runs. GoogleTest takes ownership of
// the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
} // namespace
