// Native side of the messages by name and delayed invocations that scripts
// start: SendMessage on a game object or component, and Invoke on a script
// behaviour.

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"

#include <string>

namespace
{
// The managed side's SendMessageOptions: 0 requires a receiver, 1 does not.
constexpr int32_t kRequireReceiver = 0;

// With a receiver required, a message no behaviour of the object takes is
// reported (a scripting error naming the message and the object) and the
// caller carries on.
void SendAndReport(GameObject& go, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options)
{
    const std::string name = ScriptingStringToUTF8(methodName).c_str();
    if (SendMessageChecked(go, name.c_str(), value) || options != kRequireReceiver)
        return;
    const std::string report = "The message '" + name + "' sent to '" + go.GetName() + "' reached no receiver";
    LogReport(report.c_str(), 0, "", 0, kLogModeScriptingError, go.GetInstanceID());
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                            int32_t options)
{
    GameObject* go = dynamic_object_cast<GameObject>(GetNativeObjectOrThrow(&self));
    if (go)
        SendAndReport(*go, methodName, value, options);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                           int32_t options)
{
    auto* component = dynamic_object_cast<Orvex::Component>(GetNativeObjectOrThrow(&self));
    if (component && component->GetGameObjectPtr())
        SendAndReport(*component->GetGameObjectPtr(), methodName, value, options);
}

CoroutineList* ScriptHostOf(ScriptingObjectPtr self)
{
    return GetScriptHost(dynamic_object_cast<Orvex::Component>(GetNativeObjectOrThrow(&self)));
}

void NovaBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    if (CoroutineList* host = ScriptHostOf(self))
        InvokeDelayed(*host, &methodName, time, 0.0f);
}

void NovaBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    if (CoroutineList* host = ScriptHostOf(self))
        InvokeDelayed(*host, &methodName, time, repeatRate);
}

// Without a name every pending invoke of the behaviour is cancelled.
void NovaBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CoroutineList* host = ScriptHostOf(self);
    if (host == nullptr)
        return;
    if (methodName == nullptr)
        CancelAllInvokes(*host);
    else
        CancelInvokeByName(*host, &methodName);
}
} // namespace

void RegisterInvokeEntryPointsInternalCalls()
{
    RegisterInternalCall("OrvexEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&GameObject_SendMessage));
    RegisterInternalCall("OrvexEngine.Component::SendMessage", reinterpret_cast<const void*>(&Component_SendMessage));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::Invoke", reinterpret_cast<const void*>(&NovaBehaviour_Invoke));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::InvokeRepeating",
                         reinterpret_cast<const void*>(&NovaBehaviour_InvokeRepeating));
    RegisterInternalCall("OrvexEngine.NovaBehaviour::CancelInvoke",
                         reinterpret_cast<const void*>(&NovaBehaviour_CancelInvoke));
}
