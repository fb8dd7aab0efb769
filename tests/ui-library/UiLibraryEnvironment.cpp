// The UI library's suite runs the managed runtime with the engine's classes and
// the script manager, as the player has them after start-up, plus stand-ins for
// the engine queries of modules this suite does not link: the clock and the
// cursor lock (set by the tests), the play state and the system family. The tag settings get
// two sorting layers for the hit-ordering tests.

#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TagManager.h"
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
bool PlayingStandIn()
{
    return true; // the suite runs as the player does
}
bool EditorStandIn()
{
    return false;
}
void ProfilerMarkerStandIn(System::String* name, OrvexEngine::Object* object)
{
    UiTests::ProfilerMarkers().push_back(name->ToUtf8() + " " +
                                         (object != nullptr ? object->get_name()->ToUtf8() : std::string("none")));
}
void BeginSampleStandIn(int32_t type)
{
    UiTests::ProfilerSamples().push_back(type + 1);
}
void EndSampleStandIn(int32_t type)
{
    UiTests::ProfilerSamples().push_back(-(type + 1));
}
int32_t OsFamilyStandIn()
{
    return 0; // the phone's family: input is never ignored for lack of focus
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
        zaltro::AddInternalCall("OrvexEngine.Application::get_isPlaying", reinterpret_cast<void*>(&PlayingStandIn));
        zaltro::AddInternalCall("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&EditorStandIn));
        zaltro::AddInternalCall("OrvexEngine.SystemInfo::get_operatingSystemFamily",
                                reinterpret_cast<void*>(&OsFamilyStandIn));
        // The UI profiler's markers are recorded; its samples too.
        zaltro::AddInternalCall("OrvexEngine.UISystemProfilerApi::AddMarker",
                                reinterpret_cast<void*>(&ProfilerMarkerStandIn));
        zaltro::AddInternalCall("OrvexEngine.UISystemProfilerApi::BeginSample",
                                reinterpret_cast<void*>(&BeginSampleStandIn));
        zaltro::AddInternalCall("OrvexEngine.UISystemProfilerApi::EndSample",
                                reinterpret_cast<void*>(&EndSampleStandIn));
        // Two sorting layers after the default one, whose ids and values
        // disagree in order: id 9 has value 1, id 3 value 2.
        GetTagManager().AddSortingLayer("Middle", 9);
        GetTagManager().AddSortingLayer("Top", 3);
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
