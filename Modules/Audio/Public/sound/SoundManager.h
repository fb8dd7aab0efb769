#pragma once
// The sound layer: kit sounds shared between clips through reference-counted
// handles, followed through their asynchronous opens, and released once no
// handle holds them. Everything here runs on the main thread (checked), except
// CreateSoundInstance, which a clip may call from the loading thread.
#include "Modules/Audio/Public/sound/AudioKitReport.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/WeakPtrSharedData.h"
#include "engine/transfer/StreamedResource.h"
#include "platform/audiokit/AudioKit.h"

#include <cstdint>

class SampleClip;
class SoundChannelInstance;
class SoundChannel;

// A weak-pointer block that knows the type of what it tracks.
template <class T> class WeakPtrBlock final : public WeakPtrSharedData
{
public:
    WeakPtrBlock(MemoryLabel label, T* object) : WeakPtrSharedData(label, object) {}
    T* Get() const { return static_cast<T*>(GetObject()); }
    static WeakPtrBlock* Create(T* object)
    {
        void* mem = AllocateWithLabel(sizeof(WeakPtrBlock), alignof(WeakPtrBlock), kMemAudio, 0, __FILE__, __LINE__);
        return new (mem) WeakPtrBlock(kMemAudio, object);
    }
};

// The record attached to kit objects as their user data, so that kit
// callbacks find the engine object. The tag tells the owner types apart.
template <class T> struct SoundUserDataGeneric
{
    uint32_t tag;
    T* owner;
    const char* typeName;

    static const char* GetUserDataString();
    static uint32_t GetTag();
    explicit SoundUserDataGeneric(T* o) : tag(GetTag()), owner(o), typeName(GetUserDataString()) {}
    // The record behind a kit user-data pointer when it belongs to T, else null.
    static SoundUserDataGeneric* From(void* userData)
    {
        auto* r = static_cast<SoundUserDataGeneric*>(userData);
        return r && r->tag == GetTag() ? r : nullptr;
    }
};

class SoundHandle
{
public:
    class Instance;
    enum LoadState : int32_t
    {
        kNone = 0,
        kLoadingContainer = 1,
        kLoadingSound = 2,
        kLoaded = 3,
        kFailed = 4,
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // The instance, or null for an empty handle or one whose sound is gone.
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    Instance* operator->() const { return GetInstance(); }
    LoadState GetLoadState() const;
    float GetLengthMS() const;
    void Release();
    SoundChannel CreateChannel(bool paused);
    bool operator==(const SoundHandle& o) const { return m_Block == o.m_Block; }

private:
    void Drop();
    WeakPtrBlock<Instance>* m_Block = nullptr;
};

// One kit sound and everything that plays it.
class SoundHandle::Instance
{
public:
    Instance();
    ~Instance();

    // The queries a handle's -> gives.
    LoadState GetLoadState() const { return m_LoadState; }
    float GetLengthMS() const;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    void ReleaseIfNotReferenced();
    void Dispose();
    SampleClip* GetClip() const;
    bool IsStream() const { return (m_Flags & 1u) != 0; }

    AudioListNode<Instance> m_ListNode{this};
    SoundUserDataGeneric<Instance> m_UserData{this};
    int32_t m_SubsoundIndex = -1;
    AudioList<SoundChannelInstance> m_Channels;
    AudioKit::Sound* m_FSB = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kNone;
    uint32_t m_Mode = 0;
    WeakPtrSharedData* m_ClipRef = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    AudioList<SoundChannelInstance> m_PendingPlays;
    Instance* m_StreamPrev = this;
    Instance* m_StreamNext = this;
    bool m_Disposed = false;
    WeakPtrBlock<Instance>* m_Block = nullptr;

    void UnlinkFromStreamRing();
};

AudioKit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                     AudioKit::CreateSoundExInfo* exinfo);
AudioKit::Sound* GetSubSoundAt(AudioKit::Sound* container, int index);
void ApplyEncoderDelayLoopPoints(SampleClip* clip, AudioKit::Sound* sound);

class SoundManager
{
public:
    explicit SoundManager(AudioKit::System* system);
    ~SoundManager();

    AudioKit::System* GetSystem() const { return m_System; }

    SoundHandle GetHandle(const StreamedResource& resource, int subsound, uint32_t mode, uint32_t flags,
                          SampleClip* clip, bool forceNew);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subsound, SoundHandle::LoadState state);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    AudioKit::Result CreateSoundInternal(const char* nameOrData, uint32_t mode, AudioKit::CreateSoundExInfo* exinfo,
                                         SoundHandle& handle, uint32_t flags, SampleClip* clip);
    void DisposeSound(SoundHandle::Instance* instance);
    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    static void OnExitPlayModeStatic();
    void OnExitPlayMode();

    // Counts for tests and diagnostics.
    size_t LoadingCount() const { return m_Loading.size(); }
    size_t LoadedCount() const { return m_Loaded.size(); }
    size_t DisposedCount() const { return m_Disposed.size(); }
    size_t ChannelCount() const { return m_Channels.size(); }

    AudioList<SoundChannelInstance> m_Channels;
    AudioList<SoundHandle::Instance> m_Loading;
    AudioList<SoundHandle::Instance> m_Loaded;
    AudioList<SoundHandle::Instance> m_Disposed;
    AudioList<SampleClip> m_ModifiedClips;

private:
    void DestroyInstance(SoundHandle::Instance* instance);
    void StartPendingPlays(SoundHandle::Instance* instance);
    AudioKit::System* m_System;
};

// The sound manager of the running sound system (null while none runs).
SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);
