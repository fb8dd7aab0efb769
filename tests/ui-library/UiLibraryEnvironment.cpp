// The UI library's suite runs the managed runtime with the engine's classes and
// the script manager, as the player has them after start-up, plus stand-ins for
// the engine queries of modules this suite does not link: the clock and the
// cursor lock (set by the tests), the system family, and the sorting-layer
// values (the ids times ten, except id 7, so a test can order layers without
// a tag manager).

#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/support/LeftoverObjects.h"
#include "tests/ui-library/UiTestSupport.h"
#include "zaltro/icall.h"

namespace
{
float UnscaledTimeStandIn()
{
    return UiTests::Clock().unscaledTime;
}
int32_t LockStateStandIn()
{
    return UiTests::Clock().cursorLock;
}
int32_t OsFamilyStandIn()
{
    return 0; // the phone's family: input is never ignored for lack of focus
}

int32_t LayerValueStandIn(int32_t id)
{
    // Id 7 sorts below id 0 so that values and ids disagree.
    return id == 7 ? -10 : id * 10;
}

class UiLibraryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.UI.dll"), CoreString("UiLibraryTests.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledTime", reinterpret_cast<void*>(&UnscaledTimeStandIn));
        zaltro::AddInternalCall("OrvexEngine.Cursor::get_lockState", reinterpret_cast<void*>(&LockStateStandIn));
        zaltro::AddInternalCall("OrvexEngine.SystemInfo::get_operatingSystemFamily",
                                reinterpret_cast<void*>(&OsFamilyStandIn));
        zaltro::AddInternalCall("OrvexEngine.SortingLayer::GetLayerValueFromID",
                                reinterpret_cast<void*>(&LayerValueStandIn));
    }
    void TearDown() override
    {
        DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new UiLibraryEnvironment);
} // namespace
