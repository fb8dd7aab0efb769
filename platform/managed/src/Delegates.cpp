// Delegate combination, removal, equality and creation from metadata.

#include <mutex>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace zaltro
{
namespace detail
{
// Builds delegates and treats each one as a list of single entries. Combine, Remove, Equals and
// GetInvocationList first flatten their operands with Flatten, and Combine and Remove turn the
// result back into a delegate with FromList. Existing delegates are not changed by this; a new
// combination gets its own object and list. CreateDelegate makes a single entry from a method's
// metadata after checking the signature and target.
void InitDelegate(System::Delegate* d, System::Object* target, void* thunk, const void* key, const Method* m)
{
    d->m_target = target;
    d->invokeImpl_ = thunk;
    d->key_ = key;
    d->method_ = m;
}
} // namespace detail

namespace
{
// A delegate without a list stands for itself. Since lists are built from flattened entries, they
// never nest and one level of unpacking is enough.
RootVector<System::Delegate*> Flatten(System::Delegate* d)
{
    RootVector<System::Delegate*> out;
    if (auto* list = d->invocationList_.get())
        for (int64_t i = 0; i < list->length; ++i)
            out.push_back(list->Data()[i].get());
    else
        out.push_back(d);
    return out;
}

// Two separately created delegates count as the same when class, target object, key and method
// agree. The target is compared by identity, not with Equals.
bool SameSingle(System::Delegate* a, System::Delegate* b)
{
    return a == b || (a->klass == b->klass && a->m_target.get() == b->m_target.get() && a->key_ == b->key_ &&
                      a->method_ == b->method_);
}

// No entries give null and one entry gives that delegate itself, so a list always has at least
// two.
Ref<System::Delegate> FromList(Class* k, const RootVector<System::Delegate*>& items)
{
    if (items.empty())
        return nullptr;
    if (items.size() == 1)
        return Ref<System::Delegate>(items[0]);
    auto* d = static_cast<System::Delegate*>(EnsureClass(k)->rawConstruct(k));
    System::Delegate* last = items.back();
    // The combined delegate takes over the last entry's target and key, and GetHashCode relies on
    // that key.
    detail::InitDelegate(d, last->m_target.get(), last->invokeImpl_, last->key_, last->method_);
    auto list = Array<Ref<System::Delegate>>::New(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        list->Data()[i] = items[i];
    d->invocationList_ = list;
    return Ref<System::Delegate>(d);
}
} // namespace
} // namespace zaltro

namespace System
{
Ref<zaltro::Array<Ref<Delegate>>> Delegate::GetInvocationList()
{
    zaltro::RootVector<Delegate*> items = zaltro::Flatten(this);
    // A fresh array each time, so a caller may change it without touching the delegate's own list.
    auto list = zaltro::Array<Ref<Delegate>>::New(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        list->Data()[i] = items[i];
    return list;
}

Ref<Delegate> Delegate::Combine(Ref<Delegate> a, Ref<Delegate> b)
{
    // With one side null the other is returned unchanged, so adding to an empty event needs no
    // special case.
    if (!a.get())
        return b;
    if (!b.get())
        return a;
    if (a->klass != b->klass)
        zaltro::Throw<ArgumentException>(u"Delegates must be of the same type.");
    // The entries of a come before those of b: A+B combined with C gives A, B, C. Duplicates are
    // kept.
    zaltro::RootVector<Delegate*> items = zaltro::Flatten(a.get());
    for (Delegate* d : zaltro::Flatten(b.get()))
        items.push_back(d);
    return zaltro::FromList(a->klass, items);
}

Ref<Delegate> Delegate::Remove(Ref<Delegate> source, Ref<Delegate> value)
{
    if (!source.get())
        return nullptr;
    if (!value.get())
        return source;
    zaltro::RootVector<Delegate*> s = zaltro::Flatten(source.get());
    zaltro::RootVector<Delegate*> v = zaltro::Flatten(value.get());
    // Besides saving work, this keeps the unsigned subtraction below from wrapping around.
    if (v.size() > s.size())
        return source;
    // Tries the last possible position first, so the latest match is removed. With 4 entries and 2
    // to remove, start runs 2, 1, 0; taking A, B from A, B, A, B leaves the first pair.
    for (size_t start = s.size() - v.size() + 1; start-- > 0;)
    {
        bool match = true;
        // The entries of value must appear side by side and in the same order: A, C is not found
        // in A, B, C.
        for (size_t i = 0; i < v.size() && match; ++i)
            match = zaltro::SameSingle(s[start + i], v[i]);
        if (match)
        {
            s.erase(s.begin() + static_cast<std::ptrdiff_t>(start),
                    s.begin() + static_cast<std::ptrdiff_t>(start + v.size()));
            // Only one occurrence is removed per call. Removing everything gives null.
            return zaltro::FromList(source->klass, s);
        }
    }
    return source;
}

Ref<Delegate> Delegate::CreateDelegate(zaltro::Class* delegateClass, Ref<Object> target, const zaltro::Method* m)
{
    if (!delegateClass || !m)
        zaltro::ThrowArgumentNull(!delegateClass ? "type" : "method");
    zaltro::EnsureClass(delegateClass);
    zaltro::Method* invoke = zaltro::ClassFindMethod(delegateClass, "Invoke", -1, 0);
    void* thunk = nullptr;
    // The thunk may be set on a base class, so the parents are searched until one has it.
    for (zaltro::Class* c = delegateClass; c && !thunk; c = c->parent)
        thunk = c->delegateThunk;
    if (!invoke || !thunk || !delegateClass->rawConstruct)
        zaltro::Throw<ArgumentException>(u"Type must derive from Delegate.");
    // The method may return a more derived reference type than the delegate promises. Value types
    // have to match exactly, because they are not passed as references.
    bool compatible = invoke->parameters.size() == m->parameters.size() &&
                      (invoke->returnType->klass == m->returnType->klass ||
                       (!m->returnType->klass->IsValueType() &&
                        zaltro::ClassIsAssignableTo(m->returnType->klass, invoke->returnType->klass)));
    for (size_t i = 0; compatible && i < m->parameters.size(); ++i)
    {
        const zaltro::Type* have = invoke->parameters[i];
        const zaltro::Type* want = m->parameters[i];
        // Parameters go the other way: what the delegate receives must be assignable to what the
        // method expects. A delegate taking String can bind a method taking Object, but not the
        // reverse.
        compatible = have->byRef == want->byRef &&
                     (have->klass == want->klass ||
                      (!have->klass->IsValueType() && zaltro::ClassIsAssignableTo(have->klass, want->klass)));
    }
    if (!compatible)
        zaltro::Throw<ArgumentException>(u"Cannot bind to the target method because its signature is not compatible "
                                         u"with that of the delegate type.");
    if (!m->IsStatic())
    {
        if (!target.get())
            zaltro::Throw<ArgumentException>(u"Delegate to an instance method cannot have null 'this'.");
        // The target's class must be, or be assignable to, the class that declares the method, as
        // the method will run on it as its receiver.
        if (!zaltro::ClassIsAssignableTo(target->klass, m->parent))
            zaltro::Throw<ArgumentException>(u"Cannot bind to the target method: the target is of another type.");
    }
    auto* d = static_cast<Delegate*>(delegateClass->rawConstruct(delegateClass));
    // The method serves as the key as well, so two delegates made here from the same method and
    // target compare equal. A target given for a static method is dropped.
    zaltro::detail::InitDelegate(d, m->IsStatic() ? nullptr : target.get(), thunk, m, m);
    return Ref<Delegate>(d);
}

bool Delegate::Equals(Object* other)
{
    if (!other || other->klass != klass)
        return false;
    zaltro::RootVector<Delegate*> a = zaltro::Flatten(this);
    zaltro::RootVector<Delegate*> b = zaltro::Flatten(static_cast<Delegate*>(other));
    if (a.size() != b.size())
        return false;
    // Order counts: A+B does not equal B+A.
    for (size_t i = 0; i < a.size(); ++i)
        if (!zaltro::SameSingle(a[i], b[i]))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    // Equal delegates end in equal entries and so have the same key, which keeps this in step with
    // Equals; A+B hashes like B alone.
    auto k = reinterpret_cast<uintptr_t>(key_);
    // The first shift drops the low 3 bits, and the second brings in the bits from 35 up, which
    // the cast to 32 bits would lose.
    return static_cast<int32_t>((k >> 3) ^ (k >> 35));
}

// Creates the definitions for 1 to 16 type arguments together on first use, guarded by call_once.
// The arity must stay within the table, and slot 0 stays null because the parameterless Action is
// not generic.
zaltro::Class* ActionDefinition(int arity)
{
    static zaltro::Class* defs[17] = {};
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (int i = 1; i <= 16; ++i)
                           defs[i] = zaltro::MakeGenericDefinition(
                               "System", (std::string("Action`") + std::to_string(i)).c_str(), "mscorlib.dll",
                               zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed, i);
                   });
    return defs[arity];
}

// Goes up to 17, one more than Action, because the result type counts as a type argument: a Func
// with 16 parameters is Func`17.
zaltro::Class* FuncDefinition(int arity)
{
    static zaltro::Class* defs[18] = {};
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (int i = 1; i <= 17; ++i)
                           defs[i] = zaltro::MakeGenericDefinition(
                               "System", (std::string("Func`") + std::to_string(i)).c_str(), "mscorlib.dll",
                               zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed, i);
                   });
    return defs[arity];
}
} // namespace System

ZALTRO_CLASS_NAMED(System::Delegate, "System", "Delegate", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Field("m_target", &System::Delegate::m_target).Private();
    c.Unreflected(&System::Delegate::method_);
    c.Unreflected(&System::Delegate::invokeImpl_);
    c.Unreflected(&System::Delegate::key_);
    // Reflection sees the list under the name "delegates", not under its C++ name.
    c.Field("delegates", &System::Delegate::invocationList_).Private();
    c.Method<&System::Delegate::get_Target>("get_Target");
    c.StaticMethod<&System::Delegate::Combine>("Combine");
    c.StaticMethod<&System::Delegate::Remove>("Remove");
}

ZALTRO_CLASS_NAMED(System::MulticastDelegate, "System", "MulticastDelegate", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Base<System::Delegate>();
}

ZALTRO_CLASS_NAMED(zaltro::Closure, "Zaltro", "Closure", "mscorlib.dll",
                   zaltro::TypeAttr::NotPublic | zaltro::TypeAttr::Sealed)
{
}

// The parameterless action is a plain class; register it at start-up.
static const zaltro::detail::Registrar g_action{&System::Action<>::StaticClass};
