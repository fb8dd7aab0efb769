// The script side of audio filters: which behaviours filter audio, and the
// call of their "OnAudioFilterRead" with the block as a managed float array.
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

#include <cstring>
#include <mutex>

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

// The managed audio settings hear of the manager's update, of configuration
// changes and of every source that starts. Each call goes through the audio
// module's table of managed handles; without a running scripting runtime
// (tools, native-only tests) there is nobody to tell.
ScriptingMethodPtr AudioSettingsMethod(ScriptingMethodPtr AudioModuleClassHandles::*entry)
{
    if (!IsScriptingRuntimeInitialized())
        return nullptr;
    return GetAudioModuleClassHandles().*entry;
}

void InvokeOnAudioManagerUpdate()
{
    if (ScriptingMethodPtr method =
            AudioSettingsMethod(&AudioModuleClassHandles::audioSettings_InvokeOnAudioManagerUpdate))
    {
        ManagedCall call(method);
        call.SetLogExceptions(true);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (ScriptingMethodPtr method =
            AudioSettingsMethod(&AudioModuleClassHandles::audioSettings_InvokeOnAudioConfigurationChanged))
    {
        ManagedCall call(method);
        call.AddBool(deviceWasChanged);
        call.SetLogExceptions(true);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
}

void InvokeOnAudioSourcePlay(AudioSource* source)
{
    if (ScriptingMethodPtr method =
            AudioSettingsMethod(&AudioModuleClassHandles::audioSettings_InvokeOnAudioSourcePlay))
    {
        ManagedCall call(method);
        call.AddObject(GetOrCreateScriptingWrapper(source));
        call.SetContextInstanceID(source->GetInstanceID());
        call.SetLogExceptions(true);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
}

// Script-fed clips: the kit's stream thread asks the clip's managed callbacks
// for samples. The managed array is shared between reads and used only under
// the PCM-read lock.
std::mutex s_PCMReadLock;
ScriptingObjectHandle s_PCMReadArray;
size_t s_PCMReadArrayLength = 0;

struct AttachedThread
{
    bool attached;
    AttachedThread() : attached(ScriptingGetRootDomain() != nullptr)
    {
        if (attached)
            ScriptingAttachCurrentThread(ScriptingGetRootDomain());
    }
    ~AttachedThread()
    {
        if (attached)
            ScriptingDetachCurrentThread();
    }
};

bool ReadClipPCM(AudioClip* clip, float* buffer, uint32_t count)
{
    if (!IsScriptingRuntimeInitialized() || count == 0)
        return false;
    ScriptingMethodPtr method = GetAudioModuleClassHandles().audioClip_InvokePCMReaderCallback_Internal;
    if (!method)
        return false;
    AttachedThread thread;
    std::lock_guard<std::mutex> lock(s_PCMReadLock);
    if (s_PCMReadArrayLength != count || !s_PCMReadArray.Target())
    {
        s_PCMReadArray.Release();
        ScriptingArrayPtr fresh = ScriptingArrayNew(GetCommonScriptingClasses().single, sizeof(float), count);
        s_PCMReadArray.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(fresh));
        s_PCMReadArrayLength = count;
    }
    auto array = reinterpret_cast<ScriptingArrayPtr>(s_PCMReadArray.Target());
    if (!array)
        return false;
    float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    std::memset(data, 0, size_t(count) * sizeof(float));
    ManagedCall call(GetOrCreateScriptingWrapper(clip), method);
    call.AddArray(array);
    call.SetContextInstanceID(clip->GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception)
        return false;
    std::memcpy(buffer, data, size_t(count) * sizeof(float));
    return true;
}

void SetClipPCMPosition(AudioClip* clip, int32_t position)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetAudioModuleClassHandles().audioClip_InvokePCMSetPositionCallback_Internal;
    if (!method)
        return;
    AttachedThread thread;
    ManagedCall call(GetOrCreateScriptingWrapper(clip), method);
    call.AddInt(position);
    call.SetContextInstanceID(clip->GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}
} // namespace

void InstallAudioScriptFilterHooks()
{
    GetAudioClipScriptHooks().readPCM = &ReadClipPCM;
    GetAudioClipScriptHooks().setPosition = &SetClipPCMPosition;
    AudioManager::s_InvokeOnAudioManagerUpdate = &InvokeOnAudioManagerUpdate;
    AudioManager::s_InvokeOnAudioConfigurationChanged = &InvokeOnAudioConfigurationChanged;
    AudioSource::s_InvokeOnAudioSourcePlay = &InvokeOnAudioSourcePlay;
    AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
    hooks.hasFilterRead = &HasFilterRead;
    hooks.rootDomain = &RootDomain;
    hooks.attachThread = &Attach;
    hooks.detachThread = &Detach;
    hooks.invokeFilterRead = &InvokeFilterRead;
}
