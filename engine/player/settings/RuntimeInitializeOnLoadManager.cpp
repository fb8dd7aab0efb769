#include "engine/player/settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager", "",
                          kClassID_RuntimeInitializeOnLoadManager, false, true)

template <class TransferFunction> void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsOrvexClass, "m_IsOrvexClass");
    transfer.Align();
}

template <class TransferFunction> void RuntimeInitializeMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeOrvexMethodExecutionOrders, "m_BeforeOrvexMethodExecutionOrders");
    transfer.Transfer(m_AfterOrvexMethodExecutionOrders, "m_AfterOrvexMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(RuntimeInitializeOnLoadManager)

namespace
{
template <typename T> const T* At(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}
} // namespace

void RuntimeInitializeOnLoadManager::ExecuteMethods(const std::vector<int32_t>& executionOrder) const
{
    // Entries are resolved one by one; the stored lists are made together by
    // the build, but an index outside its list is skipped, never followed.
    for (int32_t methodIndex : executionOrder)
    {
        const RuntimeInitializeMethodInfo* method = At(m_ClassMethodInfos, methodIndex);
        const RuntimeInitializeClassInfo* info = method ? At(m_ClassInfos, method->m_ClassIndex) : nullptr;
        const core::string* assembly = info ? At(m_AssemblyNames, info->m_AssemblyNameIndex) : nullptr;
        const core::string* ns = info ? At(m_NamespaceNames, info->m_NamespaceIndex) : nullptr;
        if (assembly == nullptr || ns == nullptr)
            continue;
        ScriptingClassPtr klass = FindScriptingClass(assembly->c_str(), ns->c_str(), info->m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr found = FindMethodInClass(klass, method->m_MethodName.c_str(), -1, 0);
        if (found == nullptr)
            continue;
        // The call has no receiver and no arguments: anything else could
        // only read past what it is given.
        if (ScriptingMethodIsInstance(found) || ScriptingMethodGetParameterCount(found) != 0)
            continue;
        ManagedCall call(found);
        call.SetLogExceptions(true);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(Group group) const
{
    // Copies: a called method may cause the lists to be replaced.
    if (group == kBeforeSceneAwake)
    {
        std::vector<int32_t> engine = m_BeforeOrvexMethodExecutionOrders;
        ExecuteMethods(engine);
        std::vector<int32_t> project = m_BeforeMethodExecutionOrders;
        ExecuteMethods(project);
    }
    else
    {
        std::vector<int32_t> engine = m_AfterOrvexMethodExecutionOrders;
        ExecuteMethods(engine);
        std::vector<int32_t> project = m_AfterMethodExecutionOrders;
        ExecuteMethods(project);
    }
}

void RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded(int32_t, AwakeAfterLoadQueue*, uint32_t loadMode)
{
    if (loadMode != kSceneLoadFirstScene && loadMode != 4)
        return;
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerIfLoaded())
        manager->ExecuteInitializeOnLoad(kBeforeSceneAwake);
}

void RuntimeInitializeOnLoadManager::RunAfterSceneLoadMethods()
{
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerIfLoaded())
        manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    CallbackArray& list = GetEngineEventCallbacks().beforeSceneAwake();
    if (!list.Contains(&RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded))
        list.Register(&RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded);
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.runAfterSceneLoadMethods = &RuntimeInitializeOnLoadManager::RunAfterSceneLoadMethods;
    SetSceneLoadHooks(hooks);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetEngineEventCallbacks().beforeSceneAwake().Unregister(&RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded);
    SceneLoadHooks hooks = GetSceneLoadHooks();
    if (hooks.runAfterSceneLoadMethods == &RuntimeInitializeOnLoadManager::RunAfterSceneLoadMethods)
    {
        hooks.runAfterSceneLoadMethods = nullptr;
        SetSceneLoadHooks(hooks);
    }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerIfLoaded()
{
    return dynamic_object_cast<RuntimeInitializeOnLoadManager>(
        GetGameManagerByIndex(kManagerRuntimeInitializeOnLoadManager));
}
