// The script-field services over the managed runtime. This is the only file
// of the script-field code that sees the runtime's headers.
#include "engine/serialize/script/ManagedScriptServices.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "System/Exception.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/PersistentManager.h"
#include "zaltro/api.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace
{
// Guards the list below. Registering, unregistering and index lookup each hold it for their whole
// body, and since std::mutex is not recursive, none of the three may call another.
std::mutex s_AssemblyMutex;
// An image's position here is its assembly index, as GetScriptAssemblyIndex returns it. Removing
// an image moves the later ones down: with A, B and C registered, C has index 2, and after A is
// unregistered it has index 1. An index is therefore valid only until the next unregistration.
std::vector<ScriptingImagePtr> s_ScriptAssemblies;

// A missing class is logged as an error and still returned as null, so one failed lookup does not
// stop the rest of the table from being filled.
ScriptingClassPtr FindCorlibClass(const char* ns, const char* name)
{
    ScriptingClassPtr k = zaltro::ClassFromName(zaltro::Corlib(), ns, name);
    if (k == nullptr)
        LogReport(FormatString("Unable to find corlib type %s.%s", ns, name).c_str(), 0, __FILE__, __LINE__,
                  kLogModeError);
    return k;
}

// Unlike the corlib lookup, a miss is silent: GetOrCreateScriptingWrapper probes one name after
// another and expects some of them to fail. A null image gives null too.
ScriptingClassPtr FindCoreClass(zaltro::Image* image, const char* name)
{
    return image ? zaltro::ClassFromName(image, "OrvexEngine", name) : nullptr;
}

// The native object's address sits in the wrapper directly after the managed object header. The
// result is a reference, so the same function serves for reading, binding and clearing. The
// wrapper must not be null and must be of a class that has this slot first.
Object*& WrapperNativePointer(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<Object**>(reinterpret_cast<uint8_t*>(wrapper) + kScriptingObjectHeaderSize);
}

// Undoes BindScriptingObject. The wrapper can outlive the native object while managed code still
// refers to it, so its pointer is cleared, and from then on GetCachedPtrFromScriptingWrapper
// returns null for it.
void ReleaseWrapper(Object* object, ManagedObjectHandle handle)
{
    if (handle == kNoManagedObjectHandle)
        return;
    uint64_t id = static_cast<uint64_t>(handle);
    // The target has to be fetched before the handle is freed. The pointer is cleared only while
    // it still names this object, so a wrapper that points at another object keeps its binding.
    // The handle is freed in either case.
    if (ScriptingObjectPtr wrapper = zaltro::GCHandleTarget(id))
        if (WrapperNativePointer(wrapper) == object)
            WrapperNativePointer(wrapper) = nullptr;
    zaltro::GCHandleFree(id);
}
} // namespace

// --- class tables ---------------------------------------------------------------
const CommonScriptingClasses& GetCommonScriptingClasses()
{
    // Filled once, on the first call, with the thread-safe initialization of a local static. A
    // class not found then stays null for the life of the process, so corlib must be available
    // before anyone asks for this table.
    static const CommonScriptingClasses table = [] {
        CommonScriptingClasses t;
        t.boolean = FindCorlibClass("System", "Boolean");
        t.byte = FindCorlibClass("System", "Byte");
        t.charClass = FindCorlibClass("System", "Char");
        t.doubleClass = FindCorlibClass("System", "Double");
        t.int16 = FindCorlibClass("System", "Int16");
        t.int32 = FindCorlibClass("System", "Int32");
        t.int64 = FindCorlibClass("System", "Int64");
        t.sByte = FindCorlibClass("System", "SByte");
        t.single = FindCorlibClass("System", "Single");
        t.string = FindCorlibClass("System", "String");
        t.uInt16 = FindCorlibClass("System", "UInt16");
        t.uInt32 = FindCorlibClass("System", "UInt32");
        t.uInt64 = FindCorlibClass("System", "UInt64");
        t.multicastDelegate = FindCorlibClass("System", "MulticastDelegate");
        t.fixedBufferAttribute = FindCorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
        return t;
    }();
    return table;
}

const CoreModuleClassHandles& GetCoreModuleClassHandles()
{
    // Also filled only once. If the core module image cannot be found at the first call, every
    // lookup yields null and is not repeated later, so the image has to be loaded before this is
    // first used.
    static const CoreModuleClassHandles table = [] {
        CoreModuleClassHandles t;
        zaltro::Image* image = zaltro::FindImage(kScriptingCoreModuleImage);
        if (image)
            zaltro::EnsureImageBuilt(image);
        t.animationCurve = FindCoreClass(image, "AnimationCurve");
        t.bounds = FindCoreClass(image, "Bounds");
        t.boundsInt = FindCoreClass(image, "BoundsInt");
        t.color = FindCoreClass(image, "Color");
        t.color32 = FindCoreClass(image, "Color32");
        // The suffix `1 is how .NET metadata names a generic type with one type parameter; the
        // lookup needs the name in that form.
        t.exposedReference = FindCoreClass(image, "ExposedReference`1");
        t.gradient = FindCoreClass(image, "Gradient");
        t.iSerializationCallbackReceiver = FindCoreClass(image, "ISerializationCallbackReceiver");
        // Both callbacks are looked up on the interface itself, with zero arguments.
        // ScriptingObjectGetVirtualMethod turns such a declaration into the implementation of a
        // particular object.
        if (t.iSerializationCallbackReceiver)
        {
            t.onAfterDeserialize = zaltro::ClassFindMethod(t.iSerializationCallbackReceiver, "OnAfterDeserialize", 0, 0);
            t.onBeforeSerialize = zaltro::ClassFindMethod(t.iSerializationCallbackReceiver, "OnBeforeSerialize", 0, 0);
        }
        t.layerMask = FindCoreClass(image, "LayerMask");
        t.matrix4x4 = FindCoreClass(image, "Matrix4x4");
        t.novaBehaviour = FindCoreClass(image, "NovaBehaviour");
        t.object = FindCoreClass(image, "Object");
        t.propertyName = FindCoreClass(image, "PropertyName");
        t.quaternion = FindCoreClass(image, "Quaternion");
        t.rect = FindCoreClass(image, "Rect");
        t.rectInt = FindCoreClass(image, "RectInt");
        t.rectOffset = FindCoreClass(image, "RectOffset");
        t.scriptableObject = FindCoreClass(image, "ScriptableObject");
        t.serializeField = FindCoreClass(image, "SerializeField");
        t.serializePrivateVariables = FindCoreClass(image, "SerializePrivateVariables");
        t.vector2 = FindCoreClass(image, "Vector2");
        t.vector2Int = FindCoreClass(image, "Vector2Int");
        t.vector3 = FindCoreClass(image, "Vector3");
        t.vector3Int = FindCoreClass(image, "Vector3Int");
        t.vector4 = FindCoreClass(image, "Vector4");
        return t;
    }();
    return table;
}

// --- classes ------------------------------------------------------------------------
const char* ScriptingClassGetName(ScriptingClassPtr klass) { return ZaltroClassGetName(klass); }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return ZaltroClassGetNamespace(klass); }
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass) { return ZaltroClassGetImage(klass); }
ScriptingImagePtr ScriptingGetCorlib() { return ZaltroGetCorlib(); }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return ZaltroClassGetParent(klass); }
// Appends to the list without clearing it, so a caller can gather the fields of several classes in
// one array.
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    // The runtime keeps its place in this cursor between calls. Null starts the walk and a null
    // field ends it.
    void* iter = nullptr;
    while (zaltro::Field* f = ZaltroClassGetFields(klass, &iter))
        out.push_back(f);
}
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return ZaltroClassGetFieldFromName(klass, name);
}
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass) { return ZaltroClassGetFlags(klass); }
bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return (ZaltroClassGetFlags(klass) & kScriptingTypeAttrAbstract) != 0; }
// Open generic parameters count as interfaces here as well, both those of a type (Var) and those
// of a method (MVar): the T of an uninstantiated List<T> answers true.
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    if (ZaltroClassIsInterface(klass))
        return true;
    uint32_t kind = ScriptingTypeGetKind(ZaltroClassGetType(klass));
    return kind == kScriptingTypeVar || kind == kScriptingTypeMVar;
}
// A null attribute class, such as a table entry whose lookup failed, means the attribute is
// absent, so callers need not test the table first.
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass && attributeClass && ZaltroClassHasAttribute(klass, attributeClass);
}
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field && attributeClass && ZaltroFieldHasAttribute(field, attributeClass);
}
// Strict: a class is not a subclass of itself, and null on either side gives false.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return klass && other && klass != other && ZaltroClassIsSubclassOf(klass, other, true);
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return ZaltroClassIsEnum(klass); }
// For an enum the runtime's element type is its underlying integer type, so an enum declared over
// byte yields the type of Byte. The argument must be an enum class.
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr enumClass) { return ZaltroClassGetElementType(enumClass); }
bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return ZaltroClassIsValueType(klass); }
int32_t ScriptingClassValueSize(ScriptingClassPtr klass) { return ZaltroClassValueSize(klass); }
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass) { return ZaltroClassArrayElementSize(klass); }
bool ScriptingClassIsCorlibList(ScriptingClassPtr klass) { return klass && ZaltroClassIsCorlibList(klass); }
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr klass) { return klass && ZaltroClassIsCorlibDictionary(klass); }
ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr listClass)
{
    return listClass ? ZaltroClassGetListItemsField(listClass) : nullptr;
}
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t argumentCount)
{
    return klass ? zaltro::ClassFindMethod(klass, name, argumentCount, 0) : nullptr;
}
// Null gives 0, so a type's kind can be compared without a null check first.
uint32_t ScriptingTypeGetKind(ScriptingTypePtr type) { return type ? static_cast<uint32_t>(ZaltroTypeGetKind(type)) : 0; }
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type) { return type ? ZaltroClassFromType(type) : nullptr; }
// Strips one level of single-dimensional array: int[] gives the class of int, int[][] gives int[],
// and anything else, a List<int> included, gives its own class.
ScriptingClassPtr ScriptingClassFromTypeOrElement(ScriptingTypePtr type)
{
    ScriptingClassPtr k = ScriptingClassFromType(type);
    if (k && ScriptingTypeGetKind(type) == kScriptingTypeSzArray)
        return ZaltroClassFromType(ZaltroClassGetElementType(k));
    return k;
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass) { return klass ? ZaltroClassGetType(klass) : nullptr; }
bool ScriptingClassIsInScriptAssembly(ScriptingClassPtr klass)
{
    return klass && GetScriptAssemblyIndex(ScriptingClassGetImage(klass)) >= 0;
}

// --- fields -------------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingFieldPtr field) { return ZaltroFieldGetName(field); }
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field) { return static_cast<uint32_t>(ZaltroFieldGetFlags(field)); }
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field) { return ZaltroFieldGetParent(field); }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field) { return ZaltroFieldGetType(field); }
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field) { return ZaltroFieldGetOffset(field); }
// The field must not be null. An enum type whose class cannot be resolved shows as an empty name,
// while the field and its declaring class are still reported.
CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    ScriptingClassPtr enumClass = ScriptingClassFromType(ScriptingFieldGetType(field));
    return FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                        enumClass ? ScriptingClassGetName(enumClass) : "", ScriptingFieldGetName(field),
                        ScriptingClassGetName(ScriptingFieldGetParent(field)));
}

// --- objects, arrays, strings --------------------------------------------------------
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // A C++ exception thrown by the allocation ends here and becomes null, the same result as for
    // a null class, so callers have a single failure to test.
    try
    {
        return ZaltroObjectNew(klass);
    }
    catch (...)
    {
        return nullptr;
    }
}

// A managed exception from the constructor is logged and not passed on. The caller is not told,
// and the object keeps whatever the constructor had set before it threw.
void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    ZaltroRuntimeObjectInit(object, &exception);
    if (exception)
        LogScriptingException(exception);
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object) { return ZaltroObjectGetClass(object); }
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return object && method ? ZaltroObjectGetVirtualMethod(object, method) : nullptr;
}

// The unnamed size argument is ignored, because the runtime takes the element size from the class.
// Length 0 is a valid empty array; a negative length is refused before the cast to an unsigned
// type would turn it into a huge one.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t, int32_t length)
{
    if (elementClass == nullptr || length < 0)
        return nullptr;
    try
    {
        return ZaltroArrayNew(elementClass, static_cast<uintptr_t>(length));
    }
    catch (...)
    {
        return nullptr;
    }
}
// A null array has length 0, so a loop bounded by this never reaches the accessors below, which
// check neither null nor range.
int32_t ScriptingArrayLength(ScriptingArrayPtr array) { return array ? array->get_Length() : 0; }
// The element size must be the array's real stride, as ScriptingClassArrayElementSize gives it.
// Index 3 with size 12 is 36 bytes past the first element. Both factors are widened before the
// multiplication, so on a 64-bit platform an offset beyond the int32 range, such as 200,000,000
// times 16, does not overflow.
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    return static_cast<uint8_t*>(array->ElementsRaw()) + static_cast<size_t>(index) * static_cast<size_t>(elementSize);
}
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<ScriptingObjectPtr*>(array->ElementsRaw())[index];
}
// For arrays of references only: the slot is treated as one object pointer, and the object's class
// is not compared with the element class.
void ScriptingArraySetRef(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object)
{
    static_cast<ScriptingObjectPtr*>(array->ElementsRaw())[index] = object;
}
ScriptingStringPtr ScriptingStringNew(const char* utf8) { return ZaltroStringNew(utf8); }
// The length counts UTF-8 bytes, not characters, and has to fit in 32 bits.
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t byteLength)
{
    return ZaltroStringNewLength(utf8, static_cast<uint32_t>(byteLength));
}
// A null string becomes an empty one, so the result does not tell the two apart.
CoreString ScriptingStringToUTF8(ScriptingStringPtr string)
{
    if (string == nullptr)
        return CoreString();
    std::string text = zaltro::ToUtf8(Ref<System::String>(string));
    return CoreString(text.data(), text.size());
}

// --- wrappers ----------------------------------------------------------------------
void RegisterScriptAssemblyImage(ScriptingImagePtr image)
{
    std::lock_guard<std::mutex> lock(s_AssemblyMutex);
    // Null and already registered images are ignored. An image registered twice therefore keeps
    // its first index, and a single unregistration removes it.
    if (image && std::find(s_ScriptAssemblies.begin(), s_ScriptAssemblies.end(), image) == s_ScriptAssemblies.end())
        s_ScriptAssemblies.push_back(image);
}
void UnregisterScriptAssemblyImage(ScriptingImagePtr image)
{
    std::lock_guard<std::mutex> lock(s_AssemblyMutex);
    s_ScriptAssemblies.erase(std::remove(s_ScriptAssemblies.begin(), s_ScriptAssemblies.end(), image),
                             s_ScriptAssemblies.end());
}
// Returns -1 for an image that is not registered; ScriptingClassIsInScriptAssembly relies on that.
int32_t GetScriptAssemblyIndex(ScriptingImagePtr image)
{
    std::lock_guard<std::mutex> lock(s_AssemblyMutex);
    auto it = std::find(s_ScriptAssemblies.begin(), s_ScriptAssemblies.end(), image);
    return it == s_ScriptAssemblies.end() ? -1 : static_cast<int32_t>(it - s_ScriptAssemblies.begin());
}

// Hands ReleaseWrapper to the object side, so that the binding made by BindScriptingObject can be
// undone from there.
void InstallScriptingWrapperHooks()
{
    ObjectScriptingHooks hooks;
    hooks.releaseWrapper = &ReleaseWrapper;
    SetObjectScriptingHooks(hooks);
}

// Null means either that there is no handle or that the handle no longer has a target.
ScriptingObjectPtr ManagedObjectHandleTarget(ManagedObjectHandle handle)
{
    return handle == kNoManagedObjectHandle ? nullptr : zaltro::GCHandleTarget(static_cast<uint64_t>(handle));
}

// An object has at most one live wrapper, and an existing one wins: the wrapper passed in is then
// left unbound. Callers must go on with the returned wrapper, not with the one they supplied.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = ManagedObjectHandleTarget(object->GetManagedObjectHandle()))
        return live;
    if (wrapper == nullptr)
        return nullptr;
    // The link is made in both directions: the wrapper holds the native address, and the object
    // holds a GC handle to the wrapper.
    WrapperNativePointer(wrapper) = object;
    object->SetCachedScriptingObject(static_cast<ManagedObjectHandle>(zaltro::GCHandleNew(wrapper, true)));
    return wrapper;
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = ManagedObjectHandleTarget(object->GetManagedObjectHandle()))
        return live;
    zaltro::Image* image = zaltro::FindImage(kScriptingCoreModuleImage);
    ScriptingClassPtr klass = nullptr;
    // Walks from the object's own type towards its bases and takes the first one with a managed
    // class of the same name. A native type without a managed counterpart is thus wrapped as its
    // nearest base that has one, and if none has, there is no wrapper.
    for (const TypeRecord* t = object->GetTypeRecord(); t && klass == nullptr; t = t->base)
        klass = FindCoreClass(image, t->className);
    if (klass == nullptr)
        return nullptr;
    // A failed allocation arrives as a null wrapper, for which BindScriptingObject returns null
    // without creating a handle. No managed constructor is run from here.
    return BindScriptingObject(ScriptingObjectNew(klass), object);
}

Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper ? WrapperNativePointer(wrapper) : nullptr;
}

// Returns 0, the id that stands for no object, both for a null wrapper and for one whose native
// object has been released.
InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = GetCachedPtrFromScriptingWrapper(wrapper);
    return object ? object->GetInstanceID() : 0;
}

// The class argument is ignored: the wrapper's class follows from the object's native type.
ScriptingObjectPtr InstanceIDToScriptingObjectWithOptions(InstanceID id, ScriptingClassPtr, uint32_t options)
{
    if (id == 0)
        return nullptr;
    Object* object = nullptr;
    // With this option the object is not loaded: it is looked up among the existing ones and,
    // failing that, produced without loading. Without the option the id is resolved through
    // PPtrToObject.
    if (options & kScriptingLoadOnlyLoadedObjects)
    {
        {
            // The inner scope ends the lock right after the map lookup, so it is not held during
            // the call to ProduceWithoutLoading.
            ObjectCreationLock lock;
            object = GetInstanceIDMap().FindObject(id);
        }
        if (object == nullptr)
            if (PersistentManager* manager = GetPersistentManagerPtr())
                object = manager->ProduceWithoutLoading(id);
    }
    else
        object = PPtrToObject(id);
    return GetOrCreateScriptingWrapper(object);
}

// --- calls ---------------------------------------------------------------------------
ScriptingObjectPtr ManagedCall::Invoke()
{
    if (m_Method == nullptr)
        return nullptr;
    ScriptingObjectPtr exception = nullptr;
    // No argument array is passed, so the method must take no parameters. Whatever it returns is
    // dropped.
    ZaltroRuntimeInvoke(m_Method, m_Target, nullptr, &exception);
    if (exception)
        LogScriptingException(exception);
    // The exception has already been logged, so a caller only needs to test it. Null means that
    // nothing was thrown, which includes the case of no method to call.
    return exception;
}

void LogScriptingException(ScriptingObjectPtr exception)
{
    if (exception == nullptr)
        return;
    // The text is the class name without its namespace, followed by the message if there is one,
    // as in "InvalidOperationException: Sequence contains no elements".
    CoreString text(ZaltroClassGetName(ZaltroObjectGetClass(exception)));
    // A thrown object that is not a System.Exception has no message to ask for and is logged by
    // its class name alone.
    if (System::Exception* e = zaltro::IsInst<System::Exception>(exception).get())
    {
        std::string message = zaltro::ToUtf8(e->get_Message());
        if (!message.empty())
        {
            text += ": ";
            text += message.c_str();
        }
    }
    LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingException | kLogModeError);
}
