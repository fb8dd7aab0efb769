/*
 * Answers order questions for engine objects, runs the last callbacks of script behaviours and
 * creates script objects. A behaviour's order is read from its script cache, while other
 * components go through a per-type table that must be created after the types are registered,
 * because it is sized by their count. Without the table the lookups fall back to defaults instead
 * of failing. Both ways of creating a script object end in a NovaBehaviour given its class through
 * SetScriptClass.
 */
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/Component.h"
#include "engine/objects/TypeRegistry.h"

namespace
{
struct TypeExecutionOrder
{
    int32_t awakeBucket;
    int32_t executionOrder;
};
// Nothing in the engine sets other values yet; the table keeps the place
// where per-type orders are looked up.
std::vector<TypeExecutionOrder>* s_Table = nullptr;

// The pointer is into the vector's storage, so it must not be kept across a create or destroy of
// the table. A null result covers a missing table, a null type and an index past the end, and the
// callers turn it into their default.
const TypeExecutionOrder* EntryFor(const TypeRecord* type)
{
    if (s_Table == nullptr || type == nullptr || type->runtimeTypeIndex >= s_Table->size())
        return nullptr;
    return &(*s_Table)[type->runtimeTypeIndex];
}

int32_t TypeOrder(const TypeRecord* type)
{
    const TypeExecutionOrder* entry = EntryFor(type);
    return entry ? entry->executionOrder : 0;
}
} // namespace

void CreateTypeExecutionOrderTable()
{
    // A repeated call keeps the vector but resets every entry and fits it to the current type
    // count.
    if (s_Table == nullptr)
        s_Table = new std::vector<TypeExecutionOrder>();
    s_Table->assign(TypeRegistry::GetTypeCount(), TypeExecutionOrder{kAwakeBucketNotSet, 0});
}

void DestroyTypeExecutionOrderTable()
{
    delete s_Table;
    s_Table = nullptr;
}

int32_t GetTypeAwakeBucket(const TypeRecord* type)
{
    const TypeExecutionOrder* entry = EntryFor(type);
    return entry ? entry->awakeBucket : kAwakeBucketNotSet;
}

// A behaviour's own script order wins over the type passed in. For anything else the given type
// decides, even when the id resolves to no object, where GetObjectExecutionOrder gives 0.
int32_t GetObjectExecutionOrderForType(int32_t instanceID, const TypeRecord* type)
{
    if (NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(PPtrToObject(instanceID)))
        return behaviour->GetScriptCache() ? behaviour->GetScriptCache()->executionOrder : 0;
    return TypeOrder(type);
}

int32_t GetObjectExecutionOrder(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    if (NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(object))
        return behaviour->GetScriptCache() ? behaviour->GetScriptCache()->executionOrder : 0;
    if (object && object->Is<Orvex::Component>())
        return TypeOrder(object->GetTypeRecord());
    return 0;
}

bool CompareExecutionOrder(int32_t a, int32_t b)
{
    return GetObjectExecutionOrder(a) < GetObjectExecutionOrder(b);
}

void CallFinalScriptCallbacks()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllIDsOfType(&NovaBehaviour::s_TypeRecord, ids, true);
    // Orders 5, -10 and 0 run as -10, 0, 5. Each comparison resolves both ids again, so the
    // sorting is finished before the first callback can destroy an object and change its answer.
    std::stable_sort(ids.begin(), ids.end(), CompareExecutionOrder);
    // By id: a callback may destroy other behaviours.
    for (InstanceID id : ids)
        if (NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(InstanceIDToLoadedObject(id)))
            behaviour->CallDisableForScriptableObjects();
}

CoreString ManagedStringToCoreString(ScriptingStringPtr managed)
{
    return ScriptingStringToUTF8(managed);
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool finishCreation)
{
    ScriptingClassPtr klass = systemType ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    auto* object = CreateObjectFromCode<NovaBehaviour>();
    object->SetScriptClass(klass, nullptr);
    // Finishing comes after the class is set and before the wrapper is read, so the caller gets
    // whatever wrapper is bound at the end.
    if (finishCreation)
        object->FinishCreation(true);
    return GetLiveScriptingWrapper(object);
}

void CreateScriptableObjectForInstance(ScriptingObjectPtr instance)
{
    if (instance == nullptr || GetCachedPtrFromScriptingWrapper(instance) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    const char* ns = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    char text[768];
    // Class Foo in namespace Game reads "Game.Foo must be ... new Foo."; without a namespace the
    // dot goes too. Longer text is cut to fit the buffer.
    std::snprintf(text, sizeof(text),
                  "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                  ns ? ns : "", ns && *ns ? "." : "", name, name);
    LogReport(text, 0, "", 0, kLogModeScriptingWarning);
    auto* object = CreateObjectFromCode<NovaBehaviour>();
    object->SetScriptClass(klass, instance);
    object->FinishCreation(true);
}
