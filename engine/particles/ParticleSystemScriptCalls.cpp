/*
 * Lets scripts stop a particle system: registration binds the managed Stop signature to a function
 * that resolves the script object, syncs the system's jobs and then stops it.
 */
#include "engine/particles/ParticleSystemScriptCalls.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
// A null or destroyed system raises before anything changes.
void ParticleSystem_Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    ParticleSystem* system = dynamic_object_cast<ParticleSystem>(GetNativeObjectOrThrow(&self));
    if (system == nullptr)
        RaiseNullReferenceException("%s", "");
    // Jobs work on the system's state, so they are synced before the stop changes it.
    system->SyncJobs(true);
    system->StopWithChildren(withChildren, stopBehavior);
}
} // namespace

void RegisterParticleSystemInternalCalls()
{
    RegisterInternalCall("OrvexEngine.ParticleSystem::Stop(System.Boolean,OrvexEngine.ParticleSystemStopBehavior)",
                         reinterpret_cast<const void*>(&ParticleSystem_Stop));
}
