#pragma once
// The script manager: the global game manager (manager-table entry 5) that
// owns the scripts' side of the project. Loaded with the other global
// managers, it opens the scripts' assemblies when it wakes, rebuilds the
// module class tables and the common classes, and maps every engine class to
// the managed class that stands for it (and back). `ScriptingManager` holds
// the data; `NovaManager` is the stored class.

#include "engine/core/threads/Mutex.h"
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/registration/CallbackArray.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

struct NovaScriptCache;
class NovaScript;

class ScriptingManager : public GlobalGameManager
{
public:
    // Enters itself at manager-table entry 5.
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Whether the manager serves an editor (never in the player).
    virtual bool IsEditorScripting() const { return false; }

    const TypeRecord* FindNativeTypeForClass(ScriptingClassPtr klass) const;
    ScriptingClassPtr GetScriptClassForEngineType(const TypeRecord* type) const;

    NovaScriptCache* FindScriptCache(uint64_t key) const;
    // Enters the cache under its key when the key is absent or maps to null.
    void RegisterScriptCache(NovaScriptCache* cache);
    // Erases the entry and drops the registry's reference, unless another
    // holder still has the cache.
    void ReleaseScriptCache(uint64_t key);
    size_t GetScriptCacheCount() const;

    // A managed object of the class without running its constructor.
    static ScriptingObjectPtr CreateObjectOfClass(ScriptingClassPtr klass);

    // The script assets, by instance id in ascending order.
    const dynamic_array<InstanceID>& GetScripts() const { return m_Scripts; }
    void AddScript(InstanceID scriptID);
    NovaScript* FindScriptForClass(ScriptingClassPtr klass) const;
    // "Name" matches the class name; "A.B.Name" the class "Name" in namespace "A.B".
    NovaScript* FindScriptByClassName(const char* name) const;

    const std::vector<CoreString>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblies(const std::vector<CoreString>& names, const dynamic_array<int32_t>& types);
    int32_t GetAssemblyIndex(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(size_t index) const
    {
        return index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
    }

protected:
    // Opens every named assembly (an empty name keeps its position as it is)
    // and makes the list the one class lookups search.
    void OpenAssemblies();
    void RebuildClassMaps();

    dynamic_array<InstanceID> m_Scripts;
    // Script assets may resolve their classes on the preload thread while the
    // main thread builds or releases caches.
    mutable Mutex m_ScriptCacheMutex;
    std::map<uint64_t, NovaScriptCache*> m_ScriptCaches;
    std::vector<std::pair<ScriptingClassPtr, const TypeRecord*>> m_NativeTypeByClass; // sorted by class
    std::vector<ScriptingClassPtr> m_ClassByTypeIndex;
    std::vector<CoreString> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    std::vector<ScriptingImagePtr> m_AssemblyImages;
    std::vector<const char*> m_OpenedNames; // what the lookups see (points into m_AssemblyNames)
};

class NovaManager : public ScriptingManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NovaManager, ScriptingManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    NovaManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}
    ~NovaManager() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* ns, const char* name) const;
};

NovaManager& GetNovaManager();
// The callbacks the script manager runs, in registration order, each time it
// has set up the script classes (class tables, common classes, class maps
// and field caches) after loading, before it announces the reloaded domain.
CallbackArray& ScriptManagerSetupCallbacks();
// The first loaded script asset of the script manager's list whose class is
// `klass` (0 when none): what script-field warnings are reported against.
InstanceID FindNovaScriptOfClass(ScriptingClassPtr klass);
ScriptingManager& GetScriptingManager();
NovaManager* GetNovaManagerIfLoaded();

// 0 gives null; else the object of the id, loaded when needed.
Object* ResolveScriptReference(const InstanceID* id);

// Threads other than the main thread attach before they run managed code;
// detaching leaves the thread attached.
void ScriptingAttachCurrentThread(ScriptingDomainPtr domain);
void ScriptingDetachCurrentThread();

// Registers the bridge's engine classes (script manager, text and script
// assets, script behaviours) with the type registry; a second call changes
// nothing.
void RegisterNovaClasses();
