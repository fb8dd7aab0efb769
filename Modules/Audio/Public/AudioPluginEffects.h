#pragma once
// Audio effects that native plug-ins deliver as plain definition records: the
// manager's list of known effects, their instances as kit DSPs with a state
// per instance, and the lookups of the configured spatializer and
// ambisonic decoder.
#include "platform/audiokit/AudioKit.h"

#include <cstdint>
#include <vector>

struct AudioPluginEffectState;

typedef int32_t (*AudioPluginCreateCallback)(AudioPluginEffectState* state);
typedef int32_t (*AudioPluginReleaseCallback)(AudioPluginEffectState* state);
typedef int32_t (*AudioPluginResetCallback)(AudioPluginEffectState* state);
typedef int32_t (*AudioPluginProcessCallback)(AudioPluginEffectState* state, float* in, float* out, uint32_t length,
                                              int32_t inChannels, int32_t outChannels);
typedef int32_t (*AudioPluginSetPositionCallback)(AudioPluginEffectState* state, uint32_t position);
typedef int32_t (*AudioPluginSetFloatCallback)(AudioPluginEffectState* state, int32_t index, float value);
typedef int32_t (*AudioPluginGetFloatCallback)(AudioPluginEffectState* state, int32_t index, float* value,
                                               char* valueText);
typedef int32_t (*AudioPluginGetFloatBufferCallback)(AudioPluginEffectState* state, const char* name, float* buffer,
                                                     int32_t count);

struct AudioPluginParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(AudioPluginParameterDefinition) == 64, "a parameter definition is 64 bytes");

enum AudioPluginEffectFlags : uint64_t
{
    kAudioPluginSideChain = 1,
    kAudioPluginSpatializer = 2,
    kAudioPluginAmbisonicDecoder = 4,
    // The spatializer scales its input by the source's audibility itself.
    kAudioPluginAppliesAudibility = 8,
};

struct AudioPluginEffectDefinition
{
    uint32_t structSize;      // 136
    uint32_t paramStructSize; // 64
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioPluginCreateCallback create;
    AudioPluginReleaseCallback release;
    AudioPluginResetCallback reset;
    AudioPluginProcessCallback process;
    AudioPluginSetPositionCallback setPosition;
    AudioPluginParameterDefinition* parameters;
    AudioPluginSetFloatCallback setFloatParameter;
    AudioPluginGetFloatCallback getFloatParameter;
    AudioPluginGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioPluginEffectDefinition) == 136, "the definition record is 136 bytes");

struct AudioPluginHostState;
struct AudioPluginEffectRef;

// A spatializer may take over the distance attenuation: called with the
// unit's state, where to put the result, the distance and the engine's own
// attenuation; 0 means the result stands.
typedef int32_t (*AudioPluginDistanceAttenuationCallback)(AudioPluginEffectState* state, float* result, float distance,
                                                          float attenuation);

// What a spatializer unit reads of its source each update, as the plug-in
// sees it (its float pointer); the source writes whole values in this order.
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioPluginDistanceAttenuationCallback distanceAttenuation;
};
static_assert(sizeof(AudioSpatializerData) == 152, "the spatializer's block is 152 bytes");

// An ambisonic decoder's block: the same, then the output channel count (float
// index 38), and the decoder parameters the source keeps between channels
// (infinity = not set yet).
struct AudioAmbisonicData
{
    AudioSpatializerData block{};
    int32_t outputChannelCount = 0;
    std::vector<float> parameters;
};
struct AudioPluginEffect;

// What a plug-in's callbacks see of an instance (the first 80 bytes), then
// the engine's own links.
struct AudioPluginEffectState
{
    uint32_t structSize; // 80
    int32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    AudioPluginHostState* hostState;
    float* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostInterface; // 66560
    void* callerData;
    AudioPluginEffect* effect; // a counted reference: the instance outlives its list entry
    AudioKit::DSP* dsp;
    bool ownsSpatializerData; // false when the block was lent (a decoder's)
};

struct AudioPluginEffect;

struct AudioPluginEffectRef
{
    AudioPluginEffect* effect;
    bool invalid;
    bool seen;
    int32_t pluginHandle; // a kit plug-in handle, 0 = none
};

// The definitions native plug-ins deliver: each registered plug-in reports its
// count and array of definition pointers.
typedef int32_t (*AudioPluginEffectSource)(AudioPluginEffectDefinition*** definitions);
void RegisterAudioPluginEffectSource(AudioPluginEffectSource source);
void UnregisterAudioPluginEffectSource(AudioPluginEffectSource source);

const AudioPluginEffectDefinition& GetEffectDefinition(const AudioPluginEffectRef& ref);
int32_t GetEffectReferenceCount(const AudioPluginEffectRef& ref);
// The flags of the effect an instance runs (0 for a state without one).
uint64_t GetPluginEffectFlags(const AudioPluginEffectState& state);

// Refreshes the manager's list and returns it (count 0 and null while audio
// is disabled or the list is empty).
int32_t RefreshPluginEffects(AudioPluginEffectRef*** entries);
// Every effect whose flags share a bit with the mask, in list order; returns the count.
int32_t CollectPluginEffects(uint64_t mask, AudioPluginEffectRef** out, int32_t capacity);
AudioPluginEffectRef* FindSpatializerPlugin();
AudioPluginEffectRef* FindAmbisonicDecoderPlugin(uint64_t mask);
// The configured names when they resolve to an effect, else "".
const char* GetSpatializerPluginName();
const char* GetAmbisonicDecoderPluginName();

// lentData: a block the caller owns and keeps alive as long as the unit (an
// ambisonic decoder's); without one a spatializer gets a block of its own.
AudioKit::DSP* InstantiatePluginEffect(AudioPluginEffectRef& ref, AudioKit::System* system, void* effectData,
                                       float* sideChainBuffer, void* callerData, float** spatializerData = nullptr,
                                       float* lentData = nullptr);
// An entry outside the manager's list, for effects the engine defines itself.
AudioPluginEffectRef* NewPluginEffectRef(const AudioPluginEffectDefinition& definition);
void ReleasePluginEffectRef(AudioPluginEffectRef* ref);
// Drops every entry of the list (the manager's shut-down).
void ClearPluginEffects();
