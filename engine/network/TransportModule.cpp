/*
 * Keeps the process's transport pointer in a file-local variable and registers its clean-up
 * through a static object. The pause notice reads the same pointer, so it logs only while a
 * manager is set and its running flag is true.
 */
#include "engine/network/TransportModule.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
TransportManager* s_Transport = nullptr;

RegisterRuntimeInitializeAndCleanup s_TransportRegistration(nullptr, &CleanupTransportModule, 0, nullptr);
} // namespace

TransportManager* GetTransportManager()
{
    return s_Transport;
}

void SetTransportManager(TransportManager* manager)
{
    s_Transport = manager;
}

void CleanupTransportModule(void*)
{
    if (s_Transport == nullptr)
        return;
    // The hooks go before the manager is destroyed, so none of them can lead into a freed
    // transport.
    gFrameSteps.sparePostFixedStep72 = nullptr;
    SetTransportInterface(nullptr);
    GetEngineEventCallbacks().playerPauseChanged().Unregister(&TransportPauseNotice);
    TransportManager::Destroy(s_Transport);
    s_Transport = nullptr;
}

void TransportPauseNotice(bool paused)
{
    if (paused && s_Transport && s_Transport->running)
        LogString("Network layer will still work after application suspends");
}
