#pragma once
// The stored class ids of the audio classes.
#include <cstdint>

constexpr int32_t kAudioClassID_AudioManager = 11;
constexpr int32_t kAudioClassID_AudioListener = 81;
constexpr int32_t kAudioClassID_AudioSource = 82;
constexpr int32_t kAudioClassID_AudioClip = 83;
constexpr int32_t kAudioClassID_AudioBehaviour = 180;
constexpr int32_t kAudioClassID_SampleClip = 271;
