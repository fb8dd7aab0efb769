/*
 * Closes unused serialized files in Perform, then runs the asset collection in
 * IntegrateMainThread; the create function also puts the new operation on the preload queue.
 */
#include "engine/loading/UnloadUnusedAssetsOperation.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/loading/UnusedAssetCollector.h"
#include "engine/serialize/PersistentManager.h"

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The collection runs to its end inside this call, so progress reaches 1 only afterwards.
    UnloadUnusedAssetsImmediate(m_Argument);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int argument)
{
    UnloadUnusedAssetsOperation* operation =
        NewWithLabel(UnloadUnusedAssetsOperation, kMemDefault, kMemDefault, argument);
    GetPreloadOperationQueue().AddOperation(operation);
    return operation;
}
