/*
 * Carries engine messages into the script methods of a behaviour. Registration walks the message
 * descriptors and gives the dispatcher one handler pair for those flagged for scripts. The first
 * function of the pair answers whether the behaviour has a method for the message; the second
 * turns the message data into a managed argument, calls the method and starts a coroutine if it
 * returned an enumerator. Argument types the handler does not know itself go through a table of
 * factories that other modules fill.
 */
#include "Runtime/Nova/messages/NativeMessages.h"

#include <cstdio>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/MessageDispatcher.h"

namespace
{
struct ArgumentFactory
{
    const TypeRecord* type;
    NativeMessageArgumentFactory factory;
};

// The table is built at the first call, so a factory can be installed even from another file's
// static initialiser, whatever order those run in.
std::vector<ArgumentFactory>& Factories()
{
    static std::vector<ArgumentFactory> factories;
    return factories;
}

NativeMessageArgumentFactory FactoryFor(const TypeRecord* type)
{
    for (const ArgumentFactory& f : Factories())
        if (f.type == type)
            return f.factory;
    return nullptr;
}

// A message's slot is the base plus its ID, so the method table must keep the message methods
// together in ID order.
ScriptingMethodPtr MessageMethod(const NovaBehaviour& behaviour, int32_t messageID)
{
    return behaviour.GetMethod(kScriptMethodMessageBase + messageID);
}

// Tests the instance and the method but neither the enabled state nor the suppression flag; the
// handler looks at those when the message arrives.
bool CanHandleNativeMessage(void* receiver, int32_t messageID, MessageData&)
{
    const NovaBehaviour& behaviour = *static_cast<const NovaBehaviour*>(receiver);
    return behaviour.GetInstance() != nullptr && MessageMethod(behaviour, messageID) != nullptr;
}

void HandleNativeMessage(void* receiver, int32_t messageID, MessageData& data)
{
    // The cast checks nothing. It holds because the pair is registered under NovaBehaviour's own
    // type record.
    NovaBehaviour& behaviour = *static_cast<NovaBehaviour*>(receiver);
    const NovaScriptCache* cache = behaviour.GetScriptCache();
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = MessageMethod(behaviour, messageID);
    if ((cache && cache->suppressCallbacks) || instance == nullptr || method == nullptr)
        return;
    const MessageDescriptor* message = MessageDescriptor::GetMessage(messageID);
    // Messages without this option reach disabled behaviours too.
    if (message && (message->options & kMessageDontSendToDisabled) && !behaviour.GetEnabled())
        return;

    ManagedCall call(instance, method);
    call.SetContextInstanceID(behaviour.GetInstanceID());
    call.SetLogExceptions(true);
    // A method written without the parameter takes the message alone.
    if (data.type != nullptr && ScriptingMethodGetParameterCount(method) == 1)
    {
        // The address of the type record decides how the data is read, so the sender's record must
        // agree with the value it stored. The installed factories are asked before the
        // managed-object and engine-object cases.
        if (data.type == &kTypeRecordInt)
            call.AddInt(data.GetData<int32_t>());
        else if (data.type == &kTypeRecordFloat)
            call.AddFloat(data.GetData<float>());
        else if (data.type == &kTypeRecordBool)
            call.AddBool(data.GetData<bool>());
        else if (NativeMessageArgumentFactory factory = FactoryFor(data.type))
            call.AddObject(factory(data, behaviour));
        else if (data.type == &kTypeRecordManagedObject)
        {
            ScriptingObjectPtr argument = static_cast<ScriptingObjectPtr>(data.managedObject);
            ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
            ScriptingClassPtr actual = argument ? ScriptingObjectGetClass(argument) : nullptr;
            // The argument's class is known only at run time, so it must equal the parameter's
            // class or derive from it; otherwise the message is logged against the behaviour and
            // dropped. A null argument skips the test and is passed on.
            if (argument && expected && actual != expected && !ScriptingClassIsSubclassOf(actual, expected))
            {
                char text[1024];
                std::snprintf(
                    text, sizeof(text), "%s couldn't be called because the expected parameter %s doesn't match %s.",
                    ScriptingMethodGetName(method), ScriptingClassGetName(expected), ScriptingClassGetName(actual));
                LogReport(text, 0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
                return;
            }
            call.AddObject(argument);
        }
        else if (data.type->IsDerivedFrom(&Object::s_TypeRecord))
            call.AddObject(GetOrCreateScriptingWrapper(data.GetData<Object*>()));
        else
            call.AddObject(nullptr); // a module's record with no factory installed
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // The exception slot is read just to keep a failed call from starting a coroutine.
    if (result != nullptr && exception == nullptr)
        StartCoroutineIfEnumerator(behaviour.GetCoroutines(), method, result);
}
} // namespace

void SetNativeMessageArgumentFactory(const TypeRecord* type, NativeMessageArgumentFactory factory)
{
    // Installing a factory again for the same type replaces the old one, so the table holds one
    // entry per type.
    for (ArgumentFactory& f : Factories())
        if (f.type == type)
        {
            f.factory = factory;
            return;
        }
    Factories().push_back({type, factory});
}

void RegisterNovaBehaviourMessageHandlers()
{
    // IDs run from 0 to the count; one without a descriptor is passed over.
    const int32_t count = MessageDescriptor::GetMessageCount();
    for (int32_t id = 0; id < count; ++id)
    {
        const MessageDescriptor* message = MessageDescriptor::GetMessage(id);
        if (message && (message->options & kMessageSendToScripts))
            MessageDispatcher::RegisterMessageCallback(&NovaBehaviour::s_TypeRecord, *message, &HandleNativeMessage,
                                                       &CanHandleNativeMessage, message->parameterType);
    }
}
