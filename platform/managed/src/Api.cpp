// The API functions: thin forwards to the runtime's services.

#include <cstdlib>
#include <cstring>
#include <string>

#include "System/Exception.h"
#include "zaltro/api.h"
#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/gc.h"
#include "zaltro/global_metadata.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/thread.h"

using namespace zaltro;

namespace
{
// Exposes the runtime to a host as plain functions over Class, Method, Field, Type and object
// pointers, which callers receive from one call and pass to the next. The data directory has to be
// set before ZaltroInit, which attaches the calling thread and checks the metadata file found
// under that directory; ZaltroShutdown comes last. The start-up settings sit in the globals below
// with no lock, so set them from one thread. Name pointers returned here point into strings the
// runtime keeps, except the one from ZaltroTypeGetName, which the caller frees.
zaltro::Domain g_rootDomain{"Zaltro Root Domain"};
// Owns the characters that g_rootDomain.name points to once ZaltroInit has run.
std::string g_rootDomainName = "Zaltro Root Domain";
std::string g_configDirectory, g_dataDirectory, g_appConfiguration;
std::string g_metadataFailure;
} // namespace

// Accepted and ignored: the policy value has no effect.
void ZaltroSetUnhandledExceptionPolicy(int32_t) {}
void ZaltroSetCommandLineArguments(int32_t, const char* const*, const char*) {}
void ZaltroSetConfigDirectory(const char* directory)
{
    g_configDirectory = directory ? directory : "";
}
void ZaltroSetDataDirectory(const char* directory)
{
    g_dataDirectory = directory ? directory : "";
}
// A null name keeps the default. The domain is returned whatever the metadata check reports, so a
// host has to ask ZaltroGetMetadataFailure before it relies on the data.
zaltro::Domain* ZaltroInit(const char* rootDomainName)
{
    if (rootDomainName)
        g_rootDomainName = rootDomainName;
    // Taken after the assignment above, because assigning to the string can move its buffer and
    // leave an earlier pointer dangling.
    g_rootDomain.name = g_rootDomainName.c_str();
    ThreadAttach();
    Corlib();
    // The compiled registry must be the one the data was built against.
    std::string path = g_dataDirectory;
    // Gives the directory exactly one joining slash: "data" becomes "data/", while "data/" stays
    // as it is. An empty directory gets none, since "/" would turn the relative path into one from
    // the file system root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    g_metadataFailure = CheckGlobalMetadataFile(path + kGlobalMetadataRelativePath);
    return &g_rootDomain;
}
const char* ZaltroGetMetadataFailure()
{
    // Points into the stored string, so the text holds only until the next ZaltroInit replaces it.
    // Before the first ZaltroInit it is empty.
    return g_metadataFailure.c_str();
}
void ZaltroSetApplicationConfiguration(const char* name)
{
    g_appConfiguration = name ? name : "";
}
void ZaltroShutdown()
{
    // Every finaliser not run yet runs now, on the thread that shuts down:
    // objects still reachable from statics own native records too. The heap
    // itself goes with the process; marking it to tell the unreachable
    // objects from the others would only cost time.
    FinalizeAllObjects();
}
zaltro::Domain* ZaltroGetRootDomain()
{
    return &g_rootDomain;
}
zaltro::Image* ZaltroGetCorlib()
{
    return Corlib();
}
zaltro::Image* ZaltroDomainOpenAssembly(zaltro::Domain*, const char* fileName)
{
    // The domain argument is ignored; images are looked up by file name alone.
    return fileName ? FindImage(fileName) : nullptr;
}
const char* ZaltroImageGetName(const zaltro::Image* image)
{
    return image ? image->fileName.c_str() : "";
}
Class* ZaltroImageGetClass(const Image* image, int32_t index)
{
    // A bad index gives null instead of an error, so a caller can count up from 0 until null comes
    // back. The sign is tested before the cast, which would turn -1 into a huge unsigned number.
    if (image == nullptr || index < 0 || static_cast<size_t>(index) >= image->classes.size())
        return nullptr;
    return image->classes[static_cast<size_t>(index)];
}

void ZaltroAddInternalCall(const char* name, const void* function)
{
    // The cast only fits the parameter type of the internal table, which takes a plain void
    // pointer.
    AddInternalCall(name, const_cast<void*>(function));
}
void* ZaltroResolveInternalCall(const char* fullName)
{
    return fullName ? ResolveInternalCall(fullName) : nullptr;
}

ZaltroObject* ZaltroRuntimeInvoke(const Method* method, void* receiver, void** args, ZaltroObject** exc)
{
    return RuntimeInvoke(method, receiver, args, exc);
}
ZaltroObject* ZaltroRuntimeInvokeConvertArgs(const Method* method, void* receiver, ZaltroObject** args,
                                             int32_t argCount, ZaltroObject** exc)
{
    return RuntimeInvokeConvertArgs(method, receiver, args, argCount, exc);
}
ZaltroObject* ZaltroObjectNew(Class* klass)
{
    return klass ? ObjectNew(klass) : nullptr;
}
void ZaltroRuntimeObjectInit(ZaltroObject* obj, ZaltroObject** exc)
{
    RuntimeObjectInit(obj, exc);
}
Class* ZaltroObjectGetClass(ZaltroObject* obj)
{
    return obj ? obj->klass : nullptr;
}
void* ZaltroObjectUnbox(ZaltroObject* obj)
{
    // A boxed value starts 16 bytes into its object, where BoxValue copies it. The object must be
    // a non-null box of a value type; for a checked unboxing use UnboxChecked.
    return reinterpret_cast<char*>(obj) + 16;
}
ZaltroObject* ZaltroValueBox(Class* klass, const void* value)
{
    // For a reference type, value is the address of a variable holding the reference, not the
    // reference itself.
    return BoxValue(klass, value);
}
const Method* ZaltroObjectGetVirtualMethod(ZaltroObject* obj, const Method* method)
{
    return ObjectGetVirtualMethod(obj, method);
}
int32_t ZaltroObjectGetHash(ZaltroObject* obj)
{
    // The qualified call skips virtual dispatch, so the result is the base Object hash even for a
    // class that overrides GetHashCode.
    return obj ? obj->System::Object::GetHashCode() : 0;
}

System::String* ZaltroStringNew(const char* utf8)
{
    return System::String::FromUtf8(utf8 ? utf8 : "").get();
}
System::String* ZaltroStringNewLength(const char* utf8, uint32_t byteLength)
{
    // The length counts bytes, not characters: "é" needs 2. Because it is passed along explicitly,
    // the text needs no terminator. Null text counts as empty whatever length comes with it.
    return System::String::FromUtf8(std::string_view(utf8 ? utf8 : "", utf8 ? byteLength : 0)).get();
}
System::String* ZaltroStringNewUtf16(const char16_t* units, int32_t length)
{
    // The length counts UTF-16 units, so a character outside the basic plane takes 2. A negative
    // length is treated as 0.
    return System::String::FromUtf16(std::u16string_view(units, length > 0 ? size_t(length) : 0)).get();
}
char16_t* ZaltroStringChars(System::String* s)
{
    return s->Chars();
}
int32_t ZaltroStringLength(System::String* s)
{
    return s ? s->length : 0;
}
System::Array* ZaltroArrayNew(Class* elementClass, uintptr_t length)
{
    // The clamp keeps a huge unsigned length from turning negative in the cast. NewArray still
    // refuses it, as it raises an overflow for anything above 2147483647.
    return NewArray(ArrayClassOf(elementClass, 1),
                    static_cast<int64_t>(length > uintptr_t(INT64_MAX) ? uintptr_t(INT64_MAX) : length));
}
Class* ZaltroArrayClassGet(Class* elementClass, uint32_t rank)
{
    return ArrayClassOf(elementClass, static_cast<int32_t>(rank));
}
uintptr_t ZaltroArrayLength(System::Array* array)
{
    return array ? static_cast<uintptr_t>(array->length) : 0;
}

Class* ZaltroClassFromName(Image* image, const char* ns, const char* name)
{
    return ClassFromName(image, ns ? ns : "", name ? name : "");
}
const char* ZaltroClassGetName(Class* k)
{
    return k->name.c_str();
}
const char* ZaltroClassGetNamespace(Class* k)
{
    return k->namespaze.c_str();
}
Image* ZaltroClassGetImage(Class* k)
{
    return k->image;
}
Class* ZaltroClassGetParent(Class* k)
{
    // EnsureClass completes the class before its links are read; the plain getters for name,
    // namespace and image read the record directly.
    return EnsureClass(k)->parent;
}
Class* ZaltroClassGetDeclaringClass(Class* k)
{
    return EnsureClass(k)->declaringClass;
}
bool ZaltroClassIsSubclassOf(Class* k, Class* parent, bool checkInterfaces)
{
    if (!k || !parent)
        return false;
    // With checkInterfaces the test is general assignability; without it only the chain of base
    // classes counts.
    return checkInterfaces ? ClassIsAssignableTo(k, parent) : ClassHasParent(k, parent);
}
bool ZaltroClassHasParent(Class* k, Class* parent)
{
    return k && parent && ClassHasParent(k, parent);
}
bool ZaltroClassIsValueType(Class* k)
{
    return k->IsValueType();
}
bool ZaltroClassIsEnum(Class* k)
{
    return k->kind == ClassKind::Enum;
}
bool ZaltroClassIsAbstract(Class* k)
{
    return (k->flags & TypeAttr::Abstract) != 0;
}
bool ZaltroClassIsInterface(Class* k)
{
    // A generic parameter is reported as an interface too, so a true result does not prove that
    // the class was declared as one.
    return k->kind == ClassKind::Interface || k->kind == ClassKind::GenericParameter;
}
bool ZaltroClassIsGenericDefinition(Class* k)
{
    return k->kind == ClassKind::GenericDefinition;
}
bool ZaltroClassIsGenericInstance(Class* k)
{
    // Tests the link and not the kind, because NullableClass makes its instances with kind
    // ValueType and a generic definition.
    return k->genericDefinition != nullptr;
}
uint32_t ZaltroClassGetFlags(Class* k)
{
    return k->flags;
}
int32_t ZaltroClassInstanceSize(Class* k)
{
    // Includes the 16-byte object header, unlike the value size below, which is the number of
    // bytes BoxValue copies.
    return k->instanceSize;
}
int32_t ZaltroClassValueSize(Class* k)
{
    return k->valueSize;
}
int32_t ZaltroClassArrayElementSize(Class* k)
{
    // For an array class this is the distance between elements, by which NewArray multiplies the
    // length.
    return k->elementSize;
}
const Type* ZaltroClassGetType(Class* k)
{
    // The type is embedded in the class record, so the pointer lives as long as the class and must
    // not be freed.
    return &k->byval;
}
ZaltroObject* ZaltroClassGetTypeObject(Class* k)
{
    return k ? ClassTypeObject(k) : nullptr;
}
Class* ZaltroClassFromSystemType(ZaltroObject* typeObject)
{
    return ClassFromTypeObject(typeObject);
}
const Type* ZaltroClassGetElementType(Class* k)
{
    // For an enumeration this is its underlying type. A class without an element class gives null.
    Class* e = EnsureClass(k)->elementClass;
    return e ? &e->byval : nullptr;
}
Field* ZaltroClassGetFieldFromName(Class* k, const char* name)
{
    return name ? ClassGetField(k, name) : nullptr;
}

namespace
{
// Steps through a list for the iterator functions below. The caller's iter slot must start as
// null; it stores the next index itself, dressed as a pointer, so nothing is allocated and a walk
// may be dropped halfway. With 2 items the slot goes 0, 1, 2, and the call that finds 2 returns
// null and leaves it there.
template <class T> T* Next(const std::vector<T*>& items, void** iter)
{
    auto index = reinterpret_cast<uintptr_t>(*iter);
    if (index >= items.size())
        return nullptr;
    *iter = reinterpret_cast<void*>(index + 1);
    return items[index];
}
} // namespace

Field* ZaltroClassGetFields(Class* k, void** iter)
{
    return Next(EnsureClass(k)->fields, iter);
}
const Method* ZaltroClassGetMethods(Class* k, void** iter)
{
    return Next(EnsureClass(k)->methods, iter);
}
Class* ZaltroClassGetNestedTypes(Class* k, void** iter)
{
    // An instance lists no nested types of its own; ask its generic definition for them.
    if (k->kind == ClassKind::GenericInstance)
        return nullptr;
    // Only the first call of a walk, with iter still null, pays for building the image.
    if (!*iter && k->image)
        EnsureImageBuilt(k->image); // nesting is declared in the inner classes
    return Next(EnsureClass(k)->nested, iter);
}
bool ZaltroClassHasAttribute(Class* k, Class* attributeClass)
{
    return ClassHasAttribute(k, attributeClass);
}
const Method* ZaltroClassGetMethodFromNameFlags(Class* k, const char* name, int32_t paramCount, int32_t flags)
{
    return k && name ? ClassFindMethod(k, name, paramCount, flags) : nullptr;
}
bool ZaltroClassIsCorlibList(Class* k)
{
    return IsCorlibList(k);
}
bool ZaltroClassIsCorlibDictionary(Class* k)
{
    return IsCorlibDictionary(k);
}
Field* ZaltroClassGetListItemsField(Class* k)
{
    return ListItemsField(k);
}
void ZaltroRunClassConstructor(Class* k)
{
    // Returns at once when the constructor has already succeeded. If it failed, this raises the
    // stored TypeInitializationException again on each call.
    RunClassConstructor(k);
}

const char* ZaltroMethodGetName(const Method* m)
{
    return m->name.c_str();
}
Class* ZaltroMethodGetClass(const Method* m)
{
    return m->parent;
}
uint32_t ZaltroMethodGetParamCount(const Method* m)
{
    return static_cast<uint32_t>(m->parameters.size());
}
const Type* ZaltroMethodGetParam(const Method* m, uint32_t index)
{
    // The unsigned index needs only an upper check; past the last parameter the answer is null.
    return index < m->parameters.size() ? m->parameters[index] : nullptr;
}
const Type* ZaltroMethodGetReturnType(const Method* m)
{
    return m->returnType;
}
bool ZaltroMethodIsInstance(const Method* m)
{
    return !m->IsStatic();
}
bool ZaltroMethodIsGenericDefinition(const Method* m)
{
    return m->genericDefinition;
}
bool ZaltroMethodHasAttribute(const Method* m, Class* attributeClass)
{
    return MethodHasAttribute(m, attributeClass);
}
const char* ZaltroFieldGetName(const Field* f)
{
    return f->name.c_str();
}
Class* ZaltroFieldGetParent(const Field* f)
{
    return f->parent;
}
const Type* ZaltroFieldGetType(const Field* f)
{
    return f->type;
}
int32_t ZaltroFieldGetOffset(const Field* f)
{
    return f->offset;
}
int32_t ZaltroFieldGetFlags(const Field* f)
{
    return f->flags;
}
bool ZaltroFieldHasAttribute(const Field* f, Class* attributeClass)
{
    return FieldHasAttribute(f, attributeClass);
}
ZaltroObject* ZaltroFieldGetAttribute(const Field* f, Class* attributeClass, int32_t index)
{
    // A null or negative argument is answered with null here and never reaches the lookup.
    if (f == nullptr || attributeClass == nullptr || index < 0)
        return nullptr;
    return FieldGetAttribute(f, attributeClass, index);
}
int32_t ZaltroTypeGetKind(const Type* t)
{
    return static_cast<int32_t>(t->kind);
}
bool ZaltroTypeIsByRef(const Type* t)
{
    return t->byRef;
}
char* ZaltroTypeGetName(const Type* t)
{
    // The name is built in a local string, so it is copied with its terminator into malloc memory.
    // The caller releases it with free, and gets null if the allocation fails.
    std::string name = TypeName(t);
    char* out = static_cast<char*>(std::malloc(name.size() + 1));
    if (out)
        std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}
Class* ZaltroClassFromType(const Type* t)
{
    return t ? t->klass : nullptr;
}

System::Exception* ZaltroExceptionFromNameMessage(Image* image, const char* ns, const char* name, const char* message)
{
    return ExceptionFromNameMessage(image, ns ? ns : "", name ? name : "", message ? message : "");
}
System::Exception* ZaltroGetArgumentNullException(const char* paramName)
{
    return ExceptionArgumentNull(paramName ? paramName : "");
}
void ZaltroRaiseException(System::Exception* ex)
{
    // Leaves by way of the exception, so control does not come back to the caller.
    Raise(ex);
}

void ZaltroGCCollect()
{
    Collect();
}
int32_t ZaltroRunPendingFinalizers()
{
    return RunPendingFinalizers();
}
uint64_t ZaltroGCHandleNew(ZaltroObject* obj, bool pinned)
{
    // The handle stays in use until it is passed to ZaltroGCHandleFree.
    return GCHandleNew(obj, pinned);
}
uint64_t ZaltroGCHandleNewWeakref(ZaltroObject* obj, bool)
{
    // The second argument is ignored; both of its values give the same kind of weak handle.
    return GCHandleNewWeak(obj);
}
ZaltroObject* ZaltroGCHandleGetTarget(uint64_t handle)
{
    return GCHandleTarget(handle);
}
void ZaltroGCHandleFree(uint64_t handle)
{
    GCHandleFree(handle);
}

System::Threading::Thread* ZaltroThreadAttach(zaltro::Domain*)
{
    // The domain argument is ignored. ZaltroInit already attaches its own thread, so this is for
    // the others.
    return ThreadAttach();
}
void ZaltroThreadDetach(System::Threading::Thread* thread)
{
    ThreadDetach(thread);
}
System::Threading::Thread* ZaltroThreadCurrent()
{
    return ThreadCurrent();
}
bool ZaltroThreadIsAttached()
{
    return IsThreadAttached();
}
void* ZaltroGetThreadSlot()
{
    return GetThreadSlot();
}
void ZaltroSetThreadSlot(void* value)
{
    SetThreadSlot(value);
}
