/*
 * Delivers named calls to script methods, at once or after a delay. The immediate path walks a
 * game object's components, turns script hosts into their coroutine lists and calls the method
 * found in the class's cache. The delayed path gives the call manager a heap copy of the name and
 * the owner's instance ID; when the call comes due, InvokeCallback finds the host again from the
 * object and calls by name. Cancelling relies on the same ID and callback, so scheduling and
 * cancelling must keep using the same pair.
 */
#include "Runtime/Nova/messages/InvokeEntryPoints.h"

#include <cstring>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"

namespace
{
ScriptHostQuery s_HostQuery = nullptr;

// Invoke's delayed calls: both the fixed and the frame clock.
constexpr int32_t kInvokeMode = kDelayedCallFixedClock | kDelayedCallFrameClock;

// The size includes the terminating null, so "Fire" takes five bytes. The copy has to be released
// through FreeInvokeName, which names the same memory label.
char* CopyName(ScriptingStringPtr* name)
{
    CoreString text = ScriptingStringToCoreString(name);
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemScriptManager, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

int32_t OwnerID(const CoroutineList& host)
{
    return host.GetOwner() ? host.GetOwner()->GetInstanceID() : 0;
}
} // namespace

void SetScriptHostQuery(ScriptHostQuery query)
{
    s_HostQuery = query;
}

CoroutineList* GetScriptHost(Orvex::Component* component)
{
    if (component == nullptr)
        return nullptr;
    // Exactly the script behaviour: classes derived from it are not scripts' hosts.
    if (component->GetTypeRecord() == &NovaBehaviour::s_TypeRecord)
        return &static_cast<NovaBehaviour*>(component)->GetCoroutines();
    return s_HostQuery ? s_HostQuery(component) : nullptr;
}

bool SendMessageChecked(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive() || methodName == nullptr)
        return false;
    // Just a warning: the message is still delivered.
    if (IsImmediateDestroyForbidden() & kImmediateDestroyForbiddenInAwake)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    // Taken before any handler runs, because the reference may dangle afterwards; looking the ID
    // up again tells whether the object survived without touching it.
    const int32_t id = gameObject.GetInstanceID();
    bool called = false;
    // The count is read again each time: a handler may add or remove components.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        CoroutineList* host = GetScriptHost(gameObject.GetComponentAtIndex(i));
        ScriptingObjectPtr instance = host ? GetScriptInstance(*host) : nullptr;
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(ScriptingObjectGetClass(instance), methodName);
        if (method == nullptr)
            continue;
        CallMethodAndStartCoroutine(*host, method, argument);
        called = true;
        if (PPtrToObject(id) == nullptr)
            return true; // the handler destroyed the game object
    }
    return called;
}

bool SendMessageCheckedString(GameObject& gameObject, const CoreString& methodName, ScriptingObjectPtr argument)
{
    return SendMessageChecked(gameObject, methodName.c_str(), argument);
}

void InvokeDelayed(CoroutineList& host, ScriptingStringPtr* methodName, float delay, float repeatRate)
{
    // NaN fails both tests and is refused too.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseOrvexException("Invoke repeat rate has to be larger than 0.00001F)");
    // The name is copied after the rate check, so a refused call leaves nothing to free. From here
    // the queue holds the copy, with FreeInvokeName as its clean-up.
    GetDelayedCallManager().Schedule(&InvokeCallback, OwnerID(host), CopyName(methodName), &FreeInvokeName, kInvokeMode,
                                     delay, repeatRate);
}

void CancelInvokeByName(CoroutineList& host, ScriptingStringPtr* methodName)
{
    // A temporary copy for the comparison, separate from those held by the queued calls, so it is
    // freed here.
    char* name = CopyName(methodName);
    GetDelayedCallManager().CancelCalls(OwnerID(host), &InvokeCallback, &InvokeNameMatches, name);
    FreeInvokeName(name);
}

void CancelAllInvokes(CoroutineList& host)
{
    // Without a matcher or a name, the owner and the callback alone select the calls.
    GetDelayedCallManager().CancelCalls(OwnerID(host), &InvokeCallback, nullptr, nullptr);
}

int InvokeCallback(Object* behaviour, void* methodName)
{
    // An object that is not a component casts to null, which GetScriptHost answers with null, so
    // the call is dropped quietly. A method that is missing or raises does not change the returned
    // value either.
    if (CoroutineList* host = GetScriptHost(dynamic_object_cast<Orvex::Component>(behaviour)))
        CallMethodByNameIfExists(*host, static_cast<const char*>(methodName));
    return 1;
}

void FreeInvokeName(void* methodName)
{
    ORVEX_FREE(kMemScriptManager, methodName);
}

bool InvokeNameMatches(void* methodName, void* otherName)
{
    return std::strcmp(static_cast<const char*>(methodName), static_cast<const char*>(otherName)) == 0;
}
