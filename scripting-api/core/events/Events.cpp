/*
 * Builds and maintains the list of calls an event makes when it is raised. Stored calls are
 * serialized as target, method name and argument, and are resolved by reflection into call objects
 * the first time they are needed; runtime listeners arrive as finished call objects.
 * OrvexEventBase::GetCallsToInvoke drives both stages: m_CallsDirty says that the stored calls
 * must be resolved again, and EventCallList's m_NeedsUpdate says that the merged list must be
 * rebuilt. Code that changes the stored calls must clear the resolved ones and set the dirty flag,
 * or the event keeps using the old set.
 */
#include "core/events/Events.h"

#include <map>
#include <mutex>
#include <string>

#include "core/objects/MarkerAttributes.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine::Events
{
namespace detail
{
// Reads the class of the argument, so it must not be null. For classes named String and Int32 the
// message ends in "Type:String Expected:Int32".
void RaiseWrongCallArgument(System::Object* argument, zaltro::Class* expected)
{
    const std::string text =
        "Passed argument 'args' is of the wrong type. Type:" + argument->klass->name + " Expected:" + expected->name;
    const std::u16string message(text.begin(), text.end()); // class names are ASCII
    zaltro::Throw<System::ArgumentException>(message);
}
} // namespace detail

zaltro::Class* EventsGenericDefinition(const char* name, int arity)
{
    // The lock is held across both lookup and creation, so two threads asking for the same name
    // and arity get one definition instead of two.
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, zaltro::Class*> definitions;
    std::lock_guard<std::mutex> guard(lock);
    // A missing key is inserted as null and the reference fills it in place. The name gets the
    // managed arity suffix, so ("OrvexEvent", 2) becomes OrvexEvent`2.
    zaltro::Class*& k = definitions[{name, arity}];
    if (k == nullptr)
        k = zaltro::MakeGenericDefinition("OrvexEngine.Events",
                                          (std::string(name) + "`" + std::to_string(arity)).c_str(),
                                          "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public, arity);
    return k;
}

// Call objects ----------------------------------------------------------------

void EventCallBase::ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    // A target is required here, so a call to a static method cannot be built through this
    // constructor.
    if (target.get() == nullptr)
        zaltro::ThrowArgumentNull("target");
    if (method.get() == nullptr)
        zaltro::ThrowArgumentNull("function");
}

void EventCallBase::Invoke(Ref<zaltro::Array<Ref<System::Object>>>) {}

// The base matches nothing. A call class that overrides neither this nor MatchesDelegate can
// therefore not be removed by RemoveListener, only by clearing the list.
bool EventCallBase::Matches(Ref<System::Object>, Ref<System::Reflection::MethodInfo>)
{
    return false;
}

bool EventCallBase::MatchesDelegate(System::Delegate*)
{
    return false;
}

// Tells whether a delegate may still be called. A delegate without a target or with an ordinary
// managed target passes; one bound to an engine object passes only while that object is alive,
// since the managed part can outlast the engine's.
bool EventCallBase::CanInvokeDelegate(Ref<System::Delegate> d)
{
    if (d.get() == nullptr)
        return false;
    System::Object* target = d->get_Target().get();
    Ref<OrvexEngine::Object> engineTarget = zaltro::IsInst<OrvexEngine::Object>(Ref<System::Object>(target));
    if (target == nullptr || engineTarget.get() == nullptr)
        return true;
    return OrvexEngine::Object::IsAlive(engineTarget);
}

bool EventCallBase::DelegateMatches(System::Delegate* d, System::Object* target, System::Reflection::MethodInfo* method)
{
    if (d == nullptr || method == nullptr)
        return false;
    // Compares the underlying method and not the MethodInfo object, so two reflection objects for
    // one method are equal. The target is compared by identity, and a null target matches a
    // delegate that has none.
    return d->get_Target().get() == target && d->get_Method() == method->_method;
}

// The call list ---------------------------------------------------------------

void EventCallList::ctor()
{
    m_PersistentCalls = zaltro::New<CallList>();
    m_RuntimeCalls = zaltro::New<CallList>();
    m_ExecutingCalls = zaltro::New<CallList>();
    // Starts out set, so the first request builds the merged list.
    m_NeedsUpdate = true;
}

void EventCallList::AddPersistentCall(Ref<EventCallBase> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void EventCallList::AddListener(Ref<EventCallBase> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

void EventCallList::RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    // Matches are collected before anything is removed, so Matches never runs over a list that is
    // shrinking. A call added twice is collected twice: from [A, B, A] with A matching, the first
    // pass leaves [B, A] and the second [B].
    Ref<CallList> doomed = zaltro::New<CallList>();
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        if (m_RuntimeCalls->get_Item(i)->Matches(target, method))
            doomed->Add(m_RuntimeCalls->get_Item(i));
    for (int32_t i = 0; i < doomed->get_Count(); ++i)
        for (int32_t j = 0; j < m_RuntimeCalls->get_Count(); ++j)
            if (m_RuntimeCalls->get_Item(j).get() == doomed->get_Item(i).get())
            {
                m_RuntimeCalls->RemoveAt(j);
                // Each collected entry removes one occurrence, and the search starts again from
                // the front for the next entry.
                break;
            }
    m_NeedsUpdate = true;
}

void EventCallList::RemoveListener(Ref<System::Delegate> listener)
{
    // Walks backwards because RemoveAt moves the later items down; going forwards, the item after
    // a removed one would be skipped.
    for (int32_t j = m_RuntimeCalls->get_Count() - 1; j >= 0; --j)
        if (m_RuntimeCalls->get_Item(j)->MatchesDelegate(listener.get()))
            m_RuntimeCalls->RemoveAt(j);
    m_NeedsUpdate = true;
}

void EventCallList::ClearRuntimeCalls()
{
    // Stored calls stay in place, as they are kept in a separate list.
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = true;
}

void EventCallList::ClearPersistentCalls()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

Ref<CallList> EventCallList::GetCallsToInvoke()
{
    if (m_NeedsUpdate)
    {
        m_ExecutingCalls->Clear();
        // Stored calls come before runtime listeners, each group in the order in which it was
        // added.
        m_ExecutingCalls->AddRange(m_PersistentCalls);
        m_ExecutingCalls->AddRange(m_RuntimeCalls);
        m_NeedsUpdate = false;
    }
    // The caller gets the list itself and not a copy. Adding or removing a listener only sets the
    // flag, so this list stays unchanged until the next call of this method.
    return m_ExecutingCalls;
}

// Stored calls ----------------------------------------------------------------

void EventCallArguments::TidyTypeName()
{
    // A null or empty name is left as it is.
    if (m_ObjectArgumentTypeName.get() == nullptr || m_ObjectArgumentTypeName->get_Length() == 0)
        return;
    std::string name = m_ObjectArgumentTypeName->ToUtf8();
    size_t cut = std::string::npos;
    // Cuts at the earliest of the three parts. A part that is absent gives npos, the largest
    // size_t, so it never wins the minimum.
    for (const char* part : {", Version", ", Culture", ", PublicKeyToken"})
        cut = std::min(cut, name.find(part));
    if (cut != std::string::npos)
        name.resize(cut);
    // "Namespace.Type, OrvexEngine.SomeModule" names the one engine assembly.
    const size_t comma = name.find(", OrvexEngine.");
    if (comma != std::string::npos && name.size() > 6 && name.compare(name.size() - 6, 6, "Module") == 0)
        name = name.substr(0, comma) + ", OrvexEngine";
    m_ObjectArgumentTypeName = System::String::FromUtf8(name);
}

void SerializedEventCall::ctor()
{
    m_Mode = EventListenerMode::UseEventArguments;
    m_Arguments = zaltro::New<EventCallArguments>();
    // CreateRuntimeCall tests this only against 0, which turns the call off, so a new call starts
    // enabled.
    m_CallState = 2;
}

bool SerializedEventCall::IsValid()
{
    // Checks only that there is a live target and a method name. Whether the method exists is
    // found out later, in CreateRuntimeCall.
    return OrvexEngine::Object::IsAlive(m_Target) && m_MethodName.get() != nullptr && m_MethodName->get_Length() > 0;
}

Ref<System::Type> SerializedEventCall::ArgumentType()
{
    // The engine's base object type is the fallback when no name is stored or the name cannot be
    // resolved.
    Ref<System::Type> type = System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass());
    Ref<System::String> name = m_Arguments.get() ? m_Arguments->m_ObjectArgumentTypeName : nullptr;
    if (name.get() && name->get_Length() > 0)
    {
        // The name is tried first as a type of the core module, which suits a bare name, and then
        // exactly as stored, which suits a name that carries its own assembly.
        Ref<System::Type> named = System::Type::GetType(System::String::FromUtf8(
            name->ToUtf8() + ", OrvexEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"));
        if (named.get() == nullptr)
            named = System::Type::GetType(name);
        if (named.get())
            type = named;
    }
    return type;
}

Ref<EventCallBase> SerializedEventCall::CreateRuntimeCall(Ref<OrvexEventBase> theEvent)
{
    // Null means that there is no call to make: the call is off, there is no event, or the method
    // cannot be found. AddCallsTo skips such results, so one broken entry does not stop the
    // others.
    if (m_CallState == 0 || theEvent.get() == nullptr)
        return nullptr;
    Ref<System::Reflection::MethodInfo> method = theEvent->FindCallMethod(Ref<SerializedEventCall>(this));
    if (method.get() == nullptr)
        return nullptr;
    Ref<System::Object> target(m_Target.get());
    auto as = [](auto call) { return Ref<EventCallBase>(call.get()); };
    switch (m_Mode)
    {
    case EventListenerMode::UseEventArguments:
        // Only the concrete event knows the types of its arguments, so it creates the call itself.
        return theEvent->CreateEventCall(target, method);
    case EventListenerMode::NoArgument:
        return as(zaltro::New<DelegateEventCall<>>(target, method));
    case EventListenerMode::ObjectArgument:
    {
        Ref<OrvexEngine::Object> argument = m_Arguments->m_ObjectArgument;
        // A stored object that does not fit the declared type is replaced by null; the listener is
        // still called, but without the object.
        if (argument.get() && !ArgumentType()->IsInstanceOfType(Ref<System::Object>(argument.get())))
            argument = nullptr;
        return as(zaltro::New<CachedArgumentEventCall<Ref<OrvexEngine::Object>>>(target, method, argument));
    }
    case EventListenerMode::IntArgument:
        // The argument is read when the call is built, so a later edit of m_Arguments takes effect
        // only once the calls have been marked dirty and resolved again.
        return as(zaltro::New<CachedArgumentEventCall<int32_t>>(target, method, m_Arguments->m_IntArgument));
    case EventListenerMode::FloatArgument:
        return as(zaltro::New<CachedArgumentEventCall<float>>(target, method, m_Arguments->m_FloatArgument));
    case EventListenerMode::StringArgument:
        return as(
            zaltro::New<CachedArgumentEventCall<Ref<System::String>>>(target, method, m_Arguments->m_StringArgument));
    case EventListenerMode::BoolArgument:
        return as(zaltro::New<CachedArgumentEventCall<bool>>(target, method, m_Arguments->m_BoolArgument));
    }
    // Reached when the stored mode is none of the listed values.
    return nullptr;
}

void SerializedEventCallGroup::AddCallsTo(Ref<EventCallList> calls, Ref<OrvexEventBase> theEvent)
{
    for (int32_t i = 0; i < m_Calls->get_Count(); ++i)
    {
        Ref<SerializedEventCall> stored = m_Calls->get_Item(i);
        // Tested first so that a dead target or an empty name never gets as far as the method
        // lookup.
        if (!stored->IsValid())
            continue;
        if (Ref<EventCallBase> call = stored->CreateRuntimeCall(theEvent); call.get())
            calls->AddPersistentCall(call);
    }
}

// Events ----------------------------------------------------------------------

void OrvexEventBase::ctor()
{
    m_CallsDirty = true;
    m_Calls = zaltro::New<EventCallList>();
    m_PersistentCalls = zaltro::New<SerializedEventCallGroup>();
    // Uses the object's own class, so a derived event records its derived name.
    m_TypeName = System::Type::GetTypeFromClass(klass)->get_FullName();
}

void OrvexEventBase::OnAfterDeserialize()
{
    // The resolved calls came from the data as it was before loading, so they are dropped and
    // built again on the next request. Runtime listeners are kept.
    m_Calls->ClearPersistentCalls();
    m_CallsDirty = true;
    m_TypeName = System::Type::GetTypeFromClass(klass)->get_FullName();
}

Ref<System::Reflection::MethodInfo> OrvexEventBase::FindCallMethod(Ref<SerializedEventCall> call)
{
    // Unpacks the stored call for the overload below, with the argument type already resolved to
    // the fallback if necessary.
    return FindCallMethod(call->m_MethodName, Ref<System::Object>(call->m_Target.get()), call->m_Mode,
                          call->ArgumentType());
}

Ref<System::Reflection::MethodInfo> OrvexEventBase::FindCallMethod(Ref<System::String> name,
                                                                   Ref<System::Object> listener, EventListenerMode mode,
                                                                   Ref<System::Type> argumentType)
{
    // Builds the one-element parameter list needed by the modes with a fixed argument type.
    auto one = [](zaltro::Class* k)
    {
        auto types = zaltro::Array<Ref<System::Type>>::New(1);
        (*types)[0] = System::Type::GetTypeFromClass(k);
        return types;
    };
    switch (mode)
    {
    case EventListenerMode::UseEventArguments:
        return FindEventMethod(name, listener);
    case EventListenerMode::NoArgument:
        // An empty array asks for the overload without parameters.
        return FindMethodWithParameters(listener, name, zaltro::Array<Ref<System::Type>>::New(0));
    case EventListenerMode::ObjectArgument:
    {
        auto types = zaltro::Array<Ref<System::Type>>::New(1);
        (*types)[0] =
            argumentType.get() ? argumentType : System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass());
        return FindMethodWithParameters(listener, name, types);
    }
    case EventListenerMode::IntArgument:
        return FindMethodWithParameters(listener, name, one(zaltro::ClassOf<int32_t>()));
    case EventListenerMode::FloatArgument:
        return FindMethodWithParameters(listener, name, one(zaltro::ClassOf<float>()));
    case EventListenerMode::StringArgument:
        return FindMethodWithParameters(listener, name, one(System::String::StaticClass()));
    case EventListenerMode::BoolArgument:
        return FindMethodWithParameters(listener, name, one(zaltro::ClassOf<bool>()));
    }
    return nullptr;
}

Ref<System::Reflection::MethodInfo>
OrvexEventBase::FindMethodWithParameters(Ref<System::Object> obj, Ref<System::String> name,
                                         Ref<zaltro::Array<Ref<System::Type>>> parameterTypes)
{
    constexpr int32_t kInstancePublicNonPublic = 52;
    if (obj.get() == nullptr)
        return nullptr;
    Ref<System::Type> objectType = System::Type::GetTypeFromClass(System::Object::StaticClass());
    // Climbs from the object's class towards the root because reflection on a derived type does
    // not return the private methods of its bases. System.Object itself is excluded, so a method
    // declared only there is not found.
    for (Ref<System::Type> type = System::Type::GetTypeFromClass(obj->klass);
         type.get() && type.get() != objectType.get(); type = type->get_BaseType())
    {
        Ref<System::Reflection::MethodInfo> method =
            type->GetMethod(name, kInstancePublicNonPublic, nullptr, parameterTypes, nullptr);
        if (method.get() == nullptr)
            continue;
        auto parameters = method->GetParameters();
        // The lookup may accept a method whose parameter type is merely compatible. A parameter of
        // type System.Object asked for with an int is turned down here, because one is primitive
        // and the other is not, and the search goes on in the base class.
        bool agrees = true;
        for (int32_t i = 0; i < parameters->get_Length() && agrees; ++i)
            agrees =
                (*parameters)[i]->get_ParameterType()->get_IsPrimitive() == (*parameterTypes)[i]->get_IsPrimitive();
        if (agrees)
            return method;
    }
    return nullptr;
}

void OrvexEventBase::AddRuntimeCall(Ref<EventCallBase> call)
{
    m_Calls->AddListener(call);
}

void OrvexEventBase::RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    m_Calls->RemoveListener(target, method);
}

void OrvexEventBase::RemoveAllListeners()
{
    // Calls stored with the event survive this and still run when it is raised.
    m_Calls->ClearRuntimeCalls();
}

Ref<CallList> OrvexEventBase::GetCallsToInvoke()
{
    if (m_CallsDirty)
    {
        // Appends to the persistent list without emptying it, so that list must be empty by now.
        // MarkPersistentCallsDirty and OnAfterDeserialize see to that by clearing it whenever they
        // set the flag; otherwise each stored call would run twice.
        m_PersistentCalls->AddCallsTo(m_Calls, Ref<OrvexEventBase>(this));
        m_CallsDirty = false;
    }
    return m_Calls->GetCallsToInvoke();
}

void OrvexEventBase::MarkPersistentCallsDirty()
{
    m_Calls->ClearPersistentCalls();
    m_CallsDirty = true;
}

void OrvexEventBase::AddPersistentCall(Ref<SerializedEventCall> call)
{
    // Only the stored form is added here; the method is looked up on the next GetCallsToInvoke.
    m_PersistentCalls->m_Calls->Add(call);
    MarkPersistentCallsDirty();
}

Ref<EventCallBase> OrvexEventBase::CreateEventCall(Ref<System::Object>, Ref<System::Reflection::MethodInfo>)
{
    // An event class that overrides neither this nor FindEventMethod yields no call for entries in
    // the UseEventArguments mode.
    return nullptr;
}

Ref<System::Reflection::MethodInfo> OrvexEventBase::FindEventMethod(Ref<System::String>, Ref<System::Object>)
{
    return nullptr;
}

Ref<System::String> OrvexEventBase::ToString()
{
    return System::String::Concat(System::Object::ToString(), System::String::FromUtf8(" "),
                                  System::Type::GetTypeFromClass(klass)->get_FullName());
}

ZALTRO_ENUM(EventListenerMode, "OrvexEngine.Events", "EventListenerMode", "OrvexEngine.CoreModule.dll")
{
    // A stored call's m_Mode is a serialized field of this type, so the numbers and names should
    // stay as they are for saved events to keep their meaning.
    c.Value("UseEventArguments", 0);
    c.Value("NoArgument", 1);
    c.Value("ObjectArgument", 2);
    c.Value("IntArgument", 3);
    c.Value("FloatArgument", 4);
    c.Value("StringArgument", 5);
    c.Value("BoolArgument", 6);
}
} // namespace OrvexEngine::Events

using namespace OrvexEngine::Events;
constexpr const char* kEventsNs = "OrvexEngine.Events";
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";

ZALTRO_CLASS_NAMED(EventCallBase, kEventsNs, "EventCallBase", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
}

ZALTRO_CLASS_NAMED(EventCallList, kEventsNs, "EventCallList", kCoreImage, zaltro::TypeAttr::Public)
{
    // None of these fields is marked for serialization: the lists hold resolved calls and are
    // refilled from the stored ones.
    c.Field("m_PersistentCalls", &EventCallList::m_PersistentCalls).Private();
    c.Field("m_RuntimeCalls", &EventCallList::m_RuntimeCalls).Private();
    c.Field("m_ExecutingCalls", &EventCallList::m_ExecutingCalls).Private();
    c.Field("m_NeedsUpdate", &EventCallList::m_NeedsUpdate).Private();
}

ZALTRO_CLASS_NAMED(EventCallArguments, kEventsNs, "EventCallArguments", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("m_ObjectArgument", &EventCallArguments::m_ObjectArgument).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_ObjectArgumentTypeName", &EventCallArguments::m_ObjectArgumentTypeName)
        .Private()
        .Attr<OrvexEngine::SerializeField>();
    c.Field("m_IntArgument", &EventCallArguments::m_IntArgument).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_FloatArgument", &EventCallArguments::m_FloatArgument).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_StringArgument", &EventCallArguments::m_StringArgument).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_BoolArgument", &EventCallArguments::m_BoolArgument).Private().Attr<OrvexEngine::SerializeField>();
    c.Ctor<&EventCallArguments::ctor>();
}

ZALTRO_CLASS_NAMED(SerializedEventCall, kEventsNs, "SerializedEventCall", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("m_Target", &SerializedEventCall::m_Target).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_MethodName", &SerializedEventCall::m_MethodName).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_Mode", &SerializedEventCall::m_Mode).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_Arguments", &SerializedEventCall::m_Arguments).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_CallState", &SerializedEventCall::m_CallState).Private().Attr<OrvexEngine::SerializeField>();
    c.Ctor<&SerializedEventCall::ctor>();
}

ZALTRO_CLASS_NAMED(SerializedEventCallGroup, kEventsNs, "SerializedEventCallGroup", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // The former name lets data saved under m_Listeners still load into this field.
    c.Field("m_Calls", &SerializedEventCallGroup::m_Calls)
        .Private()
        .Attr<OrvexEngine::SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_Listeners");
    c.Ctor<&SerializedEventCallGroup::ctor>();
}

ZALTRO_CLASS_NAMED(OrvexEventBase, kEventsNs, "OrvexEventBase", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    // Left out of serialization together with m_CallsDirty, as both describe work derived from
    // m_PersistentCalls. OnAfterDeserialize sets the flag again after a load.
    c.Field("m_Calls", &OrvexEventBase::m_Calls).Private().NotSerialized();
    c.Field("m_PersistentCalls", &OrvexEventBase::m_PersistentCalls)
        .Private()
        .Attr<OrvexEngine::SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_PersistentListeners");
    c.Field("m_TypeName", &OrvexEventBase::m_TypeName).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("m_CallsDirty", &OrvexEventBase::m_CallsDirty).Private().NotSerialized();
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    c.Method<&OrvexEventBase::OnBeforeSerialize>("OnBeforeSerialize").Virtual();
    c.Method<&OrvexEventBase::OnAfterDeserialize>("OnAfterDeserialize").Virtual();
}

namespace
{
// The instances the engine and the UI library use exist from start-up, so
// reflection finds them.
[[maybe_unused]] const bool s_Instances = []
{
    // Asking for StaticClass names each closed generic type here, so its class exists without
    // waiting for a first use. A type argument that is not in this list gets no such early
    // registration from this block.
    OrvexEvent<>::StaticClass();
    OrvexEvent<bool>::StaticClass();
    OrvexEvent<int32_t>::StaticClass();
    OrvexEvent<float>::StaticClass();
    OrvexEvent<Ref<System::Object>>::StaticClass();
    OrvexEvent<Ref<System::String>>::StaticClass();
    CachedArgumentEventCall<bool>::StaticClass();
    CachedArgumentEventCall<int32_t>::StaticClass();
    CachedArgumentEventCall<float>::StaticClass();
    CachedArgumentEventCall<Ref<System::String>>::StaticClass();
    CachedArgumentEventCall<Ref<OrvexEngine::Object>>::StaticClass();
    // The value has no use of its own; it gives the constant an initializer, which is what makes
    // the block run during static initialization.
    return true;
}();
} // namespace
