#pragma once
// The audio classes registered once per test process, a manager started on a
// WAV output that follows a clock the test moves, and game objects with audio
// components.
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/support/AudioKitTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace audiotest
{
// The engine clock the kit's headless output follows, in nanoseconds.
extern uint64_t g_ClockNanoseconds;
inline uint64_t TestClock()
{
    return g_ClockNanoseconds;
}

// Creates and starts an audio manager; edit lets a test change the settings first.
AudioManager* StartManager(const std::string& wavName, const std::function<void(AudioManager&)>& edit = {});
void StopManager();

// Advances the engine clock to the given output frame (48 kHz) and runs the
// audio frame step, which mixes up to there.
void RunAudioTo(uint64_t frame, int rate = 48000);

GameObject* MakeObject(const char* name, const Vector3f& position);
AudioClip* MakeClip(const std::string& path, int channels, int frequency, float lengthSeconds, int loadType = 0);
void DestroyAll();
} // namespace audiotest
