#pragma once
// Metadata records: images, classes, fields, methods, types, attributes.
//
// Records are plain native memory, built lazily (the first query of a class
// completes it under one recursive lock) and immutable afterwards. Managed
// objects referred to from them (System.Type objects, attribute instances) are
// uncollectable.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zaltro/object.h"

namespace zaltro
{
// ECMA-335 type attribute flags used by the engine.
namespace TypeAttr
{
constexpr uint32_t NotPublic = 0x0;
constexpr uint32_t Public = 0x1;
constexpr uint32_t NestedPublic = 0x2;
constexpr uint32_t NestedPrivate = 0x3;
constexpr uint32_t Interface = 0x20;
constexpr uint32_t Abstract = 0x80;
constexpr uint32_t Sealed = 0x100;
constexpr uint32_t Serializable = 0x2000;
} // namespace TypeAttr

namespace FieldAttr
{
constexpr uint16_t AccessMask = 0x7;
constexpr uint16_t Private = 0x1;
constexpr uint16_t Family = 0x4;
constexpr uint16_t Public = 0x6;
constexpr uint16_t Static = 0x10;
constexpr uint16_t InitOnly = 0x20;
constexpr uint16_t Literal = 0x40;
constexpr uint16_t NotSerialized = 0x80;
} // namespace FieldAttr

namespace MethodAttr
{
constexpr uint16_t Private = 0x1;
constexpr uint16_t Public = 0x6;
constexpr uint16_t Static = 0x10;
constexpr uint16_t Virtual = 0x40;
constexpr uint16_t Abstract = 0x400;
constexpr uint16_t SpecialName = 0x800;
} // namespace MethodAttr

enum class ClassKind : uint8_t
{
    Class,
    ValueType,
    Enum,
    Interface,
    Array,
    GenericDefinition,
    GenericInstance,
    GenericParameter,
};

struct Type
{
    ElementType kind;
    bool byRef;
    Class* klass;
};

struct Attribute
{
    Class* attributeClass;
    // Builds the attribute object on first request; the object is then cached.
    System::Object* (*factory)(const void* arg);
    const void* arg;
    std::atomic<System::Object*> instance;
};

struct Field
{
    std::string name;
    Class* parent;
    const Type* type;
    int32_t offset; // from the start of the (boxed) object, header included
    uint16_t flags;
    void* staticAddress; // static fields only
    std::vector<Attribute*> attributes;
};

// Calls a method: `self` is the object (or the value's address for value-type
// methods), each args[i] the address of a value argument or the object pointer
// of a reference argument. Returns the result, boxed for values, null for none.
using Invoker = System::Object* (*)(const Method* m, void* self, void** args);

struct Method
{
    std::string name;
    Class* parent;
    std::vector<const Type*> parameters;
    const Type* returnType;
    uint16_t flags;
    bool genericDefinition;
    Invoker invoker; // null: a method without code
    const void* key; // identity of the bound C++ function
    std::vector<Attribute*> attributes;

    bool IsStatic() const { return (flags & MethodAttr::Static) != 0; }
    bool IsVirtual() const { return (flags & MethodAttr::Virtual) != 0; }
    // "Namespace.Class::Name(System.Int32,System.String)".
    std::string FullName() const;
};

struct InterfaceEntry
{
    Class* iface;
    int32_t offset; // of the C++ subobject
};

struct EnumValue
{
    std::string name;
    int64_t value;
};

struct Image
{
    std::string fileName;     // "X.dll"
    std::string assemblyName; // "X"
    std::vector<Class*> classes;
    std::vector<Image*> forwards; // images whose classes this one answers for
};

// A registered member range that is deliberately not reflected (registry test).
struct UnreflectedRange
{
    int32_t offset;
    int32_t size;
};

class ClassBuilderBase;
struct MarshalRecord;

struct Class
{
    // ---- identity, set when the record is created
    std::string name;
    std::string namespaze;
    Image* image;
    uint32_t flags;
    ClassKind kind;
    Type byval;
    Type byref;
    int32_t instanceSize; // allocation size of an instance (boxed size for values)
    int32_t valueSize;    // size of a value; -1 for reference types
    int32_t cppSize;      // sizeof of the C++ type (values: the unboxed struct)
    System::Object* (*rawConstruct)(Class* k);
    // Value-initialises an instance in the given memory (registry checks).
    void (*placementConstruct)(void* mem);
    // Interfaces: the C++ cast of an object to this interface, null when it
    // does not implement it (registry checks).
    void* (*interfaceCast)(System::Object* obj);
    bool hasFinalizer;
    bool isNullable;
    void* delegateThunk;     // delegate classes: the call thunk for reflected targets
    void (*build)(Class* k); // completes the record
    // How an instance crosses to native code by value (zaltro/marshal.h);
    // null: as its base does.
    const MarshalRecord* marshal;

    // ---- completed lazily
    Class* parent;
    Class* declaringClass;
    std::vector<Class*> nested;
    Class* elementClass; // arrays: element; enums: underlying
    int32_t rank;
    int32_t elementSize; // arrays: size of one element
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<InterfaceEntry> interfaces;
    std::vector<Attribute*> attributes;
    std::vector<EnumValue> enumValues;
    std::vector<UnreflectedRange> unreflected;
    Class* genericDefinition;
    std::vector<const Type*> typeArguments;
    int32_t genericArity;
    void (*cctor)();
    void* staticsAddress;
    size_t staticsSize;

    // ---- runtime state
    std::atomic<int> initState;  // 0 not built, 1 building, 2 built
    std::atomic<int> cctorState; // 0 not run, 1 running, 2 done, 3 failed
    std::atomic<uint64_t> cctorThread;
    uint64_t cctorError; // strong handle on the failure
    std::atomic<System::Object*> typeObject;
    void* virtualCache; // per-class override cache (opaque)

    std::string FullName() const; // "Namespace.Outer/Inner"
    bool IsValueType() const { return kind == ClassKind::ValueType || kind == ClassKind::Enum; }
};

// ---- registry --------------------------------------------------------------
// The image of an assembly file name ("mscorlib.dll"), created when absent.
Image* GetOrCreateImage(std::string_view fileName);
// The image of a file name when classes were registered in it, else null.
Image* FindImage(std::string_view fileName);
Image* Corlib();
// Makes `facade` answer class lookups from `target` too.
void AddImageForward(Image* facade, Image* target);
// By namespace and name; nested classes as "Outer/Inner".
Class* ClassFromName(Image* image, std::string_view ns, std::string_view name);
// Completes every class of an image (nesting is known once they are built).
void EnsureImageBuilt(Image* image);
// Every registered class (built on demand), for registry-wide checks.
std::vector<Class*> AllClasses();
std::vector<Image*> AllImages();
// The classes declared in code (through their registrars, and the
// primitives), in registration order and not built yet. Arrays, generic
// definitions and generic instances, made on demand, are not among them.
std::vector<Class*> CompiledClasses();
// True when `p` is the address of a registered class record.
bool IsRegisteredClass(const void* p);

// ---- class queries ---------------------------------------------------------
bool ClassHasParent(const Class* k, const Class* parent); // class inheritance only
bool ClassImplements(const Class* k, const Class* iface);
bool ClassHasAttribute(const Class* k, const Class* attributeClass);
Field* ClassGetField(Class* k, std::string_view name); // parents included
// Method search: flags 1 instance only, 2 static only, 4 no parameters only,
// 8 this class only; paramCount -1 for any.
constexpr int kMethodInstanceOnly = 1;
constexpr int kMethodStaticOnly = 2;
constexpr int kMethodNoParameters = 4;
constexpr int kMethodThisClassOnly = 8;
Method* ClassFindMethod(Class* k, std::string_view name, int paramCount, int flags);
// The override the object's class uses for `m` (same name and parameters,
// searched upwards; interface methods by their implementation).
const Method* ObjectGetVirtualMethod(System::Object* obj, const Method* m);
bool MethodHasAttribute(const Method* m, const Class* attributeClass);
bool FieldHasAttribute(const Field* f, const Class* attributeClass);
System::Object* FieldGetAttribute(const Field* f, const Class* attributeClass, int32_t index);
// The attribute object, created on first request.
System::Object* AttributeInstance(Attribute* a);
// Type name as the metadata spells it ("System.Int32", "System.String[]", "T&").
std::string TypeName(const Type* t);
// The class's System.Type object (uncollectable), and back.
System::Object* ClassTypeObject(Class* k);
Class* ClassFromTypeObject(System::Object* typeObject);
// Enumeration value names in declaration order.
const std::vector<EnumValue>& EnumValues(Class* k);
// Interned generic instance of a definition with type arguments; null when
// none was compiled in.
Class* FindGenericInstance(Class* definition, const std::vector<const Type*>& args);
// The core library's generic list (by name and image), its items field.
bool IsCorlibList(const Class* k);
bool IsCorlibDictionary(const Class* k);
Field* ListItemsField(Class* k);
} // namespace zaltro
