#pragma once
// RuntimeInitializeOnLoadManager (manager-table entry 18): the static script
// methods the build asks to run around the load of the first scene: the
// "before" group after the scene's objects are loaded and before they awake,
// the "after" group once the scene has loaded. In each group the engine's
// own methods run before the project's. The stored lists already give the
// order; the player resolves each entry by name and calls it.
#include <cstdint>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

class AwakeAfterLoadQueue;

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    core::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsOrvexClass = false;
    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeMethodInfo
{
    int32_t m_ClassIndex = 0;
    core::string m_MethodName;
    int32_t m_OrderNumber = 0;
    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    enum Group
    {
        kBeforeSceneAwake,
        kAfterSceneLoad,
    };

    // Registers and removes the hook that starts the before group.
    static void InitializeClass();
    static void CleanupClass();
    // The hook: acts for the first scene's load mode only.
    static void OnSceneObjectsLoaded(int32_t sceneHandle, AwakeAfterLoadQueue* queue, uint32_t loadMode);
    // The after group of the manager in the table, when there is one.
    static void RunAfterSceneLoadMethods();

    // The group's engine list, then its project list.
    void ExecuteInitializeOnLoad(Group group) const;
    // One list, walked over its own copy. Entries that do not resolve to a
    // static method without parameters are skipped.
    void ExecuteMethods(const std::vector<int32_t>& executionOrder) const;

    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeOrvexMethodExecutionOrders;
    std::vector<int32_t> m_AfterOrvexMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};

// Manager-table entry 18 as its class; null when not loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerIfLoaded();
