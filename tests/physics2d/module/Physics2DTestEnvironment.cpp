// The object system's classes and the 2D physics module, registered and
// started once for the suite the way the engine starts modules.
#include <gtest/gtest.h>

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace
{
class Physics2DEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        Physics2DSettings::RegisterModule();
        physics2dtest::MessageLog::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new Physics2DEnvironment);
} // namespace
