#pragma once
// Audio clips: the asset a source plays. The sample data lives in a byte
// range of a resource file; the clip asks the sound layer for a shared kit
// sound in the mode its load type calls for, and hands out channels on it.
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/transfer/StreamedResource.h"

#include <atomic>

class SampleClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;
    void CleanupBeforeDestroy() override;

    // The sound layer's load state of the clip's sound (0 without audio or sound).
    virtual int32_t GetLoadState() const;

    WeakPtrSharedData* GetWeakBlock() const { return m_WeakBlock; }
    // The sound manager hands the clip back when play mode ends.
    virtual void OnSoundManagerExitPlayMode() {}
    // Drops the clip's handle when it refers to that sound instance.
    void ReleaseSoundIfHandle(SoundHandle::Instance* instance);

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = 0; // 0 decompress on load, 1 compressed in memory, 2 streaming
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    AudioListNode<SampleClip> m_ModifiedNode{this};
    std::atomic<int32_t> m_PlayCount{0};

private:
    WeakPtrSharedData* m_WeakBlock = nullptr;
};

struct AudioClipLegacyData;

class AudioClip : public SampleClip
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadOnLoadingThread() override;
    void OnSoundManagerExitPlayMode() override;

    uint32_t ComputeSoundMode() const;
    bool IsDecodedWhilePlaying() const;
    bool LoadAudioData();
    bool UnloadAudioData();
    void ReleaseSound();
    // A channel on the clip's sound; the start clock (DSP ticks) delays it when not 0.
    SoundChannel CreateChannel(bool paused, uint64_t startClock);
    float GetLengthSeconds() const;
    bool IsAudioDataLoaded() const;

    AudioClipLegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PendingSound = nullptr;

    // The ordinary request of the clip's sound from its resource file.
    void RequestSound();
};

// Audio is running and enabled (the neutral-value test every audio operation makes).
bool IsAudioEnabled();
