#include "engine/loading/LoadOperation.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
CollectResourceIDsFunction s_CollectResourceIDs = nullptr;

bool DerivesFromClassID(Object& object, int32_t classID)
{
    const TypeRecord* type = TypeRegistry::FindByClassID(classID);
    return type && object.IsDerivedFrom(type);
}

int64_t ElapsedWholeMilliseconds(uint64_t start)
{
    return static_cast<int64_t>((PreloadClockNanoseconds() - start) / 1000000);
}
} // namespace

void SetCollectResourceIDsFunction(CollectResourceIDsFunction function)
{
    s_CollectResourceIDs = function;
}

LoadOperation::LoadOperation(MemoryLabel label)
    : PreloadManagerOperation(label), m_InstanceIDs(label), m_ObjectQueue(4096, kMemSerialization),
      m_UploadQueue(32768, kMemSerialization)
{
}

LoadOperation::~LoadOperation() = default;

void LoadOperation::PrepareProgress(LoadProgress& progress, float total)
{
    progress.sharedOutput = &ProgressField();
    progress.weight = 0.9f;
    progress.total = total;
    progress.done = 0.0f;
    progress.callbacks.push_back({&LoadOperation::ObjectLoadedCallback, this});
}

void LoadOperation::ObjectLoadedCallback(Object* object, void* param)
{
    LoadOperation& self = *static_cast<LoadOperation*>(param);
    const PreloadModuleHooks& hooks = GetPreloadModuleHooks();
    if (DerivesFromClassID(*object, kClassID_Texture))
    {
        UploadEntry entry = {nullptr, 0, object->GetInstanceID(), 0};
        if (hooks.pendingTextureUpload && hooks.pendingTextureUpload(object, &entry.record, &entry.ticket) &&
            static_cast<uint32_t>(entry.ticket) != 0)
        {
            self.m_UploadQueue.Push(entry);
            return;
        }
    }
    if (DerivesFromClassID(*object, kClassID_AnimationClip) || DerivesFromClassID(*object, kClassID_Texture) ||
        DerivesFromClassID(*object, kClassID_AudioClip) || DerivesFromClassID(*object, kClassID_Mesh))
    {
        InstanceID id = object->GetInstanceID();
        self.m_ObjectQueue.Push(id);
    }
}

void LoadOperation::QueueRemainingLoadedObjects()
{
    dynamic_array<InstanceID> loaded(kMemTempAlloc);
    GetPersistentManager().QueueLoadedObjectsForIntegration(loaded);
    for (InstanceID id : loaded)
        m_ObjectQueue.Push(id);
}

void LoadOperation::Perform()
{
    const PreloadModuleHooks& hooks = GetPreloadModuleHooks();
    if (hooks.incrementProceduralLoadGeneration)
        hooks.incrementProceduralLoadGeneration();
    LoadProgress progress;
    PrepareProgress(progress, static_cast<float>(m_InstanceIDs.size()));
    GetPersistentManager().LoadObjectsWithProgress(m_InstanceIDs.data(), m_InstanceIDs.size(), progress, !m_KeepOrder);
    QueueRemainingLoadedObjects();
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    PersistentManager& pm = GetPersistentManager();
    const PreloadModuleHooks& hooks = GetPreloadModuleHooks();
    if (!m_UploadQueue.IsEmpty(sizeof(UploadEntry)) || !m_ObjectQueue.IsEmpty(sizeof(InstanceID)))
    {
        uint64_t start = PreloadClockNanoseconds();
        while (ElapsedWholeMilliseconds(start) < budgetMs)
        {
            UploadEntry entry;
            if (!m_UploadQueue.PeekValue(entry))
                break;
            if (hooks.textureUploadFinished && !hooks.textureUploadFinished(entry.record, entry.ticket))
                return false;
            // Never wait for the loading thread: it may be reading an object right now.
            if (!pm.TryLockIntegration())
                return false;
            pm.IntegrateLoadedObject(entry.instanceID);
            m_UploadQueue.Pop(sizeof(UploadEntry));
        }
        while (ElapsedWholeMilliseconds(start) < budgetMs)
        {
            InstanceID id;
            if (!m_ObjectQueue.PeekValue(id))
                break;
            if (!pm.TryLockIntegration())
                return false;
            pm.IntegrateLoadedObject(id);
            m_ObjectQueue.Pop(sizeof(InstanceID));
        }
        if (!m_UploadQueue.IsEmpty(sizeof(UploadEntry)) || !m_ObjectQueue.IsEmpty(sizeof(InstanceID)))
            return false;
    }
    return !(hooks.proceduralHasPendingWork && hooks.proceduralHasPendingWork());
}

void LoadOperation::IntegrateMainThread()
{
    m_ObjectQueue.ReleaseBlocks();
    m_UploadQueue.ReleaseBlocks();
}

LoadResourceOperation* CreateLoadResourceOperation(const char* path)
{
    LoadResourceOperation* operation = NewWithLabel(LoadResourceOperation, kMemFile, kMemFile);
    if (s_CollectResourceIDs)
        s_CollectResourceIDs(path ? path : "", operation->GetInstanceIDs());
    GetPreloadOperationQueue().AddOperation(operation);
    return operation;
}
