#include "Runtime/Nova/ScriptingRuntime.h"

namespace
{
bool s_Initialized = false;
} // namespace

bool InitializeScriptingRuntime(const core::string& managedPath)
{
    s_Initialized = true;
    return true;
}

void CleanupScriptingRuntime()
{
    s_Initialized = false;
}

bool IsScriptingRuntimeInitialized()
{
    return s_Initialized;
}
