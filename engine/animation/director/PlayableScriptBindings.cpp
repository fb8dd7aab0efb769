/*
 * Guards playable handles coming from scripts and answers two handle queries as internal calls.
 * Registration ties each script-side name to a function here. The validity query answers false for
 * a bad handle, while the type query runs the argument check first and raises.
 */
#include "engine/animation/director/PlayableScriptBindings.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/animation/director/Playable.h"

bool CheckPlayableHandleArgument(const PlayableHandle& handle, bool allowNull)
{
    if (handle.version == 0)
        RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use "
                               "the appropriate Create method");
    // A null node has no version to compare, so it passes this test and is decided by the next
    // one.
    if (handle.node != nullptr && handle.node->version != handle.version)
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    if (handle.node == nullptr && !allowNull)
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify "
                                   "that they are valid before you use them.");
    return true;
}

namespace
{
bool PlayableHandle_IsValidInternal(const PlayableHandle* handle)
{
    return handle != nullptr && handle->IsValid();
}

ScriptingObjectPtr PlayableHandle_GetPlayableTypeOf(const PlayableHandle* handle)
{
    // A null pointer becomes the null handle, so it goes through the same check instead of being
    // dereferenced.
    const PlayableHandle h = handle ? *handle : PlayableHandle::Null();
    CheckPlayableHandleArgument(h, false);
    Playable* playable = h.Resolve();
    return playable ? ScriptingClassGetTypeObject(playable->GetPlayableClass()) : nullptr;
}

// The cast drops the signature, so nothing here checks that a script-side declaration matches the
// function's parameters.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

void RegisterPlayableInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Playables.PlayableHandle::INTERNAL_CALL_IsValidInternal",
                         Fn(&PlayableHandle_IsValidInternal));
    RegisterInternalCall("OrvexEngine.Playables.PlayableHandle::INTERNAL_CALL_GetPlayableTypeOf",
                         Fn(&PlayableHandle_GetPlayableTypeOf));
}
