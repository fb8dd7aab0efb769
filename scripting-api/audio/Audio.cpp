/*
 * Forwards audio calls to the engine through internal calls and dispatches the callbacks that the
 * engine raises. Volume, pitch, clip and playing state are not cached here; each access asks the
 * engine again. Callback dispatch reads a delegate slot once and does nothing when it is empty.
 * Starting a source or playing a one-shot can lead to AudioExtensionManager, whose lookups find no
 * extension kind, so its Add methods return null. Its statics hold the last configured spatializer
 * name, which must be seeded by the class constructor before the first update compares against it.
 */
#include "audio/Audio.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
// ---- AudioClip

void AudioClip::ctor()
{
    // Both callbacks start empty, which the two Invoke methods below take as nothing to do.
    m_ReadCallback = nullptr;
    m_PositionCallback = nullptr;
    Object::ctor();
}

float AudioClip::get_length()
{
    // The string selects the engine function and the second macro argument gives its C++ type. The
    // call is made through that type, so the two must be changed together.
    return ZALTRO_ICALL("OrvexEngine.AudioClip::get_length()", float (*)(AudioClip*))(this);
}

bool AudioClip::get_ambisonic()
{
    return ZALTRO_ICALL("OrvexEngine.AudioClip::get_ambisonic()", bool (*)(AudioClip*))(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(Ref<zaltro::Array<float>> data)
{
    // The field is read once into a local, so the delegate that is tested is also the one invoked,
    // even if the field is changed meanwhile.
    if (Ref<PcmReadCallback> callback = m_ReadCallback; callback.get())
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    // Same single read as for the PCM data; the position is passed on unchanged.
    if (Ref<PcmPositionCallback> callback = m_PositionCallback; callback.get())
        callback->Invoke(position);
}

// ---- AudioSource

#define AUDIO_SOURCE_CALL(sig) "OrvexEngine.AudioSource::" sig

// AUDIO_SOURCE_CALL relies on adjacent string literals being joined: with "get_volume()" it yields
// "OrvexEngine.AudioSource::get_volume()".
float AudioSource::get_volume()
{
    return ZALTRO_ICALL(AUDIO_SOURCE_CALL("get_volume()"), float (*)(AudioSource*))(this);
}
void AudioSource::set_volume(float value)
{
    // Parameter types are spelled with their .NET names, so float appears as System.Single. The
    // value is not clamped on this side.
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("set_volume(System.Single)"), void (*)(AudioSource*, float))(this, value);
}
float AudioSource::get_pitch()
{
    return ZALTRO_ICALL(AUDIO_SOURCE_CALL("get_pitch()"), float (*)(AudioSource*))(this);
}
void AudioSource::set_pitch(float value)
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("set_pitch(System.Single)"), void (*)(AudioSource*, float))(this, value);
}
Ref<AudioClip> AudioSource::get_clip()
{
    // The engine's raw pointer becomes a Ref on return. It may be null when no clip is set, so
    // InvokeOnAudioSourcePlay tests the result before using it.
    return ZALTRO_ICALL(AUDIO_SOURCE_CALL("get_clip()"), AudioClip * (*)(AudioSource*))(this);
}
void AudioSource::set_clip(Ref<AudioClip> value)
{
    // A null clip is handed on as a null pointer; nothing here dereferences it.
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("set_clip(OrvexEngine.AudioClip)"), void (*)(AudioSource*, AudioClip*))
    (this, value.get());
}
// Shares the engine call of the overload below, with a delay of zero.
void AudioSource::Play()
{
    Play(0);
}
void AudioSource::Play(uint64_t delay)
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("Play(System.UInt64)"), void (*)(AudioSource*, uint64_t))(this, delay);
}
void AudioSource::Stop()
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("Stop()"), void (*)(AudioSource*))(this);
}
void AudioSource::Pause()
{
    INTERNAL_CALL_Pause(Ref<AudioSource>(this));
}
// The static form takes the source as an argument and passes its pointer on without a null test.
void AudioSource::INTERNAL_CALL_Pause(Ref<AudioSource> self)
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("INTERNAL_CALL_Pause(OrvexEngine.AudioSource)"), void (*)(AudioSource*))
    (self.get());
}
bool AudioSource::get_isPlaying()
{
    return ZALTRO_ICALL(AUDIO_SOURCE_CALL("get_isPlaying()"), bool (*)(AudioSource*))(this);
}
void AudioSource::PlayOneShot(Ref<AudioClip> clip)
{
    // A scale of 1 leaves the clip at the source's own volume.
    PlayOneShot(clip, 1.0f);
}
// The extension step comes before playback and its result is ignored, so the clip is played
// whether or not a decoder was attached. IsAlive must stay first in the condition: && then keeps
// get_ambisonic from being called on a missing clip.
void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
{
    // A missing clip still goes to the engine, which ignores it there.
    if (OrvexEngine::Object::IsAlive(clip) && clip->get_ambisonic())
        AudioExtensionManager::AddAmbisonicDecoderExtension(Ref<AudioSource>(this));
    PlayOneShotHelper(clip, volumeScale);
}
void AudioSource::PlayOneShotHelper(Ref<AudioClip> clip, float volumeScale)
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("PlayOneShotHelper(OrvexEngine.AudioClip,System.Single)"),
                 void (*)(AudioSource*, AudioClip*, float))
    (this, clip.get(), volumeScale);
}
void AudioSource::set_playOnAwake(bool value)
{
    ZALTRO_ICALL(AUDIO_SOURCE_CALL("set_playOnAwake(System.Boolean)"), void (*)(AudioSource*, bool))(this, value);
}
bool AudioSource::get_spatialize()
{
    return get_spatializeInternal();
}
bool AudioSource::get_spatializeInternal()
{
    return ZALTRO_ICALL(AUDIO_SOURCE_CALL("get_spatializeInternal()"), bool (*)(AudioSource*))(this);
}

// The five extension-property members are alike on sources and listeners.
#define EXTENSION_MEMBERS(Class)                                                                                       \
    int32_t Class::GetNumExtensionProperties()                                                                         \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine." #Class "::GetNumExtensionProperties()", int32_t(*)(Class*))(this);          \
    }                                                                                                                  \
    PropertyName Class::ReadExtensionName(int32_t index)                                                               \
    {                                                                                                                  \
        PropertyName name{0};                                                                                          \
        ZALTRO_ICALL("OrvexEngine." #Class "::INTERNAL_CALL_ReadExtensionName(OrvexEngine." #Class                     \
                     ",System.Int32,OrvexEngine.PropertyName&)",                                                       \
                     void (*)(Class*, int32_t, int32_t*))                                                              \
        (this, index, &name.id);                                                                                       \
        return name;                                                                                                   \
    }                                                                                                                  \
    PropertyName Class::ReadExtensionPropertyName(int32_t index)                                                       \
    {                                                                                                                  \
        PropertyName name{0};                                                                                          \
        ZALTRO_ICALL("OrvexEngine." #Class "::INTERNAL_CALL_ReadExtensionPropertyName(OrvexEngine." #Class             \
                     ",System.Int32,OrvexEngine.PropertyName&)",                                                       \
                     void (*)(Class*, int32_t, int32_t*))                                                              \
        (this, index, &name.id);                                                                                       \
        return name;                                                                                                   \
    }                                                                                                                  \
    float Class::ReadExtensionPropertyValue(int32_t index)                                                             \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine." #Class "::ReadExtensionPropertyValue(System.Int32)",                        \
                            float (*)(Class*, int32_t))(this, index);                                                  \
    }                                                                                                                  \
    void Class::ClearExtensionProperties(PropertyName extensionName)                                                   \
    {                                                                                                                  \
        ZALTRO_ICALL("OrvexEngine." #Class "::INTERNAL_CALL_ClearExtensionProperties(OrvexEngine." #Class              \
                     ",OrvexEngine.PropertyName&)",                                                                    \
                     void (*)(Class*, const int32_t*))                                                                 \
        (this, &extensionName.id);                                                                                     \
    }

// Expands the same five members for both classes, so an edit in the macro changes both. #Class
// fills the owner and the first parameter, as in
// "OrvexEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(OrvexEngine.AudioSource,System.Int32,OrvexEngine.PropertyName&)".
// A PropertyName crosses as a pointer to its id, and the two name readers start from id 0, which
// is what they return if the engine writes nothing. Indexes are not checked here.
EXTENSION_MEMBERS(AudioSource)
EXTENSION_MEMBERS(AudioListener)

// ---- AudioSettings

AudioSettings::Statics AudioSettings::s_statics;

void AudioSettings::add_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
{
    // The static slot itself is passed, so that it can be updated to the combined delegate. It is
    // null while no handler is registered, which InvokeOnAudioConfigurationChanged allows for.
    zaltro::EventAdd(S().OnConfigurationChanged, handler);
}
void AudioSettings::remove_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
{
    zaltro::EventRemove(S().OnConfigurationChanged, handler);
}
Ref<System::String> AudioSettings::GetSpatializerPluginName()
{
    // A static member has no object to pass, hence the empty parameter list.
    return ZALTRO_ICALL("OrvexEngine.AudioSettings::GetSpatializerPluginName()", System::String * (*)())();
}
Ref<System::String> AudioSettings::GetAmbisonicDecoderPluginName()
{
    return ZALTRO_ICALL("OrvexEngine.AudioSettings::GetAmbisonicDecoderPluginName()", System::String * (*)())();
}
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The combined delegate is read once, so the null test and the call see the same set of
    // handlers.
    if (Ref<AudioConfigurationChangeHandler> handlers = S().OnConfigurationChanged; handlers.get())
        handlers->Invoke(deviceWasChanged);
}
void AudioSettings::InvokeOnAudioManagerUpdate()
{
    AudioExtensionManager::Update();
}
void AudioSettings::InvokeOnAudioSourcePlay(Ref<AudioSource> source)
{
    // C++ raises no managed exception for a call through a null pointer, so the null reference is
    // thrown explicitly before `source` is used.
    if (!source.get())
        zaltro::ThrowNullReference();
    // The spatializer and ambisonic steps are independent: a spatialized source with an ambisonic
    // clip goes through both.
    if (source->get_spatialize())
        AudioExtensionManager::AddSpatializerExtension(source);
    // The clip is fetched once and checked, so a source without a clip skips the ambisonic step.
    Ref<AudioClip> clip = source->get_clip();
    if (OrvexEngine::Object::IsAlive(clip) && clip->get_ambisonic())
        AudioExtensionManager::AddAmbisonicDecoderExtension(source);
}

// ---- AudioExtensionManager

namespace
{
// The id no property name has; the stored spatializer starts with it so that
// the first update always records the configured one.
constexpr int32_t kInvalidPropertyName = -1;

// Registered below as the manager's class constructor. Sharing ResetState makes a fresh start and
// a reset leave the same state.
void InitialiseExtensionManager()
{
    AudioExtensionManager::ResetState();
}

// The kinds of extension plug-ins offer: none are registered, so a walk over
// either table finds nothing whatever name is configured.
bool FindExtensionKind(Ref<System::String> pluginName)
{
    (void)pluginName;
    return false;
}
} // namespace

AudioExtensionManager::Statics AudioExtensionManager::s_statics;

void AudioExtensionManager::ResetState()
{
    // Value-initialising clears the registered flag and sets the name's id to 0, so the next line
    // must come after it. The storage is reached directly and not through S(), as this also serves
    // as the body of the class constructor.
    s_statics = Statics{};
    s_statics.m_SpatializerName.id = kInvalidPropertyName;
}

void AudioExtensionManager::RegisterBuiltinDefinitions()
{
    Statics& s = S();
    // Sets the flag and adds no definitions. Repeated calls change nothing, so each entry point
    // can call this first without knowing whether another already has.
    if (!s.m_BuiltinDefinitionsRegistered)
        s.m_BuiltinDefinitionsRegistered = true;
}

Ref<System::Object> AudioExtensionManager::AddSpatializerExtension(Ref<AudioSource> source)
{
    (void)source;
    RegisterBuiltinDefinitions();
    // The configured name is still fetched from the engine, but the lookup's result is dropped and
    // the caller gets null for whatever name is set.
    FindExtensionKind(AudioSettings::GetSpatializerPluginName());
    return nullptr;
}

Ref<System::Object> AudioExtensionManager::AddAmbisonicDecoderExtension(Ref<AudioSource> source)
{
    (void)source;
    RegisterBuiltinDefinitions();
    // Differs from the spatializer version in the plug-in name it looks up.
    FindExtensionKind(AudioSettings::GetAmbisonicDecoderPluginName());
    return nullptr;
}

// Reached from Update whenever a listener is found, whereas the source overload runs when a source
// starts playing.
Ref<System::Object> AudioExtensionManager::AddSpatializerExtension(Ref<AudioListener> listener)
{
    (void)listener;
    RegisterBuiltinDefinitions();
    FindExtensionKind(AudioSettings::GetSpatializerPluginName());
    return nullptr;
}

Ref<OrvexEngine::Object> AudioExtensionManager::GetAudioListener()
{
    // The result is typed as the base Object, so Update narrows it before use.
    return ZALTRO_ICALL("OrvexEngine.AudioExtensionManager::GetAudioListener()", OrvexEngine::Object * (*)())();
}

void AudioExtensionManager::Update()
{
    RegisterBuiltinDefinitions();
    Statics& s = S();
    const PropertyName configured = PropertyName::FromString(AudioSettings::GetSpatializerPluginName());
    // Writes only on a change. With a configured id of 7, the first update compares 7 with -1 and
    // stores it; later ones compare 7 with 7 and leave it alone.
    if (PropertyName::NotEqual(configured, s.m_SpatializerName))
        s.m_SpatializerName = configured;
    // IsInst gives null when the object is not an AudioListener, and the listener step is then
    // skipped.
    Ref<AudioListener> listener = zaltro::IsInst<AudioListener>(GetAudioListener());
    if (listener.get())
        AddSpatializerExtension(listener);
}
} // namespace OrvexEngine

using namespace OrvexEngine;
namespace
{
// Module name shared by every registration below.
constexpr const char* kAudio = "OrvexEngine.AudioModule.dll";
// Just public and sealed, with no abstract flag, which is why classes with instances, such as
// AudioClip and AudioSource, use it too.
constexpr uint32_t kStatic = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::AudioClip, "OrvexEngine", "AudioClip", kAudio, kStatic)
{
    c.Base<OrvexEngine::Object>();
    // The registered name differs from the C++ member's. The runtime sees the string, so renaming
    // the member is harmless while changing the string is not.
    c.Field("m_PCMReaderCallback", &AudioClip::m_ReadCallback).Private();
    c.Field("m_PCMSetPositionCallback", &AudioClip::m_PositionCallback).Private();
    c.Ctor<&AudioClip::ctor>();
    // Private to scripts, but the engine calls both of these by name.
    c.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal").Private();
    c.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioClip::PcmReadCallback, "", "PCMReaderCallback", kAudio,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    // A nested type has no namespace of its own, hence the empty string above; DeclaredIn ties it
    // to its outer class.
    c.DeclaredIn<AudioClip>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioClip::PcmPositionCallback, "", "PCMSetPositionCallback", kAudio,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<AudioClip>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioSource, "OrvexEngine", "AudioSource", kAudio, kStatic)
{
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&AudioSource::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioListener, "OrvexEngine", "AudioListener", kAudio, kStatic)
{
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&AudioListener::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioSettings, "OrvexEngine", "AudioSettings", kAudio, kStatic)
{
    c.Statics(&AudioSettings::s_statics);
    // These three are the entry points the engine calls by name, so their strings must match what
    // it asks for.
    c.StaticMethod<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged").Private();
    c.StaticMethod<&AudioSettings::InvokeOnAudioManagerUpdate>("InvokeOnAudioManagerUpdate").Private();
    c.StaticMethod<&AudioSettings::InvokeOnAudioSourcePlay>("InvokeOnAudioSourcePlay").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioSettings::AudioConfigurationChangeHandler, "", "AudioConfigurationChangeHandler",
                   kAudio, zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<AudioSettings>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::AudioExtensionManager, "OrvexEngine", "AudioExtensionManager", kAudio, kStatic)
{
    c.Statics(&AudioExtensionManager::s_statics);
    // Seeds the stored spatializer id with -1; without it the statics would not start from the id
    // that no property name has.
    c.Cctor(&InitialiseExtensionManager);
}
ZALTRO_VALUE(OrvexEngine::Audio::AudioClipPlayable, "OrvexEngine.Audio", "AudioClipPlayable", kAudio,
             zaltro::TypeAttr::Public)
{
    // The handle is the wrapper's whole state, and since Equals compares address and version, two
    // wrappers of one node with different versions are unequal.
    c.Field("m_Handle", &OrvexEngine::Audio::AudioClipPlayable::m_Handle);
}
ZALTRO_VALUE(OrvexEngine::Audio::AudioMixerPlayable, "OrvexEngine.Audio", "AudioMixerPlayable", kAudio,
             zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &OrvexEngine::Audio::AudioMixerPlayable::m_Handle);
}
ZALTRO_VALUE(OrvexEngine::Audio::AudioPlayableOutput, "OrvexEngine.Audio", "AudioPlayableOutput", kAudio,
             zaltro::TypeAttr::Public)
{
    c.Field("m_Handle", &OrvexEngine::Audio::AudioPlayableOutput::m_Handle);
}
