// The object system's classes and the network manager, registered once for
// the suite the way the engine starts modules.
#include <gtest/gtest.h>

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/network/NetworkTestSupport.h"

namespace
{
class NetworkEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The message log's type is registered before the runtime type indices and the handler
        // tables are built, so that both take it in.
        RegisterAllNativeClasses();
        NetworkManager::RegisterModule();
        MasterServerInterface::RegisterModule();
        networktest::NetworkMessageLog::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    void TearDown() override
    {
        // Classes are cleaned up before the modules shut down, the reverse of SetUp, where the
        // modules start first.
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
// The initializer runs before main, so the environment is in place by RUN_ALL_TESTS. GoogleTest
// owns the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new NetworkEnvironment);
} // namespace
