#pragma once
// Audio behaviours: the abstract base of the audio components, the source
// that plays clips at a game object, and the listener that hears them.
//
// Index: AudioBehaviour; AudioSourceCache and ExtensionProperty; AudioSource
// (record, playback, per-frame update, life cycle); AudioListener.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/VideoAudioProvider.h"
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/PPtr.h"

#include <vector>

class AudioBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

struct ExtensionProperty
{
    int32_t extensionName;
    int32_t propertyName;
    float value;
};

enum VelocityUpdateMode : int32_t
{
    kVelocityUpdateAuto = 0,
    kVelocityUpdateFixed = 1,
    kVelocityUpdateDynamic = 2,
};

struct AudioSourceCache
{
    Vector3f position{0, 0, 0};
    Vector3f velocity{0, 0, 0};
    float distance = 0;
    Vector3f relativeVelocity{0, 0, 0};
    Vector3f relativePosition{0, 0, 0};
    float spatialBlendLevel = 0;
    float spread = 0;
    float stereoPan = 0;
    float minDistance = 0, maxDistance = 0;
    float reverbZoneMix = 0;
    int32_t reverbRoomLevel = 0;
    float dopplerPitch = 0;
    float dopplerLevel = 0;
    Matrix4x4f sourceMatrix;
    Matrix4x4f listenerMatrix;
    int32_t outputChannelCount = 0;
    float attenuation = 0;
    int32_t spatializationChangeCounter = 0;
    float volume = 0;
    bool mute = false;
    int32_t priority = 0;
};

class AudioManager;
class AudioListener;
struct AudioSpatializerData;
struct AudioAmbisonicData;

class AudioSource : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;

    // Playback.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying();
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetSpatialize(bool on);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    void SetPlayOnAwake(bool on) { m_PlayOnAwake = on; }
    void SetupGroups();
    void UpdateGroupRouting();
    void ApplyFilters();
    // Registers the component-added handler that re-applies the filter chain
    // (a script filter added to the object joins it at once).
    static void InitializeClass();
    // The script filter DSPs of the game object's behaviours, in component order.
    void CollectFilterDSPs(bool create, std::vector<AudioKit::DSP*>& out) const;
    void UpdatePauseState();

    // Per-frame update and 3D parameters.
    void DoUpdate();
    void ValidateSettings();
    void UpdateParameters();
    bool UpdateChannel(SoundChannel& channel);
    float ComputeAttenuation(float distance) const;
    const AudioSourceCache& GetCache() const { return m_Cache; }
    const SoundChannel& GetChannel() const { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    // Releases the kit objects (groups); the sound-system close calls it.
    void ReleaseKitObjects();
    // An output a video's audio track plays through (null when audio is
    // off or the kit refuses); it lives until the source is destroyed.
    VideoAudioProvider* CreateVideoAudioProvider(int32_t channels, int32_t sampleRate);
    size_t GetVideoAudioProviderCount() const { return m_VideoAudioProviders.size(); }
    // Stops and releases every provider's channel and unit, then frees the providers.
    void ReleaseVideoAudioProviders();
    // True while one of the video outputs still has a channel.
    bool HasPlayingVideoOutput();
    // Only the providers' channels and units (the sound layer closes).
    void ReleaseVideoAudioProviderUnits();
    // Extension properties.
    dynamic_array<ExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }
    void ClearExtensionProperties(int32_t extensionName);

    // Stored settings.
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_RolloffCustomCurve;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1;
    float m_MinDistance = 1;
    float m_MaxDistance = 500;
    float m_Pan2D = 0;
    float m_Pitch = 1;
    float m_Volume = 1;
    int32_t m_RolloffMode = 0;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;

    AudioSourceCache m_Cache;
    std::vector<SoundChannel> m_ChannelScratch;
    struct OneShot
    {
        AudioListNode<OneShot> node{this};
        AudioSource* source = nullptr;
        SoundChannel channel;
    };
    AudioList<OneShot> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    InstanceID m_OutputAudioMixerGroup = 0;
    AudioListNode<AudioSource> m_ActiveNode{this};
    SoundChannel m_Channel;
    AudioListNode<AudioSource> m_PendingNode{this};
    double m_ScheduledDelay = 0;
    AudioKit::ChannelGroup* m_dryGroup = nullptr;
    AudioKit::ChannelGroup* m_wetGroup = nullptr;
    dynamic_array<ExtensionProperty> m_ExtensionProperties;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_PlayOnAwakePending = false;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    int32_t m_VelocityUpdateMode = kVelocityUpdateAuto;
    uint64_t m_PauseStartDSPClock = 0;
    bool m_ManagerPauseActive = false; // a pause that starts at DSP tick 0 still counts
    uint64_t m_StartPosition = 0;
    bool m_UserPaused = true;
    bool m_EffectsVirtualized = false;
    AudioKit::DSP* m_PlayingDSP = nullptr;
    AudioKit::DSP* m_SpatializerDSP = nullptr;
    // Owned by the spatializer unit: valid exactly while m_SpatializerDSP is.
    AudioSpatializerData* m_SpatializerData = nullptr;
    // The source's own block for the ambisonic decoders of its channels, made
    // for the first ambisonic clip it plays.
    AudioAmbisonicData* m_AmbisonicData = nullptr;
    // Gives the channel its decoder unit and the unit the stored parameter values.
    void SetupAmbisonicDecoder(SoundChannel& channel);
    AudioList<VideoAudioProvider> m_VideoAudioProviders;
    bool m_NeedsLegacyUpgrade = false;

    // Where the first velocity is measured from after a load or enable.
    void UpgradeFromVersion1(float rolloffFactor, float minVolume, float maxVolume);

    // Set by the scripting glue: tells the managed audio settings that this source started.
    static void (*s_InvokeOnAudioSourcePlay)(AudioSource* source);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void SendStartNotification();
    bool PlayFilterAsSound(AudioKit::DSP* dsp);
    void RemoveFromManagerWhenIdle(bool removing);
    void ResetCurvesToDefaults(bool constructing);
    AudioKit::ChannelGroup* OutputGroup() const;
};

class AudioListener : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void DoUpdate();
    void ApplyFilters();
    void ReleaseFilterDSPs();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    Vector3f GetPosition() const;
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }
    dynamic_array<ExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }
    void ClearExtensionProperties(int32_t extensionName);

    Vector3f m_PreviousPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    int32_t m_VelocityUpdateMode = kVelocityUpdateAuto;
    Matrix4x4f m_ListenerMatrix;
    AudioListNode<AudioListener> m_ListNode{this};
    dynamic_array<ExtensionProperty> m_ExtensionProperties;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// 1 fixed when the game object or an ancestor has a 3D rigid body, else 2.
int32_t ChooseVelocityUpdateMode(GameObject* gameObject);
// Clears the entries of one extension name (last to first, swap with the last).
void ClearExtensionPropertiesOf(dynamic_array<ExtensionProperty>& entries, int32_t extensionName);
