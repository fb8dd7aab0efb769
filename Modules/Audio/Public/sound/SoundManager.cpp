// Sound instances, handles and the sound manager's lists and per-frame work.
#include "Modules/Audio/Public/sound/SoundManager.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
const char* const kFile = "Modules/Audio/Public/sound/SoundManager";
// Set by the manager's constructor and cleared by its destructor. Code that can run while no
// manager exists loads it directly and tests for null instead of calling GetSoundManager, which
// also checks the thread.
std::atomic<SoundManager*> s_SoundManager{nullptr};

uint32_t TagOf(const char* text)
{
    return ~ComputeCrc32(text, std::strlen(text));
}

// Running out of channels and "not ready" are logged as warnings, other results as errors. A kOK
// result that came with a null channel also lands in the error branch.
void ReportPlayFailure(AudioKit::Result r, int32_t clipID)
{
    char message[512];
    if (r == AudioKit::kErrChannelAlloc)
        LogReport("Ran out of virtual channels. Sound will not be played.", 0, "", 0, kLogModeScriptingWarning, clipID);
    else if (r == AudioKit::kErrNotReady)
    {
        std::snprintf(message, sizeof(message), "Streaming system overload -- deferring playback. FMOD Error: %s",
                      AudioKit::ResultText(r));
        LogReport(message, 0, "", 0, kLogModeScriptingWarning, clipID);
    }
    else
    {
        std::snprintf(message, sizeof(message), "Sound could not be played. FMOD Error: %s", AudioKit::ResultText(r));
        LogReport(message, 0, "", 0, kLogModeError, clipID);
    }
}

// Gives log messages a clip to point at; 0 when the sound has no clip or the clip's weak block has
// been emptied.
int32_t ClipID(SoundHandle::Instance* instance)
{
    SampleClip* clip = instance->GetClip();
    return clip ? clip->GetInstanceID() : 0;
}
} // namespace

// The tag is a hash of this exact text, so the strings of the two specialisations must differ for
// the tags to tell the two kinds of user data apart.
template <> const char* SoundUserDataGeneric<SoundHandle::Instance>::GetUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}
template <> uint32_t SoundUserDataGeneric<SoundHandle::Instance>::GetTag()
{
    // Hashed on the first call only; later calls return the stored value.
    static const uint32_t tag = TagOf(GetUserDataString());
    return tag;
}
template <> const char* SoundUserDataGeneric<SoundChannelInstance>::GetUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}
template <> uint32_t SoundUserDataGeneric<SoundChannelInstance>::GetTag()
{
    static const uint32_t tag = TagOf(GetUserDataString());
    return tag;
}

SoundManager* GetSoundManager()
{
    CheckAudioMainThread("SoundManager *GetSoundManager()");
    return s_SoundManager.load();
}

void SetSoundManager(SoundManager* manager)
{
    s_SoundManager.store(manager);
}

// ---- SoundHandle -------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    // A disposed instance has given up its block, so a handle built from it is simply empty.
    if (instance && instance->m_Block)
    {
        m_Block = instance->m_Block;
        m_Block->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Block(other.m_Block)
{
    if (m_Block)
        m_Block->AddRef();
}

// Handles share a counted block that points at the instance. Dropping the old reference can queue
// the old sound for disposal, so the handle is fully switched over before that check runs.
SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    if (m_Block == other.m_Block)
        return *this;
    // The new block gains its reference before the old one loses its own, so the count of the
    // block being adopted cannot fall to zero on the way.
    if (other.m_Block)
        other.m_Block->AddRef();
    WeakPtrBlock<Instance>* old = m_Block;
    // Read before Release, since the block may be gone afterwards.
    Instance* oldInstance = old ? old->Get() : nullptr;
    m_Block = other.m_Block;
    if (old)
        old->Release();
    if (oldInstance)
        oldInstance->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle()
{
    Drop();
}

void SoundHandle::Drop()
{
    // The member is cleared before the reference goes, so the handle already reads as empty if
    // disposal follows from here.
    WeakPtrBlock<Instance>* old = m_Block;
    if (!old)
        return;
    Instance* instance = old->Get();
    m_Block = nullptr;
    old->Release();
    if (instance)
        instance->ReleaseIfNotReferenced();
}

// Null both for an empty handle and for one whose sound was disposed, because disposal clears the
// object in the shared block. Callers must test the result each time rather than keep the pointer.
SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Block ? m_Block->Get() : nullptr;
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    Instance* i = GetInstance();
    return i ? i->GetLoadState() : kNone;
}

float SoundHandle::GetLengthMS() const
{
    Instance* i = GetInstance();
    return i ? i->GetLengthMS() : 0.0f;
}

void SoundHandle::Release()
{
    *this = SoundHandle();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* i = GetInstance();
    if (!i || i->m_LoadState == kFailed)
        return SoundChannel();
    // The handle passes itself by reference because a stream that is already playing replaces it
    // with a handle to a newly opened instance.
    return i->CreateChannel(*this, paused);
}

// ---- SoundHandle::Instance -------------------------------------------------------

SoundHandle::Instance::Instance() : m_Resource()
{
    // The instance owns one reference to its block. A count of 1 therefore means no handle is
    // left, which is what ReleaseIfNotReferenced tests.
    m_Block = WeakPtrBlock<Instance>::Create(this);
}

// Releases only the clip reference. The block and the kit sounds must already have been given up,
// by DestroyInstance or by the failure path of CreateSoundInstance.
SoundHandle::Instance::~Instance()
{
    if (m_ClipRef)
        m_ClipRef->Release();
}

SampleClip* SoundHandle::Instance::GetClip() const
{
    return m_ClipRef ? static_cast<SampleClip*>(m_ClipRef->GetObject()) : nullptr;
}

// Returns 0 until loading has finished. The float holds whole milliseconds exactly up to 16777216,
// about 4.6 hours; longer sounds are rounded.
float SoundHandle::Instance::GetLengthMS() const
{
    if (m_LoadState != kLoaded || !m_Sound)
        return 0.0f;
    unsigned length = 0;
    if (!ReportKitResult(m_Sound->getLength(&length, AudioKit::kTimeUnitMS), kFile, __LINE__,
                         "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)"))
        return 0.0f;
    return float(length);
}

// The ring is circular and a lone instance points at itself, so unlinking twice does no harm. That
// matters because Dispose unlinks and DestroyInstance unlinks again later.
void SoundHandle::Instance::UnlinkFromStreamRing()
{
    m_StreamPrev->m_StreamNext = m_StreamNext;
    m_StreamNext->m_StreamPrev = m_StreamPrev;
    m_StreamPrev = m_StreamNext = this;
}

// Creates the wrapper for one voice. A loaded sound is started at once; one still loading gets its
// wrapper queued in m_PendingPlays for StartPendingPlays. The wrapper also goes into m_Channels,
// so disposing the sound can find and stop it before it has a kit channel.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    if (m_LoadState == kFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        LogReport("Error: Trying to play disposed sound!\n", 0, "", 0, kLogModeError, ClipID(this));
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (IsStream() && !m_Channels.empty())
    {
        // A stream plays once per instance: a second play opens its own.
        SoundHandle h = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, GetClip(), true);
        Instance* n = h.GetInstance();
        if (!n)
            return SoundChannel();
        // Splices the new instance in right after this one: a ring of A, B becomes A, n, B. The
        // order of the four assignments matters, since m_StreamNext must still name B when B's
        // back link is set.
        n->UnlinkFromStreamRing();
        n->m_StreamNext = m_StreamNext;
        n->m_StreamPrev = this;
        m_StreamNext->m_StreamPrev = n;
        m_StreamNext = n;
        if (n->m_LoadState == kFailed)
        {
            manager->DisposeSound(n);
            return SoundChannel();
        }
        // The caller's handle now refers to the new stream, so later calls through it reach the
        // instance that is playing.
        handle = h;
        // The new instance has no channels yet, so this nested call skips the stream branch and
        // starts the sound directly.
        if (n->m_LoadState == kLoaded)
            return n->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        n->m_PendingPlays.push_back(channel->m_PendingNode);
        n->m_Channels.push_back(channel->m_InstanceNode);
        return channel;
    }
    if (m_LoadState == kLoaded)
    {
        SoundChannel channel = SoundChannel::Create(handle, paused);
        AudioKit::Channel* kitChannel = nullptr;
        // Always started paused in the kit. SetFMODChannel can then apply the buffered parameters
        // before anything is heard, and the caller's own paused flag lives in the wrapper.
        AudioKit::Result r = manager->GetSystem()->playSound(AudioKit::kChannelFree, m_Sound, true, &kitChannel);
        if (r == AudioKit::kOK && kitChannel)
        {
            channel->SetFMODChannel(kitChannel);
            m_Channels.push_back(channel->m_InstanceNode);
            return channel;
        }
        ReportPlayFailure(r, ClipID(this));
        if (r == AudioKit::kErrNotReady)
        {
            m_PendingPlays.push_back(channel->m_PendingNode);
            m_Channels.push_back(channel->m_InstanceNode);
            return channel;
        }
        // The wrapper was put in neither of the instance's lists, so it is destroyed here and the
        // caller gets an empty channel.
        SoundChannelInstance::DestroyAndFree(channel.GetInstance());
        return SoundChannel();
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    m_PendingPlays.push_back(channel->m_PendingNode);
    m_Channels.push_back(channel->m_InstanceNode);
    return channel;
}

// Takes at most one step per call. A container that opens in one Update moves to kLoadingSound,
// and its subsound is polled in the next Update at the earliest, so such a sound needs two or more
// passes to become kLoaded.
void SoundHandle::Instance::UpdateLoadState()
{
    AudioKit::OpenState state;
    switch (m_LoadState)
    {
    case kLoadingContainer:
        // A failed query leaves the state as it is, so the next Update asks again.
        if (!m_FSB || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != AudioKit::kOK)
            return;
        if (state == AudioKit::kOpenReady)
        {
            m_Sound = GetSubSoundAt(m_FSB, m_SubsoundIndex);
            if (m_Sound)
                m_LoadState = kLoadingSound;
            else
            {
                // With no subsound the opened object is itself the sound. Moving it out of m_FSB
                // keeps a single owner, because DestroyInstance releases m_FSB if set and m_Sound
                // otherwise.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoaded;
                ReportKitResult(m_Sound->setUserData(&m_UserData), kFile, __LINE__,
                                "m_Sound->setUserData(&m_UserData)");
            }
        }
        else if (state == AudioKit::kOpenError)
            m_LoadState = kFailed;
        return;
    case kLoadingSound:
        if (!m_Sound || m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != AudioKit::kOK)
            return;
        if (state == AudioKit::kOpenReady)
        {
            // The user data given at creation went to the container. The subsound is a separate
            // kit object and needs its own.
            ReportKitResult(m_Sound->setUserData(&m_UserData), kFile, __LINE__, "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoaded;
        }
        else if (state == AudioKit::kOpenError)
            m_LoadState = kFailed;
        return;
    default:
        return;
    }
}

// A count of 1 is the instance's own reference, so no handle remains. Sounds still loading are
// left alone; only settled ones are queued, and the actual destruction happens later in
// SoundManager::Update.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    if (m_Block && m_Block->GetRefCount() == 1 && (m_LoadState == kLoaded || m_LoadState == kFailed))
        if (SoundManager* m = s_SoundManager.load())
            m->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    // Keeps the count at 2 or more while voices are stopped, so a handle dropped during Stop does
    // not trigger ReleaseIfNotReferenced halfway through. When it goes out of scope the block is
    // already empty, so it triggers nothing either.
    SoundHandle self(this);
    while (AudioListNode<SoundChannelInstance>* n = m_Channels.first())
    {
        SoundChannelInstance* c = n->owner;
        // The node lives inside the wrapper, which Stop may destroy. Unlinking first also
        // guarantees that the loop moves on.
        n->Unlink();
        c->Stop();
    }
    if (m_Block)
    {
        // Every remaining handle sees null from here on, although the instance itself lives until
        // the manager destroys it.
        m_Block->ClearObject();
        WeakPtrBlock<Instance>* b = m_Block;
        m_Block = nullptr;
        b->Release();
    }
    UnlinkFromStreamRing();
    if (SoundManager* m = s_SoundManager.load())
        m->DisposeSound(this);
}

// ---- free functions ------------------------------------------------------------

AudioKit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                     AudioKit::CreateSoundExInfo* exinfo)
{
    // On success the caller receives a raw instance that is in no manager list and whose kit sound
    // sits in m_FSB. It must go through IntegrateFMODSound to be tracked, polled and eventually
    // destroyed.
    if (!out)
        return AudioKit::kErrInvalidParam;
    *out = nullptr;
    SoundManager* manager = s_SoundManager.load();
    if (!manager)
        return AudioKit::kErrUninitialized;
    AudioKit::CreateSoundExInfo local{};
    if (!exinfo)
    {
        local.cbsize = sizeof(local);
        local.length = length;
        local.fileoffset = fileOffset;
        if (!(mode & AudioKit::kModeNonBlocking))
            local.suggestedsoundtype = AudioKit::kTypeContainer;
        exinfo = &local;
    }
    auto* instance = NewWithLabel(SoundHandle::Instance, kMemAudio);
    instance->m_LoadState =
        (mode & AudioKit::kModeNonBlocking) ? SoundHandle::kLoadingContainer : SoundHandle::kLoadingSound;
    instance->m_Mode = mode;
    if (clip)
    {
        instance->m_ClipRef = clip->GetWeakBlock();
        // Balanced by the Release in the instance's destructor.
        instance->m_ClipRef->AddRef();
    }
    // This writes into the caller's struct when one was passed, as does the format retry below.
    // The struct must therefore be writable.
    exinfo->userdata = &instance->m_UserData;
    AudioKit::Sound* sound = nullptr;
    AudioKit::Result r = manager->GetSystem()->createSound(nameOrData, mode, exinfo, &sound);
    // The suggested type was wrong for this data, so the second attempt lets the kit detect the
    // format itself.
    if (r == AudioKit::kErrFormat)
    {
        exinfo->suggestedsoundtype = AudioKit::kTypeUnknown;
        r = manager->GetSystem()->createSound(nameOrData, mode, exinfo, &sound);
    }
    if (r != AudioKit::kOK)
    {
        char message[1024];
        // For memory and user opens nameOrData need not be a string, so it is not printed.
        std::snprintf(message, sizeof(message), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                      (mode & (AudioKit::kModeOpenMemory | AudioKit::kModeOpenUser)) ? "(memory)" : nameOrData,
                      AudioKit::ResultText(r));
        LogReport(message, 0, "", 0, kLogModeError);
        // The destructor does not touch the block, so the instance's own reference is given up by
        // hand.
        if (instance->m_Block)
        {
            instance->m_Block->ClearObject();
            instance->m_Block->Release();
            instance->m_Block = nullptr;
        }
        DeleteWithLabel(instance, kMemAudio);
        return r;
    }
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return AudioKit::kOK;
}

// Null covers a failed query, a container without subsounds and an index the kit rejects. Callers
// take it to mean that the container itself is the sound.
AudioKit::Sound* GetSubSoundAt(AudioKit::Sound* container, int index)
{
    int count = 0;
    if (!ReportKitResult(container->getNumSubSounds(&count), kFile, __LINE__, "sound->getNumSubSounds(&numSubSounds)"))
        return nullptr;
    if (count <= 0)
        return nullptr;
    AudioKit::Sound* sub = nullptr;
    if (container->getSubSound(index, &sub) != AudioKit::kOK)
        return nullptr;
    return sub;
}

// Shifts the loop window 2112 samples later while keeping its span equal to the clip length. A 2
// second clip at 44100 Hz loops from 2112 to 88200 + 2112 = 90312. Other compression formats keep
// their loop points.
void ApplyEncoderDelayLoopPoints(SampleClip* clip, AudioKit::Sound* sound)
{
    if (!clip || !sound || clip->m_CompressionFormat != 7)
        return;
    unsigned end = unsigned(clip->m_Length * float(clip->m_Frequency) + 2112.0f);
    sound->setLoopPoints(2112, AudioKit::kTimeUnitPCM, end, AudioKit::kTimeUnitPCM);
}

// ---- SoundManager ----------------------------------------------------------------

SoundManager::SoundManager(AudioKit::System* system) : m_System(system)
{
    SetSoundManager(this);
    GetEngineEventCallbacks().exitPlayMode().Register(&SoundManager::OnExitPlayModeStatic);
}

// Drains everything before the global pointer is cleared, because handles dropped during the drain
// look the manager up to queue their sounds.
SoundManager::~SoundManager()
{
    GetEngineEventCallbacks().exitPlayMode().Unregister(&SoundManager::OnExitPlayModeStatic);
    // Waits for every pending open to succeed or fail. Each Update moves settled sounds to
    // m_Loaded or m_Disposed, which empties this list.
    while (!m_Loading.empty())
    {
        Update();
        m_System->update();
    }
    while (AudioListNode<SoundHandle::Instance>* n = m_Loaded.first())
        DisposeSound(n->owner);
    FlushDisposedSounds();
    m_Channels.clear();
    m_ModifiedClips.clear();
    // Cleared only if it still names this manager, so a replacement that was installed in the
    // meantime stays in place.
    if (s_SoundManager.load() == this)
        SetSoundManager(nullptr);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsound, uint32_t mode, uint32_t flags,
                                    SampleClip* clip, bool forceNew)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
                         "SampleClip *, bool)");
    if (!forceNew)
        for (auto* n = m_Loaded.root.next; n != &m_Loaded.root; n = n->next)
        {
            SoundHandle::Instance* i = n->owner;
            // Flags and clip are not compared, so a match may carry different ones than requested.
            // Only m_Loaded is searched: a request made while the same sound is loading opens a
            // second instance. Streams are not shared.
            if (i->m_Resource == resource && i->m_SubsoundIndex == subsound && i->m_Mode == mode && !i->IsStream())
                return SoundHandle(i);
        }
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, uint32_t(resource.m_Size),
                            uint32_t(resource.m_Offset), nullptr) != AudioKit::kOK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subsound, SoundHandle::kLoadingContainer);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subsound, SoundHandle::LoadState state)
{
    CheckAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                         "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    // A blocking open has already finished, so the subsound is resolved here and the instance goes
    // straight to m_Loaded without being polled.
    if (state == SoundHandle::kLoadingContainer && !(instance->m_Mode & AudioKit::kModeNonBlocking))
    {
        instance->m_Sound = instance->m_FSB ? GetSubSoundAt(instance->m_FSB, subsound) : nullptr;
        if (!instance->m_Sound)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubsoundIndex = subsound;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound)
        ReportKitResult(instance->m_Sound->setUserData(&instance->m_UserData), kFile, __LINE__,
                        "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (state == SoundHandle::kLoaded)
        m_Loaded.push_back(instance->m_ListNode);
    else
        m_Loading.push_back(instance->m_ListNode);
    if (instance->m_FSB || instance->m_Sound)
        ApplyEncoderDelayLoopPoints(instance->GetClip(), instance->m_FSB ? instance->m_FSB : instance->m_Sound);
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, "
                         "SampleClip *)");
    AudioKit::Sound* s = instance->m_FSB ? instance->m_FSB : instance->m_Sound;
    if (!s)
        return SoundHandle();
    for (auto* n = m_Loaded.root.next; n != &m_Loaded.root; n = n->next)
        if (n->owner->m_LoadState == SoundHandle::kLoaded && n->owner->m_Sound == s)
            return SoundHandle(n->owner);
    // The sound is put back in the container slot so that integration resolves it like a freshly
    // opened one, at once for a blocking mode or by polling otherwise.
    instance->m_FSB = s;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadingContainer);
}

AudioKit::Result SoundManager::CreateSoundInternal(const char* nameOrData, uint32_t mode,
                                                   AudioKit::CreateSoundExInfo* exinfo, SoundHandle& handle,
                                                   uint32_t flags, SampleClip* clip)
{
    CheckAudioMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, "
                         "FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    AudioKit::Result r = CreateSoundInstance(&instance, nameOrData, mode, clip, 0, 0, exinfo);
    if (r != AudioKit::kOK)
    {
        // On failure the caller's handle is emptied, so it does not go on referring to the sound
        // it held before.
        handle.Release();
        return r;
    }
    // The opened object is taken as the sound itself; no subsound lookup is made, and the index is
    // stored as -1.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoaded);
    return AudioKit::kOK;
}

// Only queues the instance; Update destroys it once loading has settled. Repeated calls are
// ignored, and adding the node to m_Disposed takes it out of the loading or loaded list.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance->m_Disposed)
        return;
    m_Disposed.push_back(instance->m_ListNode);
    instance->m_Disposed = true;
}

void SoundManager::StartPendingPlays(SoundHandle::Instance* instance)
{
    for (auto* n = instance->m_PendingPlays.root.next; n != &instance->m_PendingPlays.root;)
    {
        // Read first because Unlink cuts this node out of the list.
        auto* next = n->next;
        SoundChannelInstance* c = n->owner;
        AudioKit::Channel* kitChannel = nullptr;
        AudioKit::Result r = m_System->playSound(AudioKit::kChannelFree, instance->m_Sound, true, &kitChannel);
        if (r == AudioKit::kOK && kitChannel)
        {
            // Leaves only the pending list. The wrapper stays in m_Channels, so it is still
            // stopped with its sound.
            n->Unlink();
            c->SetFMODChannel(kitChannel);
        }
        else
            ReportPlayFailure(r, ClipID(instance));
        n = next;
    }
}

// The order lets a sound that fails to load be queued by the second pass and destroyed by the
// third within one call.
void SoundManager::Update()
{
    CheckAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    for (auto* n = m_Loading.root.next; n != &m_Loading.root;)
    {
        auto* next = n->next;
        SoundHandle::Instance* i = n->owner;
        i->UpdateLoadState();
        if (i->m_LoadState == SoundHandle::kLoaded)
        {
            StartPendingPlays(i);
            m_Loaded.push_back(i->m_ListNode);
        }
        else if (i->m_LoadState == SoundHandle::kFailed)
            DisposeSound(i);
        n = next;
    }
    for (auto* n = m_Disposed.root.next; n != &m_Disposed.root;)
    {
        auto* next = n->next;
        SoundHandle::Instance* i = n->owner;
        // A sound disposed while opening is polled until it settles, so its kit objects are not
        // released in mid-open. If this pass finds it loaded, the next Update destroys it. Its
        // pending plays are not started, as that happens only for the loading list.
        if (i->m_LoadState == SoundHandle::kLoaded || i->m_LoadState == SoundHandle::kFailed)
            DestroyInstance(i);
        else
            i->UpdateLoadState();
        n = next;
    }
}

void SoundManager::UpdateChannels()
{
    for (auto* n = m_Channels.root.next; n != &m_Channels.root;)
    {
        // Taken before the call because the wrapper may leave the list during its own Update.
        auto* next = n->next;
        n->owner->Update();
        n = next;
    }
}

// Blocks the calling thread until the disposed list is empty, sleeping 10 ms between rounds. Each
// round is a full Update, so other voices advance and other loads may finish and start playing
// meanwhile.
void SoundManager::FlushDisposedSounds()
{
    while (!m_Disposed.empty())
    {
        Update();
        m_System->update();
        if (m_Disposed.empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::DestroyInstance(SoundHandle::Instance* i)
{
    // Reached only through the disposed list, so m_Disposed is already set and handles dropped
    // while the voices stop cannot queue the instance again.
    while (AudioListNode<SoundChannelInstance>* n = i->m_Channels.first())
    {
        SoundChannelInstance* c = n->owner;
        n->Unlink();
        c->Stop();
    }
    if (i->m_Block)
    {
        i->m_Block->ClearObject();
        WeakPtrBlock<SoundHandle::Instance>* b = i->m_Block;
        i->m_Block = nullptr;
        b->Release();
    }
    i->UnlinkFromStreamRing();
    // When a container exists, the sound is one of its subsounds and goes with it, so only one of
    // the two is released.
    if (i->m_FSB)
        ReportKitResult(i->m_FSB->release(), kFile, __LINE__, "m_FSB->release()");
    else if (i->m_Sound)
        ReportKitResult(i->m_Sound->release(), kFile, __LINE__, "m_Sound->release()");
    i->m_FSB = i->m_Sound = nullptr;
    i->m_ListNode.Unlink();
    // Detaches any nodes left in these lists before the memory holding the list heads is freed.
    i->m_Channels.clear();
    i->m_PendingPlays.clear();
    DeleteWithLabel(i, kMemAudio);
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    CheckAudioMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    // Being linked somewhere does not prove the clip is in this list, so the list is searched. A
    // clip already here keeps its place.
    if (clip->m_ModifiedNode.IsInList())
    {
        for (auto* n = m_ModifiedClips.root.next; n != &m_ModifiedClips.root; n = n->next)
            if (n == &clip->m_ModifiedNode)
                return;
    }
    m_ModifiedClips.push_back(clip->m_ModifiedNode);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    CheckAudioMainThread("void SoundManager::UnloadClip(SampleClip *)");
    auto belongs = [clip](SoundHandle::Instance* i)
    {
        // A live clip reference decides by identity. Sounds with no clip, or whose clip is gone,
        // are matched by resource instead.
        SampleClip* owner = i->GetClip();
        if (owner)
            return owner == clip;
        return i->m_Resource == clip->m_Resource;
    };
    for (AudioList<SoundHandle::Instance>* list : {&m_Loading, &m_Loaded})
        for (auto* n = list->root.next; n != &list->root;)
        {
            // Dispose moves the node to m_Disposed. Following its link afterwards would walk that
            // list and never meet this list's root.
            auto* next = n->next;
            if (belongs(n->owner))
            {
                n->owner->Dispose();
                // Dispose moved it to the disposed list; continue from the old neighbour.
            }
            n = next;
        }
    // Waits until the kit has let go of the clip's sounds, so no sound of this clip is still
    // queued for destruction when the function returns.
    FlushDisposedSounds();
    clip->m_ModifiedNode.Unlink();
}

void SoundManager::OnExitPlayModeStatic()
{
    // The manager is looked up when the event fires, since a static callback carries no object.
    if (SoundManager* m = s_SoundManager.load())
        m->OnExitPlayMode();
}

void SoundManager::OnExitPlayMode()
{
    while (AudioListNode<SampleClip>* n = m_ModifiedClips.first())
    {
        // Unlinked before the callback, so the loop advances whatever the clip does with itself.
        n->Unlink();
        n->owner->OnSoundManagerExitPlayMode();
    }
}
