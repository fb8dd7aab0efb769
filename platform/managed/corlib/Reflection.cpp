// The reflection API: System.Type members, MethodInfo, ParameterInfo,
// Activator, delegate creation by reflection, WeakReference.

#include "System/Reflection/MethodInfo.h"
#include "zaltro/gc.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace
{
using zaltro::Class;
using zaltro::Method;
namespace BF = System::Reflection::BindingFlags;

// Prepares the class before its metadata is read. The Type members below go through this helper,
// so they need not call EnsureClass for their own class.
Class* Impl(System::Type* t)
{
    return zaltro::EnsureClass(t->_impl);
}
Ref<System::Type> TypeOfClass(Class* k)
{
    return Ref<System::Type>(static_cast<System::Type*>(zaltro::ClassTypeObject(k)));
}
// The counterpart of Impl for a Type passed in as an argument, which may be null: that throws with
// the parameter name "type", whatever the caller's own parameter is called.
Class* ClassOfType(const Ref<System::Type>& t)
{
    if (!t.get())
        zaltro::ThrowArgumentNull("type");
    return zaltro::EnsureClass(t.get()->_impl);
}

bool IsPublic(const Method* m)
{
    // The low three bits hold one access level as a number, not independent flags, so they are
    // compared as a whole. Testing a single bit would confuse one level with another.
    return (m->flags & 0x7) == zaltro::MethodAttr::Public;
}

// Whether `m`, found on `owner` while searching from `start`, passes the flags.
bool Matches(const Method* m, const Class* start, const Class* owner, int32_t flags)
{
    // Constructors and static initialisers are never reported as methods, whatever flags are
    // passed.
    if (m->name == ".ctor" || m->name == ".cctor")
        return false;
    // A caller has to name both a kind and a visibility: at least one of Instance and Static, and
    // at least one of Public and NonPublic. Flags that leave out either pair match nothing, which
    // is why InvokeMember fills in defaults.
    if (m->IsStatic() ? !(flags & BF::Static) : !(flags & BF::Instance))
        return false;
    if (IsPublic(m) ? !(flags & BF::Public) : !(flags & BF::NonPublic))
        return false;
    if (owner != start)
    {
        // Inherited: private members and, without flattening, statics stay behind.
        if ((m->flags & 0x7) == zaltro::MethodAttr::Private)
            return false;
        if (m->IsStatic() && !(flags & BF::FlattenHierarchy))
            return false;
    }
    return true;
}

// Widens the UTF-8 metadata name so that both sides are compared as UTF-16 units. Case folding
// applies to ASCII characters; anything beyond must match exactly even when case is ignored.
bool NameEquals(const std::string& a, std::u16string_view b, bool ignoreCase)
{
    std::u16string wide = zaltro::Utf8ToUtf16(a);
    if (wide.size() != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
    {
        char16_t x = wide[i], y = b[i];
        if (ignoreCase && x < 128 && y < 128)
        {
            x = static_cast<char16_t>(x | 0x20);
            y = static_cast<char16_t>(y | 0x20);
        }
        if (x != y)
            return false;
    }
    return true;
}

// Every method the flags admit, the most derived first.
template <class F> void ForEachMethod(Class* start, int32_t flags, F visit)
{
    // Walks from `start` up through the parents and calls `visit` for each admitted method.
    // Returning false from `visit` ends the whole walk, not just the current class, and callers
    // rely on this to keep the first and most derived match.
    for (Class* k = start; k; k = k->parent)
    {
        // Parents need preparing as well, since their method lists are read here and Impl has
        // prepared just the starting class.
        zaltro::EnsureClass(k);
        for (const Method* m : k->methods)
            if (Matches(m, start, k, flags) && !visit(m))
                return;
        // Tested after the first class has been visited, so DeclaredOnly still covers the methods
        // of `start` itself.
        if (flags & BF::DeclaredOnly)
            return;
    }
}

// Decides whether an argument may be passed to a parameter while InvokeMember picks an overload.
// Null fits reference types and by-reference parameters, but not a plain value type.
bool ArgumentFits(const zaltro::Type* t, System::Object* a)
{
    if (!a)
        return !t->klass->IsValueType() || t->byRef;
    Class* target = t->klass;
    if (target->IsValueType())
    {
        Class* have = a->klass;
        // Value types must match exactly, with one exception: a boxed enum fits a parameter of its
        // underlying type. There is no numeric widening, so a boxed Int32 does not fit an Int64
        // parameter.
        return have == target ||
               (have->kind == zaltro::ClassKind::Enum && zaltro::EnsureClass(have)->elementClass == target);
    }
    return zaltro::ClassIsAssignableTo(a->klass, target);
}

// Calls through the runtime boundary and wraps the method's own exception.
Ref<System::Object> InvokeWrapped(const Method* m, System::Object* self, System::Object** args, int32_t count)
{
    System::Object* exc = nullptr;
    // An exception thrown by the called method comes back through `exc` instead of propagating, so
    // it can be told apart from errors raised by the reflection code itself.
    System::Object* result = zaltro::RuntimeInvokeConvertArgs(m, self, args, count, &exc);
    if (exc)
    {
        // The original exception becomes the inner exception of the wrapper, so a caller has to
        // look there for the real cause.
        auto ex = zaltro::New<System::Reflection::TargetInvocationException>(
            ZSTR(u"Exception has been thrown by the target of an invocation."),
            Ref<System::Exception>(static_cast<System::Exception*>(exc)));
        zaltro::Raise(ex);
    }
    return Ref<System::Object>(result);
}

// Builds the managed array of attribute objects. A null filter keeps them all; otherwise an
// attribute is kept when its class is the filter or derives from it.
Ref<zaltro::Array<Ref<System::Object>>> Attributes(const std::vector<zaltro::Attribute*>& own, Class* filter)
{
    // Matches are gathered first because the managed array is created with its final length.
    std::vector<System::Object*> found;
    for (zaltro::Attribute* a : own)
        if (!filter || zaltro::ClassIsAssignableTo(a->attributeClass, filter))
            found.push_back(zaltro::AttributeInstance(a));
    auto out = zaltro::Array<Ref<System::Object>>::New(static_cast<int64_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        out->Data()[i] = Ref<System::Object>(found[i]);
    return out;
}
} // namespace

namespace System
{
Ref<Type> Type::GetTypeFromClass(zaltro::Class* k)
{
    return TypeOfClass(k);
}
Ref<String> Type::get_Name()
{
    Class* k = Impl(this);
    // An array's display name is cut from its full name after the last dot, so "System.Int32[]"
    // gives "Int32[]". Without a dot, rfind returns npos, adding 1 wraps to 0, and the whole name
    // is kept.
    if (k->kind == zaltro::ClassKind::Array)
        return String::FromUtf8(k->FullName().substr(k->FullName().rfind('.') + 1));
    return String::FromUtf8(k->name);
}
Ref<String> Type::get_FullName()
{
    return String::FromUtf8(Impl(this)->FullName());
}
Ref<String> Type::get_Namespace()
{
    return String::FromUtf8(Impl(this)->namespaze);
}
Ref<Type> Type::get_BaseType()
{
    // A class at the top of the hierarchy has no parent and gives a null reference, which ends a
    // caller's walk up the base types.
    return Impl(this)->parent ? TypeOfClass(Impl(this)->parent) : Ref<Type>();
}
bool Type::get_IsPrimitive()
{
    Class* k = Impl(this);
    // Enums have a kind of their own and are turned away here, before the element type is looked
    // at.
    if (k->kind != zaltro::ClassKind::ValueType)
        return false;
    zaltro::ElementType e = k->byval.kind;
    // The range test depends on the numeric order of ElementType, with Boolean first, R8 last and
    // nothing but primitives between them. The two pointer-sized types lie outside it and are
    // named separately.
    return (e >= zaltro::ElementType::Boolean && e <= zaltro::ElementType::R8) || e == zaltro::ElementType::IntPtr ||
           e == zaltro::ElementType::UIntPtr;
}
bool Type::get_IsValueType()
{
    return Impl(this)->IsValueType();
}
bool Type::get_IsEnum()
{
    return Impl(this)->kind == zaltro::ClassKind::Enum;
}
bool Type::get_IsInterface()
{
    return Impl(this)->kind == zaltro::ClassKind::Interface;
}
bool Type::get_IsAbstract()
{
    return (Impl(this)->flags & zaltro::TypeAttr::Abstract) != 0;
}
bool Type::get_IsGenericType()
{
    Class* k = Impl(this);
    // True both for an open definition and for a type built from one; get_IsGenericTypeDefinition
    // tells the two apart.
    return k->kind == zaltro::ClassKind::GenericDefinition || k->genericDefinition != nullptr;
}
bool Type::get_IsGenericTypeDefinition()
{
    return Impl(this)->kind == zaltro::ClassKind::GenericDefinition;
}
bool Type::IsSubclassOf(Ref<Type> c)
{
    Class* target = ClassOfType(c);
    Class* k = Impl(this);
    // A class is not a subclass of itself, so equality is excluded before the parent chain is
    // asked.
    return k != target && zaltro::ClassHasParent(k, target);
}
bool Type::IsAssignableFrom(Ref<Type> c)
{
    if (!c.get())
        return false;
    // The direction is easy to reverse: the argument is the source and this type is the
    // destination. A null argument gives false instead of throwing.
    return zaltro::ClassIsAssignableTo(Impl(c.get()), Impl(this));
}
bool Type::IsInstanceOfType(Ref<Object> o)
{
    return o.get() && zaltro::ClassIsAssignableTo(o.get()->klass, Impl(this));
}
// A definition returns itself, a constructed type returns what it was built from, and any other
// type throws.
Ref<Type> Type::GetGenericTypeDefinition()
{
    Class* k = Impl(this);
    if (k->kind == zaltro::ClassKind::GenericDefinition)
        return Ref<Type>(this);
    if (!k->genericDefinition)
        zaltro::Throw<InvalidOperationException>(u"This operation is only valid on generic types.");
    return TypeOfClass(k->genericDefinition);
}
Ref<zaltro::Array<Ref<Type>>> Type::GetGenericArguments()
{
    // A type without type arguments gives an empty array, not null.
    Class* k = Impl(this);
    auto out = zaltro::Array<Ref<Type>>::New(static_cast<int64_t>(k->typeArguments.size()));
    for (size_t i = 0; i < k->typeArguments.size(); ++i)
        out->Data()[i] = TypeOfClass(k->typeArguments[i]->klass);
    return out;
}
// Finds an existing instance of this definition for the given arguments. It does not generate
// code, so it can succeed only for combinations the program already contains.
Ref<Type> Type::MakeGenericType(Ref<zaltro::Array<Ref<Type>>> typeArguments)
{
    Class* k = Impl(this);
    if (k->kind != zaltro::ClassKind::GenericDefinition)
        zaltro::Throw<InvalidOperationException>(
            zaltro::Utf8ToUtf16(k->FullName() + " is not a GenericTypeDefinition. MakeGenericType may only be called "
                                                "on a type for which Type.IsGenericTypeDefinition is true."));
    if (!typeArguments.get())
        zaltro::ThrowArgumentNull("typeArguments");
    // The count is checked before the lookup, so a wrong number of arguments gets its own message
    // and not the one about missing code.
    if (typeArguments.get()->length != k->genericArity)
        zaltro::Throw<ArgumentException>(u"The number of generic arguments provided doesn't equal the arity of the "
                                         u"generic type definition.");
    std::vector<const zaltro::Type*> args;
    // The list of names is built just for the error message below; the lookup uses `args`.
    std::string names;
    for (Ref<Type> t : *typeArguments.get())
    {
        // Throws if an element of the array is null, so every entry in `args` points at a real
        // class.
        Class* a = ClassOfType(t);
        args.push_back(&a->byval);
        names += (names.empty() ? "" : ",") + a->FullName();
    }
    Class* instance = zaltro::FindGenericInstance(k, args);
    // A missing combination is an execution engine error, not a null result, and the message lists
    // the requested arguments so that the absent type can be identified.
    if (!instance)
        zaltro::ThrowExecutionEngine("Failed to create the generic type " + k->FullName() + "[" + names +
                                     "]: no ahead of time (AOT) code was generated for it.");
    return TypeOfClass(instance);
}
Ref<zaltro::Array<Ref<Object>>> Type::GetCustomAttributes(bool inherit)
{
    return GetCustomAttributes(Ref<Type>(), inherit);
}
Ref<zaltro::Array<Ref<Object>>> Type::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    // A null attribute type means no filtering, which is how the overload above asks for
    // everything.
    Class* filter = attributeType.get() ? Impl(attributeType.get()) : nullptr;
    std::vector<zaltro::Attribute*> all;
    // Without `inherit` the loop runs once. With it, each parent's attributes are appended after
    // those of the derived class, so the nearest ones come first and nothing is merged or
    // replaced.
    for (Class* k = Impl(this); k; k = inherit ? k->parent : nullptr)
    {
        zaltro::EnsureClass(k);
        all.insert(all.end(), k->attributes.begin(), k->attributes.end());
    }
    return Attributes(all, filter);
}

// Looks a method up in one of two ways. With `types`, it stops at the first method whose
// parameters match; without, it visits all candidates to find out whether the name is ambiguous.
// No match gives a null reference, not an exception.
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, int32_t bindingAttr, Ref<Object>,
                                            Ref<zaltro::Array<Ref<Type>>> types, Ref<Object>)
{
    if (!name.get())
        zaltro::ThrowArgumentNull("name");
    std::u16string_view wanted = name.get()->View();
    bool ignoreCase = (bindingAttr & BF::IgnoreCase) != 0;
    const Method* found = nullptr;
    bool ambiguous = false;
    ForEachMethod(Impl(this), bindingAttr,
                  [&](const Method* m)
                  {
                      if (!NameEquals(m->name, wanted, ignoreCase))
                          return true;
                      if (types.get())
                      {
                          // Compares the number of parameters first, so the loop below can index
                          // both lists with one counter.
                          if (static_cast<int64_t>(m->parameters.size()) != types.get()->length)
                              return true;
                          for (size_t i = 0; i < m->parameters.size(); ++i)
                          {
                              Class* want = ClassOfType(types.get()->Data()[i]);
                              const zaltro::Type* p = m->parameters[i];
                              if (p->klass != want && !(p->byRef && want->name.ends_with("&")))
                                  return true;
                          }
                          found = m; // exact signature: the most derived wins
                          return false;
                      }
                      // A later hit comes from the same class or a base class. One with the same
                      // parameter list is taken as overridden and the earlier method is kept; a
                      // different list makes the name ambiguous. Foo(int) in both classes resolves
                      // to the derived one, but adding Foo(string) throws.
                      if (found)
                      {
                          // A derived override hides its base declaration.
                          if (found->parameters != m->parameters)
                              ambiguous = true;
                          return true;
                      }
                      found = m;
                      return true;
                  });
    // Raised after the walk has finished, so the exception is not thrown from inside the visitor.
    if (ambiguous)
        zaltro::Throw<Reflection::AmbiguousMatchException>(u"Ambiguous match found.");
    return found ? Reflection::MethodInfo::From(found) : Ref<Reflection::MethodInfo>();
}
Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name)
{
    // The default flags find public methods, static or not, with a case-sensitive name.
    // FlattenHierarchy is absent, so static methods of base classes are not found this way.
    return GetMethod(name, BF::Instance | BF::Static | BF::Public, nullptr, nullptr, nullptr);
}
Ref<zaltro::Array<Ref<Reflection::MethodInfo>>> Type::GetMethods(int32_t bindingAttr)
{
    // Collected first to learn the array length. The order is that of the walk, with the most
    // derived class first.
    std::vector<const Method*> all;
    ForEachMethod(Impl(this), bindingAttr,
                  [&](const Method* m)
                  {
                      all.push_back(m);
                      return true;
                  });
    auto out = zaltro::Array<Ref<Reflection::MethodInfo>>::New(static_cast<int64_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        out->Data()[i] = Reflection::MethodInfo::From(all[i]);
    return out;
}

// Picks a method by name, argument count and argument types, then invokes it. The two
// unnamed-purpose steps before the search normalise the flags, because Matches admits nothing when
// a kind or a visibility is missing.
Ref<Object> Type::InvokeMember(Ref<String> name, int32_t invokeAttr, Ref<Object>, Ref<Object> target,
                               Ref<zaltro::Array<Ref<Object>>> args)
{
    if (!name.get())
        zaltro::ThrowArgumentNull("name");
    if (!(invokeAttr & BF::InvokeMethod))
        zaltro::Throw<NotSupportedException>(u"Only method invocation is supported.");
    if (!(invokeAttr & (BF::Instance | BF::Static)))
        invokeAttr |= BF::Instance | BF::Static;
    if (!(invokeAttr & (BF::Public | BF::NonPublic)))
        invokeAttr |= BF::Public;
    int64_t count = args.get() ? args.get()->length : 0;
    // Passes the array's storage on as plain object pointers, which relies on a Ref having the
    // same layout as a single pointer. A null array counts as zero arguments, and `argv` is then
    // never indexed.
    System::Object** argv = args.get() ? reinterpret_cast<System::Object**>(args.get()->Data()) : nullptr;
    const Method* chosen = nullptr;
    ForEachMethod(Impl(this), invokeAttr,
                  [&](const Method* m)
                  {
                      if (!NameEquals(m->name, name.get()->View(), (invokeAttr & BF::IgnoreCase) != 0) ||
                          static_cast<int64_t>(m->parameters.size()) != count)
                          return true;
                      // The first method that accepts every argument wins. Overloads are not
                      // ranked, so when a null argument fits several of them, the order of the
                      // walk decides.
                      for (int64_t i = 0; i < count; ++i)
                          if (!ArgumentFits(m->parameters[size_t(i)], argv[i]))
                              return true;
                      chosen = m;
                      return false;
                  });
    if (!chosen)
        zaltro::Throw<MissingMethodException>(
            zaltro::Utf8ToUtf16("Method '" + Impl(this)->FullName() + "." + name.get()->ToUtf8() + "' not found."));
    // Checked after the search, since whether a target is needed depends on whether the chosen
    // method is static.
    if (!chosen->IsStatic() && !target.get())
        zaltro::ThrowNullReference();
    if (!chosen->IsStatic())
        target = zaltro::Cast<Object>(target);
    if (target.get() && !chosen->IsStatic() && !zaltro::ClassIsAssignableTo(target.get()->klass, Impl(this)))
        zaltro::Throw<ArgumentException>(u"Object does not match target type.");
    // The search ran on this Type, but the target may belong to a more derived class. Asking the
    // object for its virtual method makes the override run, as a normal call would.
    const Method* m = chosen->IsStatic() ? chosen : zaltro::ObjectGetVirtualMethod(target.get(), chosen);
    return InvokeWrapped(m, target.get(), argv, static_cast<int32_t>(count));
}

// Splits a name such as "N.Outer+Inner, Lib, Culture=neutral" into namespace "N", class
// "Outer/Inner" and image "Lib.dll". A type or assembly that is not found gives a null reference;
// just a null name throws.
Ref<Type> Type::GetType(Ref<String> typeName)
{
    if (!typeName.get())
        zaltro::ThrowArgumentNull("typeName");
    std::string text = typeName.get()->ToUtf8();
    std::string assembly;
    if (size_t comma = text.find(','); comma != std::string::npos)
    {
        assembly = text.substr(comma + 1);
        text.resize(comma);
        // Keeps the simple assembly name and drops whatever follows the next comma, since images
        // are looked up by file name alone.
        if (size_t next = assembly.find(','); next != std::string::npos)
            assembly.resize(next);
        auto trim = [](std::string& s)
        {
            // A string of nothing but spaces is handled too: the first erase removes everything,
            // and the second then starts at npos + 1, which wraps to 0.
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
        };
        trim(assembly);
        trim(text);
    }
    // Nested classes are written "Outer+Inner".
    for (char& c : text)
        if (c == '+')
            c = '/';
    // The namespace ends at the last dot before the first nested class. Without a slash, find
    // returns npos and the search starts from the end of the text.
    size_t dot = text.rfind('.', text.find('/'));
    std::string ns = dot == std::string::npos ? std::string() : text.substr(0, dot);
    std::string nm = dot == std::string::npos ? text : text.substr(dot + 1);
    std::vector<zaltro::Image*> images;
    if (!assembly.empty())
    {
        if (zaltro::Image* image = zaltro::FindImage(assembly + ".dll"))
            images.push_back(image);
    }
    else
        images = {zaltro::Corlib()};
    for (zaltro::Image* image : images)
        if (Class* k = zaltro::ClassFromName(image, ns, nm))
            return TypeOfClass(k);
    return Ref<Type>();
}

Ref<Object> Activator::CreateInstance(Ref<Type> type)
{
    Class* k = ClassOfType(type);
    // Interfaces, abstract classes and classes without a rawConstruct entry are all refused before
    // any memory is allocated.
    if (k->kind == zaltro::ClassKind::Interface || (k->flags & zaltro::TypeAttr::Abstract) || !k->rawConstruct)
        zaltro::Throw<MissingMethodException>(u"Cannot create an abstract class.");
    if (k->kind == zaltro::ClassKind::GenericDefinition)
        zaltro::Throw<ArgumentException>(u"Cannot create an instance of a generic type definition.");
    System::Object* obj = zaltro::ObjectNew(k);
    // A failed allocation arrives as null and is turned into an exception here, before the object
    // is touched.
    if (!obj)
        zaltro::Raise(zaltro::MakeException(OutOfMemoryException::StaticClass(), u""));
    // A boxed value type is returned as allocated; the constructor call below is for reference
    // types.
    if (k->IsValueType())
        return Ref<Object>(obj);
    System::Object* exc = nullptr;
    zaltro::RuntimeObjectInit(obj, &exc);
    // An exception from the constructor is wrapped in the same way as InvokeWrapped does for
    // methods, so callers handle both alike.
    if (exc)
        zaltro::Raise(zaltro::New<Reflection::TargetInvocationException>(
            ZSTR(u"Exception has been thrown by the target of an invocation."),
            Ref<Exception>(static_cast<Exception*>(exc))));
    return Ref<Object>(obj);
}

Ref<Delegate> DelegateFactory::CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<Reflection::MethodInfo> method)
{
    if (!method.get())
        zaltro::ThrowArgumentNull("method");
    return Delegate::CreateDelegate(ClassOfType(type), target, method.get()->_method);
}
// Binds by method name, using the delegate's own Invoke method as the signature to match. The
// search starts at the target's runtime class, so the most derived match is taken.
Ref<Delegate> DelegateFactory::CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<String> method)
{
    if (!target.get())
        zaltro::ThrowArgumentNull("target");
    if (!method.get())
        zaltro::ThrowArgumentNull("method");
    Class* delegateClass = ClassOfType(type);
    const Method* invoke = zaltro::ClassFindMethod(delegateClass, "Invoke", -1, zaltro::kMethodInstanceOnly);
    const Method* chosen = nullptr;
    // Public and non-public instance methods are considered, but Matches still leaves out private
    // methods declared in a base class.
    ForEachMethod(target.get()->klass, BF::Instance | BF::Public | BF::NonPublic,
                  [&](const Method* m)
                  {
                      // If the type has no Invoke method, `invoke` is null, no candidate matches,
                      // and the binding error below is thrown.
                      if (NameEquals(m->name, method.get()->View(), false) && invoke &&
                          m->parameters == invoke->parameters)
                      {
                          chosen = m;
                          return false;
                      }
                      return true;
                  });
    if (!chosen)
        zaltro::Throw<ArgumentException>(u"Error binding to target method.");
    return Delegate::CreateDelegate(delegateClass, target, chosen);
}

// set_Target reads the previous handle, so _handle has to be zero before this runs; otherwise a
// meaningless handle would be freed.
void WeakReference::ctor(Ref<Object> target)
{
    set_Target(target);
}
Ref<Object> WeakReference::get_Target()
{
    // Zero means there is no handle. The result is a strong reference, so a caller should keep it
    // and test it for null instead of asking twice.
    return _handle ? Ref<Object>(zaltro::GCHandleTarget(_handle)) : Ref<Object>();
}
void WeakReference::set_Target(Ref<Object> value)
{
    // The new handle is stored before the old one is freed, so _handle does not name a freed
    // handle in between. Setting null leaves zero and still releases the old handle.
    uint64_t old = _handle;
    _handle = value.get() ? zaltro::GCHandleNewWeak(zaltro::ToObject(value.get())) : 0;
    if (old)
        zaltro::GCHandleFree(old);
}
// Describes just the moment of the call: the target can be collected right afterwards, so true
// does not promise that a later get_Target succeeds.
bool WeakReference::get_IsAlive()
{
    return get_Target().get() != nullptr;
}
void WeakReference::Finalize()
{
    if (_handle)
        zaltro::GCHandleFree(_handle);
    // Cleared after freeing so that a second call does not free the same handle again, and
    // get_Target then returns null.
    _handle = 0;
    Object::Finalize();
}
} // namespace System

namespace System::Reflection
{
// Allocates a new wrapper on every call, so two lookups of the same method give different objects.
// Equals and GetHashCode compare the wrapped Method to make up for that.
Ref<MethodInfo> MethodInfo::From(const zaltro::Method* m)
{
    auto* info = zaltro::AllocRaw<MethodInfo>();
    info->_method = m;
    return Ref<MethodInfo>(info);
}
Ref<String> MethodInfo::get_Name()
{
    return String::FromUtf8(_method->name);
}
Ref<Type> MethodInfo::get_DeclaringType()
{
    return TypeOfClass(_method->parent);
}
Ref<Type> MethodInfo::get_ReturnType()
{
    return TypeOfClass(_method->returnType->klass);
}
bool MethodInfo::get_IsStatic()
{
    return _method->IsStatic();
}
bool MethodInfo::get_IsPublic()
{
    return IsPublic(_method);
}
Ref<zaltro::Array<Ref<ParameterInfo>>> MethodInfo::GetParameters()
{
    auto out = zaltro::Array<Ref<ParameterInfo>>::New(static_cast<int64_t>(_method->parameters.size()));
    for (size_t i = 0; i < _method->parameters.size(); ++i)
    {
        auto* p = zaltro::AllocRaw<ParameterInfo>();
        const zaltro::Type* t = _method->parameters[i];
        p->_parameterType = t->byRef ? TypeOfClass(t->klass) : TypeOfClass(t->klass);
        // Names are made up from the position, "arg0", "arg1" and so on, so code must not expect
        // the names used in the source.
        p->_name = String::FromUtf8("arg" + std::to_string(i));
        p->_position = static_cast<int32_t>(i);
        out->Data()[i] = Ref<ParameterInfo>(p);
    }
    return out;
}
// Checks the argument count first, then the target, and then calls through InvokeWrapped. Errors
// found here are thrown directly, while those from the method itself arrive wrapped.
Ref<Object> MethodInfo::Invoke(Ref<Object> obj, Ref<zaltro::Array<Ref<Object>>> parameters)
{
    // A null array is the same as an empty one, so a method without parameters can be invoked with
    // either.
    int64_t count = parameters.get() ? parameters.get()->length : 0;
    if (count != static_cast<int64_t>(_method->parameters.size()))
        zaltro::Throw<TargetParameterCountException>(u"Number of parameters specified does not match the expected "
                                                     u"number.");
    System::Object** argv = parameters.get() ? reinterpret_cast<System::Object**>(parameters.get()->Data()) : nullptr;
    // For a static method the target is ignored, even if one is given.
    if (_method->IsStatic())
        return InvokeWrapped(_method, nullptr, argv, static_cast<int32_t>(count));
    if (!obj.get())
        zaltro::Throw<TargetException>(u"Non-static method requires a target.");
    // Has to come before the virtual lookup and the call, both of which assume the object really
    // has this method.
    if (!zaltro::ClassIsAssignableTo(obj.get()->klass, _method->parent))
        zaltro::Throw<TargetException>(u"Object does not match target type.");
    // A MethodInfo taken from a base class still runs the override of the object's own class.
    const zaltro::Method* m = zaltro::ObjectGetVirtualMethod(obj.get(), _method);
    // Value-type methods take the address of the boxed value.
    System::Object* self = obj.get();
    // Skips the same 16-byte header as ObjectToText, so that `self` points at the value and not at
    // the box around it.
    if (_method->parent->IsValueType())
        self = reinterpret_cast<System::Object*>(reinterpret_cast<char*>(self) + 16);
    return InvokeWrapped(m, self, argv, static_cast<int32_t>(count));
}
Ref<zaltro::Array<Ref<Object>>> MethodInfo::GetCustomAttributes(bool)
{
    return Attributes(_method->attributes, nullptr);
}
bool MethodInfo::Equals(Object* other)
{
    // Anything that is not a MethodInfo gives a null result from IsInst and compares unequal.
    auto* o = zaltro::IsInst<MethodInfo>(other).get();
    return o && o->_method == _method;
}
int32_t MethodInfo::GetHashCode()
{
    // Built from the same pointer that Equals compares, so equal wrappers hash alike. The low
    // three bits are dropped because aligned addresses hardly vary there.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(_method) >> 3);
}
Ref<String> MethodInfo::ToString()
{
    // Gives the return type, the name and the parameter types, for example "System.Int32
    // Add(System.Int32, System.Int32)" if the type names are printed in full.
    std::string s = zaltro::TypeName(_method->returnType) + " " + _method->name + "(";
    for (size_t i = 0; i < _method->parameters.size(); ++i)
        s += (i ? ", " : "") + zaltro::TypeName(_method->parameters[i]);
    return String::FromUtf8(s + ")");
}

Ref<String> TargetInvocationException::DefaultMessage()
{
    return ZSTR(u"Exception has been thrown by the target of an invocation.");
}
Ref<String> TargetParameterCountException::DefaultMessage()
{
    // Differs from the longer text that MethodInfo::Invoke passes explicitly when the argument
    // count is wrong.
    return ZSTR(u"Parameter count mismatch.");
}
Ref<String> AmbiguousMatchException::DefaultMessage()
{
    return ZSTR(u"Ambiguous match found.");
}
Ref<String> TargetException::DefaultMessage()
{
    return ZSTR(u"Non-static method requires a target.");
}
} // namespace System::Reflection

using ExceptionCtor0 = void (System::Exception::*)();
using ExceptionCtor1 = void (System::Exception::*)(Ref<System::String>);
using ExceptionCtor2 = void (System::Exception::*)(Ref<System::String>, Ref<System::Exception>);
// Registers one reflection exception with the three constructors of System::Exception. The casts
// to the aliases above each select one overload, and BASE sets the registered parent, which is
// SystemException for AmbiguousMatchException and Exception for the others.
#define ZALTRO_REFLECTION_EXCEPTION(T, NAME, BASE)                                                                     \
    ZALTRO_CLASS_NAMED(T, "System.Reflection", NAME, "mscorlib.dll",                                                   \
                       zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)                                      \
    {                                                                                                                  \
        c.Base<BASE>();                                                                                                \
        c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();                                               \
    }
ZALTRO_REFLECTION_EXCEPTION(System::Reflection::TargetInvocationException, "TargetInvocationException",
                            System::Exception)
ZALTRO_REFLECTION_EXCEPTION(System::Reflection::TargetParameterCountException, "TargetParameterCountException",
                            System::Exception)
ZALTRO_REFLECTION_EXCEPTION(System::Reflection::TargetException, "TargetException", System::Exception)
ZALTRO_REFLECTION_EXCEPTION(System::Reflection::AmbiguousMatchException, "AmbiguousMatchException",
                            System::SystemException)

ZALTRO_CLASS_NAMED(System::Reflection::ParameterInfo, "System.Reflection", "ParameterInfo", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // The reflected field names differ from the C++ members, so a lookup by name has to use these
    // strings.
    c.Field("ClassImpl", &System::Reflection::ParameterInfo::_parameterType).Private();
    c.Field("NameImpl", &System::Reflection::ParameterInfo::_name).Private();
    c.Field("PositionImpl", &System::Reflection::ParameterInfo::_position).Private();
    c.Method<&System::Reflection::ParameterInfo::get_ParameterType>("get_ParameterType");
    c.Method<&System::Reflection::ParameterInfo::get_Name>("get_Name");
}
ZALTRO_CLASS_NAMED(System::Reflection::MethodInfo, "System.Reflection", "MethodInfo", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // A native Method pointer, kept apart from the reflected fields just as _impl is for Type.
    c.Unreflected(&System::Reflection::MethodInfo::_method);
    c.Method<&System::Reflection::MethodInfo::get_Name>("get_Name");
    c.Method<&System::Reflection::MethodInfo::GetParameters>("GetParameters");
    c.Method<&System::Reflection::MethodInfo::Invoke>("Invoke");
}
ZALTRO_CLASS_NAMED(System::WeakReference, "System", "WeakReference", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // The handle is a plain number and not an object reference. Registering it as a reference to
    // the target would defeat the purpose of a weak reference.
    c.Unreflected(&System::WeakReference::_handle);
    c.Ctor<&System::WeakReference::ctor>();
    c.Method<&System::WeakReference::get_Target>("get_Target");
    c.Method<&System::WeakReference::get_IsAlive>("get_IsAlive");
}
