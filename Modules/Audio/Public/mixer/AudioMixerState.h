#pragma once
// A mixer's run time over the kit: its constant data (groups, effects,
// snapshots, exposed parameters), the kit objects built from it, and the
// per-frame step that blends parameter values and applies them.
//
// Index: constant data; run-time state; create / update / release; group
// lookups, muting, bypass and suspension; parameters and snapshots; meters.
#include "Modules/Audio/Public/mixer/AudioMixerFader.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "platform/audiokit/AudioKit.h"

#include <cstdint>

// ---- constant data (read only while a run time uses it)
enum MixerEffectKind : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectKitDefault = -1, // the kit's built-in type 1
    kMixerEffectPluginBase = 1000
};

struct MixerGroupConstant
{
    int32_t parent; // -1 for group 0, the root
    int32_t volumeParameter;
    int32_t pitchParameter;
    bool bypassEffects;
    uint32_t id[4];
    uint32_t nameOffset; // into MixerConstantData::groupNames
};

struct MixerEffectConstant
{
    int32_t kind;
    int32_t group;
    int32_t sendTarget;        // effect index, -1 = none
    int32_t mixLevelParameter; // -1 = none
    int32_t secondLevel;       // effect index whose level scales the dry path, -1 = none
    bool bypass;
    uint32_t firstParameter; // into MixerConstantData::effectParameters
    uint32_t parameterCount;
};

struct MixerParameterOverride
{
    int32_t parameter;
    int32_t transitionType;
};

struct MixerSnapshotConstant
{
    int32_t transitionType;
    uint32_t firstOverride; // into MixerConstantData::overrides
    uint32_t overrideCount;
};

struct MixerConstantData
{
    explicit MixerConstantData(MemoryLabel label = kMemAudio);

    dynamic_array<MixerGroupConstant> groups;
    dynamic_array<char> groupNames; // NUL-terminated texts one after another
    dynamic_array<MixerEffectConstant> effects;
    dynamic_array<int32_t> effectParameters;
    dynamic_array<char> effectNames; // plug-in names: kind k >= 1000 names entry k - 1000
    int32_t sendBufferCount = 0;
    int32_t parameterCount = 0;
    dynamic_array<MixerSnapshotConstant> snapshots;
    dynamic_array<float> snapshotValues; // parameterCount floats per snapshot
    dynamic_array<MixerParameterOverride> overrides;
    dynamic_array<int32_t> exposedParameters;

    const char* GroupName(int32_t group) const;
    // The n-th NUL-terminated name of the plug-in list, or null.
    const char* EffectName(int32_t index) const;
    // Every index refers inside its array; checked before a run time is built.
    bool IsValid() const;
};

// ---- run-time state
struct MixerEffectRuntime
{
    AudioKit::DSP* dsp;
    AudioKit::DSPConnection* wet;
    AudioKit::DSPConnection* dry;
    float level;
    float* sendBuffer;
    MixerSendLevel sendLevel; // what a "Send" instance reads
};

enum MixerBlendMode : int32_t
{
    kMixerBlendToSnapshot = 0,
    kMixerBlendDirect = 1
};

struct AudioMixerRuntime
{
    MemoryLabel label;
    int32_t groupCount, effectCount, parameterCount, exposedCount;
    AudioKit::ChannelGroup** groups;
    AudioKit::DSP** vuFaders;
    MixerFaderState* faderA; // per group, its "EmbeddedFader"
    MixerFaderState* faderB; // per group, its "VUFader"
    MixerEffectRuntime* effects;
    uint8_t* muted;
    float* sendBuffers;
    float* startValues;
    float* currentValues;
    float* lastApplied;
    uint8_t* changed;
    float* targetValues;
    float* exposedValues; // minus infinity = not set by a script
    float progress;
    float transitionTime;
    MixerBlendMode blendMode;
    int32_t targetSnapshot;
    int32_t startSnapshot;
    AudioKit::ChannelGroup* muteGroup;
    const MixerConstantData* constant;
};

enum MixerCreateFlags : uint32_t
{
    kMixerMaySuspend = 1
};

// Null when the constant data is not valid or the kit refuses its groups.
AudioMixerRuntime* CreateMixerRuntime(const MixerConstantData& constant, AudioKit::System* system, MemoryLabel label,
                                      int32_t startSnapshot, uint32_t flags);
// suspendLevel: 0 when the mixer never suspends, else the power below which
// an idle mixer suspends.
void UpdateMixerRuntime(const MixerConstantData& constant, AudioMixerRuntime& state, AudioKit::System* system,
                        float deltaTime, float suspendLevel);
void ReleaseMixerRuntime(AudioMixerRuntime* state, const MixerConstantData& constant, AudioKit::System* system);

int32_t FindGroupIndex(const MixerConstantData& constant, const uint32_t id[4]);
AudioKit::ChannelGroup* GetGroupChannelGroup(const MixerConstantData& constant, const AudioMixerRuntime& state,
                                             const uint32_t id[4]);
void AttachToMixerRoot(const AudioMixerRuntime& state, AudioKit::ChannelGroup* parent);
void ApplyEffectBypass(const MixerConstantData& constant, AudioMixerRuntime& state);
void SetGroupMuted(const MixerConstantData& constant, AudioMixerRuntime& state, int32_t group, bool muted);
void SetMixerSuspended(AudioMixerRuntime& state, bool suspend);
bool IsMixerSuspended(const AudioMixerRuntime& state);
bool IsAnyChannelPlaying(AudioKit::ChannelGroup* group);

// Parameters and snapshots, set on the main thread and applied by the next update.
// A script's value for an exposed parameter; minus infinity gives the
// parameter back to the snapshots. False for an unknown index.
bool SetExposedParameter(AudioMixerRuntime& state, int32_t exposed, float value);
// Blends from the current values to a snapshot over the given seconds.
bool TransitionToSnapshot(const MixerConstantData& constant, AudioMixerRuntime& state, int32_t snapshot, float seconds);
// Blends from the current values straight to the given values (one per parameter).
void TransitionToValues(AudioMixerRuntime& state, const float* values, float seconds);
float GetMixerParameterValue(const AudioMixerRuntime& state, int32_t parameter);

// Metering: a group's "VUFader" meters while its metering is on (the
// root's is on from the start).
void SetGroupMetering(AudioMixerRuntime& state, int32_t group, bool on);
MixerMeterReading GetGroupMeter(const AudioMixerRuntime& state, int32_t group);
