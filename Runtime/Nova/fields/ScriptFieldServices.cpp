// The services the script-field transfers take from the bridge beyond its
// runtime layer: field and list lookups, the scripts' assemblies, array
// element access, constructors and callbacks, and instance ids to wrappers
// without loading.
#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptingServices.h"
#include "System/Exception.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/PersistentManager.h"
#include "zaltro/api.h"
#include "zaltro/array.h"
#include "zaltro/metadata.h"

void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    void* iter = nullptr;
    while (zaltro::Field* f = ZaltroClassGetFields(klass, &iter))
        out.push_back(f);
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return ZaltroClassGetFieldFromName(klass, name);
}

ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr enumClass)
{
    return ZaltroClassGetElementType(enumClass);
}
bool ScriptingClassIsCorlibList(ScriptingClassPtr klass)
{
    return klass && IsCorlibList(klass);
}
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr klass)
{
    return klass && IsCorlibDictionary(klass);
}
ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr listClass)
{
    return listClass ? GetListItemsField(listClass) : nullptr;
}

ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t argumentCount)
{
    return klass ? zaltro::ClassFindMethod(klass, name, argumentCount, 0) : nullptr;
}

bool ScriptingClassIsInScriptAssembly(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    // Any assembly the script manager lists counts, the engine's own modules
    // among them: their serializable records (an event's stored calls) are
    // stored with the scripts that hold them.
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    for (const ScriptingAssembly& assembly : GetLoadedScriptingAssemblies())
        if (assembly.image == image)
            return true;
    return false;
}

int32_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? array->get_Length() : 0;
}

ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<ScriptingObjectPtr*>(array->ElementsRaw())[index];
}

void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object)
{
    RunDefaultConstructorLogged(object);
}

ScriptingObjectPtr InstanceIDToScriptingObjectWithOptions(InstanceID id, ScriptingClassPtr, uint32_t options)
{
    if (!(options & kScriptingLoadOnlyLoadedObjects))
        return InstanceIDToScriptingObject(id);
    if (id == 0)
        return nullptr;
    Object* object = nullptr;
    {
        ObjectCreationLock lock;
        object = GetInstanceIDMap().FindObject(id);
    }
    if (object == nullptr)
        if (PersistentManager* manager = GetPersistentManagerPtr())
            object = manager->ProduceWithoutLoading(id);
    return GetOrCreateScriptingWrapper(object);
}

void InvokeScriptFieldCallback(ScriptingMethodPtr method, void* target)
{
    if (method == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ZaltroRuntimeInvoke(method, target, nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0, nullptr, true);
}
