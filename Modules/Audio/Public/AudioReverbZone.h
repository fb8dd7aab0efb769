#pragma once
// One reverb zone as the audio manager keeps it: a kit reverb placed at a
// transform's position with a minimum and maximum distance, its character
// taken from one of the stored presets or, above them, from the zone's own
// values. The manager creates, updates, re-creates (after a reset) and
// releases the kit reverb; the zone's owner links and unlinks it.
#include "Modules/Audio/Public/sound/AudioKitReport.h"
#include "platform/audiokit/AudioKit.h"

#include <cstdint>

class Transform;

struct AudioReverbZoneEntry
{
    // The stored presets: 0 is silent, 1 to 26 rise from a small room to a wide space.
    static constexpr int32_t kPresetCount = 27;
    static const AudioKit::ReverbProperties& GetPreset(int32_t index);

    AudioListNode<AudioReverbZoneEntry> node{this};
    const Transform* positionSource = nullptr; // the origin without one
    float minDistance = 10.0f;
    float maxDistance = 15.0f;
    int32_t preset = 1;
    AudioKit::ReverbProperties userProperties{}; // used for presets past the stored ones
    AudioKit::Reverb* reverb = nullptr;

    // Makes the kit reverb when there is none, switches it on, hangs it where
    // the manager's reverb units go and applies the zone.
    void Create();
    // Position and distances, then the preset's properties.
    void Apply();
    void Release();
    // The per-frame update: the zone follows its position source.
    void Update() { Apply(); }
};
