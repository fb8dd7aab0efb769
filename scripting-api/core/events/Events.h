/*
 * Typed calls reach listeners along two paths, both decided in OrvexEvent::Invoke. A call object
 * whose parameter types equal the event's is invoked directly with the typed values; any other
 * gets them converted to objects in an array, and its own override decides whether to check and
 * use that array or ignore it. The non-template classes store, find and rebuild calls without
 * knowing the parameter types, and reach typed code through the virtual FindEventMethod and
 * CreateEventCall. The templates at the end build one runtime class record per instantiation, on
 * first request.
 */
#pragma once
// The engine's events: OrvexEventBase with the parameterless OrvexEvent and
// the generic OrvexEvent<T...>. An event calls its persistent calls (stored
// with the scene: target, method name, how to call, a stored argument; turned
// into callable form on first use through reflection) in stored order, then
// the runtime listeners in the order scripts added them.
//
// Index: callbacks and call objects; the call list; stored calls; events.

#include <cstdint>
#include <type_traits>

#include "System/Collections/Generic/List.h"
#include "System/Exception.h"
#include "System/Reflection/MethodInfo.h"
#include "System/Type.h"
#include "core/objects/Object.h"
#include "core/objects/SerializationCallbacks.h"
#include "zaltro/box.h"
#include "zaltro/delegate.h"

namespace OrvexEngine::Events
{
// Generic definitions of this family, by name with its arity ("OrvexEvent`1").
zaltro::Class* EventsGenericDefinition(const char* name, int arity);

namespace detail
{
template <class T> Ref<System::Object> ToArgumentObject(const T& value)
{
    // A reference argument is passed on as the same object, while a value type is boxed, so each
    // conversion of an int or float makes a new object.
    if constexpr (zaltro::detail::IsRef<T>::value)
        return Ref<System::Object>(zaltro::ToObject(value.get()));
    else
        return zaltro::Box(value);
}
// The generic argument check: null or a value of the exact type.
template <class T> T FromArgumentObject(const Ref<System::Object>& o)
{
    // Callers run CheckCallArgumentType first. That check lets null through, so null does reach
    // this conversion, for value types as well.
    if constexpr (zaltro::detail::IsRef<T>::value)
        return zaltro::Cast<typename zaltro::detail::IsRef<T>::Target>(o);
    else
        return zaltro::Unbox<T>(o);
}
template <class T> Ref<System::Type> TypeObjectOf()
{
    return System::Type::GetTypeFromClass(zaltro::ClassOf<T>());
}
// Raises the wrong-argument error, naming the argument's class and the one expected.
[[noreturn]] void RaiseWrongCallArgument(System::Object* argument, zaltro::Class* expected);
} // namespace detail

// The check of one call argument before it is converted: none passes, an
// instance of T passes, anything else is the caller's error.
template <class T> void CheckCallArgumentType(const Ref<System::Object>& argument)
{
    if (argument.get() == nullptr)
        return;
    // For a Ref parameter the class to compare with is that of the object referred to, so the Ref
    // wrapper is peeled off first.
    zaltro::Class* expected;
    if constexpr (zaltro::detail::IsRef<T>::value)
        expected = zaltro::ClassOf<typename zaltro::detail::IsRef<T>::Target>();
    else
        expected = zaltro::ClassOf<T>();
    // IsInstanceOfType accepts derived classes too, so a parameter of a base class takes an object
    // of a subclass.
    if (!System::Type::GetTypeFromClass(expected)->IsInstanceOfType(argument))
        detail::RaiseWrongCallArgument(argument.get(), expected);
}

// A callback with no result and zero to four parameters.
template <class... A> class ActionCallback final : public zaltro::DelegateOf<void(A...)>
{
public:
    using ZaltroSelf = ActionCallback;
    static zaltro::Class* StaticClass();
};

// The common type of all call objects, so that calls with different parameter types can share one
// CallList. Code that does not know the parameter types can only use the array form of Invoke.
class EventCallBase : public System::Object
{
    ZALTRO_DECLARE(EventCallBase)
public:
    void ctor() {}
    // Both must be given.
    void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    virtual void Invoke(Ref<zaltro::Array<Ref<System::Object>>> args);
    virtual bool Matches(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    // The same listener: its target and function (natively bound listeners have
    // no reflected method to compare).
    virtual bool MatchesDelegate(System::Delegate* d);
    // A delegate whose target is a destroyed engine object is not run.
    static bool CanInvokeDelegate(Ref<System::Delegate> d);

protected:
    static bool DelegateMatches(System::Delegate* d, System::Object* target, System::Reflection::MethodInfo* method);
};

// The call object over a listener delegate; zero to four arguments.
template <class... A> class DelegateEventCall : public EventCallBase
{
public:
    using ZaltroSelf = DelegateEventCall;
    static zaltro::Class* StaticClass();
    using Callback = ActionCallback<A...>;

    // The bound listener. Both ctors fill it through EventAdd, and invoking and matching read only
    // this field.
    Ref<Callback> m_Delegate;

    void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
    {
        // Runs first because the base ctor requires both values, and the next statement already
        // reads method->_method.
        EventCallBase::ctor(target, method);
        // The delegate is created for the callback class with exactly the parameters A, so the
        // method has to fit that signature.
        Ref<System::Delegate> made = System::Delegate::CreateDelegate(Callback::StaticClass(), target, method->_method);
        zaltro::EventAdd(m_Delegate, zaltro::Cast<Callback>(made));
    }
    // The base ctor with target and method is not called here, because the delegate already
    // carries its own target and function.
    void ctor(Ref<Callback> callback) { zaltro::EventAdd(m_Delegate, callback); }
    void Invoke(Ref<zaltro::Array<Ref<System::Object>>> args) override
    {
        // Without parameters the array is not looked at, so null or an array of any length is
        // accepted. A parameterless listener can therefore be stored in an event that passes
        // arguments.
        if constexpr (sizeof...(A) == 0)
            Invoke();
        else
        {
            // The length must match exactly: a DelegateEventCall<int32_t, float> takes an array of
            // two, and null, one or three elements all throw before the listener runs.
            if (args.get() == nullptr || args->get_Length() != static_cast<int32_t>(sizeof...(A)))
                zaltro::Throw<System::ArgumentException>(u"Passed argument 'args' is invalid size. Expected size is "
                                                         u"the listener's parameter count");
            InvokeFromArray(args, std::index_sequence_for<A...>{});
        }
    }
    // A call that stores its argument passes that one instead.
    virtual void Invoke(A... values)
    {
        // A delegate that may not be invoked is skipped without an error, so the event goes on to
        // its next call.
        if (CanInvokeDelegate(Ref<System::Delegate>(m_Delegate.get())))
            m_Delegate->Invoke(values...);
    }
    bool Matches(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) override
    {
        return DelegateMatches(m_Delegate.get(), target.get(), method.get());
    }
    // The null test comes first, so a call without a delegate matches nothing instead of being
    // dereferenced.
    bool MatchesDelegate(System::Delegate* d) override { return m_Delegate.get() && m_Delegate->Equals(d); }

private:
    template <size_t... I>
    void InvokeFromArray(const Ref<zaltro::Array<Ref<System::Object>>>& args, std::index_sequence<I...>)
    {
        (CheckCallArgumentType<A>((*args)[static_cast<int32_t>(I)]), ...);
        // This picks the typed virtual Invoke, which also applies the CanInvokeDelegate test.
        Invoke(detail::FromArgumentObject<A>((*args)[static_cast<int32_t>(I)])...);
    }
};

// A call that always passes its stored argument (stored calls with an int,
// float, string, bool or engine-object argument).
template <class T> class CachedArgumentEventCall final : public DelegateEventCall<T>
{
public:
    using ZaltroSelf = CachedArgumentEventCall;
    static zaltro::Class* StaticClass();
    T m_Arg;

    void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method, T argument)
    {
        // Binds the delegate through the base class; the argument is kept here and not in the
        // delegate.
        DelegateEventCall<T>::ctor(target, method);
        m_Arg = argument;
    }
    // The array is ignored whatever its length, so an event with other parameters, or none, can
    // run this call.
    void Invoke(Ref<zaltro::Array<Ref<System::Object>>>) override { DelegateEventCall<T>::Invoke(m_Arg); }
    // Needed because OrvexEvent<T>::Invoke treats this object as a direct call. With a stored 3,
    // an OrvexEvent<int32_t> invoked with 7 still passes 3 to the listener. The base class name
    // must stay in the call: an unqualified Invoke(m_Arg) would dispatch back to this override and
    // never end.
    void Invoke(T) override { DelegateEventCall<T>::Invoke(m_Arg); }
};

using CallList = System::Collections::Generic::List<Ref<EventCallBase>>;

// Holds persistent and runtime calls in separate lists, so one kind can be cleared without
// touching the other.
class EventCallList : public System::Object
{
    ZALTRO_DECLARE(EventCallList)
public:
    Ref<CallList> m_PersistentCalls;
    Ref<CallList> m_RuntimeCalls;
    Ref<CallList> m_ExecutingCalls;
    bool m_NeedsUpdate;

    void ctor();
    void AddPersistentCall(Ref<EventCallBase> call);
    void AddListener(Ref<EventCallBase> call);
    void RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    // Takes the delegate itself, for callers such as OrvexEvent::RemoveListener that hold the
    // callback but not the call object wrapped around it.
    void RemoveListener(Ref<System::Delegate> listener);
    void ClearRuntimeCalls();
    void ClearPersistentCalls();
    Ref<CallList> GetCallsToInvoke();
};

// Stored calls keep this value in m_Mode, so changing a number would change the meaning of data
// already saved.
enum class EventListenerMode : int32_t
{
    UseEventArguments = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};
ZALTRO_DECLARE_ENUM(EventListenerMode)

class EventCallArguments : public System::Object
{
    ZALTRO_DECLARE(EventCallArguments)
public:
    // There is one field for each kind of stored argument, side by side; m_Mode of the owning
    // SerializedEventCall tells which one applies.
    Ref<OrvexEngine::Object> m_ObjectArgument;
    Ref<System::String> m_ObjectArgumentTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    Ref<System::String> m_StringArgument;
    bool m_BoolArgument;

    void ctor() {}
    // The type name cut at its version, culture or key part; engine module
    // assemblies named as the one engine assembly.
    void TidyTypeName();
};

// Declared ahead because the stored-call classes take the event as a parameter, while the event in
// turn holds their group.
class OrvexEventBase;

class SerializedEventCall : public System::Object
{
    ZALTRO_DECLARE(SerializedEventCall)
public:
    Ref<OrvexEngine::Object> m_Target;
    Ref<System::String> m_MethodName;
    EventListenerMode m_Mode;
    Ref<EventCallArguments> m_Arguments;
    int32_t m_CallState;

    void ctor();
    bool IsValid();
    Ref<EventCallBase> CreateRuntimeCall(Ref<OrvexEventBase> theEvent);
    Ref<System::Type> ArgumentType();
};

using StoredCallList = System::Collections::Generic::List<Ref<SerializedEventCall>>;

class SerializedEventCallGroup : public System::Object
{
    ZALTRO_DECLARE(SerializedEventCallGroup)
public:
    Ref<StoredCallList> m_Calls;
    // The list exists from construction on, so a new group is empty rather than null.
    void ctor() { m_Calls = zaltro::New<StoredCallList>(); }
    void AddCallsTo(Ref<EventCallList> calls, Ref<OrvexEventBase> theEvent);
};

class OrvexEventBase : public System::Object, public ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(OrvexEventBase)
public:
    Ref<EventCallList> m_Calls;
    Ref<SerializedEventCallGroup> m_PersistentCalls;
    Ref<System::String> m_TypeName;
    bool m_CallsDirty;

    void ctor();
    // Stored calls read anew are made callable again on the next invocation.
    void OnAfterDeserialize() override;
    // Nothing needs preparing before a save; only reading has an effect on the calls.
    void OnBeforeSerialize() override {}
    Ref<System::Reflection::MethodInfo> FindCallMethod(Ref<SerializedEventCall> call);
    Ref<System::Reflection::MethodInfo> FindCallMethod(Ref<System::String> name, Ref<System::Object> listener,
                                                       EventListenerMode mode, Ref<System::Type> argumentType);
    // Static, since everything it needs is passed in; OrvexEvent::FindEventMethod supplies the
    // parameter types.
    static Ref<System::Reflection::MethodInfo>
    FindMethodWithParameters(Ref<System::Object> obj, Ref<System::String> name,
                             Ref<zaltro::Array<Ref<System::Type>>> parameterTypes);
    void AddRuntimeCall(Ref<EventCallBase> call);
    void RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    void RemoveAllListeners();
    Ref<CallList> GetCallsToInvoke();
    void MarkPersistentCallsDirty();
    // Stored calls are added here by the scene's data; scripts of the tests and
    // tools add them directly.
    void AddPersistentCall(Ref<SerializedEventCall> call);
    // Overridden by OrvexEvent to make a call object with the event's own parameter types, which
    // this base class cannot name.
    virtual Ref<EventCallBase> CreateEventCall(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    virtual Ref<System::Reflection::MethodInfo> FindEventMethod(Ref<System::String> name, Ref<System::Object> target);
    Ref<System::String> ToString() override;
};

template <class... A> class OrvexEvent : public OrvexEventBase
{
public:
    using ZaltroSelf = OrvexEvent;
    static zaltro::Class* StaticClass();
    using Callback = ActionCallback<A...>;
    using Call = DelegateEventCall<A...>;

    // Scratch array for calls that cannot be invoked directly. It is created on first need and
    // reused by later invocations, so the array itself is allocated once per event.
    Ref<zaltro::Array<Ref<System::Object>>> m_InvokeArray;

    void ctor() { OrvexEventBase::ctor(); }
    // Every call makes a new call object, even for a callback that was added before.
    void AddListener(Ref<Callback> callback) { AddRuntimeCall(Ref<EventCallBase>(zaltro::New<Call>(callback).get())); }
    // The call object made by AddListener is never handed out, so removal goes by the delegate.
    void RemoveListener(Ref<Callback> callback) { m_Calls->RemoveListener(Ref<System::Delegate>(callback.get())); }
    Ref<System::Reflection::MethodInfo> FindEventMethod(Ref<System::String> name, Ref<System::Object> target) override
    {
        // Builds the signature to search for: an OrvexEvent<int32_t, float> looks for a method
        // taking those two types in that order, and a parameterless event passes an empty array.
        auto types = zaltro::Array<Ref<System::Type>>::New(static_cast<int32_t>(sizeof...(A)));
        // The comma fold below runs left to right, so i stays in step with the parameter position.
        // With no parameters the fold is empty and i would otherwise go unused.
        int32_t i = 0;
        (((*types)[i++] = detail::TypeObjectOf<A>()), ...);
        (void)i;
        return FindMethodWithParameters(target, name, types);
    }
    Ref<EventCallBase> CreateEventCall(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) override
    {
        return Ref<EventCallBase>(zaltro::New<Call>(target, method).get());
    }
    void Invoke(A... values)
    {
        Ref<CallList> calls = GetCallsToInvoke();
        // The count is read again on every pass, so the index stays below the current length if
        // the list changes while a listener runs.
        for (int32_t i = 0; i < calls->get_Count(); ++i)
        {
            EventCallBase* call = calls->get_Item(i).get();
            // The test also succeeds for a CachedArgumentEventCall of the same single type, as it
            // derives from Call. Calls with other parameters fail it: a stored int call in a
            // parameterless event takes the array path with an array of length 0, which it
            // ignores.
            if (Call* direct = zaltro::IsInst<Call>(Ref<System::Object>(call)).get())
            {
                // Virtual, so a call with a stored argument can replace the values; nothing is
                // boxed on this path.
                direct->Invoke(values...);
                continue;
            }
            if (m_InvokeArray.get() == nullptr)
                m_InvokeArray = zaltro::Array<Ref<System::Object>>::New(static_cast<int32_t>(sizeof...(A)));
            // The array is refilled for every call that needs it, not once before the loop,
            // because a listener may invoke this same event again and overwrite the shared slots.
            int32_t slot = 0;
            (((*m_InvokeArray)[slot++] = detail::ToArgumentObject(values)), ...);
            (void)slot;
            call->Invoke(m_InvokeArray);
        }
    }
};

// Records of the generic instances ----------------------------------------

template <class... A> zaltro::Class* ActionCallback<A...>::StaticClass()
{
    // A function-local static is initialized once, even when several threads ask first, so every
    // caller gets the same record.
    static zaltro::Class* const k = []
    {
        auto build = [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<ActionCallback> c(record);
            zaltro::RegisterDelegateClass(c);
        };
        // Without type arguments there is no generic definition to instantiate, so the
        // parameterless form gets a plain class record; the others are instances of the definition
        // with the matching arity.
        if constexpr (sizeof...(A) == 0)
            return zaltro::detail::MakeClassRecord<ActionCallback>(
                "OrvexEngine.Events", "ActionCallback", "OrvexEngine.CoreModule.dll",
                zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed, zaltro::ClassKind::Class, build);
        else
            return zaltro::MakeGenericInstance<ActionCallback>(EventsGenericDefinition("ActionCallback", sizeof...(A)),
                                                               {zaltro::TypeOf<A>()...}, build);
    }();
    return k;
}

template <class... A> zaltro::Class* DelegateEventCall<A...>::StaticClass()
{
    static zaltro::Class* const k = []
    {
        auto build = [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<DelegateEventCall> c(record);
            // Has to agree with the C++ base class, since calls are handled through EventCallBase.
            c.template Base<EventCallBase>();
            c.Field("m_Delegate", &DelegateEventCall::m_Delegate).Private();
        };
        if constexpr (sizeof...(A) == 0)
            return zaltro::detail::MakeClassRecord<DelegateEventCall>(
                "OrvexEngine.Events", "DelegateEventCall", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public,
                zaltro::ClassKind::Class, build);
        else
            return zaltro::MakeGenericInstance<DelegateEventCall>(
                EventsGenericDefinition("DelegateEventCall", sizeof...(A)), {zaltro::TypeOf<A>()...}, build);
    }();
    return k;
}

template <class T> zaltro::Class* CachedArgumentEventCall<T>::StaticClass()
{
    // There is exactly one type parameter, so no plain-class branch is needed here.
    static zaltro::Class* const k = zaltro::MakeGenericInstance<CachedArgumentEventCall>(
        EventsGenericDefinition("CachedArgumentEventCall", 1), {zaltro::TypeOf<T>()},
        [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<CachedArgumentEventCall> c(record);
            // Mirrors the C++ inheritance that lets OrvexEvent<T>::Invoke recognise this call as a
            // direct one.
            c.template Base<DelegateEventCall<T>>();
            c.Field("m_Arg", &CachedArgumentEventCall::m_Arg).Private();
        });
    return k;
}

template <class... A> zaltro::Class* OrvexEvent<A...>::StaticClass()
{
    static zaltro::Class* const k = []
    {
        auto build = [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<OrvexEvent> c(record);
            c.template Base<OrvexEventBase>();
            // Left out of saved data, as it only carries arguments during an invocation and is
            // made again when missing.
            c.Field("m_InvokeArray", &OrvexEvent::m_InvokeArray).Private().NotSerialized();
            c.template Ctor<&OrvexEvent::ctor>();
        };
        // Both branches register the same base, field and ctor through build; they differ in how
        // the record is named and in the type arguments it carries.
        if constexpr (sizeof...(A) == 0)
            return zaltro::detail::MakeClassRecord<OrvexEvent>(
                "OrvexEngine.Events", "OrvexEvent", "OrvexEngine.CoreModule.dll",
                zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable, zaltro::ClassKind::Class, build);
        else
            return zaltro::MakeGenericInstance<OrvexEvent>(EventsGenericDefinition("OrvexEvent", sizeof...(A)),
                                                           {zaltro::TypeOf<A>()...}, build);
    }();
    return k;
}
} // namespace OrvexEngine::Events
