/*
 * Turns the stored assembly, namespace and class names of a script asset into a managed class and
 * a reference on that class's shared cache. The names come from `Transfer`, `Init` or
 * `InitFromClass`; `AwakeAfterLoad` then calls `ResolveClass`, which looks the class up through
 * the script manager. After that the kind and class are read from the cache, and before it the
 * script reports an uninitialized kind and a null class. The script owns one reference on its
 * cache and gives it back on cleanup, on destruction or before resolving again.
 */
#include "Runtime/Nova/NovaScript.h"

#include <type_traits>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(NovaScript, "NovaScript", "", kClassID_NovaScript, false, false)

namespace
{
constexpr TransferMetaFlags kScriptAssetMeta = 0x10;

// Files written before the assembly got its file name store an identifier.
void ConvertAssemblyIdentifier(const CoreString& identifier, CoreString& assembly, CoreString& nameSpace)
{
    // The two special identifiers set the namespace as well. Any other becomes part of a file
    // name, so "Foo" gives "Assembly - Foo.dll", and the namespace stays as it was read.
    if (identifier == "Orvex Engine Special")
    {
        assembly = "OrvexEngine.dll";
        nameSpace = "OrvexEngine";
    }
    else if (identifier == "Orvex Editor Special")
    {
        assembly = "OrvexEditor.dll";
        nameSpace = "OrvexEditor";
    }
    else
        assembly = CoreString("Assembly - ") + identifier + ".dll";
}
} // namespace

NovaScript::NovaScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ClassName(label), m_Namespace(label), m_AssemblyName(label)
{
}

// The script holds a reference on its class's cache however it goes: freed
// without the clean-up pass (a reader dropping what it read, a failed
// creation), the reference would otherwise stay counted and the cache, and
// the registry's hold on it, would never go.
NovaScript::~NovaScript()
{
    ReleaseCache();
}

template <class TransferFunction> void NovaScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptAssetMeta);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptAssetMeta);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptAssetMeta | kAlignAfter);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptAssetMeta | kAlignAfter);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptAssetMeta | kAlignAfter);
    // Only the converting reader deals with data of an older version, so the other transfers are
    // compiled without this branch.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            CoreString identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier", kAlignAfter);
            // An empty identifier leaves the names read above alone; otherwise the assembly name
            // is overwritten.
            if (!identifier.empty())
                ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}
ORVEX_IMPLEMENT_TRANSFERS(NovaScript)

void NovaScript::ReleaseCache()
{
    // The member is cleared before the release, so the destructor running after
    // `CleanupBeforeDestroy` finds null and does not give the same reference back twice.
    NovaScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    if (cache)
        cache->Release();
}

void NovaScript::CleanupBeforeDestroy()
{
    ReleaseCache();
    Super::CleanupBeforeDestroy();
}

void NovaScript::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Resolving is put off only when the batch flag is set without the from-file flag; with both,
    // or with no batch flag, it happens here.
    if (!(mode & kAwakeLoadedInBatch) || (mode & kAwakeLoadedFromFile))
        ResolveClass();
}

// Fills in the names but does not resolve the class, which is left to `AwakeAfterLoad` or
// `ResolveClass`. The instance id must be assigned beforehand, because `AddScript` ignores id 0.
void NovaScript::Init(const CoreString& text, const CoreString& className, const CoreString& nameSpace,
                      const CoreString& assemblyName, bool isEditorScript)
{
    SetText(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (NovaManager* manager = GetNovaManagerIfLoaded())
        manager->AddScript(GetInstanceID());
}

// Spells a nested class as a path from its outermost class: Inner declared in Outer becomes
// "Outer/Inner", with Outer's namespace. A null class gives empty names.
void NovaScript::InitFromClass(ScriptingClassPtr klass)
{
    CoreString name;
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetDeclaringClass(k))
        name = name.empty() ? CoreString(ScriptingClassGetName(k)) : CoreString(ScriptingClassGetName(k)) + "/" + name;
    ScriptingClassPtr outermost = klass;
    while (outermost && ScriptingClassGetDeclaringClass(outermost))
        outermost = ScriptingClassGetDeclaringClass(outermost);
    Init(CoreString(), name, CoreString(outermost ? ScriptingClassGetNamespace(outermost) : ""),
         CoreString(klass ? ScriptingClassGetAssemblyName(klass) : ""), false);
}

void NovaScript::ResolveClass()
{
    NovaManager* manager = GetNovaManagerIfLoaded();
    // Without a manager the class is null, which still yields a cache, of the missing kind, so
    // `m_Cache` is set in every case.
    ScriptingClassPtr klass =
        manager ? manager->FindClassInAssembly(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str())
                : nullptr;
    // The old reference goes first. If this script was the last holder, the registry drops that
    // cache too, and the next line builds a fresh one even for the same class.
    ReleaseCache();
    NovaScriptCache* cache = NovaScriptCache::GetOrCreate(klass, nullptr, m_ExecutionOrder);
    // Tells a shared cache from one just built, since `GetOrCreate` does not register what it
    // builds. A shared one needs only this script's reference; a new one leaves its first
    // reference to the registry and gets a second for the script.
    const bool registered = manager && manager->FindScriptCache(cache->key) == cache;
    if (registered)
        cache->Retain();
    else if (manager)
    {
        manager->RegisterScriptCache(cache);
        cache->Retain();
    }
    // Without a manager the script's reference is the only one.
    m_Cache = cache;
}

int32_t NovaScript::GetCacheKind() const
{
    return m_Cache ? m_Cache->kind : kScriptClassUninitialized;
}
ScriptingClassPtr NovaScript::GetScriptClass() const
{
    return m_Cache ? m_Cache->klass : nullptr;
}

CoreString NovaScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

CoreString NovaScript::GetDisplayName() const
{
    return m_ClassName.empty() ? CoreString(GetName()) : GetScriptFullClassName();
}

NovaScript* CreateNovaScriptForClass(ScriptingClassPtr klass)
{
    NovaScript* script = CreateObjectStorage<NovaScript>(kMemBaseObject, kCreateObjectDefault);
    if (script == nullptr)
        return nullptr;
    // The order matters: the id comes before `InitFromClass` so that the manager lists the script,
    // and the wake comes last because it finds the class again by the names just set.
    Object::AssignNewInstanceID(script);
    script->Reset();
    script->InitFromClass(klass);
    script->AwakeAfterLoad(kAwakeCreatedFromCode);
    return script;
}
