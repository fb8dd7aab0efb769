#pragma once
// The engine's side of one playing voice. While the kit channel does not
// exist yet (the sound still loads, or its start was deferred) the setters
// buffer their values; attaching the kit channel applies them in a fixed
// order, then volume, pitch and pause. The kit's end callback destroys the
// wrapper.
#include "Modules/Audio/Public/sound/SoundManager.h"

#include <atomic>

struct AudioSpatializerData;

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* GetInstance() const;
    SoundChannelInstance* operator->() const { return GetInstance(); }
    bool IsValid() const { return GetInstance() != nullptr; }
    // Drops this holder's reference (the wrapper lives on).
    void Release();
    // Forgets the instance pointer without dropping (the block stays referenced until Release).
    void ClearInstance();

private:
    WeakPtrBlock<SoundChannelInstance>* m_Block = nullptr;
};

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        AudioKit::Vector position{0, 0, 0};
        AudioKit::Vector velocity{0, 0, 0};
        float minDistance = 0, maxDistance = 0;
        float panLevel = 0;
        float spread = 0;
        AudioKit::ChannelGroup* group = nullptr;
        unsigned delayHi[4] = {};
        unsigned delayLo[4] = {};
        float pan = 0;
        unsigned positionPCM = 0;
        int32_t priority = 0;
        AudioKit::ReverbChannelProperties reverb{0, 0, 0, nullptr};
        bool mute = false;
        bool loop = false;
        enum : uint32_t
        {
            kPosition = 1u << 0,
            kVelocity = 1u << 1,
            kMinDistance = 1u << 2,
            kMaxDistance = 1u << 3,
            kPanLevel = 1u << 4,
            kSpread = 1u << 5,
            kGroup = 1u << 6,
            kDelayHi0 = 1u << 7,  // four bits, one per delay type
            kDelayLo0 = 1u << 11, // four bits
            kPan = 1u << 15,
            kPlayPosition = 1u << 16,
            kPriority = 1u << 17,
            kReverb = 1u << 18,
            kMute = 1u << 19,
            kLoop = 1u << 20,
            kAnyPending = 1u << 31,
        };
        uint32_t pending = 0;
        void Apply(AudioKit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();

    // Buffered setters.
    AudioKit::Result set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel);
    AudioKit::Result set3DMinMaxDistance(float minDistance, float maxDistance);
    AudioKit::Result set3DPanLevel(float level);
    AudioKit::Result set3DSpread(float spread);
    AudioKit::Result setChannelGroup(AudioKit::ChannelGroup* group);
    AudioKit::Result setDelay(AudioKit::DelayType type, unsigned hi, unsigned lo);
    AudioKit::Result setMute(bool mute);
    AudioKit::Result setPan(float pan);
    AudioKit::Result setPriority(int priority);
    AudioKit::Result setReverbProperties(const AudioKit::ReverbChannelProperties* props);
    AudioKit::Result SetLoop(bool loop);
    AudioKit::Result SetPositionPCM(unsigned samples);

    // Queries.
    AudioKit::Result getDelay(AudioKit::DelayType type, unsigned* hi, unsigned* lo);
    AudioKit::Result getReverbProperties(AudioKit::ReverbChannelProperties* props);
    AudioKit::Result isPlaying(bool* playing);
    AudioKit::Result isVirtual(bool* isVirtual);

    void SetFMODChannel(AudioKit::Channel* channel);
    AudioKit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();
    void Refresh3DState(int32_t stamp);
    // Creates (once) the configured ambisonic decoder's unit for this channel,
    // reading the given block; null when no such decoder is registered.
    AudioKit::DSP* AttachAmbisonicDecoder(uint64_t effectFlag, AudioSpatializerData* data);
    static AudioKit::Result FMODChannelCallback(AudioKit::Channel* channel, AudioKit::ChannelCallbackType type,
                                                void* data1, void* data2);
    const SoundHandle& GetSound() const { return m_Sound; }

    ParameterBuffer m_Params;
    SoundUserDataGeneric<SoundChannelInstance> m_UserData{this};
    AudioKit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    AudioListNode<SoundChannelInstance> m_InstanceNode{this};
    AudioListNode<SoundChannelInstance> m_PendingNode{this};
    AudioListNode<SoundChannelInstance> m_ManagerNode{this};
    float m_SourceVolume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    std::atomic<float> m_DistanceAttenuation{1.0f}; // read by the mixing thread
    int32_t m_RefreshStamp = 0;
    bool m_Paused = false;
    AudioKit::DSP* m_AmbisonicDecoder = nullptr;
    float m_AmbisonicAttenuation = 1.0f;
    uint32_t m_Flags = 0; // bit 0 one-shot, bit 1 spatialized
    WeakPtrBlock<SoundChannelInstance>* m_Block = nullptr;

    static void DestroyAndFree(SoundChannelInstance* instance);
};

// The kit's per-channel gain callback: the wrapper's distance attenuation.
float SoundChannelRolloffCallback(AudioKit::Channel* channel, float distance);
