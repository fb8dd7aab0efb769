#pragma once
// The project-wide audio manager: the stored audio settings, the kit system
// and its fixed channel-group tree, the master pass-through DSP that counts
// DSP ticks, the registries of listeners and sources, pause, scheduling,
// device switching and resets.
//
// Index: settings and start-up (InitializeSoundSystem, InitializeOutput,
// CloseSoundSystem); per-frame work (Update, ProcessScheduledSources,
// UpdatePauseState); registries; devices and resets.
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/persistence/TransferDeclarations.h"

#include <cstring>

class AudioSource;
class ScriptSampleBuffers;
class AudioListener;
class AudioMixer;
struct AudioReverbZoneEntry;
struct AudioPluginEffectRef;

// The module-wide state every plug-in DSP reads (the master DSP writes the tick).
struct AudioPluginHostState
{
    uint64_t dspTick;
    uint32_t flags; // bit 0 after the first update, bit 1 paused by the application
    int32_t sampleRate;
    uint32_t dspBufferLength;
};
AudioPluginHostState& GetAudioPluginHostState();

struct AppliedAudioConfiguration
{
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
};

class AudioManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Start-up and shut-down.
    bool InitializeSoundSystem();
    bool InitializeOutput();
    void CloseSoundSystem();
    bool CheckKitResult(AudioKit::Result result, const char* message);
    void RerouteReverbUnits();
    int GetSpeakerModeChannelCount() const;

    // Per-frame work.
    void Update();
    void FixedUpdate();
    void ProcessScheduledSources();
    void UpdatePauseState();
    void NotifyConfigurationChanged();
    void ResetSoundSystem();

    // Pause.
    void SetListenerPause(bool paused);
    void SetApplicationPause(bool paused);
    bool IsPausedFor(bool ignoreListenerPause) const;

    // Registries (the links live in the sources and listeners).
    void ScheduleSource(AudioSource* source, double time);
    void AddActiveSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    AudioListener* GetFirstListener();
    bool IsSourcePending(const AudioSource* source) const;

    // Mixers (Modules/Audio/Public/mixer): registered by their owners.
    void AddMixer(AudioMixer* mixer);
    void RemoveMixer(AudioMixer* mixer);
    // Routes a mixer, then re-routes what plays into it.
    void ConnectMixer(AudioMixer* mixer);
    // Re-routes every active source and mixer whose output group belongs to
    // the mixer (all of them for null).
    void RerouteMixerOutputs(AudioMixer* mixer);
    // The mixer holding the group a source names by instance id, with the group's index.
    AudioMixer* FindMixerOfGroup(InstanceID group, int32_t* index);
    // The kit group a source whose output is that group plays into, or null.
    AudioKit::ChannelGroup* GetMixerGroupChannelGroup(InstanceID group);
    // Makes sure the group's mixer runs and wakes it and the mixers after it.
    void RefreshMixerGroup(InstanceID group);

    // Reverb zones: linked by their owners; linking creates the kit reverb,
    // unlinking releases it.
    void AddReverbZone(AudioReverbZoneEntry* zone);
    void RemoveReverbZone(AudioReverbZoneEntry* zone);

    // Kit queries (0 without a running system).
    uint64_t GetDSPClock();
    int GetOutputSampleRate();
    int GetDSPBufferLength();
    int GetDriverCount();

    bool SetOutputDevice(const uint8_t* identifier);
    // The kit's result of the last driver switch SetOutputDevice tried (kOK
    // when it found no driver carrying the identifier), for the warning of a
    // failed device change.
    AudioKit::Result GetLastDeviceSwitchResult() const { return m_LastDeviceSwitchResult; }
    void StoreRequestedDevice(const uint8_t* identifier);
    // The managed sample arrays of scripts, made on first use.
    ScriptSampleBuffers* GetScriptSampleBuffers();
    ScriptSampleBuffers* GetScriptSampleBuffersIfExists() const { return m_ScriptSampleBuffers; }
    // Tests stand in for a device that was current and then went away.
    void SetCurrentDeviceForTests(const uint8_t* identifier) { std::memcpy(m_CurrentDevice, identifier, 16); }

    AudioKit::System* GetFMODSystem() const { return m_FMODSystem; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }
    AudioKit::ChannelGroup* GetMasterGroup() const { return m_ChannelGroup_FMODMaster; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    const AppliedAudioConfiguration& GetAppliedConfiguration() const { return m_Applied; }
    const CoreString& GetLastError() const { return m_LastErrorString; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    void SetLastError(const char* text, int32_t code)
    {
        m_LastErrorString = text;
        m_LastErrorCode = code;
    }
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }

    // Settings, stored in this order.
    float m_Volume = 1.0f;
    float m_AppliedVolume = 1.0f;
    float m_RolloffScale = 1.0f;
    bool m_ListenerPause = false;
    bool m_ApplicationPause = false;
    float m_DopplerFactor = 1.0f;
    int32_t m_DefaultSpeakerMode = 2;
    int32_t m_SampleRate = 0;
    int32_t m_DSPBufferSize = 0;
    int32_t m_VirtualVoiceCount = 512;
    int32_t m_RealVoiceCount = 32;
    CoreString m_SpatializerPlugin;
    CoreString m_AmbisonicDecoderPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    AudioList<AudioSource> m_ActiveSources;
    AudioList<AudioListener> m_Listeners;
    AudioList<AudioSource> m_PendingSources;
    AudioList<AudioMixer> m_Mixers;
    AudioList<AudioReverbZoneEntry> m_ReverbZones;

    // Calls the engine makes into scripts ("AudioSettings" callbacks); set by
    // the scripting side when it is present.
    static void (*s_InvokeOnAudioManagerUpdate)();
    static void (*s_InvokeOnAudioConfigurationChanged)(bool deviceWasChanged);

private:
    AudioKit::System* m_FMODSystem = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVol = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 0;
    AppliedAudioConfiguration m_Applied;
    CoreString m_LastErrorString;
    int32_t m_LastErrorCode = 0;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    bool m_PauseActive = false;
    uint32_t m_DefaultDSPBufferLength = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceChanged = false;
    bool m_ResetRequested = false;
    int32_t m_NotificationDepth = 0;
    AudioKit::DSP* m_MasterDSP = nullptr;
    AudioPluginEffectRef* m_MasterEffect = nullptr; // the definition m_MasterDSP runs
    uint8_t m_RequestedDevice[16] = {};
    uint8_t m_CurrentDevice[16] = {};
    AudioKit::Result m_LastDeviceSwitchResult = AudioKit::kOK;
    ScriptSampleBuffers* m_ScriptSampleBuffers = nullptr;
    double m_ClockOrigin = -1.0;

    static AudioKit::Result SystemEventHandler(AudioKit::System* system, int type, void* a, void* b);
    static double OutputClock(void* user);
};

// The manager from the manager table (null when absent).
AudioManager* GetAudioManagerPtr();
void RegisterAudioClasses();
