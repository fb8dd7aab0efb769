/*
 * Runs script code on blocks of audio by pairing a behaviour with a kit DSP. GetAudioCustomFilter
 * fills a map from behaviour to filter on request, and DestroyAudioCustomFilter, also run by the
 * behaviour's destroy event, empties it. The DSP carries its filter as user data, which leads
 * ReadCallback back to the owner whose script gets the block through one shared buffer under one
 * lock. Around a reset the order matters: bypass states are saved while the units still exist,
 * then the units are released, and the restore makes them again.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "engine/core/memory/MemoryManager.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
const char* const kFile = "Modules/Audio/Public/AudioCustomFilter";

// The filter lock of the script sample buffers: one block at a time goes
// through the buffer the scripts see.
std::recursive_mutex& FilterLock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::vector<float>& FilterBuffer()
{
    // Shared by all filters, so it is used under FilterLock. It grows to the largest block seen
    // and does not shrink.
    static std::vector<float> buffer;
    return buffer;
}

// Holds one filter per behaviour and owns it; the entry and the filter go together in
// DestroyAudioCustomFilter.
std::unordered_map<Behaviour*, AudioCustomFilter*>& Filters()
{
    static std::unordered_map<Behaviour*, AudioCustomFilter*> map;
    return map;
}

void OnBehaviourEvent(void*, Object* object, int32_t code)
{
    // Without this the map would keep a key to a destroyed behaviour, and the filter an owner that
    // is gone.
    if (code == kObjectWillDestroyEvent)
        DestroyAudioCustomFilter(static_cast<Behaviour*>(object));
}
} // namespace

AudioScriptFilterHooks& GetAudioScriptFilterHooks()
{
    static AudioScriptFilterHooks hooks;
    return hooks;
}

AudioCustomFilter::AudioCustomFilter(Behaviour* owner) : m_Owner(owner)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Does nothing while audio is disabled or the kit system is absent. m_DSP stays null then, as it
// does when creation fails, and the next GetDSP call tries again.
void AudioCustomFilter::CreateDSP()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !m->GetFMODSystem())
        return;
    if (!m_DSP)
    {
        AudioKit::DSPDescription desc{};
        desc.channels = 0;
        desc.read = &AudioCustomFilter::ReadCallback;
        // ReadCallback is static; this pointer is how it finds its filter.
        desc.userdata = this;
        if (ReportKitResult(m->GetFMODSystem()->createDSP(&desc, &m_DSP), kFile, __LINE__,
                            "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)"))
            m_DSP->setBypass(true); // a new filter waits for its behaviour to enable it
        else
            m_DSP = nullptr;
    }
    AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
    m_Domain = hooks.rootDomain ? hooks.rootDomain() : nullptr;
}

AudioKit::DSP* AudioCustomFilter::GetDSP()
{
    if (!m_DSP)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // Makes a second call harmless, so the destructor may run after the units were already
    // released.
    if (!m_DSP)
        return;
    if (m_OwningSource)
        m_OwningSource->Stop(true);
    ReportKitResult(m_DSP->release(), kFile, __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

AudioKit::Result AudioCustomFilter::ReadCallback(AudioKit::DSPState* state, float* in, float* out, unsigned length,
                                                 int inChannels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    auto* filter = static_cast<AudioCustomFilter*>(user);
    // With no owner, or a disabled one, the callback returns before it touches the output or the
    // script.
    if (!filter || !filter->m_Owner || !filter->m_Owner->GetEnabled())
        return AudioKit::kOK;
    AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
    filter->m_InCallback = true;
    if (hooks.attachThread)
        hooks.attachThread(filter->m_Domain);
    {
        // Held across the script call as well, because the script works directly in the shared
        // buffer; filters on different threads take turns.
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        // Samples, not frames: 1024 frames of 2 channels make 2048 floats. The buffer may be
        // longer than that, so the script is given the count.
        size_t n = size_t(length) * size_t(inChannels);
        std::vector<float>& buffer = FilterBuffer();
        if (buffer.size() < n)
            buffer.resize(n);
        std::memcpy(buffer.data(), in, n * sizeof(float));
        // A script that raised leaves the output as it was.
        if (hooks.invokeFilterRead && hooks.invokeFilterRead(filter->m_Owner, buffer.data(), int(n), inChannels))
            std::memcpy(out, buffer.data(), n * sizeof(float));
    }
    if (hooks.detachThread)
        hooks.detachThread();
    filter->m_InCallback = false;
    return AudioKit::kOK;
}

// An existing filter is returned whatever the value of create and even if the behaviour is now
// inactive; the conditions below apply to making a new one.
AudioCustomFilter* GetAudioCustomFilter(Behaviour* behaviour, bool create)
{
    if (!behaviour)
        return nullptr;
    auto it = Filters().find(behaviour);
    if (it != Filters().end())
        return it->second;
    if (!create)
        return nullptr;
    AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !hooks.hasFilterRead || !hooks.hasFilterRead(behaviour) || !behaviour->IsActive())
        return nullptr;
    auto* filter = NewWithLabel(AudioCustomFilter, kMemNewDelete, behaviour);
    Filters()[behaviour] = filter;
    behaviour->AddEvent(&OnBehaviourEvent, nullptr);
    // The behaviour's enabled state decides whether the filter runs.
    if (filter->m_DSP)
        filter->m_DSP->setBypass(!behaviour->GetEnabled());
    return filter;
}

void DestroyAudioCustomFilter(Behaviour* behaviour)
{
    auto it = Filters().find(behaviour);
    if (it == Filters().end())
        return;
    AudioCustomFilter* filter = it->second;
    // The entry goes before the delete, because the destructor may stop a playing source, and a
    // lookup during that time should find no filter and not one half torn down.
    Filters().erase(it);
    behaviour->RemoveEvent(&OnBehaviourEvent, nullptr);
    DeleteWithLabel(filter, kMemNewDelete);
}

void ReleaseAudioCustomFilterUnits()
{
    for (auto& entry : Filters())
        entry.second->Cleanup();
}

void SaveAudioCustomFilterBypassStates()
{
    for (auto& entry : Filters())
    {
        // Asks for the existing unit because GetDSP would create one just to read its bypass.
        AudioKit::DSP* dsp = entry.second->GetDSPIfExists();
        if (!dsp)
            continue;
        void* user = nullptr;
        if (!ReportKitResult(dsp->getUserData(&user), kFile, __LINE__,
                             "result = dsp->getUserData((void**)&customFilter)") ||
            !user)
            continue;
        auto* customFilter = static_cast<AudioCustomFilter*>(user);
        ReportKitResult(dsp->getBypass(&customFilter->m_SavedBypassState), kFile, __LINE__,
                        "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
    }
}

void RestoreAudioCustomFilterBypassStates()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Behaviour::s_TypeRecord, behaviours, false);
    for (Object* o : behaviours)
    {
        auto* behaviour = static_cast<Behaviour*>(o);
        // Has to be read before the next call, which may create the filter and so make the answer
        // true in any case.
        bool existed = GetAudioCustomFilter(behaviour, false) != nullptr;
        AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, true);
        AudioKit::DSP* dsp = filter ? filter->GetDSP() : nullptr;
        if (!dsp)
            continue;
        void* user = nullptr;
        AudioKit::Result result = dsp->getUserData(&user);
        auto* customFilter = static_cast<AudioCustomFilter*>(user);
        // A filter made just now has no saved state, only the default false, which would let it
        // run for a disabled behaviour. It follows the enabled state instead.
        if (!ReportKitResult(result, kFile, __LINE__, "result = dsp->getUserData((void**)&customFilter)") ||
            !customFilter || !existed)
            ReportKitResult(dsp->setBypass(!behaviour->GetEnabled()), kFile, __LINE__,
                            "dsp->setBypass(!behaviour->GetEnabled())");
        else
            ReportKitResult(dsp->setBypass(customFilter->m_SavedBypassState), kFile, __LINE__,
                            "dsp->setBypass(customFilter->m_SavedBypassState)");
    }
}
