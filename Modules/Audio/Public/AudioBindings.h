/*
 * Lets scripts drive audio objects through free functions that take managed wrappers in place of
 * engine pointers. RegisterInternalCalls ties each function to its managed name, after which the
 * scripting runtime calls them directly. Instance calls take the wrapper as `self` and raise the
 * managed null-reference exception when no live object of the right class stands behind it. The
 * functions keep no state of their own.
 */
#pragma once
// The audio internal calls (registered under their managed names while the
// scripting runtime starts). Declared here so that tests can call them.
#include "Runtime/Nova/classes/ScriptingTypes.h"

#include <cstdint>

namespace AudioBindings
{
ScriptingStringPtr GetSpatializerPluginName();
ScriptingStringPtr GetAmbisonicDecoderPluginName();
ScriptingObjectPtr GetAudioListener();
float Clip_get_length(ScriptingObjectPtr self);
bool Clip_get_ambisonic(ScriptingObjectPtr self);
int Listener_GetNumExtensionProperties(ScriptingObjectPtr self);
// Names travel as int32_t values through `out`, and an index outside the list stores 0.
void Listener_ReadExtensionName(ScriptingObjectPtr self, int index, int32_t* out);
void Listener_ReadExtensionPropertyName(ScriptingObjectPtr self, int index, int32_t* out);
float Listener_ReadExtensionPropertyValue(ScriptingObjectPtr self, int index);
void Listener_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name);
float Source_get_volume(ScriptingObjectPtr self);
void Source_set_volume(ScriptingObjectPtr self, float value);
float Source_get_pitch(ScriptingObjectPtr self);
void Source_set_pitch(ScriptingObjectPtr self, float value);
ScriptingObjectPtr Source_get_clip(ScriptingObjectPtr self);
void Source_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip);
// `delay` counts samples at 44100 per second; any value but 0 also logs a deprecation warning.
void Source_Play(ScriptingObjectPtr self, uint64_t delay);
void Source_Stop(ScriptingObjectPtr self);
void Source_Pause(ScriptingObjectPtr self);
bool Source_get_isPlaying(ScriptingObjectPtr self);
void Source_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale);
void Source_set_playOnAwake(ScriptingObjectPtr self, bool value);
bool Source_get_spatializeInternal(ScriptingObjectPtr self);
int Source_GetNumExtensionProperties(ScriptingObjectPtr self);
void Source_ReadExtensionName(ScriptingObjectPtr self, int index, int32_t* out);
void Source_ReadExtensionPropertyName(ScriptingObjectPtr self, int index, int32_t* out);
float Source_ReadExtensionPropertyValue(ScriptingObjectPtr self, int index);
void Source_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name);

// Has to run before managed code makes the first of these calls.
void RegisterInternalCalls();
} // namespace AudioBindings
