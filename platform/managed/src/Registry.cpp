// The metadata registry: images, class records and their lazy completion,
// array classes, generic instances, and the class queries.
//
// Sections: registry state; record creation; completion; builder; queries;
// names; arrays and generics; virtual resolution.

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "zaltro/exception.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace zaltro
{
// ---- registry state --------------------------------------------------------
namespace
{
struct Registry
{
    // Completion of a class may need other classes: one recursive lock.
    std::recursive_mutex buildLock;
    // Guards the tables and each image's class list. It must not be held across EnsureClass:
    // completion can take it again, and a shared_mutex is not recursive. Where both locks are
    // needed, buildLock comes first.
    std::shared_mutex tableLock;
    std::map<std::string, Image*, std::less<>> images;
    std::vector<Class*> classes;
    std::vector<Class*> compiled;
    std::unordered_set<const Class*> compiledSet;
    // Keyed by void* so that any address can be tested without being read.
    std::unordered_set<const void*> classSet;
    std::map<std::pair<Class*, int32_t>, Class*> arrays;
    // Arguments compare by address, which works because each class hands out one byval and one
    // byref Type.
    std::map<std::pair<Class*, std::vector<const Type*>>, Class*> generics;
    std::mutex virtualLock;
    std::unordered_map<const Class*, std::unordered_map<const Method*, const Method*>> virtuals;
};

Registry& R()
{
    static Registry* r = new Registry(); // never destroyed: records outlive static destruction
    return *r;
}

// "Game.dll" gives "Game"; a name that is only ".dll" is left alone by the size test.
std::string AssemblyNameOf(std::string_view fileName)
{
    std::string s(fileName);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".dll") == 0)
        s.resize(s.size() - 4);
    return s;
}

// The order decides: generic kinds first, then the System names of mscorlib, then the class kind.
// So System.Int32 gives I4 although its kind is ValueType. An array gives SzArray here, and
// ArrayClassOf changes that for higher ranks.
ElementType ByvalKind(const detail::ClassInit& init)
{
    if (init.kind == ClassKind::GenericInstance)
        return ElementType::GenericInst;
    if (init.kind == ClassKind::GenericParameter)
        return ElementType::Var;
    if (init.image && std::strcmp(init.image, "mscorlib.dll") == 0 && init.ns && std::strcmp(init.ns, "System") == 0)
    {
        static const std::pair<const char*, ElementType> kCore[] = {
            {"Object", ElementType::Object},   {"String", ElementType::String},   {"Void", ElementType::Void},
            {"Boolean", ElementType::Boolean}, {"Char", ElementType::Char},       {"SByte", ElementType::I1},
            {"Byte", ElementType::U1},         {"Int16", ElementType::I2},        {"UInt16", ElementType::U2},
            {"Int32", ElementType::I4},        {"UInt32", ElementType::U4},       {"Int64", ElementType::I8},
            {"UInt64", ElementType::U8},       {"Single", ElementType::R4},       {"Double", ElementType::R8},
            {"IntPtr", ElementType::IntPtr},   {"UIntPtr", ElementType::UIntPtr},
        };
        for (const auto& [name, kind] : kCore)
            if (std::strcmp(init.name, name) == 0)
                return kind;
    }
    switch (init.kind)
    {
    case ClassKind::ValueType:
    case ClassKind::Enum:
        return ElementType::ValueType;
    case ClassKind::Array:
        return ElementType::SzArray;
    default:
        return ElementType::Class;
    }
}

void AddToImage(Image* image, Class* k)
{
    std::unique_lock lock(R().tableLock);
    image->classes.push_back(k);
}
} // namespace

// ---- record creation -------------------------------------------------------
Image* GetOrCreateImage(std::string_view fileName)
{
    Registry& r = R();
    // Exclusive from the start, so lookup and insertion are one step and two threads cannot make
    // two images of one name.
    std::unique_lock lock(r.tableLock);
    auto it = r.images.find(fileName);
    if (it != r.images.end())
        return it->second;
    auto* image = new Image();
    image->fileName = std::string(fileName);
    image->assemblyName = AssemblyNameOf(fileName);
    r.images.emplace(image->fileName, image);
    return image;
}

Image* FindImage(std::string_view fileName)
{
    Registry& r = R();
    std::shared_lock lock(r.tableLock);
    auto it = r.images.find(fileName);
    return it == r.images.end() ? nullptr : it->second;
}

Image* Corlib()
{
    static Image* corlib = GetOrCreateImage("mscorlib.dll");
    return corlib;
}

void AddImageForward(Image* facade, Image* target)
{
    std::unique_lock lock(R().tableLock);
    for (Image* f : facade->forwards)
        if (f == target)
            return;
    facade->forwards.push_back(target);
}

namespace detail
{
// Fills in what is known at registration: names, sizes and the construct hooks. Parent, fields and
// methods come later, when EnsureClass runs build. The record is visible in the class list before
// that.
Class* CreateClass(const ClassInit& init)
{
    auto* k = new Class();
    Class* def = init.genericDefinition;
    if (def)
    {
        k->name = def->name;
        k->namespaze = def->namespaze;
        k->image = def->image;
        k->flags = init.flags ? init.flags : def->flags;
        k->genericDefinition = def;
        k->typeArguments = init.typeArguments;
    }
    else
    {
        k->name = init.name ? init.name : "";
        k->namespaze = init.ns ? init.ns : "";
        k->image = init.image ? GetOrCreateImage(init.image) : nullptr;
        k->flags = init.flags;
    }
    k->kind = init.kind;
    k->byval = Type{ByvalKind(init), false, k};
    k->byref = Type{k->byval.kind, true, k};
    k->cppSize = init.cppSize;
    k->genericArity = init.genericArity;
    if (k->IsValueType())
    {
        k->valueSize = init.cppSize;
        // A boxed value takes 16 bytes plus the value, but at least 24: a 4-byte value makes 20
        // and is raised to 24, a 16-byte one makes 32.
        int32_t boxed = 16 + init.cppSize;
        k->instanceSize = boxed < 24 ? 24 : boxed;
        if (init.kind == ClassKind::ValueType && def && def->name == "Nullable`1")
            k->isNullable = true;
    }
    else
    {
        k->valueSize = -1;
        k->instanceSize = init.cppSize;
    }
    k->rawConstruct = init.rawConstruct;
    k->placementConstruct = init.placementConstruct;
    k->interfaceCast = init.interfaceCast;
    k->hasFinalizer = init.hasFinalizer;
    k->build = init.build;
    k->rank = 0;
    k->elementSize = k->IsValueType() ? k->valueSize : 8;

    Registry& r = R();
    {
        std::unique_lock lock(r.tableLock);
        r.classes.push_back(k);
        r.classSet.insert(k);
        if (def)
            r.generics.emplace(std::make_pair(def, k->typeArguments), k);
    }
    // Generic instances and arrays stay out of the image's list (an array has no image yet at this
    // point), so ClassFromName does not find them by name.
    if (!def && k->image)
        AddToImage(k->image, k);
    return k;
}
} // namespace detail

Class* MakeGenericDefinition(const char* ns, const char* name, const char* image, uint32_t flags, int32_t arity)
{
    detail::ClassInit init{};
    init.ns = ns;
    init.name = name;
    init.image = image;
    init.flags = flags;
    init.kind = ClassKind::GenericDefinition;
    init.genericArity = arity;
    Class* k = detail::CreateClass(init);
    // Marked complete at once, as it has no build callback; its parent stays null and it gets no
    // generated constructor.
    k->initState.store(2, std::memory_order_release);
    return k;
}

// ---- completion ------------------------------------------------------------
namespace
{
// The walk starts at the base of the class that owns m. With C deriving from B and B from A, where
// only A declares a constructor, C's generated one calls B's generated one, which calls A's.
System::Object* GeneratedCtor(const Method* m, void* self, void** args)
{
    // A class that declares no constructor gets one that runs its base's.
    for (Class* p = m->parent->parent; p; p = p->parent)
    {
        EnsureClass(p);
        Method* base = ClassFindMethod(p, ".ctor", 0, kMethodThisClassOnly);
        if (base && base->invoker)
            return base->invoker(base, self, args);
    }
    return nullptr;
}
} // namespace

namespace
{
// Classes this thread is completing: while it is not 0, a record met in a
// query may still be half built further up the stack.
thread_local int t_buildDepth = 0;
// Scoped, so that a build that throws still lowers the depth; left raised, it would keep
// ClassIsAssignableTo from storing answers on this thread.
struct BuildDepth
{
    BuildDepth() { ++t_buildDepth; }
    ~BuildDepth() { --t_buildDepth; }
    BuildDepth(const BuildDepth&) = delete;
    BuildDepth& operator=(const BuildDepth&) = delete;
};
} // namespace

// initState is 0 for an untouched record, 1 while it is being built and 2 when complete. The
// release store of 2 pairs with the acquire load here, so a thread that reads 2 also sees all that
// the build wrote. The returned record can still be in state 1 when the call comes from inside its
// own build.
Class* EnsureClass(Class* k)
{
    if (k->initState.load(std::memory_order_acquire) == 2)
        return k;
    Registry& r = R();
    std::lock_guard lock(r.buildLock);
    if (k->initState.load(std::memory_order_relaxed) != 0)
        return k; // built meanwhile, or being built further up this thread's stack
    BuildDepth building;
    // Set before build runs: a class that reaches itself through its parent or a member then
    // returns at the check above and does not recurse without end.
    k->initState.store(1, std::memory_order_relaxed);
    if (k->build)
        k->build(k);
    // A build that named no parent gets one by kind; interfaces and System.Object itself keep
    // null.
    if (!k->parent)
    {
        Class* object = System::Object::StaticClass();
        if (k->kind == ClassKind::Enum)
            k->parent = ClassFromName(Corlib(), "System", "Enum");
        else if (k->kind == ClassKind::ValueType)
            k->parent = ClassFromName(Corlib(), "System", "ValueType");
        else if (k->kind == ClassKind::Class || k->kind == ClassKind::GenericInstance)
            k->parent = k == object ? nullptr : object;
        if (k->parent)
            EnsureClass(k->parent);
    }
    if (k->kind == ClassKind::Interface)
        for (Method* m : k->methods)
            m->flags |= MethodAttr::Virtual | MethodAttr::Abstract;
    bool hasCtor = false;
    for (Method* m : k->methods)
        hasCtor |= m->name == ".ctor";
    // Value types, enums and interfaces get no constructor here. RuntimeObjectInit and
    // GeneratedCtor rely on this one when they search a single class for ".ctor".
    if (!hasCtor && (k->kind == ClassKind::Class || k->kind == ClassKind::GenericInstance))
    {
        ClassBuilderBase b(k);
        b.AddMethod(".ctor", {}, TypeOf<void>(), MethodAttr::Public | MethodAttr::SpecialName, &GeneratedCtor,
                    reinterpret_cast<const void*>(&GeneratedCtor));
    }
    k->initState.store(2, std::memory_order_release);
    return k;
}

// ---- builder ---------------------------------------------------------------
void ClassBuilderBase::SetParent(Class* parent)
{
    k_->parent = parent;
    EnsureClass(parent);
}
void ClassBuilderBase::SetDeclaringClass(Class* outer)
{
    k_->declaringClass = outer;
    // Unlike an added field or method, this changes a second record, which may already be in use,
    // hence the lock.
    std::unique_lock lock(R().tableLock);
    outer->nested.push_back(k_);
}
void ClassBuilderBase::AddInterface(Class* iface, int32_t offset)
{
    k_->interfaces.push_back({iface, offset});
}
Field* ClassBuilderBase::AddField(std::string_view name, const Type* type, int32_t offset, uint16_t flags,
                                  void* staticAddress)
{
    auto* f = new Field{std::string(name), k_, type, offset, flags, staticAddress, {}};
    k_->fields.push_back(f);
    return f;
}
Method* ClassBuilderBase::AddMethod(std::string_view name, std::vector<const Type*> params, const Type* ret,
                                    uint16_t flags, Invoker invoker, const void* key)
{
    auto* m = new Method{std::string(name), k_, std::move(params), ret, flags, false, invoker, key, {}};
    k_->methods.push_back(m);
    return m;
}
void ClassBuilderBase::AddAttribute(Attribute* a)
{
    k_->attributes.push_back(a);
}
void ClassBuilderBase::AddUnreflected(int32_t offset, int32_t size)
{
    k_->unreflected.push_back({offset, size});
}
void ClassBuilderBase::AddEnumValue(std::string_view name, int64_t value)
{
    k_->enumValues.push_back({std::string(name), value});
}
void ClassBuilderBase::SetElementClass(Class* element)
{
    k_->elementClass = element;
}
void ClassBuilderBase::SetCctor(void (*cctor)())
{
    k_->cctor = cctor;
}
void ClassBuilderBase::SetStatics(void* address, size_t size)
{
    // The range that ReachabilityBegin copies and later scans as roots; it skips a class whose
    // address or size is zero.
    k_->staticsAddress = address;
    k_->staticsSize = size;
}

FieldRef& FieldRef::Private()
{
    // Access is one value inside the mask, not separate bits, so the old level is cleared before
    // the new one goes in.
    f_->flags = static_cast<uint16_t>((f_->flags & ~FieldAttr::AccessMask) | FieldAttr::Private);
    return *this;
}
FieldRef& FieldRef::Family()
{
    f_->flags = static_cast<uint16_t>((f_->flags & ~FieldAttr::AccessMask) | FieldAttr::Family);
    return *this;
}
FieldRef& FieldRef::NotSerialized()
{
    f_->flags |= FieldAttr::NotSerialized;
    return *this;
}
FieldRef& FieldRef::InitOnly()
{
    f_->flags |= FieldAttr::InitOnly;
    return *this;
}
FieldRef& FieldRef::Literal()
{
    f_->flags |= FieldAttr::Literal | FieldAttr::Static;
    return *this;
}
MethodRef& MethodRef::Virtual()
{
    m_->flags |= MethodAttr::Virtual;
    return *this;
}
MethodRef& MethodRef::Abstract()
{
    m_->flags |= MethodAttr::Virtual | MethodAttr::Abstract;
    return *this;
}
MethodRef& MethodRef::Private()
{
    m_->flags = static_cast<uint16_t>((m_->flags & ~0x7) | MethodAttr::Private);
    return *this;
}
MethodRef& MethodRef::GenericDefinition()
{
    // Such a method is passed over by ClassFindMethod, and CheckNativeCallable refuses a delegate
    // bound to it.
    m_->genericDefinition = true;
    return *this;
}

// Stores the recipe only; the object is made on the first AttributeInstance call, so arg must stay
// valid until then.
Attribute* NewAttribute(Class* attributeClass, System::Object* (*factory)(const void*), const void* arg)
{
    auto* a = new Attribute();
    a->attributeClass = attributeClass;
    a->factory = factory;
    a->arg = arg;
    return a;
}

// One object per attribute, made on first use and checked again under the lock. buildLock serves
// here because it is recursive: the factory may complete classes on the same thread. If the
// factory throws, nothing is stored and the next call tries again.
System::Object* AttributeInstance(Attribute* a)
{
    System::Object* obj = a->instance.load(std::memory_order_acquire);
    if (obj)
        return obj;
    std::lock_guard lock(R().buildLock);
    obj = a->instance.load(std::memory_order_relaxed);
    if (!obj)
    {
        obj = a->factory(a->arg);
        GCHandleNew(obj, true); // attribute objects live as long as the metadata
        a->instance.store(obj, std::memory_order_release);
    }
    return obj;
}

// ---- queries ---------------------------------------------------------------
const Type* ClassByvalType(Class* k)
{
    // Points into the record, so one class gives the same pointer each time; the key of the
    // generics table depends on that.
    return &k->byval;
}
const Type* ClassByrefType(Class* k)
{
    return &k->byref;
}

namespace
{
// The completion check, inline: the queries below meet built records nearly
// always, and a call per class of the chain is most of their cost.
inline void EnsureBuilt(const Class* c)
{
    if (c->initState.load(std::memory_order_acquire) != 2)
        EnsureClass(const_cast<Class*>(c));
}

// A class counts as its own parent here: HasParent(k, k) is true. Each class is completed before
// its parent is read, since completion sets it.
bool HasParent(const Class* k, const Class* parent)
{
    for (const Class* c = k; c; c = c->parent)
    {
        EnsureBuilt(c);
        if (c == parent)
            return true;
    }
    return false;
}

// Looks at the interfaces of each class up the chain and at the interfaces those extend. An
// interface does not count as implementing itself; IsAssignable tests equality first.
bool Implements(const Class* k, const Class* iface)
{
    for (const Class* c = k; c; c = c->parent)
    {
        EnsureBuilt(c);
        for (const InterfaceEntry& e : c->interfaces)
            if (e.iface == iface || Implements(e.iface, iface))
                return true;
    }
    return false;
}

bool IsAssignable(const Class* k, const Class* target)
{
    if (k == target)
        return true;
    if (target->kind == ClassKind::Interface)
        return Implements(k, target);
    // int[][] fits object[], as its element int[] is a reference type that derives from Object;
    // int[] does not, its element being a value. An array tested against System.Array falls
    // through to HasParent, since that target is not of kind Array.
    if (k->kind == ClassKind::Array && target->kind == ClassKind::Array)
    {
        // Reference-element arrays are covariant; value-element arrays are not.
        return k->rank == target->rank && !k->elementClass->IsValueType() && !target->elementClass->IsValueType() &&
               IsAssignable(k->elementClass, target->elementClass);
    }
    return HasParent(k, target);
}

// Type tests ask the same few questions over and over (is this element a
// layout source, a behaviour, a mesh modifier): each thread remembers its
// recent answers. Records are never freed and do not change once built, so an
// answer worked out while this thread completes no class stays true.
struct AssignableAnswer
{
    const Class* k;
    const Class* target;
    bool assignable;
};
constexpr size_t kAssignableSlots = 256;
thread_local AssignableAnswer t_assignable[kAssignableSlots];

// The slot may hold another pair, so the caller compares both pointers. Multiplying the target
// tends to keep a pair and its reverse apart: addresses 0x1230 and 0x20 shift to 0x123 and 0x2 and
// land in slot 65, the swapped pair in slot 49.
AssignableAnswer& AnswerSlot(const Class* k, const Class* target)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(k) >> 4, b = reinterpret_cast<uintptr_t>(target) >> 4;
    return t_assignable[(a ^ (b * 0x9E3779B1u)) % kAssignableSlots];
}
} // namespace

bool ClassHasParent(const Class* k, const Class* parent)
{
    return HasParent(k, parent);
}

bool ClassImplements(const Class* k, const Class* iface)
{
    return Implements(k, iface);
}

bool ClassIsInterface(const Class* k)
{
    return k->kind == ClassKind::Interface;
}

bool ClassIsAssignableTo(const Class* k, const Class* target)
{
    if (k == target)
        return true;
    AssignableAnswer& slot = AnswerSlot(k, target);
    if (slot.k == k && slot.target == target)
        return slot.assignable;
    const bool assignable = IsAssignable(k, target);
    // Mid-build a record may not list its interfaces yet, and a false worked out from it would
    // stick. Such answers are returned but not stored.
    if (t_buildDepth == 0)
        slot = {k, target, assignable};
    return assignable;
}

namespace
{
// An attribute class derived from the one asked for counts as a match.
bool HasAttribute(const std::vector<Attribute*>& list, const Class* attributeClass)
{
    for (const Attribute* a : list)
        if (ClassHasParent(a->attributeClass, attributeClass))
            return true;
    return false;
}
} // namespace

bool ClassHasAttribute(const Class* k, const Class* attributeClass)
{
    // Attributes are added during the build, so the class is completed before its list is read.
    EnsureClass(const_cast<Class*>(k));
    return HasAttribute(k->attributes, attributeClass);
}
bool MethodHasAttribute(const Method* m, const Class* attributeClass)
{
    return HasAttribute(m->attributes, attributeClass);
}
bool FieldHasAttribute(const Field* f, const Class* attributeClass)
{
    return HasAttribute(f->attributes, attributeClass);
}
System::Object* FieldGetAttribute(const Field* f, const Class* attributeClass, int32_t index)
{
    // index counts matches only, since && leaves it alone on a mismatch: index 1 gives the second
    // matching attribute, or null if there is just one.
    for (Attribute* a : f->attributes)
        if (ClassHasParent(a->attributeClass, attributeClass) && index-- == 0)
            return AttributeInstance(a);
    return nullptr;
}

// Own fields come first, so a field that hides a base's of the same name wins.
Field* ClassGetField(Class* k, std::string_view name)
{
    for (Class* c = k; c; c = c->parent)
    {
        EnsureClass(c);
        for (Field* f : c->fields)
            if (f->name == name)
                return f;
    }
    return nullptr;
}

// Returns the first match in registration order, derived class before base. A paramCount of -1
// accepts any number of parameters; the flags narrow the search further, and methods that are
// generic definitions are never returned.
Method* ClassFindMethod(Class* k, std::string_view name, int paramCount, int flags)
{
    for (Class* c = k; c; c = c->parent)
    {
        EnsureClass(c);
        for (Method* m : c->methods)
        {
            if (m->name != name)
                continue;
            if (paramCount != -1 && static_cast<int>(m->parameters.size()) != paramCount)
                continue;
            if (m->genericDefinition)
                continue;
            if ((flags & kMethodStaticOnly) && !m->IsStatic())
                continue;
            if ((flags & kMethodInstanceOnly) && m->IsStatic())
                continue;
            if ((flags & kMethodNoParameters) && !m->parameters.empty())
                continue;
            return m;
        }
        if (flags & kMethodThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

void EnsureImageBuilt(Image* image)
{
    std::vector<Class*> all;
    {
        std::shared_lock lock(R().tableLock);
        // Copied because EnsureClass may take tableLock exclusively and may add to this very list;
        // classes added meanwhile are not visited.
        all = image->classes;
    }
    for (Class* k : all)
        EnsureClass(k);
}

Class* ClassFromName(Image* image, std::string_view ns, std::string_view name)
{
    if (!image)
        return nullptr;
    size_t slash = name.find('/');
    std::string_view outerName = slash == std::string_view::npos ? name : name.substr(0, slash);
    Class* found = nullptr;
    // Nesting is declared in the class bodies: complete the candidates first.
    std::vector<Class*> candidates;
    {
        std::shared_lock lock(R().tableLock);
        for (Class* k : image->classes)
            if (k->name == outerName && k->namespaze == ns)
                candidates.push_back(k);
    }
    for (Class* k : candidates)
        if (!EnsureClass(k)->declaringClass)
        {
            found = k;
            break;
        }
    // An inner class enters nested only when its own build calls SetDeclaringClass, so the outer's
    // image is completed before that list is read.
    if (found && slash != std::string_view::npos)
        EnsureImageBuilt(found->image);
    if (!found)
    {
        for (Image* f : image->forwards)
            if ((found = ClassFromName(f, ns, outerName)) != nullptr)
                break;
    }
    // Nested classes: each "/" step searches the declared nested types.
    while (found && slash != std::string_view::npos)
    {
        // For "A/B/C", A is found above. The first pass sets name to "B/C" and looks for B; the
        // second sets it to "C", meets no further slash and is the last. A step that finds nothing
        // makes found null and ends the loop too.
        name = name.substr(slash + 1);
        slash = name.find('/');
        std::string_view inner = slash == std::string_view::npos ? name : name.substr(0, slash);
        EnsureClass(found);
        Class* next = nullptr;
        for (Class* n : found->nested)
            if (n->name == inner)
                next = n;
        found = next;
    }
    return found;
}

// Returns a copy, so callers may complete classes while walking it, which can add records to the
// table.
std::vector<Class*> AllClasses()
{
    std::shared_lock lock(R().tableLock);
    return R().classes;
}

void detail::NoteCompiledClass(Class* k)
{
    // Registrars also serve as start-up hooks that hand back some class they
    // made; generic definitions carry no members of their own (their
    // instances are named in full wherever they are used).
    if (!k || k->kind == ClassKind::GenericDefinition)
        return;
    std::unique_lock lock(R().tableLock);
    if (R().compiledSet.insert(k).second)
        R().compiled.push_back(k);
}

std::vector<Class*> CompiledClasses()
{
    std::shared_lock lock(R().tableLock);
    return R().compiled;
}

std::vector<Image*> AllImages()
{
    std::shared_lock lock(R().tableLock);
    std::vector<Image*> out;
    for (auto& [name, image] : R().images)
        out.push_back(image);
    return out;
}

bool IsRegisteredClass(const void* p)
{
    std::shared_lock lock(R().tableLock);
    // p is only hashed and compared, so it need not point at a class or at anything readable.
    return R().classSet.count(p) != 0;
}

const std::vector<EnumValue>& EnumValues(Class* k)
{
    return EnsureClass(k)->enumValues;
}

Class* FindGenericInstance(Class* definition, const std::vector<const Type*>& args)
{
    std::shared_lock lock(R().tableLock);
    auto it = R().generics.find(std::make_pair(definition, args));
    return it == R().generics.end() ? nullptr : it->second;
}

bool IsCorlibList(const Class* k)
{
    // The definition, once found by name, answers by address: every channel
    // of a mesh written from lists asks this.
    static std::atomic<const Class*> s_listDefinition{nullptr};
    const Class* def = k->genericDefinition ? k->genericDefinition : k;
    if (def == s_listDefinition.load(std::memory_order_relaxed))
        return true;
    const bool isList =
        def->image == Corlib() && def->name == "List`1" && def->namespaze == "System.Collections.Generic";
    if (isList)
        s_listDefinition.store(def, std::memory_order_relaxed);
    return isList;
}
bool IsCorlibDictionary(const Class* k)
{
    const Class* def = k->genericDefinition ? k->genericDefinition : k;
    return def->image == Corlib() && def->namespaze == "System.Collections.Generic" && def->name == "Dictionary`2";
}
Field* ListItemsField(Class* k)
{
    if (!IsCorlibList(k))
        return nullptr;
    EnsureClass(k);
    // The second registered field is taken by position, so the order in which the list class adds
    // its fields matters here.
    return k->fields.size() >= 2 ? k->fields[1] : nullptr;
}

// ---- names -----------------------------------------------------------------
std::string Class::FullName() const
{
    // The comma count is rank - 1: rank 1 gives "System.Int32[]" and rank 3 "System.Int32[,,]".
    if (kind == ClassKind::Array)
        return elementClass->FullName() +
               (rank == 1 ? "[]" : "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]");
    std::string out;
    // The outermost class brings the namespace: a nested class gives "Ns.Outer/Inner" and its own
    // namespaze is not used.
    if (declaringClass)
        out = declaringClass->FullName() + "/";
    else if (!namespaze.empty())
        out = namespaze + ".";
    out += name;
    if (genericDefinition && !typeArguments.empty())
    {
        out += "<";
        for (size_t i = 0; i < typeArguments.size(); ++i)
            out += (i ? "," : "") + TypeName(typeArguments[i]);
        out += ">";
    }
    return out;
}

std::string TypeName(const Type* t)
{
    std::string s = t->klass->FullName();
    if (t->byRef)
        s += "&";
    return s;
}

std::string Method::FullName() const
{
    std::string s = parent->FullName() + "::" + name + "(";
    for (size_t i = 0; i < parameters.size(); ++i)
        s += (i ? "," : "") + TypeName(parameters[i]);
    return s + ")";
}

// ---- arrays ----------------------------------------------------------------
Class* ArrayClassOf(Class* element, int32_t rank)
{
    Registry& r = R();
    {
        std::shared_lock lock(r.tableLock);
        auto it = r.arrays.find({element, rank});
        if (it != r.arrays.end())
            return it->second;
    }
    // The table is searched once cheaply and again under buildLock, as another thread may have
    // made the class in between. tableLock cannot be held throughout, because CreateClass takes
    // it.
    std::lock_guard build(r.buildLock);
    {
        std::shared_lock lock(r.tableLock);
        auto it = r.arrays.find({element, rank});
        if (it != r.arrays.end())
            return it->second;
    }
    detail::ClassInit init{};
    init.kind = ClassKind::Array;
    init.cppSize = 32;
    init.flags = TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable;
    Class* k = detail::CreateClass(init);
    // CreateClass was given no name, image or element, so the record's identity is filled in here.
    // It is already in the class list, but a thread that wants to complete it waits for buildLock.
    k->name = element->name + (rank == 1 ? "[]" : "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]");
    k->namespaze = element->namespaze;
    k->image = element->image;
    k->byval.kind = k->byref.kind = rank == 1 ? ElementType::SzArray : ElementType::Array;
    k->elementClass = element;
    k->rank = rank;
    // valueSize is set when a record is created, so the element need not be complete: 4 for a
    // 4-byte value, 8 for a reference.
    k->elementSize = element->IsValueType() ? element->valueSize : 8;
    k->parent = System::Array::StaticClass();
    EnsureClass(k->parent);
    k->initState.store(2, std::memory_order_release);
    std::unique_lock lock(r.tableLock);
    // Entered last, so a lookup by element and rank finds only finished records.
    r.arrays.emplace(std::make_pair(element, rank), k);
    return k;
}

// ---- virtual resolution ----------------------------------------------------
namespace
{
// Parameters match by class and by-reference mark, not by Type address; names and return types are
// not looked at.
bool SameSignature(const Method* a, const Method* b)
{
    if (a->parameters.size() != b->parameters.size())
        return false;
    for (size_t i = 0; i < a->parameters.size(); ++i)
        if (a->parameters[i]->klass != b->parameters[i]->klass || a->parameters[i]->byRef != b->parameters[i]->byRef)
            return false;
    return true;
}
} // namespace

const Method* ObjectGetVirtualMethod(System::Object* obj, const Method* m)
{
    if (!obj || !m || (!m->IsVirtual() && m->parent->kind != ClassKind::Interface))
        return m;
    Registry& r = R();
    {
        std::lock_guard lock(r.virtualLock);
        auto& cache = r.virtuals[obj->klass];
        auto it = cache.find(m);
        if (it != cache.end())
            return it->second;
    }
    const Method* found = nullptr;
    // An explicit interface implementation is matched by the interface's full name, as in
    // "System.IDisposable.Dispose".
    std::string explicitName = m->parent->FullName() + "." + m->name;
    // Starts at the object's own class, so the most derived override wins.
    for (Class* c = obj->klass; c && !found; c = c->parent)
    {
        EnsureClass(c);
        for (Method* cand : c->methods)
            if (!cand->IsStatic() && (cand->name == m->name || cand->name == explicitName) && SameSignature(cand, m))
            {
                found = cand;
                break;
            }
    }
    // With no match up the chain the answer is m itself, which is cached too so the search is not
    // repeated.
    if (!found)
        found = m;
    // virtualLock is not held during the search, which can take buildLock in EnsureClass. Two
    // threads may both search, and then store the same result.
    std::lock_guard lock(r.virtualLock);
    r.virtuals[obj->klass][m] = found;
    return found;
}
} // namespace zaltro
