// The script side of audio filters: which behaviours filter audio, and the
// call of their "OnAudioFilterRead" with the block as a managed float array.
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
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
// A behaviour filters audio when its script has the method in the OnAudioFilterRead slot; one that
// is not a NovaBehaviour does not.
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

// Copies the block into the shared managed array, lets the script change it there and copies it
// back. False means the samples were left as they came in. count is a number of floats, so 2048
// moves 8192 bytes each way.
bool InvokeFilterRead(Behaviour* behaviour, float* samples, int count, int channels)
{
    auto* nova = dynamic_object_cast<NovaBehaviour>(behaviour);
    ScriptingObjectPtr instance = nova ? nova->GetInstance() : nullptr;
    ScriptingMethodPtr method = nova ? nova->GetMethod(kSlotOnAudioFilterRead) : nullptr;
    ScriptSampleBuffers* buffers = GetScriptSampleBuffers();
    // Covers a behaviour without a live script instance or method, an empty block and missing
    // buffers before the lock is taken.
    if (!instance || !method || count <= 0 || !buffers)
        return false;
    // The filter array the scripts see, under the filter lock while in use.
    std::lock_guard<std::recursive_mutex> lock(buffers->GetFilterLock());
    ScriptingArrayPtr array = buffers->GetFilterBuffer(count);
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
    // After an exception the array may be half written, so it is dropped and the caller's samples
    // stay unfiltered.
    if (exception)
        return false;
    std::memcpy(samples, data, size_t(count) * sizeof(float));
    return true;
}

// The behaviour side of filters: its life cycle asks for, bypasses and frees
// the filter through these.
AudioCustomFilter* GetBehaviourFilter(NovaBehaviour& behaviour, bool create)
{
    return GetAudioCustomFilter(&behaviour, create);
}

// With create false this is a pure query that may return null.
AudioKit::DSP* GetFilterDSP(AudioCustomFilter& filter, bool create)
{
    return create ? filter.GetDSP() : filter.GetDSPIfExists();
}

// A filter without a DSP is left without one; the bypass is not remembered for later here.
void SetFilterBypass(AudioCustomFilter& filter, bool bypass)
{
    if (AudioKit::DSP* dsp = filter.GetDSPIfExists())
        dsp->setBypass(bypass);
}

void ReleaseBehaviourFilter(NovaBehaviour& behaviour)
{
    DestroyAudioCustomFilter(&behaviour);
}

// The managed audio settings hear of the manager's update, of configuration
// changes and of every source that starts. Each call goes through the audio
// module's table of managed handles; without a running scripting runtime
// (tools, native-only tests) there is nobody to tell.
ScriptingMethodPtr AudioSettingsMethod(ScriptingMethodPtr AudioModuleClassHandles::*entry)
{
    if (!IsScriptingRuntimeInitialized())
        return nullptr;
    // The member pointer picks the handle from the table, so the notifiers below share this one
    // check of the runtime.
    return GetAudioModuleClassHandles().*entry;
}

void InvokeOnAudioManagerUpdate()
{
    // A null method, from a missing runtime or an empty table entry, skips the call silently.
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
        // The exception is taken here and goes no further, so a failing script handler does not
        // disturb the caller.
        call.Invoke(&exception);
    }
}

// The source must not be null: its wrapper is created if needed and its instance ID is read.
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
// for samples, through the PCM-read array under its lock.

struct AttachedThread
{
    // Keeps the constructor's decision, so the destructor detaches exactly when an attach took
    // place, even if the root domain has changed since.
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

// Fills buffer with count floats from the clip's managed reader. On false the buffer has not been
// written, and the caller decides what to play.
bool ReadClipPCM(AudioClip* clip, float* buffer, uint32_t count)
{
    if (!IsScriptingRuntimeInitialized() || count == 0)
        return false;
    ScriptingMethodPtr method = GetAudioModuleClassHandles().audioClip_InvokePCMReaderCallback_Internal;
    if (!method)
        return false;
    // Must come before the managed array and wrapper are touched. Being declared before the lock,
    // it is destroyed after it, so the thread detaches once the lock is free.
    AttachedThread thread;
    ScriptSampleBuffers* buffers = GetScriptSampleBuffers();
    if (!buffers)
        return false;
    std::lock_guard<std::recursive_mutex> lock(buffers->GetPCMReadLock());
    ScriptingArrayPtr array = buffers->GetPCMReadBuffer(int32_t(count));
    if (!array)
        return false;
    float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    // The array is reused between reads, so samples the script does not write come out as silence
    // instead of an earlier read's data.
    std::memset(data, 0, size_t(count) * sizeof(float));
    ManagedCall call(GetOrCreateScriptingWrapper(clip), method);
    call.AddArray(array);
    call.SetContextInstanceID(clip->GetInstanceID());
    call.SetLogExceptions(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception)
        return false;
    // Still under the lock, because the next read on another thread would reuse the same array.
    std::memcpy(buffer, data, size_t(count) * sizeof(float));
    return true;
}

// Passes the new position to the clip's managed callback. No sample array is involved, so it
// attaches the thread but takes no PCM-read lock.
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

// Connects the functions above, which are private to this file, to the audio and behaviour code
// through function pointers. Clips, manager, sources and filters reach scripts by these hooks, so
// this has to run before their script callbacks are expected. Calling it again stores the same
// functions.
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
    // Filled completely before it is handed over, so the behaviour side receives its four hooks in
    // one call.
    NovaAudioFilterHooks behaviourHooks;
    behaviourHooks.getFilter = &GetBehaviourFilter;
    behaviourHooks.getFilterDSP = &GetFilterDSP;
    behaviourHooks.setBypass = &SetFilterBypass;
    behaviourHooks.releaseFilter = &ReleaseBehaviourFilter;
    SetNovaAudioFilterHooks(behaviourHooks);
}
