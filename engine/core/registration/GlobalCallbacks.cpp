#include "engine/core/registration/GlobalCallbacks.h"

#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

GlobalCallbacks& GetGlobalCallbacks()
{
    // Function-local so that static registrations from any translation unit
    // find it constructed.
    static GlobalCallbacks s_GlobalCallbacks;
    return s_GlobalCallbacks;
}

void GlobalCallbacks::EnsureModulesRegistered()
{
    if (m_ModulesRegistered)
        return;
    // Marked first: a callback of the fourth list that asks again must not
    // run the sequence a second time.
    m_ModulesRegistered = true;
    if (m_RegisterModuleScriptingCallbacks != nullptr)
        m_RegisterModuleScriptingCallbacks();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    modulesRegistered.Invoke<>();
}
