#pragma once
// A loading operation for a list of objects: the preload thread reads them
// from their files; the main thread integrates them a few at a time, heavy
// assets (textures, meshes, audio and animation clips) as soon as each is
// read, textures only once their pixel upload has finished.
#include "engine/core/containers/dynamic_array.h"
#include "engine/loading/IntegrationQueue.h"
#include "engine/loading/PreloadOperationQueue.h"

struct LoadProgress;

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemoryLabel label);
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    dynamic_array<InstanceID>& GetInstanceIDs() { return m_InstanceIDs; }
    void SetKeepOrder(bool keep) { m_KeepOrder = keep; }

    // The per-object callback of a batch load (preload thread): heavy assets
    // join the queues at once.
    static void ObjectLoadedCallback(Object* object, void* operation);

    struct UploadEntry
    {
        void* record;
        uint64_t ticket;
        InstanceID instanceID;
        int32_t padding;
    };
    static_assert(sizeof(UploadEntry) == 24, "upload entries are 24 bytes");

protected:
    // A progress record for this operation's batch loads.
    void PrepareProgress(LoadProgress& progress, float total);
    void QueueRemainingLoadedObjects();

    dynamic_array<InstanceID> m_InstanceIDs;
    bool m_KeepOrder = true;
    IntegrationQueue m_ObjectQueue;
    IntegrationQueue m_UploadQueue;
};

class LoadResourceOperation : public LoadOperation
{
public:
    explicit LoadResourceOperation(MemoryLabel label) : LoadOperation(label) { m_KeepOrder = false; }
};

// The resource container's part of an asynchronous resource load: appends the
// ids of the entries for `path` (every entry when it is empty) with their
// dependent assets, each once. Filled by the resource manager.
typedef void (*CollectResourceIDsFunction)(const char* path, dynamic_array<InstanceID>& out);
void SetCollectResourceIDsFunction(CollectResourceIDsFunction function);

// Builds and queues a resource load; the caller holds the creator's reference.
LoadResourceOperation* CreateLoadResourceOperation(const char* path);
