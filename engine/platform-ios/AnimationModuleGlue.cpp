/*
 * Connects the animation module to the player by registering its classes and script calls and then
 * filling the director's table of host functions. The director calls those functions whenever it
 * needs a value, so each one looks its manager up at that moment and falls back to a neutral value
 * if there is none. The audio entries are set by a separate function.
 */
#include "engine/platform-ios/AnimationModuleGlue.h"

#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorInternalCalls.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/animation/director/PlayableScriptBindings.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/time/TimeManager.h"

namespace
{
float TimeScale()
{
    TimeManager* t = GetTimeManagerPtr();
    // Without a time manager the scale is 1 while the deltas below are 0: time is unscaled but
    // does not advance.
    return t ? t->GetTimeScale() : 1.0f;
}
float FrameDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().deltaTime : 0.0f;
}
float FrameUnscaledDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameClock().unscaledDeltaTime : 0.0f;
}
float FixedDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFixedDeltaTime() : 0.0f;
}
// The audio module is looked up on every read: it may come and go, and an
// absent one reads as a clock that stands at 0.
uint64_t AudioDspClock()
{
    IAudio* audio = GetAudioInterface();
    return audio ? audio->GetDSPClock() : 0;
}
uint32_t AudioSampleRate()
{
    IAudio* audio = GetAudioInterface();
    const int rate = audio ? audio->GetOutputSampleRate() : 0;
    // The module reports a signed rate; a negative one becomes 0 here, where a bare cast would
    // turn -1 into 4294967295.
    return rate > 0 ? uint32_t(rate) : 0u;
}
uint32_t AudioBufferLength()
{
    IAudio* audio = GetAudioInterface();
    const int length = audio ? audio->GetDSPBufferLength() : 0;
    return length > 0 ? uint32_t(length) : 0u;
}
bool DeviceValid()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device && device->IsValidState();
}
} // namespace

void RegisterAnimationModuleWithPlayer()
{
    RegisterAnimationClasses();
    RegisterAnimationModule();
    RegisterAnimatorInternalCalls();
    RegisterPlayableInternalCalls();
    DirectorHostServices& host = GetDirectorHostServices();
    host.timeScale = &TimeScale;
    host.frameDeltaTime = &FrameDelta;
    host.frameUnscaledDeltaTime = &FrameUnscaledDelta;
    host.fixedDeltaTime = &FixedDelta;
    host.isInPlayModeThisFrame = &IsInPlayModeThisFrame;
    host.isRenderingEnabled = &IsRenderingEnabled;
    host.isGraphicsDeviceValid = &DeviceValid;
    ConnectDirectorClockToAudio(host);
}

// Writes the three audio entries and leaves the rest of the table alone, so it can also be applied
// to a table that is already filled.
void ConnectDirectorClockToAudio(DirectorHostServices& host)
{
    host.dspClock = &AudioDspClock;
    host.outputSampleRate = &AudioSampleRate;
    host.dspBufferSize = &AudioBufferLength;
}
