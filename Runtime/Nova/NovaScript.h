#pragma once
// NovaScript: the asset that names one script class (assembly, namespace and
// class name). When loaded it resolves its class through the script manager
// and holds the class's shared script cache, from which behaviours take their
// class and callbacks.

#include "Runtime/Nova/TextAsset.h"
#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/hash/Hash128.h"

struct NovaScriptCache;

class NovaScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(NovaScript, TextAsset)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    NovaScript(MemoryLabel label, ObjectCreationMode mode);
    ~NovaScript() override;

    // Releases the cache reference.
    void CleanupBeforeDestroy() override;
    // Resolves the class unless the object was awakened by a load batch
    // before its whole batch was read.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Sets the fields, clears the properties hash and enters the script into
    // the script manager's list.
    void Init(const CoreString& text, const CoreString& className, const CoreString& nameSpace,
              const CoreString& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);
    // Looks the class up through the script manager and takes its cache.
    void ResolveClass();

    int32_t GetCacheKind() const;
    ScriptingClassPtr GetScriptClass() const;
    NovaScriptCache* GetScriptCache() const { return m_Cache; }
    const CoreString& GetScriptClassName() const { return m_ClassName; }
    const CoreString& GetNameSpace() const { return m_Namespace; }
    const CoreString& GetAssemblyName() const { return m_AssemblyName; }
    CoreString GetScriptFullClassName() const;
    // How messages name the script: its class with namespace, or the asset's
    // name when it names no class.
    CoreString GetDisplayName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    NovaScriptCache* m_Cache = nullptr;
    CoreString m_ClassName;
    CoreString m_Namespace;
    CoreString m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A script asset made at run time for a class that has none.
NovaScript* CreateNovaScriptForClass(ScriptingClassPtr klass);
