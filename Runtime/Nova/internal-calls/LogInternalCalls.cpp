// Native side of the script log, the forward of engine log entries to the
// managed log handlers, the engine-wide random numbers and the scene calls.

#include <cstdio>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/coroutines/CoroutineAsyncOperation.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/random/GlobalRandom.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/loading/SceneRecord.h"
#include "engine/objects/Object.h"

namespace
{
// The script bit of each LogType; anything else reports as an assert.
int32_t ScriptLogMode(int32_t type)
{
    // The table is indexed by the type number, so its order is the mapping: type 0 gives the
    // scripting error bit, 2 the warning bit and 4 the exception bit. Reordering the entries
    // changes how each script message is classified.
    static const int32_t kModes[] = {kLogModeScriptingError, kLogModeScriptingAssertion, kLogModeScriptingWarning,
                                     kLogModeScriptingLog, kLogModeScriptingException};
    // The range test comes before the lookup because the number arrives from the managed side
    // unchecked. Type 5 or -1 takes the assertion bit instead of reading outside the table.
    const int32_t bit = (type >= 0 && type <= 4) ? kModes[type] : kLogModeScriptingAssertion;
    // The extra bit is set for every type, so a script's warning carries both the warning bit and
    // the from-script bit.
    return bit | kLogModeFromScript;
}

// Turns the optional context object of a log call into an instance id, with 0 standing for no
// context. A missing object never raises here, so the message itself still gets logged.
int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    // The thread test must stay ahead of the wrapper lookup: off the main thread the native object
    // is not touched at all, and the entry goes out with id 0.
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    // A wrapper can outlive its native object. The cached pointer is then null and the id falls
    // back to 0.
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(context));
    return object ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t type, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    // The converted text is kept in a local because the report below takes a bare character
    // pointer into it.
    const CoreString text = ScriptingStringToUTF8(message);
    LogReport(text.c_str(), 0, "DebugBindings.gen", 51, ScriptLogMode(type), ContextInstanceID(context));
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    // The cast changes only the static type of the handle, from object to exception. Nothing here
    // checks that the object really is an exception, so the managed caller has to pass one.
    LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(exception), ContextInstanceID(context), nullptr,
                          true);
}

void OrvexLogWriter_WriteStringToOrvexLog(ScriptingStringPtr text)
{
    if (text == nullptr)
        return;
    // The text goes through a "%s" format, so a percent sign in a script's text is printed as it
    // is and not read as a format directive. No line break is added.
    std::printf("%s", ScriptingStringToUTF8(text).c_str());
}

// Hands one engine log entry to the managed log handler. It runs as a registered callback, so it
// can be called at moments when the scripting side is not up, and it drops the entry in those
// cases.
void ForwardLogEntry(void*, const LogEntry& entry, LogType type, bool fromMainThread)
{
    // Entries can be logged before the scripting runtime starts or after it is gone, so both tests
    // come before the class handles are used.
    if (GetNovaManagerIfLoaded() == nullptr || !IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCoreModuleClassHandles().application_CallLogCallback;
    if (method == nullptr)
        return;
    // Arguments are bound by position. The order message, stack trace, type, main-thread flag has
    // to match the parameters of the managed method.
    ManagedCall call(method);
    call.AddString(entry.message);
    call.AddString(entry.stacktrace);
    call.AddInt(static_cast<int32_t>(type));
    call.AddBool(fromMainThread);
    // An exception thrown by a script's log handler is caught in this local and logged, so it does
    // not travel into the engine code that was merely writing a log entry.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    if (exception)
        LogScriptingException(exception, 0, nullptr, false);
}

// Whether ForwardLogEntry is registered at the moment. It makes repeated calls with the same value
// harmless: a second "defined" neither registers the callback twice nor removes it.
bool s_LogForwardRegistered = false;

void Application_SetLogCallbackDefined(bool defined)
{
    // The flag takes the result of the registration, so after a failed attempt it stays false and
    // the next call tries again.
    if (defined && !s_LogForwardRegistered)
        s_LogForwardRegistered = RegisterLogEntryCallback(&ForwardLogEntry);
    else if (!defined && s_LogForwardRegistered)
    {
        UnregisterLogEntryCallback(&ForwardLogEntry);
        s_LogForwardRegistered = false;
    }
}

// One step of the engine-wide generator; its value is the new last word.
uint32_t NextRandom()
{
    return GetGlobalRandomState().Next();
}

float Random_Range(float min, float max)
{
    // The low 23 bits give a whole number from 0 to 8388607, and the factor scales that to 0
    // through about 1, both ends included.
    const float f = static_cast<float>(NextRandom() & 0x7FFFFFu) * 1.1920930376163597e-07f;
    // The fraction weighs min, not max: 0 gives max and 1 gives min. With min 2, max 10 and f 0.25
    // the result is 0.5 + 7.5 = 8. Swapping the weights would change the sequence a given seed
    // produces.
    return f * min + (1.0f - f) * max;
}

// Draws an integer with min included and max excluded, whichever of the two is larger.
int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    // An empty range returns before the generator is stepped, which also avoids a remainder by
    // zero below. Such a call leaves the random sequence where it was.
    if (min == max)
        return min;
    const uint32_t value = NextRandom();
    // The span is taken in unsigned arithmetic, so it is right even when max - min does not fit a
    // signed integer. For min -2 and max 3 the span is 5; a value of 7 leaves 2, and the result is
    // 0.
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                    value % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // With the bounds reversed the offset is counted down from min. For min 3 and max -2 a value
    // of 7 gives 3 - 2 = 1, and -2 itself is never returned.
    return static_cast<int32_t>(static_cast<uint32_t>(min) -
                                value % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

ScriptingStringPtr Scene_GetNameInternal(int32_t handle)
{
    // Without a scene manager, or with a handle that matches no scene, the script receives a null
    // string and no exception.
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    SceneRecord* scene = scenes ? scenes->GetSceneByHandle(handle) : nullptr;
    return scene ? ScriptingStringNew(scene->GetName().c_str()) : nullptr;
}

void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* out)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    // Handle 0 tells the managed side that there is no active scene; the out value is written in
    // either case.
    SceneRecord* scene = scenes ? scenes->GetActiveScene() : nullptr;
    *out = scene ? scene->GetHandle() : 0;
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, int32_t buildIndex,
                                                                bool additive, bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    if (scenes == nullptr)
        return nullptr;
    const CoreString text = ScriptingStringToUTF8(name);
    // A null name is passed on as null, not as empty text, so the loader can tell "no name given"
    // from a name and can use the build index.
    LoadSceneOperation* op =
        scenes->LoadSceneAsync(name ? text.c_str() : nullptr, buildIndex, additive, mustCompleteNextFrame);
    if (op == nullptr)
        return nullptr;
    // The wrapper takes its own reference; the creator's goes.
    ScriptingObjectPtr wrapper = CreateAsyncOperationWrapper(op, GetCoreModuleClassHandles().asyncOperation);
    // This must come after the wrapper exists. Released earlier, the operation could lose its last
    // reference before the wrapper has taken one.
    op->Release();
    return wrapper;
}
} // namespace

void RegisterLogInternalCalls()
{
    // Each function is registered as an untyped address, so the compiler cannot compare its
    // signature with the managed declaration. A changed parameter list has to be changed on both
    // sides together.
    RegisterInternalCall("OrvexEngine.DebugLogHandler::Internal_Log",
                         reinterpret_cast<const void*>(&DebugLogHandler_Internal_Log));
    RegisterInternalCall("OrvexEngine.DebugLogHandler::Internal_LogException",
                         reinterpret_cast<const void*>(&DebugLogHandler_Internal_LogException));
    RegisterInternalCall("OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog",
                         reinterpret_cast<const void*>(&OrvexLogWriter_WriteStringToOrvexLog));
    RegisterInternalCall("OrvexEngine.Application::SetLogCallbackDefined",
                         reinterpret_cast<const void*>(&Application_SetLogCallbackDefined));
    RegisterInternalCall("OrvexEngine.Random::Range", reinterpret_cast<const void*>(&Random_Range));
    RegisterInternalCall("OrvexEngine.Random::RandomRangeInt", reinterpret_cast<const void*>(&Random_RandomRangeInt));
    RegisterInternalCall("OrvexEngine.SceneManagement.Scene::GetNameInternal",
                         reinterpret_cast<const void*>(&Scene_GetNameInternal));
    RegisterInternalCall("OrvexEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                         reinterpret_cast<const void*>(&SceneManager_INTERNAL_CALL_GetActiveScene));
    RegisterInternalCall("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                         reinterpret_cast<const void*>(&SceneManager_LoadSceneAsyncNameIndexInternal));
}
