/*
 * Defines four small object classes and enters them in the type registry once per process, so
 * repeated calls cost nothing.
 */
#include "tests/tools/ToolTestClasses.h"

#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(ToolGolden, "ToolGolden", "", 971, false, false)
ORVEX_DEFINE_OBJECT_CLASS(ToolThing, "ToolThing", "", 972, false, false)
ORVEX_DEFINE_OBJECT_CLASS(ToolNoForm, "ToolNoForm", "", 973, false, false)
ORVEX_DEFINE_OBJECT_CLASS(TimeManager, "TimeManager", "", kClassID_TimeManager, false, false)
ORVEX_IMPLEMENT_TRANSFERS(ToolGolden)
ORVEX_IMPLEMENT_TRANSFERS(ToolThing)
ORVEX_IMPLEMENT_TRANSFERS(TimeManager)

void RegisterToolTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllNativeClasses();
    for (TypeRecord* r :
         {&ToolGolden::s_TypeRecord, &ToolThing::s_TypeRecord, &ToolNoForm::s_TypeRecord, &TimeManager::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    // Runs after the four test types are registered, so the indices are built from a registry that
    // already holds them.
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
}
