// The script side of audio filters: which behaviours filter audio, and the
// call of their "OnAudioFilterRead" with the block as a managed float array.
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

#include <cstring>

namespace
{
bool HasFilterRead(Behaviour* behaviour)
{
    auto* nova = dynamic_object_cast<NovaBehaviour>(behaviour);
    return nova && nova->GetMethod(kSlotOnAudioFilterRead) != nullptr;
}

void* RootDomain()
{
    return ScriptingGetRootDomain();
}

void Attach(void* domain)
{
    ScriptingAttachCurrentThread(static_cast<ScriptingDomainPtr>(domain));
}

void Detach()
{
    ScriptingDetachCurrentThread();
}

// The managed array the scripts see, kept strongly between blocks and remade
// only when the block size changes.
ScriptingObjectHandle s_FilterArray;
size_t s_FilterArrayLength = 0;

bool InvokeFilterRead(Behaviour* behaviour, float* samples, int count, int channels)
{
    auto* nova = dynamic_object_cast<NovaBehaviour>(behaviour);
    ScriptingObjectPtr instance = nova ? nova->GetInstance() : nullptr;
    ScriptingMethodPtr method = nova ? nova->GetMethod(kSlotOnAudioFilterRead) : nullptr;
    if (!instance || !method || count <= 0)
        return false;
    if (s_FilterArrayLength != size_t(count) || !s_FilterArray.Target())
    {
        s_FilterArray.Release();
        ScriptingArrayPtr fresh = ScriptingArrayNew(GetCommonScriptingClasses().single, sizeof(float), size_t(count));
        s_FilterArray.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(fresh));
        s_FilterArrayLength = size_t(count);
    }
    auto array = reinterpret_cast<ScriptingArrayPtr>(s_FilterArray.Target());
    if (!array)
        return false;
    float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    std::memcpy(data, samples, size_t(count) * sizeof(float));
    ManagedCall call(instance, method);
    call.AddArray(array);
    call.AddInt(channels);
    call.SetContextInstanceID(behaviour->GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception)
        return false;
    std::memcpy(samples, data, size_t(count) * sizeof(float));
    return true;
}
} // namespace

void InstallAudioScriptFilterHooks()
{
    AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
    hooks.hasFilterRead = &HasFilterRead;
    hooks.rootDomain = &RootDomain;
    hooks.attachThread = &Attach;
    hooks.detachThread = &Detach;
    hooks.invokeFilterRead = &InvokeFilterRead;
}
