/*
 * Gives a reverb zone its kit reverb and keeps position, distances and character up to date. The
 * stored presets are computed once from a small table of traits and then shared by the zones.
 * Create makes the kit object and ends in Apply, which pushes the zone's current fields and is
 * also the per-frame update. Release must come before Create when the kit reverb has to be made
 * anew, because Create keeps one that exists.
 */
#include "Modules/Audio/Public/AudioReverbZone.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "engine/objects/transform/Transform.h"

#include <algorithm>
#include <array>

namespace
{
const char* const kFile = "Modules/Audio/Public/AudioReverbZone";

// Each stored preset from three traits: the space's size in metres, how much
// its surfaces damp the high end (0 hard to 1 soft) and how enclosed it is (0
// open air to 1 closed); the kit's properties follow from them.
struct PresetTraits
{
    float size, damping, enclosure;
};
// Row i - 1 belongs to preset i, since preset 0 is built separately; 26 rows make up presets 1 to
// 26.
constexpr PresetTraits kTraits[AudioReverbZoneEntry::kPresetCount - 1] = {
    {1.5f, 0.7f, 1.0f},     {2.0f, 0.2f, 1.0f},    {2.5f, 0.8f, 1.0f},   {3.5f, 0.5f, 1.0f},   {4.5f, 0.3f, 1.0f},
    {6.0f, 0.4f, 1.0f},     {7.0f, 0.1f, 1.0f},    {9.0f, 0.35f, 1.0f},  {12.0f, 0.2f, 1.0f},  {16.0f, 0.3f, 1.0f},
    {20.0f, 0.15f, 1.0f},   {26.0f, 0.25f, 0.9f},  {34.0f, 0.2f, 0.9f},  {45.0f, 0.3f, 0.85f}, {60.0f, 0.25f, 0.8f},
    {3.0f, 0.9f, 0.6f},     {5.0f, 0.5f, 0.5f},    {8.0f, 0.6f, 0.45f},  {10.0f, 0.4f, 0.4f},  {14.0f, 0.7f, 0.35f},
    {18.0f, 0.55f, 0.3f},   {25.0f, 0.65f, 0.25f}, {35.0f, 0.75f, 0.2f}, {50.0f, 0.6f, 0.15f}, {70.0f, 0.8f, 0.1f},
    {100.0f, 0.85f, 0.05f},
};

// Limits a level to -10000 to 1000 and drops the fraction toward zero, so -252.5 becomes -252.
int ClampMillibels(float v)
{
    return int(std::clamp(v, -10000.0f, 1000.0f));
}

// Derives the kit's properties from the traits. Preset 1 (size 1.5, damping 0.7, enclosure 1) gets
// Room -300, a decay of 0.15 + 0.12 * 1.5 = 0.33 seconds, Reflections -252 and Reverb 262.
AudioKit::ReverbProperties FromTraits(int32_t index, const PresetTraits& t)
{
    const float crossing = t.size / 343.0f; // seconds for sound to cross the space
    AudioKit::ReverbProperties p{};
    p.Instance = 0;
    p.Environment = index;
    p.EnvSize = t.size;
    p.EnvDiffusion = 0.5f + 0.5f * t.enclosure;
    p.Room = ClampMillibels(-300.0f - 1500.0f * (1.0f - t.enclosure));
    // Damping counts squared, so soft surfaces cut far more than hard ones: 0.2 gives about -260
    // and 0.8 about -2660.
    p.RoomHF = ClampMillibels(-4000.0f * t.damping * t.damping - 100.0f);
    p.RoomLF = 0;
    p.DecayTime = std::clamp((0.15f + 0.12f * t.size) * (0.4f + 0.6f * t.enclosure), 0.1f, 20.0f);
    p.DecayHFRatio = std::clamp(1.2f - t.damping, 0.1f, 2.0f);
    p.DecayLFRatio = 1.0f;
    p.Reflections = ClampMillibels(-200.0f - 35.0f * t.size - 800.0f * (1.0f - t.enclosure));
    p.ReflectionsDelay = std::min(0.3f, 0.5f * crossing);
    // Large open spaces lose most: size 100 with enclosure 0.05 gives about 300 - 2500 - 1140 =
    // -3340.
    p.Reverb = ClampMillibels(300.0f - 25.0f * t.size - 1200.0f * (1.0f - t.enclosure));
    // Spaces above 34.3 metres reach the 0.1 second cap, as 34.3 / 343 = 0.1.
    p.ReverbDelay = std::min(0.1f, crossing);
    p.ModulationTime = 0.25f;
    p.ModulationDepth = 0.0f;
    p.HFReference = 5000.0f;
    p.LFReference = 250.0f;
    p.Diffusion = 100.0f * (0.3f + 0.7f * t.enclosure);
    p.Density = 100.0f;
    return p;
}

std::array<AudioKit::ReverbProperties, AudioReverbZoneEntry::kPresetCount> BuildPresets()
{
    std::array<AudioKit::ReverbProperties, AudioReverbZoneEntry::kPresetCount> presets{};
    // Preset 0 is the silent one: no room and no reverb.
    presets[0] = FromTraits(0, {1.0f, 0.0f, 1.0f});
    // -10000 is also the floor of ClampMillibels, so no computed preset can be quieter.
    presets[0].Room = presets[0].RoomHF = presets[0].Reflections = presets[0].Reverb = -10000;
    for (int32_t i = 1; i < AudioReverbZoneEntry::kPresetCount; ++i)
        presets[size_t(i)] = FromTraits(i, kTraits[i - 1]);
    return presets;
}
} // namespace

// Builds the table on the first call and clamps the index, so -3 gives preset 0 and 40 gives
// preset 26. The reference stays valid for the rest of the run.
const AudioKit::ReverbProperties& AudioReverbZoneEntry::GetPreset(int32_t index)
{
    static const std::array<AudioKit::ReverbProperties, kPresetCount> s_Presets = BuildPresets();
    return s_Presets[size_t(std::clamp(index, 0, kPresetCount - 1))];
}

// Does nothing without a manager, with audio disabled or without a kit system. With a reverb
// already present it skips the creation but still activates and applies it.
void AudioReverbZoneEntry::Create()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !m->GetFMODSystem())
        return;
    AudioKit::System* system = m->GetFMODSystem();
    if (!reverb && !ReportKitResult(system->createReverb(&reverb), kFile, __LINE__,
                                    "GetAudioManager().GetFMODSystem()->createReverb(&m_FMODReverb)"))
        reverb = nullptr;
    if (!reverb)
        return;
    ReportKitResult(reverb->setActive(true), kFile, __LINE__, "m_FMODReverb->setActive(true)");
    m->RerouteReverbUnits();
    Apply();
    ReportKitResult(system->update(), kFile, __LINE__, "GetAudioManager().GetFMODSystem()->update()");
}

void AudioReverbZoneEntry::Apply()
{
    if (!reverb)
        return;
    const Vector3f p = positionSource ? positionSource->GetPosition() : Vector3f(0, 0, 0);
    const AudioKit::Vector position{p.x, p.y, p.z};
    ReportKitResult(reverb->set3DAttributes(&position, minDistance, maxDistance), kFile, __LINE__,
                    "m_FMODReverb->set3DAttributes(&pos, m_MinDistance, m_MaxDistance)");
    AudioKit::ReverbProperties properties = userProperties;
    // A preset outside 0 to 26, negative ones included, leaves the zone's own values in place.
    if (preset >= 0 && preset < kPresetCount)
        properties = GetPreset(preset);
    ReportKitResult(reverb->setProperties(&properties), kFile, __LINE__, "m_FMODReverb->setProperties(&prop)");
}

void AudioReverbZoneEntry::Release()
{
    if (!reverb)
        return;
    ReportKitResult(reverb->release(), kFile, __LINE__, "m_FMODReverb->release()");
    // Cleared even if the kit reported an error, so a second Release does nothing and Create can
    // start afresh.
    reverb = nullptr;
}
