/*
 * Starts and stops the managed runtime and gathers the native functions that managed code calls.
 * InternalCallRegistrar objects queue registration functions before start-up;
 * InitializeScriptingRuntime runs the built-in ones and then the queue, sets the runtime's options
 * and calls ZaltroInit. The started flag ties start-up, the state query and shut-down together.
 */
#include "Runtime/Nova/ScriptingRuntime.h"

#include <vector>

#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "zaltro/api.h"

namespace
{
// Function-local so registrars in other translation units may run first.
std::vector<InternalCallRegistrationFunction>& Registrations()
{
    static std::vector<InternalCallRegistrationFunction> list;
    return list;
}
} // namespace

InternalCallRegistrar::InternalCallRegistrar(InternalCallRegistrationFunction function)
{
    Registrations().push_back(function);
}

int GetInternalCallRegistrationCount()
{
    return static_cast<int>(Registrations().size());
}

void RegisterInternalCall(const char* name, const void* function)
{
    ZaltroAddInternalCall(name, function);
}

void RegisterAllInternalCalls()
{
    RegisterObjectInternalCalls();
    RegisterCoroutineInternalCalls();
    RegisterInvokeEntryPointsInternalCalls();
    RegisterComponentSearchInternalCalls();
    RegisterGameObjectInternalCalls();
    RegisterTransformInternalCalls();
    RegisterValueTypeInternalCalls();
    RegisterLogInternalCalls();
    RegisterCurveInternalCalls();
    // The queue runs in the order the registrars were constructed. Across translation units that
    // order is not fixed, so no entry may rely on another.
    for (InternalCallRegistrationFunction f : Registrations())
        f();
}

void RegisterEngineInternalCalls()
{
    RegisterAllInternalCalls();
}

namespace
{
bool s_RuntimeStarted = false;
} // namespace

bool InitializeScriptingRuntime(const CoreString& configDirectory, const CoreString& dataDirectory, int argc,
                                const char* const* argv)
{
    // Runs at each start, while the required-component rows below sit in a static initialiser and
    // are applied once per process.
    RegisterEngineInternalCalls();
    // The classes are registered by now: the rows of both classes apply.
    static const int s_RequiredRows = ApplyRequiredComponentTable();
    (void)s_RequiredRows;
    ZaltroSetUnhandledExceptionPolicy(0);
    ZaltroSetCommandLineArguments(argc, argv, nullptr);
    ZaltroSetConfigDirectory(configDirectory.c_str());
    ZaltroSetDataDirectory(dataDirectory.c_str());
    ZaltroInit("Zaltro Root Domain");
    ZaltroSetApplicationConfiguration("unused_application_configuration");
    InstallScriptingObjectHooks();
    s_RuntimeStarted = true;
    return true;
}

bool IsScriptingRuntimeInitialized()
{
    return s_RuntimeStarted;
}

void ShutdownScriptingRuntime()
{
    if (!s_RuntimeStarted)
        return;
    // Cleared first, so a second call returns at once and the state query already answers false
    // during the clean-up.
    s_RuntimeStarted = false;
    SetScriptStackTraceCallback(nullptr);
    CleanupLazyScriptMethodCache();
    ZaltroShutdown();
}
