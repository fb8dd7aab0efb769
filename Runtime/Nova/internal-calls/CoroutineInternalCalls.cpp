// Native side of the coroutine handle's and the asynchronous operation's
// internal calls, and the operation's managed wrapper.

#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/coroutines/CoroutineAsyncOperation.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/loading/AsyncOperation.h"
#include "engine/objects/Component.h"
#include "zaltro/api.h"

namespace
{
// Backs managed coroutine and asynchronous-operation objects with native records whose pointer
// sits in a handle field on the managed object. A call reads that field or resolves the behaviour
// to its coroutine list, refuses or ignores a bad target, and forwards to the native function. The
// release calls empty the field before giving up the record, so a later call finds null. An
// operation and its wrapper hold each other: the wrapper owns a counted native reference, and the
// operation owns a collector handle that the hooks use and free. RegisterCoroutineInternalCalls
// binds the calls and installs those hooks.
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    Coroutine* record = static_cast<Coroutine*>(GetHandleNativePtr(self));
    if (self)
        SetHandleNativePtr(self, nullptr);
    Coroutine::ReleaseFromManaged(record);
}

// Drops the reference that CreateAsyncOperationWrapper took for this wrapper. A second call reads
// null from the field and does nothing, so the count goes down once per wrapper.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    if (AsyncOperation* op = static_cast<AsyncOperation*>(GetHandleNativePtr(self)))
    {
        // Cleared before Release, which may free the operation, so the wrapper does not keep a
        // pointer to a dead one.
        SetHandleNativePtr(self, nullptr);
        op->Release();
    }
}

// A handle whose operation was released (or never set) has nothing to ask.
AsyncOperation& OperationOrRaise(ScriptingObjectPtr self)
{
    AsyncOperation* op = static_cast<AsyncOperation*>(GetHandleNativePtr(self));
    if (op == nullptr)
        RaiseNullReferenceException("GetRef");
    return *op;
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return OperationOrRaise(self).IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return OperationOrRaise(self).GetProgress();
}

// The behaviour behind a wrapper, which must host a script; otherwise the
// refusal is raised with the message.
CoroutineList& ScriptHostOrRaise(ScriptingObjectPtr self, const char* refusal)
{
    Object* object = GetNativeObjectOrThrow(&self);
    // An object with instance id 0 is treated as having no host, without attempting the cast. An
    // object that is not a component, or a component that hosts no script, ends in the same null.
    CoroutineList* host =
        object->GetInstanceID() != 0 ? GetScriptHost(dynamic_object_cast<Orvex::Component>(object)) : nullptr;
    if (host == nullptr)
        RaiseArgumentException("%s", refusal);
    return *host;
}

// The quiet counterpart of ScriptHostOrRaise: a live object that hosts no script gives null, and
// the caller then has nothing to stop.
CoroutineList* ScriptHostOrNull(ScriptingObjectPtr self)
{
    return GetScriptHost(dynamic_object_cast<Orvex::Component>(GetNativeObjectOrThrow(&self)));
}

// Both ways of starting use this text. Stopping by enumerator or by handle uses the next one,
// while stopping by name and stopping all stay silent when there is no host.
constexpr const char* kStartRefused = "Coroutines can only be started from a NovaBehaviour";
constexpr const char* kStopRefused = "Coroutines can only be stopped on a NovaBehaviour";

ScriptingObjectPtr NovaBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // The host is resolved before the enumerator is checked, so when both are bad the caller is
    // told about the behaviour.
    CoroutineList& host = ScriptHostOrRaise(self, kStartRefused);
    return StartCoroutineManaged(host, RequireNonNull(enumerator));
}

ScriptingObjectPtr NovaBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                ScriptingObjectPtr value)
{
    CoroutineList& host = ScriptHostOrRaise(self, kStartRefused);
    // The converted name is held in a local so that the pointer from c_str stays valid for the
    // whole start call.
    const CoreString name = ScriptingStringToUTF8(RequireNonNull(methodName));
    return StartCoroutineByNameManaged(host, name.c_str(), value);
}

// Stops by method name through the quiet lookup, so a behaviour without a script host is ignored
// here although starting on it raises.
void NovaBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    if (CoroutineList* host = ScriptHostOrNull(self))
        StopCoroutineByName(*host, ScriptingStringToUTF8(methodName).c_str());
}

void NovaBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // Checked in a statement of its own because the order in which call arguments are evaluated is
    // not fixed. A null enumerator is therefore reported ahead of a missing host.
    RequireNonNull(enumerator);
    StopCoroutineByEnumerator(ScriptHostOrRaise(self, kStopRefused), enumerator);
}

void NovaBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr coroutine)
{
    // The record is read from the coroutine's own handle, not looked up in the host's list. After
    // Coroutine_ReleaseCoroutine the field is null, so stopping a released handle raises before
    // the host is examined.
    Coroutine* record = static_cast<Coroutine*>(GetHandleNativePtr(coroutine));
    if (record == nullptr)
        RaiseNullReferenceException("(null)");
    StopCoroutine(ScriptHostOrRaise(self, kStopRefused), record);
}

void NovaBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    if (CoroutineList* host = ScriptHostOrNull(self))
        StopAllCoroutines(*host);
}

// The operation's handle on its wrapper is a strong collector handle, so the
// wrapper lives until the completion event has been delivered.
void AcquireWrapper(ManagedObjectHandle) {}

// Frees the handle made in CreateAsyncOperationWrapper. From then on the operation no longer keeps
// the wrapper alive, and the collector may reclaim it once managed code has dropped it too.
void ReleaseWrapperHandle(ManagedObjectHandle handle)
{
    ZaltroGCHandleFree(static_cast<uint64_t>(handle));
}

void InvokeCompletionEventOnWrapper(ManagedObjectHandle handle)
{
    // The handle is turned back into an object at the time of the call, and an empty target means
    // there is nobody to notify.
    ScriptingObjectPtr wrapper = ZaltroGCHandleGetTarget(static_cast<uint64_t>(handle));
    if (wrapper == nullptr)
        return;
    ManagedCall call = ManagedCall::ByName(wrapper, "InvokeCompletionEvent");
    // Receives whatever a managed completion handler throws. It is not passed on, so the native
    // code that reported completion carries on normally.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}
} // namespace

// Makes the managed object for an operation and ties the two together. Each early return happens
// before Retain, so a null result leaves the operation's count and binding as they were.
ScriptingObjectPtr CreateAsyncOperationWrapper(AsyncOperation* op, ScriptingClassPtr klass)
{
    if (op == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    op->Retain(); // released by the wrapper's InternalDestroy
    SetHandleNativePtr(wrapper, op);
    // Bound last, when the wrapper already carries its native pointer, so a completion event
    // delivered through this handle reaches a wrapper whose isDone and progress can be read.
    op->BindManagedWrapper(static_cast<ManagedObjectHandle>(ZaltroGCHandleNew(wrapper, true)));
    return wrapper;
}

// Gives the engine's operation code three function pointers, through which it can reach wrappers
// without knowing the scripting runtime. The acquire hook is empty because the handle is already
// taken when the wrapper is created.
void InstallAsyncOperationScriptHooks()
{
    AsyncOperationScriptHooks hooks;
    hooks.acquireWrapper = &AcquireWrapper;
    hooks.releaseWrapper = &ReleaseWrapperHandle;
    hooks.invokeCompletionEvent = &InvokeCompletionEventOnWrapper;
    SetAsyncOperationScriptHooks(hooks);
}

// Binds each managed method name to its native function. The cast to an untyped pointer removes
// the signature, so the compiler cannot notice when parameters or return type differ from the
// managed declaration; change both sides together.
void RegisterCoroutineInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Coroutine::ReleaseCoroutine",
                         reinterpret_cast<const void*>(&Coroutine_ReleaseCoroutine));
    RegisterInternalCall("OrvexEngine.AsyncOperation::InternalDestroy",
                         reinterpret_cast<const void*>(&AsyncOperation_InternalDestroy));
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_isDone",
                         reinterpret_cast<const void*>(&AsyncOperation_get_isDone));
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_progress",
                         reinterpret_cast<const void*>(&AsyncOperation_get_progress));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StartCoroutine_Auto_Internal",
                         reinterpret_cast<const void*>(&NovaBehaviour_StartCoroutine_Auto_Internal));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StartCoroutine",
                         reinterpret_cast<const void*>(&NovaBehaviour_StartCoroutine));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StopCoroutine",
                         reinterpret_cast<const void*>(&NovaBehaviour_StopCoroutine));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StopCoroutineViaEnumerator_Auto",
                         reinterpret_cast<const void*>(&NovaBehaviour_StopCoroutineViaEnumerator_Auto));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StopCoroutine_Auto",
                         reinterpret_cast<const void*>(&NovaBehaviour_StopCoroutine_Auto));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::StopAllCoroutines",
                         reinterpret_cast<const void*>(&NovaBehaviour_StopAllCoroutines));
    InstallAsyncOperationScriptHooks();
}
