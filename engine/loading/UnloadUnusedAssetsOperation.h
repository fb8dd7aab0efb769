#pragma once
// Frees what nothing uses any more: on the preload thread it closes the
// serialized files that may be closed; on the main thread it runs the
// unused-asset collector. The preload thread waits after performing it until
// the collector has run, so no later load overlaps the collection.
#include "engine/loading/PreloadOperationQueue.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemoryLabel label, int argument) : PreloadManagerOperation(label), m_Argument(argument)
    {
    }
    void Perform() override;
    bool IntegrateTimeSliced(int) override { return true; }
    void IntegrateMainThread() override;
    bool CanContinueBeforeIntegration() override { return false; }

private:
    int m_Argument;
};

// Builds and queues the operation; the caller holds the creator's reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int argument);
