// The native side of the audio internal calls: each resolves its managed
// arguments to engine objects, checks what the managed side cannot, and
// forwards to the sources, clips, listener and manager.
#include "Modules/Audio/Public/AudioBindings.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"

#include <cmath>
#include <vector>

namespace
{
// Takes the cached pointer as an Object first and then checks its class, so a wrapper around
// another class gives null here just as an empty one does. Callers choose what null means: Self
// raises, Source_set_clip clears the clip, and Source_PlayOneShotHelper does nothing.
template <class T> T* Resolve(ScriptingObjectPtr wrapper)
{
    return dynamic_object_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper)));
}

// The object an instance call acts on: a null or dead one raises the managed
// null-reference exception before anything else of the call happens.
template <class T> T& Self(ScriptingObjectPtr wrapper)
{
    T* object = Resolve<T>(wrapper);
    // The raise has to leave this function, because the line after it dereferences the pointer
    // without another check.
    if (!object)
        RaiseNullExceptionObject(wrapper);
    return *object;
}

// Instance id for log messages. Unlike Self it neither raises nor checks the class: a wrapper with
// no object behind it gives 0, so a warning can still be logged for a dead source.
int32_t Instance(ScriptingObjectPtr wrapper)
{
    Object* o = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return o ? o->GetInstanceID() : 0;
}

// One reader serves both name columns: `extension` picks the extension's name, otherwise the
// property's. An index outside the list gives 0 instead of raising; with two entries, 0 and 1 are
// read, while -1 and 2 give 0.
int32_t ReadName(dynamic_array<ExtensionProperty>& entries, int index, bool extension)
{
    if (index < 0 || size_t(index) >= entries.size())
        return 0;
    return extension ? entries[size_t(index)].extensionName : entries[size_t(index)].propertyName;
}
// Follows the same index rule as ReadName, with 0.0f for an index outside the list. A stored value
// of 0 looks the same, so a caller that must tell them apart compares the index with the count
// first.
float ReadValue(dynamic_array<ExtensionProperty>& entries, int index)
{
    if (index < 0 || size_t(index) >= entries.size())
        return 0.0f;
    return entries[size_t(index)].value;
}
} // namespace

namespace AudioBindings
{
ScriptingStringPtr GetSpatializerPluginName()
{
    // The configured name only when a plug-in delivers that spatializer.
    return ScriptingStringNew(::GetSpatializerPluginName());
}

ScriptingStringPtr GetAmbisonicDecoderPluginName()
{
    // The leading :: selects the engine's function. Without it the lookup would stop at this
    // namespace and find the binding itself.
    return ScriptingStringNew(::GetAmbisonicDecoderPluginName());
}

// Gives the managed side null, not an exception, when there is no audio manager or the manager has
// no listener.
ScriptingObjectPtr GetAudioListener()
{
    AudioManager* m = GetAudioManagerPtr();
    AudioListener* l = m ? m->GetFirstListener() : nullptr;
    return l ? GetOrCreateScriptingWrapper(l) : nullptr;
}

float Clip_get_length(ScriptingObjectPtr self)
{
    return Self<AudioClip>(self).GetLengthSeconds();
}

bool Clip_get_ambisonic(ScriptingObjectPtr self)
{
    return Self<AudioClip>(self).m_Ambisonic;
}

// The count bounds the index of the three Listener_Read calls below, which run from 0 to count -
// 1.
int Listener_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return int(Self<AudioListener>(self).GetExtensionProperties().size());
}
// The name goes back through `out`, which must point to writable storage. It is written after Self
// has resolved the listener, so a dead listener raises and leaves it untouched.
void Listener_ReadExtensionName(ScriptingObjectPtr self, int index, int32_t* out)
{
    *out = ReadName(Self<AudioListener>(self).GetExtensionProperties(), index, true);
}
void Listener_ReadExtensionPropertyName(ScriptingObjectPtr self, int index, int32_t* out)
{
    *out = ReadName(Self<AudioListener>(self).GetExtensionProperties(), index, false);
}
float Listener_ReadExtensionPropertyValue(ScriptingObjectPtr self, int index)
{
    return ReadValue(Self<AudioListener>(self).GetExtensionProperties(), index);
}
// The name arrives by address and is read without a null check, so the caller must pass a valid
// pointer.
void Listener_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name)
{
    Self<AudioListener>(self).ClearExtensionProperties(*name);
}

// Like the other plain source calls below, this one leaves null handling to Self and adds no range
// check of its own; limits on the value are up to AudioSource.
float Source_get_volume(ScriptingObjectPtr self)
{
    return Self<AudioSource>(self).GetVolume();
}
void Source_set_volume(ScriptingObjectPtr self, float value)
{
    Self<AudioSource>(self).SetVolume(value);
}
float Source_get_pitch(ScriptingObjectPtr self)
{
    return Self<AudioSource>(self).GetPitch();
}
void Source_set_pitch(ScriptingObjectPtr self, float value)
{
    // Refused before the source is resolved, so a dead source still warns.
    if (std::isnan(value))
    {
        LogReport("Attempt to set pitch to NaN value from script ignored!", 0, "", 0, kLogModeScriptingWarning,
                  Instance(self));
        return;
    }
    // Infinity needs its own test because isnan is false for it. After both tests SetPitch
    // receives a finite number, which may still be zero or negative.
    if (std::isinf(value))
    {
        LogReport("Attempt to set pitch to infinite value from script ignored!", 0, "", 0, kLogModeScriptingWarning,
                  Instance(self));
        return;
    }
    Self<AudioSource>(self).SetPitch(value);
}
// A source without a clip gives managed null, while a dead source raises.
ScriptingObjectPtr Source_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = Self<AudioSource>(self).GetAudioClip();
    return clip ? GetOrCreateScriptingWrapper(clip) : nullptr;
}
// A null, dead or wrongly typed clip reaches SetAudioClip as null, so assigning one clears the
// clip instead of raising. Only the source itself must be alive.
void Source_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    Self<AudioSource>(self).SetAudioClip(clip ? Resolve<AudioClip>(clip) : nullptr);
}
void Source_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // The warning comes before the source is resolved, so a dead source with a delay first warns
    // and then raises. The delay is still applied after the warning.
    if (delay != 0)
        LogReport("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", 0, "",
                  0, kLogModeScriptingWarning, Instance(self));
    // Turns a sample count at 44100 per second into seconds and passes it negated: a delay of
    // 22050 reaches Play as -0.5. The cast comes before the minus sign because negating the
    // unsigned value would wrap round to a huge number.
    Self<AudioSource>(self).Play(-double(delay) / 44100.0);
}
void Source_Stop(ScriptingObjectPtr self)
{
    Self<AudioSource>(self).Stop(true);
}
void Source_Pause(ScriptingObjectPtr self)
{
    Self<AudioSource>(self).Pause();
}
bool Source_get_isPlaying(ScriptingObjectPtr self)
{
    return Self<AudioSource>(self).IsPlaying();
}
void Source_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    // The clip is resolved before the source, so a null or dead clip returns quietly even when the
    // source is dead too. With a live clip, a dead source raises as usual.
    AudioClip* c = clip ? Resolve<AudioClip>(clip) : nullptr;
    if (!c)
        return;
    Self<AudioSource>(self).PlayOneShot(c, volumeScale);
}
void Source_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    Self<AudioSource>(self).SetPlayOnAwake(value);
}
bool Source_get_spatializeInternal(ScriptingObjectPtr self)
{
    return Self<AudioSource>(self).GetSpatialize();
}
// The source's extension calls mirror the listener's and share ReadName and ReadValue with them,
// so a change to the index rules there affects both.
int Source_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return int(Self<AudioSource>(self).GetExtensionProperties().size());
}
// As for the listener, `out` must be writable, and an index outside the list stores 0 in it.
void Source_ReadExtensionName(ScriptingObjectPtr self, int index, int32_t* out)
{
    *out = ReadName(Self<AudioSource>(self).GetExtensionProperties(), index, true);
}
void Source_ReadExtensionPropertyName(ScriptingObjectPtr self, int index, int32_t* out)
{
    *out = ReadName(Self<AudioSource>(self).GetExtensionProperties(), index, false);
}
float Source_ReadExtensionPropertyValue(ScriptingObjectPtr self, int index)
{
    return ReadValue(Self<AudioSource>(self).GetExtensionProperties(), index);
}
// Reads `*name` unchecked, as the listener's version does.
void Source_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name)
{
    Self<AudioSource>(self).ClearExtensionProperties(*name);
}

// Binds each managed name to its native function. The managed side finds a call by this exact
// string, so renaming a C++ function is harmless while changing a string breaks the link.
void RegisterInternalCalls()
{
// Joins the literals at compile time, so "AudioClip::get_length" is registered as
// "OrvexEngine.AudioClip::get_length". The cast to a plain pointer drops the signature: the
// compiler can't notice parameters or a return type that differ from the managed declaration, so
// both must be changed together.
#define AUDIO_CALL(name, fn) RegisterInternalCall("OrvexEngine." name, reinterpret_cast<const void*>(&fn))
    AUDIO_CALL("AudioSettings::GetSpatializerPluginName", GetSpatializerPluginName);
    AUDIO_CALL("AudioSettings::GetAmbisonicDecoderPluginName", GetAmbisonicDecoderPluginName);
    // Registered under AudioExtensionManager, although the object it returns is a listener.
    AUDIO_CALL("AudioExtensionManager::GetAudioListener", GetAudioListener);
    AUDIO_CALL("AudioClip::get_length", Clip_get_length);
    AUDIO_CALL("AudioClip::get_ambisonic", Clip_get_ambisonic);
    AUDIO_CALL("AudioListener::GetNumExtensionProperties", Listener_GetNumExtensionProperties);
    AUDIO_CALL("AudioListener::INTERNAL_CALL_ReadExtensionName", Listener_ReadExtensionName);
    AUDIO_CALL("AudioListener::INTERNAL_CALL_ReadExtensionPropertyName", Listener_ReadExtensionPropertyName);
    AUDIO_CALL("AudioListener::ReadExtensionPropertyValue", Listener_ReadExtensionPropertyValue);
    AUDIO_CALL("AudioListener::INTERNAL_CALL_ClearExtensionProperties", Listener_ClearExtensionProperties);
    AUDIO_CALL("AudioSource::get_volume", Source_get_volume);
    AUDIO_CALL("AudioSource::set_volume", Source_set_volume);
    AUDIO_CALL("AudioSource::get_pitch", Source_get_pitch);
    AUDIO_CALL("AudioSource::set_pitch", Source_set_pitch);
    AUDIO_CALL("AudioSource::get_clip", Source_get_clip);
    AUDIO_CALL("AudioSource::set_clip", Source_set_clip);
    AUDIO_CALL("AudioSource::Play", Source_Play);
    AUDIO_CALL("AudioSource::Stop", Source_Stop);
    // The INTERNAL_CALL_ prefix is part of the registered name and has to stay, even though Stop
    // just above goes without it.
    AUDIO_CALL("AudioSource::INTERNAL_CALL_Pause", Source_Pause);
    AUDIO_CALL("AudioSource::get_isPlaying", Source_get_isPlaying);
    AUDIO_CALL("AudioSource::PlayOneShotHelper", Source_PlayOneShotHelper);
    AUDIO_CALL("AudioSource::set_playOnAwake", Source_set_playOnAwake);
    AUDIO_CALL("AudioSource::get_spatializeInternal", Source_get_spatializeInternal);
    AUDIO_CALL("AudioSource::GetNumExtensionProperties", Source_GetNumExtensionProperties);
    AUDIO_CALL("AudioSource::INTERNAL_CALL_ReadExtensionName", Source_ReadExtensionName);
    AUDIO_CALL("AudioSource::INTERNAL_CALL_ReadExtensionPropertyName", Source_ReadExtensionPropertyName);
    AUDIO_CALL("AudioSource::ReadExtensionPropertyValue", Source_ReadExtensionPropertyValue);
    AUDIO_CALL("AudioSource::INTERNAL_CALL_ClearExtensionProperties", Source_ClearExtensionProperties);
#undef AUDIO_CALL
}
} // namespace AudioBindings
