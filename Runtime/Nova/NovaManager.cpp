/*
 * Keeps the state that ties engine objects to managed script classes: the list of script assets,
 * the opened assemblies, the maps between engine types and managed classes, and the registry of
 * shared script caches. Loading fills the stored lists through `Transfer`; `AwakeAfterLoad` then
 * opens the assemblies and builds everything derived from them, since each later step looks
 * classes up in what was opened. Scripts and caches reach the manager through
 * `GetNovaManagerIfLoaded` and cope with a null result. The cache registry has its own mutex,
 * while the other members are read and written without a lock.
 */
#include "Runtime/Nova/NovaManager.h"

#include "Runtime/Nova/messages/NativeMessages.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/TextAsset.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptFieldCommands.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(NovaManager, "NovaManager", "", kClassID_NovaManager, false, true)

namespace
{
constexpr const char* kEngineAssembly = "OrvexEngine.dll";
// Where an engine class's managed class of the same name is looked for, in order.
constexpr const char* kEngineClassNamespaces[] = {
    "OrvexEngine",           "OrvexEngine.Audio",    "OrvexEngine.Playables", "OrvexEngine.Playables.Audio",
    "OrvexEngine.U2D",       "OrvexEngine.AI",       "OrvexEngine.Profiling", "OrvexEngine.XR",
    "OrvexEngine.Rendering", "OrvexEngine.Tilemaps", "OrvexEngine.Video",
};

// The stored script list: a set of script references.
struct ScriptReferenceSet : dynamic_array<PPtr<NovaScript>>
{
    ScriptReferenceSet() : dynamic_array<PPtr<NovaScript>>(kMemScriptManager) {}
};

// A method that was not found is skipped, so a managed entry point that is absent does not stop
// the wake-up sequence.
void CallStaticLogged(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ManagedCall call(method);
    call.Invoke(nullptr);
}
} // namespace

// Presents the array to the transfer code under the type name "set", with script references as its
// elements.
template <> struct SerializeTraits<ScriptReferenceSet>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "set"; }
    typedef PPtr<NovaScript> value_type;
};

// --- ScriptingManager ---------------------------------------------------------------

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemScriptManager), m_AssemblyTypes(kMemDynamicArray)
{
    SetGameManager(kManagerNovaManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // Caches still registered hold only the registry's reference by now.
    for (auto& entry : m_ScriptCaches)
        if (entry.second)
            entry.second->Release();
    m_ScriptCaches.clear();
    // The lookups' list points into this manager's names.
    if (!m_OpenedNames.empty())
        SetLoadedScriptingAssemblies({});
    // The table entry is cleared only if it still points here, so another manager that has taken
    // the entry stays in place.
    if (GetGameManagerByIndex(kManagerNovaManager) == this)
        SetGameManager(kManagerNovaManager, nullptr);
}

// Scripts are kept as plain ids but travel as object references, so they pass through a temporary
// list in both directions.
template <class TransferFunction> void ScriptingManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    ScriptReferenceSet scripts;
    // Writing and remapping start from the current ids; a plain read starts with an empty list and
    // takes what is stored.
    if constexpr (!TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        for (InstanceID id : m_Scripts)
            scripts.push_back(PPtr<NovaScript>(id));
    transfer.Transfer(scripts, "m_Scripts");
    // A read replaces the list; a remap that writes back rewrites its ids.
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    bool replace = TransferFunction::kIsReading;
    if constexpr (kRemap)
        replace = transfer.IsWriteBack();
    // A writer, or a remap that does not write back, leaves `m_Scripts` untouched.
    if (replace)
    {
        m_Scripts.clear();
        for (const PPtr<NovaScript>& p : scripts)
            m_Scripts.push_back(p.GetInstanceID());
        // The ascending order without duplicates is what `AddScript` relies on for its binary
        // search, and neither stored data nor remapped ids need arrive that way. Ids read as 30,
        // 10, 30 end up as 10, 30.
        std::sort(m_Scripts.begin(), m_Scripts.end());
        m_Scripts.erase(std::unique(m_Scripts.begin(), m_Scripts.end()), m_Scripts.end());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

// Keeps the list sorted and unique. With 10 and 30 present, adding 20 inserts it before 30, adding
// 30 again changes nothing, and id 0 is ignored.
void ScriptingManager::AddScript(InstanceID scriptID)
{
    if (scriptID == 0)
        return;
    auto it = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), scriptID);
    if (it == m_Scripts.end() || *it != scriptID)
        m_Scripts.insert(it, 1, scriptID);
}

// Looks at scripts that are already loaded and skips the others without loading them. When several
// name the same class, the lowest id wins.
NovaScript* ScriptingManager::FindScriptForClass(ScriptingClassPtr klass) const
{
    for (InstanceID id : m_Scripts)
        if (NovaScript* script = dynamic_object_cast<NovaScript>(InstanceIDToLoadedObject(id)))
            if (script->GetScriptClass() == klass)
                return script;
    return nullptr;
}

NovaScript* ScriptingManager::FindScriptByClassName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The split is at the last dot, so "A.B.Name" gives the namespace "A.B" and the class "Name".
    const char* dot = std::strrchr(name, '.');
    const CoreString ns = dot ? CoreString(name, static_cast<size_t>(dot - name)) : CoreString();
    const char* className = dot ? dot + 1 : name;
    for (InstanceID id : m_Scripts)
    {
        NovaScript* script = dynamic_object_cast<NovaScript>(InstanceIDToLoadedObject(id));
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        // Without a dot the namespace is not compared, and the first loaded script with that class
        // name is returned whatever namespace it is in.
        if (dot == nullptr || script->GetNameSpace() == ns)
            return script;
    }
    return nullptr;
}

// Stores the lists only; the images are opened by `OpenAssemblies`.
void ScriptingManager::SetAssemblies(const std::vector<CoreString>& names, const dynamic_array<int32_t>& types)
{
    m_AssemblyNames = names;
    m_AssemblyTypes = types;
}

int32_t ScriptingManager::GetAssemblyIndex(ScriptingImagePtr image) const
{
    // Positions with an empty name can hold a null image, so a null argument has to be refused
    // here or the search would return such a position as a match.
    if (image == nullptr)
        return -1;
    auto it = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    return it == m_AssemblyImages.end() ? -1 : static_cast<int32_t>(it - m_AssemblyImages.begin());
}

// Names, images and opened names run in parallel: index i means the same assembly in all three,
// and `GetAssemblyIndex` returns that index.
void ScriptingManager::OpenAssemblies()
{
    m_AssemblyImages.resize(m_AssemblyNames.size(), nullptr);
    m_OpenedNames.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        m_OpenedNames[i] = m_AssemblyNames[i].c_str();
        if (!m_AssemblyNames[i].empty())
        {
            ScriptingGetRootDomain();
            m_AssemblyImages[i] = ScriptingOpenAssembly(m_AssemblyNames[i].c_str());
        }
    }
    // The list holds pointers into `m_AssemblyNames`, so those strings must stay alive and in
    // place while lookups use it. The destructor hands over an empty list for the same reason.
    SetLoadedScriptingAssemblies(m_OpenedNames);
}

// Binary search over the order that `RebuildClassMaps` leaves. Only the exact class matches; a
// caller that wants an engine base of a script class walks the parents itself, as the message
// parameter check does.
const TypeRecord* ScriptingManager::FindNativeTypeForClass(ScriptingClassPtr klass) const
{
    auto it = std::lower_bound(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(), klass,
                               [](const auto& pair, ScriptingClassPtr k) { return pair.first < k; });
    return it != m_NativeTypeByClass.end() && it->first == klass ? it->second : nullptr;
}

ScriptingClassPtr ScriptingManager::GetScriptClassForEngineType(const TypeRecord* type) const
{
    // The bounds test also covers a type whose index lies past the table made by the last
    // `RebuildClassMaps`; it gets null.
    if (type == nullptr || type->runtimeTypeIndex >= m_ClassByTypeIndex.size())
        return nullptr;
    return m_ClassByTypeIndex[type->runtimeTypeIndex];
}

// Builds two maps that differ on purpose. From type to class, a type without a managed class of
// its own takes that of its nearest base that has one. From class to type, only a type's own class
// is entered, so a class leads back to the type of its name and not to a derived type that
// borrowed it.
void ScriptingManager::RebuildClassMaps()
{
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    TypeRegistry::FindAllDerivedClasses(&Object::s_TypeRecord, types);
    // Every entry is reset first, so no class pointer from an earlier build survives for a type
    // that now finds none.
    m_ClassByTypeIndex.assign(TypeRegistry::GetTypeCount(), nullptr);
    m_NativeTypeByClass.clear();
    ClearScriptClassesForNativeTypes();

    ScriptingClassPtr objectClass = FindClassInLoadedAssemblies(kEngineAssembly, "OrvexEngine", "Object");
    // The first namespace that has a class of the type's name decides. If that class is not
    // `Object` or derived from it, the answer is null and the remaining namespaces are not tried.
    // Without the managed `Object` class no type gets a class at all.
    auto ownClass = [&](const TypeRecord* type) -> ScriptingClassPtr
    {
        for (const char* ns : kEngineClassNamespaces)
            if (ScriptingClassPtr k = FindClassInLoadedAssemblies(kEngineAssembly, ns, type->className))
                return objectClass && (k == objectClass || ScriptingClassHasParent(k, objectClass)) ? k : nullptr;
        return nullptr;
    };
    for (const TypeRecord* type : types)
    {
        // The index is used as a table position below, so a type without one cannot be entered.
        if (type->runtimeTypeIndex == kInvalidRuntimeTypeIndex)
            continue;
        ScriptingClassPtr own = ownClass(type);
        ScriptingClassPtr klass = own;
        // If type C has no managed class but its base B has one, C is given B's class; the walk
        // ends at the first base that succeeds.
        for (const TypeRecord* t = type->base; klass == nullptr && t; t = t->base)
            klass = ownClass(t);
        if (type->runtimeTypeIndex >= m_ClassByTypeIndex.size())
            m_ClassByTypeIndex.resize(type->runtimeTypeIndex + 1, nullptr);
        m_ClassByTypeIndex[type->runtimeTypeIndex] = klass;
        SetScriptClassForNativeType(type, klass);
        if (own)
            m_NativeTypeByClass.emplace_back(own, type);
    }
    // The collision records are the physics modules' registered types; the
    // three primitives are the engine-wide records messages carry, which the
    // registry does not list.
    const struct
    {
        const char* ns;
        const char* klass;
        const char* type;
        const TypeRecord* record;
    } fixedPairs[] = {
        {"OrvexEngine", "Collision", "Collision", nullptr}, {"OrvexEngine", "Collision2D", "Collision2D", nullptr},
        {"System", "Boolean", nullptr, &kTypeRecordBool},   {"System", "Int32", nullptr, &kTypeRecordInt},
        {"System", "Single", nullptr, &kTypeRecordFloat},
    };
    for (const auto& p : fixedPairs)
    {
        // Primitives come from the core library, the collision classes from the engine assembly. A
        // pair that lacks its class or its type is left out, which keeps nulls out of the sorted
        // list.
        ScriptingClassPtr k = p.record ? ScriptingClassFromName(ScriptingGetCorlib(), p.ns, p.klass)
                                       : FindClassInLoadedAssemblies(kEngineAssembly, p.ns, p.klass);
        const TypeRecord* type = p.record ? p.record : TypeRegistry::FindByName(p.type, false);
        if (k != nullptr && type != nullptr)
            m_NativeTypeByClass.emplace_back(k, type);
    }
    // The stable sort keeps entries of one class in the order they were added, so `unique` leaves
    // the first: an engine type from the loop wins over a fixed pair for the same class.
    std::stable_sort(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_NativeTypeByClass.erase(std::unique(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                                          [](const auto& a, const auto& b) { return a.first == b.first; }),
                              m_NativeTypeByClass.end());
}

// The pointer comes back without a reference added, so a caller that keeps it must call `Retain`,
// as `NovaScript::ResolveClass` does.
NovaScriptCache* ScriptingManager::FindScriptCache(uint64_t key) const
{
    MutexLockGuard lock(m_ScriptCacheMutex);
    auto it = m_ScriptCaches.find(key);
    return it == m_ScriptCaches.end() ? nullptr : it->second;
}

// Adds no reference: the registry takes over the one the cache already carries, and whoever
// registers a cache and also keeps it retains it separately.
void ScriptingManager::RegisterScriptCache(NovaScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MutexLockGuard lock(m_ScriptCacheMutex);
    // Indexing creates a null slot for an unknown key, so absent and null are handled by the same
    // test.
    NovaScriptCache*& slot = m_ScriptCaches[cache->key];
    if (slot == nullptr)
        slot = cache;
}

void ScriptingManager::ReleaseScriptCache(uint64_t key)
{
    NovaScriptCache* cache = nullptr;
    {
        MutexLockGuard lock(m_ScriptCacheMutex);
        auto it = m_ScriptCaches.find(key);
        if (it == m_ScriptCaches.end() || it->second == nullptr)
            return;
        cache = it->second;
        // A count of 1 is the registry's own reference. Anything higher means a script still uses
        // the cache, and the entry stays.
        if (cache->refCount.load() > 1)
            return;
        m_ScriptCaches.erase(it);
    }
    // Outside the lock: the last release may come back to the registry.
    cache->Release();
}

size_t ScriptingManager::GetScriptCacheCount() const
{
    MutexLockGuard lock(m_ScriptCacheMutex);
    return m_ScriptCaches.size();
}

ScriptingObjectPtr ScriptingManager::CreateObjectOfClass(ScriptingClassPtr klass)
{
    return klass ? ScriptingObjectNew(klass) : nullptr;
}

// --- NovaManager ----------------------------------------------------------------------

NovaManager::~NovaManager()
{
    // `AwakeAfterLoad` installed this callback; clearing it stops logging from asking for script
    // stack traces once the manager is gone.
    SetScriptStackTraceCallback(nullptr);
}

template <class TransferFunction> void NovaManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(NovaManager)

void NovaManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // This comes before the lookups below, which search the list of assemblies that it publishes.
    OpenAssemblies();
    CallStaticLogged(GetCoreModuleClassHandles().orvexSynchronizationContext_InitializeSynchronizationContext);
    CallStaticLogged(
        FindMethodInAssembly(kEngineAssembly, "OrvexEngine", "UnhandledExceptionHandler", "RegisterUECatcher"));
    RebuildScriptingClassTables();
    FillCommonScriptingClasses();
    // The maps need the opened assemblies, and message checks in `NovaScriptCache::Build` read
    // them, so they are in place before the callbacks below can lead to a cache being built.
    RebuildClassMaps();
    SetScriptStackTraceCallback(&ScriptStackTraceForLog);
    SetScriptFieldWarningObjectFinder(&FindNovaScriptOfClass);
    RebuildScriptFieldTransferCaches();
    // Setup callbacks run ahead of the reload event, so its listeners find their work done.
    ScriptManagerSetupCallbacks().Invoke();
    GetEngineEventCallbacks().scriptDomainReloaded().Invoke();
}

// The array is created on first use, so code can register callbacks during static initialisation
// in any order.
CallbackArray& ScriptManagerSetupCallbacks()
{
    static CallbackArray s_SetupCallbacks;
    return s_SetupCallbacks;
}

ScriptingClassPtr NovaManager::FindClassInAssembly(const char* assembly, const char* ns, const char* name) const
{
    return FindClassInLoadedAssemblies(assembly, ns, name);
}

NovaManager* GetNovaManagerIfLoaded()
{
    return dynamic_object_cast<NovaManager>(GetGameManagerByIndex(kManagerNovaManager));
}

// A null class is refused before the search, because a script that has not resolved its class also
// reports null and would match.
InstanceID FindNovaScriptOfClass(ScriptingClassPtr klass)
{
    NovaManager* manager = GetNovaManagerIfLoaded();
    NovaScript* script = manager && klass ? manager->FindScriptForClass(klass) : nullptr;
    return script ? script->GetInstanceID() : 0;
}

// Dereferences without a test, so it may only be called while the manager is loaded; other code
// uses `GetNovaManagerIfLoaded`.
NovaManager& GetNovaManager()
{
    return *GetNovaManagerIfLoaded();
}
ScriptingManager& GetScriptingManager()
{
    return GetNovaManager();
}

Object* ResolveScriptReference(const InstanceID* id)
{
    if (id == nullptr || *id == 0)
        return nullptr;
    if (Object* live = InstanceIDToLoadedObject(*id))
        return live;
    return PPtrToObject(*id);
}

// Does nothing on the main thread or on a thread that is already attached, so it can be called
// repeatedly. A null domain stands for the root domain.
void ScriptingAttachCurrentThread(ScriptingDomainPtr domain)
{
    if (CurrentThreadIsMainThread() || ScriptingIsThreadAttached())
        return;
    ScriptingThreadAttach(domain ? domain : ScriptingGetRootDomain());
}

void ScriptingDetachCurrentThread() {}

namespace
{
// The class id decides whether a type is already known, which lets `RegisterNovaClasses` run
// twice.
void RegisterOnce(const TypeRegistrationDesc& desc)
{
    if (TypeRegistry::FindByClassID(desc.record->classID) == nullptr)
        TypeRegistry::RegisterType(desc);
}

// Handed to the registry as the `initialize` hook of the `NovaBehaviour` registration instead of
// being called directly.
void InitializeNovaBehaviourClass()
{
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("NovaBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InstallNovaBehaviourLoadHooks();
    RegisterNovaBehaviourMessageHandlers();
}
} // namespace

void RegisterNovaClasses()
{
    RegisterOnce({&TextAsset::s_TypeRecord});
    RegisterOnce({&NovaScript::s_TypeRecord});
    TypeRegistrationDesc behaviour{&NovaBehaviour::s_TypeRecord};
    behaviour.initialize = &InitializeNovaBehaviourClass;
    RegisterOnce(behaviour);
    RegisterOnce({&NovaManager::s_TypeRecord});
    // Indices are built after the registrations so that the new types take part;
    // `RebuildClassMaps` uses these indices as table positions.
    TypeRegistry::BuildRuntimeTypeIndices();
    CreateTypeExecutionOrderTable();
}
