#include "Runtime/Nova/ScriptingAPI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/strings/UnicodeConversion.h"
#include "zaltro/api.h"
#include "zaltro/reachability.h"

// ---- strings ----
CoreString ScriptingStringToUTF8(ScriptingStringPtr s)
{
    CoreString out(kMemString);
    if (s == nullptr)
        return out;
    const int32_t n = ZaltroStringLength(s);
    if (n <= 0)
        return out;
    // Four bytes per unit covers every UTF-16 sequence (a pair of surrogates
    // gives four bytes for two units).
    char stackScratch[4 * kScriptingStringStackUnits + 1];
    char* scratch = stackScratch;
    if (n > kScriptingStringStackUnits)
        scratch = static_cast<char*>(ORVEX_MALLOC(kMemTempAlloc, static_cast<size_t>(n) * 4 + 1));
    int written = 0;
    Utf16ToUtf8Length(ZaltroStringChars(s), n, scratch, &written);
    out.assign(scratch, static_cast<size_t>(written));
    if (scratch != stackScratch)
        ORVEX_FREE(kMemTempAlloc, scratch);
    return out;
}
CoreString ScriptingStringToCoreString(ScriptingStringPtr* ref)
{
    return ScriptingStringToUTF8(ref ? *ref : nullptr);
}
ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return ZaltroStringNew(utf8);
}
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t byteLength)
{
    return ZaltroStringNewLength(utf8, static_cast<uint32_t>(byteLength));
}
char16_t* ScriptingStringChars(ScriptingStringPtr s)
{
    return ZaltroStringChars(s);
}
int64_t ScriptingStringLength(ScriptingStringPtr s)
{
    return ZaltroStringLength(s);
}
int64_t ScriptingStringLength(ScriptingStringPtr* ref)
{
    return ref && *ref ? ZaltroStringLength(*ref) : 0;
}

// ---- arrays ----
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, size_t, size_t length)
{
    return ZaltroArrayNew(elementClass, length);
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    return ZaltroArrayClassGet(elementClass, static_cast<uint32_t>(rank));
}
int64_t ScriptingArrayGetLength(ScriptingArrayPtr array)
{
    return array ? static_cast<int64_t>(ZaltroArrayLength(array)) : 0;
}
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayElementsOffset + index * elementSize;
}
ScriptingObjectPtr* ScriptingArrayRefAddress(ScriptingArrayPtr array, size_t index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(void*)));
}
void ScriptingArraySetRef(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr object)
{
    *ScriptingArrayRefAddress(array, index) = object;
}

// ---- objects ----
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    return ZaltroObjectNew(klass);
}
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return ZaltroObjectGetClass(object);
}
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return ZaltroObjectUnbox(boxed);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return ZaltroObjectGetVirtualMethod(object, method);
}
ScriptingObjectPtr ScriptingInvokeRaw(ScriptingMethodPtr method, void* receiver, void** args, int argCount,
                                      ScriptingExceptionPtr* exception, bool convert)
{
    if (convert)
        return ZaltroRuntimeInvokeConvertArgs(method, receiver, reinterpret_cast<ZaltroObject**>(args), argCount,
                                              exception);
    return ZaltroRuntimeInvoke(method, receiver, args, exception);
}

// ---- classes ----
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* ns, const char* name)
{
    return image ? ZaltroClassFromName(image, ns, name) : nullptr;
}
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return ZaltroClassGetName(klass);
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return ZaltroClassGetNamespace(klass);
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return ZaltroImageGetName(ZaltroClassGetImage(klass));
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return ZaltroClassGetImage(klass);
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return ZaltroClassGetParent(klass);
}
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass)
{
    return ZaltroClassGetDeclaringClass(klass);
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return klass && parent && ZaltroClassIsSubclassOf(klass, parent, true);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return klass && parent && ZaltroClassHasParent(klass, parent);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return ZaltroClassIsValueType(klass);
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return ZaltroClassIsEnum(klass);
}
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return ZaltroClassIsAbstract(klass);
}
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return ZaltroClassIsInterface(klass);
}
bool ScriptingClassIsGenericDefinition(ScriptingClassPtr klass)
{
    return ZaltroClassIsGenericDefinition(klass);
}
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass)
{
    return ZaltroClassIsGenericInstance(klass);
}
int32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return static_cast<int32_t>(ZaltroClassGetFlags(klass));
}
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return ZaltroClassInstanceSize(klass);
}
int32_t ScriptingClassValueSize(ScriptingClassPtr klass)
{
    return ZaltroClassValueSize(klass);
}
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return ZaltroClassArrayElementSize(klass);
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return ZaltroClassGetType(klass);
}
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass)
{
    return klass ? ZaltroClassGetTypeObject(klass) : nullptr;
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject)
{
    return typeObject ? ZaltroClassFromSystemType(typeObject) : nullptr;
}
ScriptingTypePtr ScriptingClassGetElementType(ScriptingClassPtr klass)
{
    return ZaltroClassGetElementType(klass);
}
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name)
{
    for (ScriptingClassPtr k = klass; k; k = ZaltroClassGetParent(k))
        if (ScriptingFieldPtr f = ZaltroClassGetFieldFromName(k, name))
            return f;
    return nullptr;
}
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    void* iter = nullptr;
    while (ScriptingMethodPtr m = ZaltroClassGetMethods(klass, &iter))
        out.push_back(m);
}
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    void* iter = nullptr;
    while (ScriptingFieldPtr f = ZaltroClassGetFields(klass, &iter))
        out.push_back(f);
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    if (ZaltroClassIsGenericInstance(klass))
        return;
    void* iter = nullptr;
    while (ScriptingClassPtr k = ZaltroClassGetNestedTypes(klass, &iter))
        out.push_back(k);
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass && attributeClass && ZaltroClassHasAttribute(klass, attributeClass);
}
bool IsCorlibList(ScriptingClassPtr klass)
{
    return klass && ZaltroClassIsCorlibList(klass);
}
bool IsCorlibDictionary(ScriptingClassPtr klass)
{
    return klass && ZaltroClassIsCorlibDictionary(klass);
}
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass)
{
    return IsCorlibList(klass) ? ZaltroClassGetListItemsField(klass) : nullptr;
}
CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    ScriptingClassPtr enumClass = ZaltroClassFromType(ZaltroFieldGetType(field));
    char* underlying = ZaltroTypeGetName(ZaltroClassGetElementType(enumClass));
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), "Unsupported enum type '%s' used for field '%s' in class '%s'",
                  underlying ? underlying : "", ZaltroFieldGetName(field),
                  ZaltroClassGetName(ZaltroFieldGetParent(field)));
    std::free(underlying);
    return CoreString(buffer);
}

// ---- methods, fields, types ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return ZaltroMethodGetName(method);
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return ZaltroMethodGetClass(method);
}
int32_t ScriptingMethodGetParameterCount(ScriptingMethodPtr method)
{
    return static_cast<int32_t>(ZaltroMethodGetParamCount(method));
}
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index)
{
    return ZaltroMethodGetParam(method, static_cast<uint32_t>(index));
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return ZaltroMethodGetReturnType(method);
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return ZaltroMethodIsInstance(method);
}
bool ScriptingMethodIsGenericDefinition(ScriptingMethodPtr method)
{
    return ZaltroMethodIsGenericDefinition(method);
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method && attributeClass && ZaltroMethodHasAttribute(method, attributeClass);
}
const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return ZaltroFieldGetName(field);
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return ZaltroFieldGetParent(field);
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return ZaltroFieldGetType(field);
}
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return ZaltroFieldGetOffset(field);
}
int32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return ZaltroFieldGetFlags(field);
}
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field && attributeClass && ZaltroFieldHasAttribute(field, attributeClass);
}
ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass, int index)
{
    return ZaltroFieldGetAttribute(field, attributeClass, index);
}
int32_t ScriptingTypeGetKind(ScriptingTypePtr type)
{
    return ZaltroTypeGetKind(type);
}
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    return ZaltroTypeGetName(type);
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return ZaltroClassFromType(type);
}
ScriptingClassPtr ScriptingClassFromTypeOrElement(ScriptingTypePtr type)
{
    constexpr int32_t kSingleDimensionArray = 29;
    ScriptingClassPtr klass = ZaltroClassFromType(type);
    if (klass && ZaltroTypeGetKind(type) == kSingleDimensionArray)
        return ZaltroClassFromType(ZaltroClassGetElementType(klass));
    return klass;
}

// ---- runtime ----
ScriptingDomainPtr ScriptingGetRootDomain()
{
    return ZaltroGetRootDomain();
}
ScriptingImagePtr ScriptingGetCorlib()
{
    return ZaltroGetCorlib();
}
ScriptingImagePtr ScriptingOpenAssembly(const char* fileName)
{
    return ZaltroDomainOpenAssembly(ZaltroGetRootDomain(), fileName);
}
const char* ScriptingImageGetName(ScriptingImagePtr image)
{
    return ZaltroImageGetName(image);
}
ScriptingClassPtr ScriptingImageGetClass(ScriptingImagePtr image, int index)
{
    return ZaltroImageGetClass(image, index);
}
void* ScriptingThreadCurrent()
{
    return ZaltroThreadCurrent();
}
bool ScriptingIsThreadAttached()
{
    return ZaltroThreadIsAttached();
}
void* ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    return ZaltroThreadAttach(domain);
}
void ScriptingThreadDetach(void* thread)
{
    ZaltroThreadDetach(static_cast<System::Threading::Thread*>(thread));
}
void ScriptingGCCollect()
{
    ZaltroGCCollect();
    ZaltroRunPendingFinalizers();
}
int32_t ScriptingBeforeCollect()
{
    return 0;
}
void* ScriptingGetThreadSlot()
{
    return ZaltroGetThreadSlot();
}
void ScriptingSetThreadSlot(void* value)
{
    ZaltroSetThreadSlot(value);
}

// The layer's walk state is the runtime's, under a name of the layer's own.
struct ScriptingReachabilityState
{
};
namespace
{
zaltro::ReachabilityState* RuntimeState(ScriptingReachabilityState* state)
{
    return reinterpret_cast<zaltro::ReachabilityState*>(state);
}

void* s_ManagedAttributeManager = nullptr;
} // namespace

ScriptingReachabilityState* ScriptingReachabilityBegin(ScriptingClassPtr filter, uint32_t capacity,
                                                       ScriptingReachabilityFound found, void* userData,
                                                       void (*stopWorld)(), void (*startWorld)())
{
    return reinterpret_cast<ScriptingReachabilityState*>(
        zaltro::ReachabilityBegin(filter, capacity, found, userData, stopWorld, startWorld));
}
void ScriptingReachabilityFromStatics(ScriptingReachabilityState* state)
{
    zaltro::ReachabilityFromStatics(RuntimeState(state));
}
void ScriptingReachabilityFromRoot(ScriptingObjectPtr root, ScriptingReachabilityState* state)
{
    zaltro::ReachabilityFromRoot(root, RuntimeState(state));
}
void ScriptingReachabilityEnd(ScriptingReachabilityState* state)
{
    zaltro::ReachabilityEnd(RuntimeState(state));
}

void* GetManagedAttributeManager()
{
    return s_ManagedAttributeManager;
}
void CreateManagedAttributeManager()
{
    if (s_ManagedAttributeManager == nullptr)
        s_ManagedAttributeManager = ORVEX_MALLOC(kMemManagedAttributeManager, 1);
}
void DestroyManagedAttributeManager()
{
    if (s_ManagedAttributeManager == nullptr)
        return;
    ORVEX_FREE(kMemManagedAttributeManager, s_ManagedAttributeManager);
    s_ManagedAttributeManager = nullptr;
}

namespace
{
void CreateMarker(void*)
{
    CreateManagedAttributeManager();
}
void DestroyMarker(void*)
{
    DestroyManagedAttributeManager();
}
RegisterRuntimeInitializeAndCleanup s_RegisterMarker(&CreateMarker, &DestroyMarker, 0, nullptr);
} // namespace
