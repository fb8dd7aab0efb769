#pragma once
// OrvexEngine.AudioModule: sources, clips, the listener, the audio settings
// and the extension manager. Nearly everything forwards to the engine's audio
// module; what lives here is the dispatch of the callbacks the engine calls
// by name (clip PCM callbacks, configuration changes, the per-frame update and
// the start of a source's playback).

#include <cstdint>

#include "System/Exception.h"
#include "animation/Playables.h"
#include "core/math/PropertyName.h"
#include "core/objects/Component.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace OrvexEngine
{
class AudioClip : public Object
{
    ZALTRO_DECLARE(AudioClip)
public:
    class PcmReadCallback final : public zaltro::DelegateOf<void(Ref<zaltro::Array<float>>)>
    {
        ZALTRO_DECLARE(PcmReadCallback)
    };
    class PcmPositionCallback final : public zaltro::DelegateOf<void(int32_t)>
    {
        ZALTRO_DECLARE(PcmPositionCallback)
    };

    Ref<PcmReadCallback> m_ReadCallback;
    Ref<PcmPositionCallback> m_PositionCallback;

    void ctor();
    float get_length();
    bool get_ambisonic();

    // Engine-called.
    void InvokePCMReaderCallback_Internal(Ref<zaltro::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

class AudioSource : public Behaviour
{
    ZALTRO_DECLARE(AudioSource)
public:
    void ctor() {}
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    Ref<AudioClip> get_clip();
    void set_clip(Ref<AudioClip> value);
    void Play();
    void Play(uint64_t delay);
    void Stop();
    void Pause();
    bool get_isPlaying();
    void PlayOneShot(Ref<AudioClip> clip);
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale);
    void set_playOnAwake(bool value);
    bool get_spatialize();

    int32_t GetNumExtensionProperties();
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    float ReadExtensionPropertyValue(int32_t index);
    void ClearExtensionProperties(PropertyName extensionName);

    // Internal calls that take the source explicitly.
    static void INTERNAL_CALL_Pause(Ref<AudioSource> self);
    void PlayOneShotHelper(Ref<AudioClip> clip, float volumeScale);
    bool get_spatializeInternal();
};

class AudioListener : public Behaviour
{
    ZALTRO_DECLARE(AudioListener)
public:
    void ctor() {}
    int32_t GetNumExtensionProperties();
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    float ReadExtensionPropertyValue(int32_t index);
    void ClearExtensionProperties(PropertyName extensionName);
};

class AudioSettings : public System::Object
{
    ZALTRO_DECLARE(AudioSettings)
public:
    // The argument tells whether the output device changed.
    class AudioConfigurationChangeHandler final : public zaltro::DelegateOf<void(bool)>
    {
        ZALTRO_DECLARE(AudioConfigurationChangeHandler)
    };
    struct Statics
    {
        Ref<AudioConfigurationChangeHandler> OnConfigurationChanged;
    };
    ZALTRO_STATICS(Statics)

    static void add_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler);
    static void remove_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler);
    static Ref<System::String> GetSpatializerPluginName();
    static Ref<System::String> GetAmbisonicDecoderPluginName();

    // Engine-called.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
    static void InvokeOnAudioManagerUpdate();
    static void InvokeOnAudioSourcePlay(Ref<AudioSource> source);
};

// Where spatializer and ambisonic-decoder plug-ins attach their per-source and
// per-listener extension objects. No extension kinds are registered, so every
// lookup finds none; the manager still tracks the configured spatializer.
class AudioExtensionManager : public System::Object
{
    ZALTRO_DECLARE(AudioExtensionManager)
public:
    struct Statics
    {
        bool m_BuiltinDefinitionsRegistered;
        PropertyName m_SpatializerName;
    };
    ZALTRO_STATICS(Statics)

    static void RegisterBuiltinDefinitions();
    // Each returns the extension object made for the target: always none here.
    static Ref<System::Object> AddSpatializerExtension(Ref<AudioSource> source);
    static Ref<System::Object> AddAmbisonicDecoderExtension(Ref<AudioSource> source);
    static Ref<System::Object> AddSpatializerExtension(Ref<AudioListener> listener);
    static void Update();
    static Ref<OrvexEngine::Object> GetAudioListener();

    static bool IsRegistered() { return S().m_BuiltinDefinitionsRegistered; }
    static PropertyName GetSpatializerName() { return S().m_SpatializerName; }
    // Clears what earlier runs left (tests).
    static void ResetState();
};
} // namespace OrvexEngine

namespace OrvexEngine::Audio
{
// The audio playable wrappers carry their playable's handle and compare by it.
struct AudioClipPlayable
{
    ZALTRO_DECLARE(AudioClipPlayable)
    Playables::PlayableHandle m_Handle;
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioClipPlayable other) const { return Playables::PlayableHandle::Equal(m_Handle, other.m_Handle); }
};
struct AudioMixerPlayable
{
    ZALTRO_DECLARE(AudioMixerPlayable)
    Playables::PlayableHandle m_Handle;
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioMixerPlayable other) const { return Playables::PlayableHandle::Equal(m_Handle, other.m_Handle); }
};
struct AudioPlayableOutput
{
    ZALTRO_DECLARE(AudioPlayableOutput)
    Playables::PlayableHandle m_Handle;
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioPlayableOutput other) const { return Playables::PlayableHandle::Equal(m_Handle, other.m_Handle); }
};
} // namespace OrvexEngine::Audio
