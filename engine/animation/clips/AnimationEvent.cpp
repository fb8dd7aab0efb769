/*
 * Delivers a clip event to the script methods that carry its function name, and transfers the
 * event's stored fields. Delivery walks the components of one game object, looks the method up in
 * each behaviour's class and turns the event into no argument or one, chosen by the method's
 * parameter type. The sender, state info and clip info are borrowed pointers that sit on the event
 * only from just before a call is built until just after it ran, and the conversion to a managed
 * event reads them in that span.
 */
#include "engine/animation/clips/AnimationEvent.h"

#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/AllTransfers.h"

template <class TransferFunction> void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    // The field is a bare instance ID, so it passes through a PPtr to be transferred as an object
    // reference, and the ID is taken back afterwards so that a read takes effect.
    PPtr<Object> object(objectReferenceParameter);
    transfer.Transfer(object, "objectReferenceParameter");
    objectReferenceParameter = object.GetInstanceID();
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(AnimationEvent)

namespace
{
// Null while the core image is missing. AddEventArgument rejects a null parameter class first, so
// a null from here can't match by accident.
ScriptingClassPtr EngineClass(const char* ns, const char* name)
{
    ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage;
    return image ? ScriptingClassFromName(image, ns, name) : nullptr;
}

const char* BehaviourClassName(NovaBehaviour& behaviour)
{
    NovaScript* script = dynamic_object_cast<NovaScript>(PPtrToObject(behaviour.GetScriptID()));
    if (script != nullptr && script->GetName()[0] != '\0')
        return script->GetName();
    if (ScriptingClassPtr klass = behaviour.GetScriptCacheClass())
        return ScriptingClassGetName(klass);
    return "";
}

void ReportBadHandler(NovaBehaviour& behaviour, ScriptingMethodPtr method)
{
    LogReport(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                           "parameters and the parameter can only be: string, float, int, enum, Object and "
                           "AnimationEvent.",
                           ScriptingMethodGetName(method), BehaviourClassName(behaviour))
                  .c_str(),
              0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID(), 0, &behaviour);
}

// Fills the managed event's field block behind the object header.
void ConvertToManagedAnimationEvent(const AnimationEvent& event, uint8_t* block)
{
    // The offsets mirror the managed class's field layout with 8-byte references, so a change
    // there must be repeated here. Time takes bytes 0 to 3 and the first reference starts at 8;
    // the 36 bytes of state info at 56 end where the clip info starts, 56 + 36 = 92.
    std::memcpy(block + 0, &event.time, 4);
    ScriptingStringPtr name = ScriptingStringNew(event.functionName.c_str());
    ScriptingStringPtr data = ScriptingStringNew(event.data.c_str());
    std::memcpy(block + 8, &name, 8);
    std::memcpy(block + 16, &data, 8);
    ScriptingObjectPtr object = nullptr;
    if (Object* o = PPtrToObject(event.objectReferenceParameter))
        object = GetOrCreateScriptingWrapper(o);
    std::memcpy(block + 24, &object, 8);
    std::memcpy(block + 32, &event.floatParameter, 4);
    std::memcpy(block + 36, &event.intParameter, 4);
    std::memcpy(block + 40, &event.messageOptions, 4);
    // A sender takes precedence: with both sender and clip info the source is 1, with clip info
    // alone 2, with neither 0.
    const int32_t source = event.stateSender ? 1 : (event.animatorClipInfo ? 2 : 0);
    std::memcpy(block + 44, &source, 4);
    ScriptingObjectPtr sender = event.stateSender ? GetOrCreateScriptingWrapper(event.stateSender) : nullptr;
    std::memcpy(block + 48, &sender, 8);
    if (event.animatorStateInfo)
        std::memcpy(block + 56, event.animatorStateInfo, 36);
    if (event.animatorClipInfo)
        std::memcpy(block + 92, event.animatorClipInfo, 8);
}

// The argument for a one-parameter handler; false when the parameter kind is refused.
bool AddEventArgument(ManagedCall& call, ScriptingMethodPtr method, AnimationEvent& event,
                      ScriptingObjectPtr& managedEvent)
{
    ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == nullptr)
        return false;
    // Value types must match exactly, apart from enums, which receive the int parameter.
    if (parameter == common.single)
        call.AddFloat(event.floatParameter);
    else if (parameter == common.int32 || ScriptingClassIsEnum(parameter))
        call.AddInt(event.intParameter);
    else if (parameter == common.string)
        call.AddString(event.data.c_str());
    else if (parameter == EngineClass("OrvexEngine", "AnimationEvent"))
    {
        managedEvent = ScriptingObjectNew(parameter);
        if (managedEvent == nullptr)
            return false;
        // The block starts behind the 16-byte object header.
        ConvertToManagedAnimationEvent(event, reinterpret_cast<uint8_t*>(managedEvent) + 16);
        call.AddObject(managedEvent);
    }
    else if (ScriptingClassPtr engineObject = EngineClass("OrvexEngine", "Object");
             engineObject && ScriptingClassIsSubclassOf(parameter, engineObject))
    {
        Object* object = PPtrToObject(event.objectReferenceParameter);
        // An unset or vanished reference is still a valid call: the handler receives null.
        if (object == nullptr)
        {
            call.AddObject(nullptr);
            return true;
        }
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        // The parameter may be a class derived from Object, so the referenced object has to fit
        // it; a mismatch is refused and ends in ReportBadHandler.
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), parameter))
            return false;
        call.AddObject(wrapper);
    }
    else
        return false;
    return true;
}
} // namespace

bool FireAnimationEvent(AnimationEvent& event, Orvex::Component& component, Object* stateSender,
                        const void* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo)
{
    GameObject* go = component.GetGameObjectPtr();
    // This is the sole source of a false result. An active object without a matching method, or
    // with a refused one, still gives true.
    if (go == nullptr || !go->IsActive())
        return false;
    // The count is read again on each pass, because a handler may change the component list while
    // it runs.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptingClassPtr klass = behaviour->GetScriptCacheClass();
        // Looked up once per (class, name), a miss included.
        ScriptingMethodPtr method = klass ? FindMethodCached(klass, event.functionName.c_str()) : nullptr;
        if (method == nullptr)
            continue;
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        // No path leaves the loop body between here and the resets at its end, so the borrowed
        // pointers don't outlive the delivery, even for a refused handler.
        event.stateSender = stateSender;
        event.animatorStateInfo = animatorStateInfo;
        event.animatorClipInfo = animatorClipInfo;
        ManagedCall call(instance, method);
        call.SetContextInstanceID(behaviour->GetInstanceID());
        call.SetLogExceptions(true);
        const int32_t parameters = ScriptingMethodGetParameterCount(method);
        ScriptingObjectPtr managedEvent = nullptr;
        // The short circuit lets AddEventArgument read parameter 0 only when there is exactly one;
        // two or more parameters are reported as a bad handler.
        bool ok = parameters == 0 || (parameters == 1 && AddEventArgument(call, method, event, managedEvent));
        if (!ok)
            ReportBadHandler(*behaviour, method);
        else
        {
            // The previous state is saved and put back rather than cleared, so a delivery nested
            // in another callback leaves the outer restriction in force.
            const uint32_t saved = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInCallback);
            ScriptingExceptionPtr exception = nullptr;
            ScriptingObjectPtr result = call.Invoke(&exception);
            RestoreImmediateDestroyForbidden(saved);
            if (result != nullptr)
                StartCoroutineIfEnumerator(behaviour->GetCoroutines(), method, result);
        }
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    return true;
}
