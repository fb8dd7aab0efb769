#pragma once
// Delegates: a target and a bound function, or a list of delegates invoked in
// order (multicast). Typed delegate classes derive from DelegateOf<R(A...)>.
//
//   Ref<System::Action<int32_t>> d = zaltro::Bind<System::Action<int32_t>, &Player::OnHit>(player);
//   d = zaltro::Cast<System::Action<int32_t>>(System::Delegate::Combine(d, other));
//   d->Invoke(5);

#include <type_traits>

#include "System/IAsyncResult.h"
#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace System
{
class Delegate : public Object
{
    ZALTRO_DECLARE(Delegate)

    Ref<Object> m_target;
    const zaltro::Method* method_; // the reflected method; null for native binds
    void* invokeImpl_;             // typed call thunk of the delegate's class
    const void* key_;              // identity of the bound function
    Ref<zaltro::Array<Ref<Delegate>>> invocationList_;

    Ref<Object> get_Target() { return m_target; }
    const zaltro::Method* get_Method() const { return method_; }
    // The delegates invoked, in order (the delegate itself when single).
    Ref<zaltro::Array<Ref<Delegate>>> GetInvocationList();

    // Null-tolerant; the result has the class of the first non-null operand.
    static Ref<Delegate> Combine(Ref<Delegate> a, Ref<Delegate> b);
    // Removes the last occurrence of `value`'s invocation list from `source`'s.
    static Ref<Delegate> Remove(Ref<Delegate> source, Ref<Delegate> value);
    // A delegate of `delegateClass` calling `m` on `target` (null for static
    // methods). Raises ArgumentException when the signatures disagree or the
    // target is not of the method's class.
    static Ref<Delegate> CreateDelegate(zaltro::Class* delegateClass, Ref<Object> target, const zaltro::Method* m);

    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
};

class MulticastDelegate : public Delegate
{
    ZALTRO_DECLARE(MulticastDelegate)
};

class AsyncCallback;
template <class... A> class Action;
} // namespace System

namespace zaltro
{
// Holds a lambda's captures in the collected heap (they may be Refs).
class Closure final : public System::Object
{
    ZALTRO_DECLARE(Closure)
    void* Storage() { return reinterpret_cast<char*>(this) + sizeof(System::Object); }
};

namespace detail
{
template <class A> void* ArgSlot(A& a)
{
    if constexpr (IsRef<std::remove_cv_t<A>>::value)
        return ToObject(a.get());
    else
        return static_cast<void*>(&a);
}
template <class R> R ResultFrom(System::Object* obj)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (IsRef<R>::value)
        return Cast<typename IsRef<R>::Target>(obj);
    else
        return Unbox<R>(Ref<System::Object>(obj));
}
// Initialises a delegate object; `target` may be null.
void InitDelegate(System::Delegate* d, System::Object* target, void* thunk, const void* key, const Method* m);

// Asynchronous calls. A call's record (System.IAsyncResult) is made for the
// delegate that started it; the call's body runs on a new managed thread and
// finishes the record with its boxed result or its exception, which wakes
// waiters and runs the callback on that thread. The wait checks the record
// belongs to the delegate, raises the call's exception, and answers once.
System::Object* NewAsyncCall(System::Delegate* owner, System::AsyncCallback* callback, System::Object* state);
void FinishAsyncCall(System::Object* call, System::Object* result, System::Object* exception);
void StartAsyncCall(System::Delegate* body);
System::Object* WaitAsyncCall(System::Delegate* owner, System::IAsyncResult* call);
System::IAsyncResult* AsAsyncResult(System::Object* call);
} // namespace detail

template <class Sig> class DelegateOf;
template <class D, class L> Ref<D> BindLambda(L lambda);
template <class R, class... A> class DelegateOf<R(A...)> : public System::MulticastDelegate
{
public:
    using Thunk = R (*)(System::Delegate* self, A... args);

    R Invoke(A... args)
    {
        // The list is immutable, so a handler that changes the event does not
        // change this invocation.
        if (System::Array* list = invocationList_.get())
        {
            auto* items = static_cast<Array<Ref<System::Delegate>>*>(list);
            int64_t n = items->length;
            for (int64_t i = 0; i + 1 < n; ++i)
                One((*items)[i].get(), args...);
            return One((*items)[n - 1].get(), args...);
        }
        return One(this, args...);
    }

    static R One(System::Delegate* d, A... args) { return reinterpret_cast<Thunk>(d->invokeImpl_)(d, args...); }

    // Starts Invoke on another thread with the arguments as they are now
    // (values copied, references kept alive by the call's record).
    Ref<System::IAsyncResult> BeginInvoke(A... args, Ref<System::AsyncCallback> callback, Ref<System::Object> state)
    {
        Ref<System::Object> call(detail::NewAsyncCall(this, callback.get(), state.get()));
        Ref<DelegateOf> self(this);
        auto body = [self, call, args...]()
        {
            System::Object* result = nullptr;
            try
            {
                if constexpr (std::is_void_v<R>)
                    self->Invoke(args...);
                else if constexpr (detail::IsRef<R>::value)
                    result = ToObject(self->Invoke(args...));
                else
                    result = Box(self->Invoke(args...)).get();
            }
            catch (const ManagedException& e)
            {
                detail::FinishAsyncCall(call.get(), nullptr, reinterpret_cast<System::Object*>(e.Object()));
                return;
            }
            detail::FinishAsyncCall(call.get(), result, nullptr);
        };
        detail::StartAsyncCall(BindLambda<System::Action<>>(body).get());
        return Ref<System::IAsyncResult>(detail::AsAsyncResult(call.get()));
    }
    // Waits for a call this delegate started; its exception is raised here.
    R EndInvoke(Ref<System::IAsyncResult> call)
    {
        return detail::ResultFrom<R>(detail::WaitAsyncCall(this, call.get()));
    }

    template <auto Fn> static R MemberThunk(System::Delegate* self, A... args)
    {
        using C = typename detail::FnTraits<decltype(Fn)>::Self;
        return (detail::SelfAs<C>(self->m_target.get())->*Fn)(args...);
    }
    template <auto Fn> static R StaticThunk(System::Delegate*, A... args) { return Fn(args...); }
    template <class L> static R LambdaThunk(System::Delegate* self, A... args)
    {
        auto* closure = static_cast<Closure*>(self->m_target.get());
        return (*static_cast<L*>(closure->Storage()))(args...);
    }
    static R ReflectedThunk(System::Delegate* self, A... args)
    {
        void* argv[sizeof...(A) + 1] = {detail::ArgSlot(args)..., nullptr};
        const Method* m = self->method_;
        if (!m->invoker)
            ThrowExecutionEngine("Attempting to call method '" + m->FullName() +
                                 "' for which no ahead of time (AOT) code was generated.");
        System::Object* result = m->invoker(m, self->m_target.get(), argv);
        return detail::ResultFrom<R>(result);
    }
};

// A delegate of class D bound to a member function of the target's class.
template <class D, auto Fn, class T> Ref<D> Bind(const Ref<T>& target)
{
    if (!target.get())
        Throw<System::ArgumentException>(u"Delegate to an instance method cannot have null 'this'.");
    D* d = AllocRaw<D>();
    auto thunk = &D::template MemberThunk<Fn>;
    detail::InitDelegate(d, ToObject(target.get()), reinterpret_cast<void*>(thunk),
                         reinterpret_cast<const void*>(thunk), nullptr);
    return Ref<D>(d);
}
// A delegate of class D bound to a static function.
template <class D, auto Fn> Ref<D> BindStatic()
{
    D* d = AllocRaw<D>();
    auto thunk = &D::template StaticThunk<Fn>;
    detail::InitDelegate(d, nullptr, reinterpret_cast<void*>(thunk), reinterpret_cast<const void*>(thunk), nullptr);
    return Ref<D>(d);
}
// A delegate of class D over a lambda. Its captures live in the collected heap,
// so they must be trivially destructible (Refs and numbers only).
template <class D, class L> Ref<D> BindLambda(L lambda)
{
    static_assert(std::is_trivially_destructible_v<L> && std::is_trivially_copyable_v<L>,
                  "a delegate's lambda captures only Refs and numbers");
    void* mem = AllocScanned(sizeof(System::Object) + sizeof(L));
    auto* closure = ::new (mem) Closure();
    FinishObject(closure, Closure::StaticClass());
    ::new (closure->Storage()) L(lambda);
    D* d = AllocRaw<D>();
    auto thunk = &D::template LambdaThunk<L>;
    detail::InitDelegate(d, closure, reinterpret_cast<void*>(thunk), closure, nullptr);
    return Ref<D>(d);
}

// Typed delegate classes register their Invoke (for reflection and the engine)
// and the call thunk used for reflected targets.
template <class D> void RegisterDelegateClass(ClassBuilder<D>& c)
{
    c.template Base<System::MulticastDelegate>();
    c.template Method<&D::Invoke>("Invoke").Virtual();
    c.klass()->delegateThunk = reinterpret_cast<void*>(&D::ReflectedThunk);
}

// Adds and removes handlers of an event field with compare-and-swap, so that
// concurrent subscriptions are not lost.
template <class D> void EventAdd(Ref<D>& field, const Ref<D>& handler)
{
    std::atomic_ref<D*> slot(*reinterpret_cast<D**>(&field));
    D* seen = slot.load();
    for (;;)
    {
        Ref<D> combined = Cast<D>(System::Delegate::Combine(Ref<System::Delegate>(seen), handler));
        if (slot.compare_exchange_weak(seen, combined.get()))
            return;
    }
}
template <class D> void EventRemove(Ref<D>& field, const Ref<D>& handler)
{
    std::atomic_ref<D*> slot(*reinterpret_cast<D**>(&field));
    D* seen = slot.load();
    for (;;)
    {
        Ref<D> reduced = Cast<D>(System::Delegate::Remove(Ref<System::Delegate>(seen), handler));
        if (slot.compare_exchange_weak(seen, reduced.get()))
            return;
    }
}
} // namespace zaltro

namespace System
{
// System.Action and System.Action`N.
zaltro::Class* ActionDefinition(int arity);
template <class... A> class Action final : public zaltro::DelegateOf<void(A...)>
{
public:
    using ZaltroSelf = Action;
    static zaltro::Class* StaticClass();
};
template <class... A> zaltro::Class* Action<A...>::StaticClass()
{
    static zaltro::Class* const k = []
    {
        auto build = [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<Action> c(record);
            zaltro::RegisterDelegateClass(c);
        };
        if constexpr (sizeof...(A) == 0)
            return zaltro::detail::MakeClassRecord<Action>("System", "Action", "mscorlib.dll",
                                                           zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed,
                                                           zaltro::ClassKind::Class, build);
        else
            return zaltro::MakeGenericInstance<Action>(ActionDefinition(sizeof...(A)), {zaltro::TypeOf<A>()...}, build);
    }();
    return k;
}

// System.Func`N. The C++ template names the result first; the managed type
// arguments list it last, as the managed declaration does.
zaltro::Class* FuncDefinition(int arity);
template <class R, class... A> class Func final : public zaltro::DelegateOf<R(A...)>
{
public:
    using ZaltroSelf = Func;
    static zaltro::Class* StaticClass()
    {
        static zaltro::Class* const k = zaltro::MakeGenericInstance<Func>(FuncDefinition(sizeof...(A) + 1),
                                                                          {zaltro::TypeOf<A>()..., zaltro::TypeOf<R>()},
                                                                          [](zaltro::Class* record)
                                                                          {
                                                                              zaltro::ClassBuilder<Func> c(record);
                                                                              zaltro::RegisterDelegateClass(c);
                                                                          });
        return k;
    }
};
} // namespace System
