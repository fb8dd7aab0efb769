/*
 * Builds and drives the run time of an audio mixer from constant data that is checked first.
 * CreateMixerRuntime turns the groups and effects into kit objects and then calls
 * UpdateMixerRuntime, which blends parameter values, compares them with those last applied and
 * pushes the changed ones to the faders, mix levels and effects. Transitions and exposed
 * parameters only write into the shared state, so they are heard after the next update. Fader
 * states, send levels and send buffers live in the run time's own arrays and are used by the
 * effect instances, so release lets go of the instances before it frees the arrays.
 */
#include "Modules/Audio/Public/mixer/AudioMixerState.h"

#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

// ---- constant data

MixerConstantData::MixerConstantData(MemoryLabel label)
    : groups(label), groupNames(label), effects(label), effectParameters(label), effectNames(label), snapshots(label),
      snapshotValues(label), overrides(label), exposedParameters(label)
{
}

namespace
{
// Despite its name it takes a byte offset, not an index. It returns a text only if a terminator
// lies inside the array, so callers can run strlen on the result without reading past the end.
const char* NthText(const dynamic_array<char>& texts, uint32_t offset)
{
    if (offset >= texts.size() || !std::memchr(texts.data() + offset, 0, texts.size() - offset))
        return nullptr;
    return texts.data() + offset;
}
} // namespace

// Returns null for an index out of range or a name that has no terminator in the table.
const char* MixerConstantData::GroupName(int32_t group) const
{
    if (group < 0 || size_t(group) >= groups.size())
        return nullptr;
    return NthText(groupNames, groups[size_t(group)].nameOffset);
}

const char* MixerConstantData::EffectName(int32_t index) const
{
    // Effect names have no offset table, so the texts before the wanted one are walked. With
    // "Echo" and "Gate" stored one after the other, index 1 skips 4 characters and a terminator
    // and reads at offset 5.
    uint32_t offset = 0;
    for (int32_t i = 0; i < index; ++i)
    {
        const char* name = NthText(effectNames, offset);
        // Running out of texts before reaching the index ends the walk with null.
        if (!name)
            return nullptr;
        offset += uint32_t(std::strlen(name)) + 1;
    }
    // A negative index skips the loop, so it has to be turned away here or it would yield the
    // first name.
    return index < 0 ? nullptr : NthText(effectNames, offset);
}

// CreateMixerRuntime refuses data that fails here, and later code indexes groups, effects,
// overrides and parameters without testing again. A new index field in the constant data needs its
// own check in this method.
bool MixerConstantData::IsValid() const
{
    const int32_t g = int32_t(groups.size()), e = int32_t(effects.size()), p = parameterCount;
    // An index of -1 means that no parameter is attached; ParameterChanged then answers false and
    // ParameterValue gives 0.
    auto parameterOk = [p](int32_t i) { return i >= -1 && i < p; };
    // The snapshot values form one table with a row of p values for each snapshot, so 3 snapshots
    // of 10 parameters need exactly 30 values.
    if (g == 0 || p < 0 || sendBufferCount < 0 || snapshots.empty() ||
        snapshotValues.size() != snapshots.size() * size_t(p))
        return false;
    for (int32_t i = 0; i < g; ++i)
    {
        const MixerGroupConstant& gr = groups[size_t(i)];
        // parents come before their children, so the tree has no cycle
        if ((i == 0 ? gr.parent != -1 : (gr.parent < 0 || gr.parent >= i)) || !parameterOk(gr.volumeParameter) ||
            !parameterOk(gr.pitchParameter) || !GroupName(i))
            return false;
    }
    for (int32_t i = 0; i < e; ++i)
    {
        const MixerEffectConstant& ef = effects[size_t(i)];
        // For the send target and the second level -1 means none. The end of the parameter range
        // is summed in size_t, so that a large start plus a count does not wrap in 32 bits before
        // the comparison.
        if (ef.group < 0 || ef.group >= g || ef.sendTarget < -1 || ef.sendTarget >= e || ef.secondLevel < -1 ||
            ef.secondLevel >= e || !parameterOk(ef.mixLevelParameter) ||
            size_t(ef.firstParameter) + ef.parameterCount > effectParameters.size())
            return false;
    }
    for (int32_t index : effectParameters)
        if (index < 0 || index >= p)
            return false;
    for (const MixerSnapshotConstant& s : snapshots)
        if (size_t(s.firstOverride) + s.overrideCount > overrides.size())
            return false;
    for (const MixerParameterOverride& o : overrides)
        if (o.parameter < 0 || o.parameter >= p)
            return false;
    for (int32_t index : exposedParameters)
        if (index < 0 || index >= p)
            return false;
    return true;
}

// ---- kit calls

namespace
{
// The run time prints kit failures on the console and carries on.
bool MixerCheck(AudioKit::Result result, int line)
{
    // Returns whether the call succeeded, so a check can also stand inside a condition, as in
    // SetMixerSuspended.
    if (result == AudioKit::kOK)
        return true;
    std::printf("FMOD error in %s line %d: code=%s (%d)\n", "Modules/Audio/Public/mixer/AudioMixerState.cpp", line,
                AudioKit::ResultText(result), int(result));
    return false;
}
// A macro, so that __LINE__ is the line of the kit call and not one inside MixerCheck.
#define MIXER_CHECK(call) MixerCheck((call), __LINE__)

void MixerError(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the message at 511 characters and still terminates it.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogReport(text, 0, "", 0, kLogModeError);
}

// Gives zeroed, constructed items in blocks aligned to at least 16 bytes. A count of 0 gives null,
// which FreeArray accepts, so a mixer without effects or exposed parameters needs no special case.
template <typename T> T* AllocateArray(MemoryLabel label, size_t count)
{
    if (count == 0)
        return nullptr;
    void* block = AllocateWithLabel(sizeof(T) * count, alignof(T) > 16 ? alignof(T) : 16, label, 0, __FILE__, __LINE__);
    std::memset(block, 0, sizeof(T) * count);
    T* items = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (items + i) T();
    return items;
}

// The count only decides how many destructors run; the block itself is freed for any count as long
// as the pointer is not null.
template <typename T> void FreeArray(MemoryLabel label, T* items, size_t count)
{
    if (!items)
        return;
    for (size_t i = 0; i < count; ++i)
        items[i].~T();
    FreeWithLabel(items, label);
}

// A built-in effect instance: the list entry lives only while instantiating;
// the instance keeps its own reference to the effect.
AudioKit::DSP* InstantiateBuiltIn(const AudioPluginEffectDefinition& definition, AudioKit::System* system,
                                  void* effectData, float* sideChain)
{
    AudioPluginEffectRef* ref = NewPluginEffectRef(definition);
    AudioKit::DSP* dsp = InstantiatePluginEffect(*ref, system, effectData, sideChain, nullptr);
    ReleasePluginEffectRef(ref);
    return dsp;
}

// Refreshes the effect list and returns the first entry whose name matches. At most 32 characters
// are compared, so two names that differ only after that count as the same. No reference is taken
// for the caller, and callers here do not release the entry.
AudioPluginEffectRef* FindPluginEffectNamed(const char* name)
{
    if (!name)
        return nullptr;
    AudioPluginEffectRef** entries = nullptr;
    const int32_t count = RefreshPluginEffects(&entries);
    for (int32_t i = 0; i < count; ++i)
        if (std::strncmp(GetEffectDefinition(*entries[i]).name, name, 32) == 0)
            return entries[i];
    return nullptr;
}

// Decides which effects own a send buffer. Ducking and receive always do, a plug-in does if its
// definition has the side-chain flag, and other kit effects do not. A send is not counted, because
// it writes into the buffer of its target.
bool TakesSideChain(const MixerConstantData& constant, const MixerEffectConstant& effect)
{
    if (effect.kind == kMixerEffectDuckVolume || effect.kind == kMixerEffectReceive)
        return true;
    if (effect.kind < kMixerEffectPluginBase)
        return false;
    AudioPluginEffectRef* ref = FindPluginEffectNamed(constant.EffectName(effect.kind - kMixerEffectPluginBase));
    return ref && (GetEffectDefinition(*ref).flags & kAudioPluginSideChain);
}

float ParameterValue(const AudioMixerRuntime& state, int32_t index)
{
    return index >= 0 && index < state.parameterCount ? state.currentValues[index] : 0.0f;
}

bool ParameterChanged(const AudioMixerRuntime& state, int32_t index)
{
    return index >= 0 && index < state.parameterCount && state.changed[index];
}

// Effects of kind 0 and above are bypassed when their level is 0, when their group bypasses its
// effects or when their own bypass is set. A send is bypassed only at level 0, whatever the two
// bypass settings say, and the remaining built-in kinds are not bypassed here.
bool EffectBypassed(const MixerConstantData& constant, const AudioMixerRuntime& state, int32_t i)
{
    const MixerEffectConstant& e = constant.effects[size_t(i)];
    const float level = state.effects[i].level;
    const bool levelled = e.kind >= 0 || (e.kind == kMixerEffectSend && level == 0.0f);
    return levelled && (level == 0.0f || constant.groups[size_t(e.group)].bypassEffects || e.bypass);
}
} // namespace

// ---- create / update / release

AudioMixerRuntime* CreateMixerRuntime(const MixerConstantData& constant, AudioKit::System* system, MemoryLabel label,
                                      int32_t startSnapshot, uint32_t flags)
{
    // Nothing has been allocated yet, so a plain null return leaks nothing.
    if (!system || !constant.IsValid())
        return nullptr;
    const int32_t G = int32_t(constant.groups.size()), E = int32_t(constant.effects.size());
    const int32_t P = constant.parameterCount, X = int32_t(constant.exposedParameters.size());
    const int32_t S = int32_t(constant.snapshots.size());

    // 1. the arrays, zeroed
    auto* state = AllocateArray<AudioMixerRuntime>(label, 1);
    state->label = label;
    state->groupCount = G;
    state->effectCount = E;
    state->parameterCount = P;
    state->exposedCount = X;
    // The run time keeps a pointer to the constant data and not a copy, so that data has to
    // outlive it.
    state->constant = &constant;
    state->groups = AllocateArray<AudioKit::ChannelGroup*>(label, size_t(G));
    state->vuFaders = AllocateArray<AudioKit::DSP*>(label, size_t(G));
    state->faderA = AllocateArray<MixerFaderState>(label, size_t(G));
    state->faderB = AllocateArray<MixerFaderState>(label, size_t(G));
    state->effects = AllocateArray<MixerEffectRuntime>(label, size_t(E));
    state->muted = AllocateArray<uint8_t>(label, size_t(G));
    state->startValues = AllocateArray<float>(label, size_t(P));
    state->currentValues = AllocateArray<float>(label, size_t(P));
    state->lastApplied = AllocateArray<float>(label, size_t(P));
    state->changed = AllocateArray<uint8_t>(label, size_t(P));
    state->targetValues = AllocateArray<float>(label, size_t(P));
    state->exposedValues = AllocateArray<float>(label, size_t(X));
    // A valid mixer has at least one snapshot, so the upper bound is never below 0. With 3
    // snapshots a request for 7 starts in snapshot 2.
    state->startSnapshot = std::clamp(startSnapshot, 0, S - 1);

    // 2. the group that holds everything silent
    MIXER_CHECK(system->createChannelGroup("MuteGroup", &state->muteGroup));
    // The root group is hung under this muted group in step 4 and stays silent until
    // AttachToMixerRoot gives it another parent. GetGroupChannelGroup also returns it in place of
    // a muted group.
    if (state->muteGroup)
        MIXER_CHECK(state->muteGroup->setMute(true));

    // 3. the output format
    int rate = 0, outputChannels = 0;
    if (system->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != AudioKit::kOK ||
        rate <= 0 || outputChannels <= 0)
    {
        // Each value is replaced only if it is unusable: a rate of 44100 reported with 0 channels
        // stays 44100 and gets 8 channels.
        rate = rate > 0 ? rate : 48000;
        outputChannels = outputChannels > 0 ? outputChannels : 8;
    }
    unsigned bufferLength = 0;
    int bufferCount = 0;
    MIXER_CHECK(system->getDSPBufferSize(&bufferLength, &bufferCount));

    // 4. the groups and their tree
    for (int32_t g = 0; g < G; ++g)
    {
        MixerFaderState& b = state->faderB[g];
        // At first each group's gain belongs to this fader at the end of its chain; an embedded
        // fader takes it over in step 6.
        b.flags.fetch_or(kMixerFaderApplyGain);
        // Every group's meter is ready, so switching it on later only sets a flag.
        InitializeMixerMeter(b, rate);
        // The root is metered from the start because the suspension test in UpdateMixerRuntime
        // reads its RMS level.
        if (g == 0)
            b.flags.fetch_or(kMixerFaderMeter);
        MIXER_CHECK(system->createChannelGroup(constant.GroupName(g), &state->groups[g]));
    }
    for (int32_t g = 0; g < G; ++g)
    {
        AudioKit::ChannelGroup* parent = g == 0 ? state->muteGroup : state->groups[constant.groups[size_t(g)].parent];
        if (parent && state->groups[g])
            MIXER_CHECK(parent->addGroup(state->groups[g]));
    }
    // Without a root group the mixer has nothing to attach or play through. Release skips null
    // pointers, so it can take down this half-built state.
    if (!state->groups[0])
    {
        ReleaseMixerRuntime(state, constant, system);
        return nullptr;
    }

    // 5. send buffers for every effect that reads one
    const size_t slice = size_t(bufferLength) * size_t(outputChannels);
    // All send buffers share one block, cut into slices of one mixing block each. With 1024
    // samples and 2 channels a slice is 2048 floats, and the third buffer starts at float 4096.
    state->sendBuffers = AllocateArray<float>(label, slice * size_t(constant.sendBufferCount));
    int32_t nextBuffer = 0;
    for (int32_t i = 0; i < E; ++i)
        if (TakesSideChain(constant, constant.effects[size_t(i)]) && nextBuffer < constant.sendBufferCount)
            state->effects[i].sendBuffer = state->sendBuffers + slice * size_t(nextBuffer++);

    // 6. the effects
    for (int32_t i = 0; i < E; ++i)
    {
        // Send buffers were handed out in a pass of their own, since a send may come before its
        // target in the effect list and needs the target's buffer when it is instantiated.
        const MixerEffectConstant& e = constant.effects[size_t(i)];
        MixerEffectRuntime& r = state->effects[i];
        AudioKit::ChannelGroup* group = state->groups[e.group];
        if (!group)
            continue;
        switch (e.kind)
        {
        case kMixerEffectDuckVolume:
        case kMixerEffectReceive:
            r.dsp = InstantiateBuiltIn(e.kind == kMixerEffectDuckVolume ? GetMixerDuckVolumeDefinition()
                                                                        : GetMixerReceiveDefinition(),
                                       system, nullptr, r.sendBuffer);
            break;
        case kMixerEffectSend:
            if (e.sendTarget >= 0 && state->effects[e.sendTarget].sendBuffer)
            {
                // The send shares the slice of its target. If the target has none, no instance is
                // made and the failure is reported below the switch.
                r.sendBuffer = state->effects[e.sendTarget].sendBuffer;
                r.dsp = InstantiateBuiltIn(GetMixerSendDefinition(), system, &r.sendLevel, r.sendBuffer);
            }
            break;
        case kMixerEffectEmbeddedFader:
        {
            // The embedded fader applies the group volume at its own place in the chain. The gain
            // flag therefore moves from the group's last fader to this one; if both kept it, the
            // volume would be applied twice.
            MixerFaderState& a = state->faderA[e.group];
            InitializeMixerMeter(a, rate);
            r.dsp = InstantiateBuiltIn(GetMixerEmbeddedFaderDefinition(), system, &a, nullptr);
            a.flags.fetch_or(kMixerFaderApplyGain);
            state->faderB[e.group].flags.fetch_and(~uint32_t(kMixerFaderApplyGain));
            if (r.dsp)
                MIXER_CHECK(r.dsp->setBypass(true));
            break;
        }
        default:
            // The kit default is created as kit type 1, while the other kinds below the plug-in
            // base are passed on as the kit's own type number.
            if (e.kind == kMixerEffectKitDefault || (e.kind >= 1 && e.kind < kMixerEffectPluginBase))
            {
                if (system->createDSPByType(e.kind == kMixerEffectKitDefault ? 1 : e.kind, &r.dsp) != AudioKit::kOK ||
                    !r.dsp)
                {
                    r.dsp = nullptr;
                    MixerError("Could not initialise internal audio effect");
                }
            }
            else if (e.kind >= kMixerEffectPluginBase)
            {
                // Kinds from the plug-in base upwards are indices into the effect names: base + 2
                // is the third name.
                const char* name = constant.EffectName(e.kind - kMixerEffectPluginBase);
                AudioPluginEffectRef* ref = FindPluginEffectNamed(name);
                if (ref)
                    r.dsp = InstantiatePluginEffect(*ref, system, nullptr, r.sendBuffer, nullptr);
                if (!r.dsp)
                {
                    MixerError("Audio effect %s could not be found. Check that the project contains the correct "
                               "native audio plugin libraries and that the importer settings are set up "
                               "correctly.",
                               name ? name : "");
                    // Goes on with the next effect, not just out of the switch, so that a missing
                    // plug-in is not reported a second time below.
                    continue;
                }
            }
            break;
        }
        // An effect that could not be made is left out and the rest of the mixer is still built,
        // which is why later steps test dsp for null.
        if (!r.dsp)
        {
            MixerError("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not "
                       "seem to support it.\n",
                       int(e.kind));
            continue;
        }
        // Full level until a mix level is applied. An effect without a mix level parameter keeps
        // this 1, so EffectBypassed does not take it for silent.
        r.level = 1.0f;
        MIXER_CHECK(group->addDSP(r.dsp, nullptr));
    }

    // 7. the group faders, last in each chain
    for (int32_t g = 0; g < G; ++g)
    {
        MixerFaderState& b = state->faderB[g];
        // A group gets this last fader only if the fader has work to do, either applying the gain
        // or metering. A group with an embedded fader and no meter goes without.
        if (!(b.flags.load() & (kMixerFaderApplyGain | kMixerFaderMeter)) || !state->groups[g])
            continue;
        state->vuFaders[g] = InstantiateBuiltIn(GetMixerVUFaderDefinition(), system, &b, nullptr);
        if (state->vuFaders[g])
        {
            MIXER_CHECK(state->vuFaders[g]->setBypass(true));
            MIXER_CHECK(state->groups[g]->addDSP(state->vuFaders[g], nullptr));
        }
    }

    // 8. wet and dry paths around every effect with a mix level
    for (int32_t i = 0; i < E; ++i)
    {
        const MixerEffectConstant& e = constant.effects[size_t(i)];
        MixerEffectRuntime& r = state->effects[i];
        // Runs after all chains are complete, because it asks the kit for the neighbours of each
        // effect. The existing connection to the output becomes the wet path, and a new one from
        // input straight to output becomes the dry path. Kinds below the embedded fader get
        // neither.
        if (!r.dsp || e.mixLevelParameter < 0 || e.kind < kMixerEffectEmbeddedFader)
            continue;
        AudioKit::DSP* input = nullptr;
        AudioKit::DSP* output = nullptr;
        MIXER_CHECK(r.dsp->getInput(0, &input, nullptr));
        MIXER_CHECK(r.dsp->getOutput(0, &output, &r.wet));
        if (input && output)
            MIXER_CHECK(output->addInput(input, &r.dry));
    }

    // 9. parameters start from the first snapshot
    for (int32_t p = 0; p < P; ++p)
    {
        // Negative infinity differs from any finite value, so the first update sees each such
        // parameter as changed and applies it.
        state->lastApplied[p] = -std::numeric_limits<float>::infinity();
        state->startValues[p] = constant.snapshotValues[size_t(p)];
        state->currentValues[p] = state->startValues[p];
    }
    for (int32_t x = 0; x < X; ++x)
        state->exposedValues[x] = -std::numeric_limits<float>::infinity();
    // Progress 1 with no transition time lets the first update land on the start snapshot at once
    // instead of blending towards it.
    state->progress = 1.0f;
    state->transitionTime = 0.0f;
    state->blendMode = kMixerBlendToSnapshot;
    // A mixer starts in the snapshot it was asked to start in.
    state->targetSnapshot = state->startSnapshot;

    // 10. everything runs from here on
    for (int32_t i = 0; i < E; ++i)
        if (state->effects[i].dsp)
            MIXER_CHECK(state->effects[i].dsp->setBypass(false));
    for (int32_t g = 0; g < G; ++g)
        if (state->vuFaders[g])
            MIXER_CHECK(state->vuFaders[g]->setBypass(false));

    // 11.
    if (flags & kMixerMaySuspend)
        state->faderB[0].flags.fetch_or(kMixerFaderMaySuspend);

    // 12. apply every value once
    UpdateMixerRuntime(constant, *state, system, 0.0f, 10000.0f);
    // The update just made already ran the suspension test with a level of 10000, so a mixer that
    // may suspend can come back suspended if nothing is playing yet.
    return state;
}

// Works in a fixed order: values are computed first, then compared with those last applied, then
// pushed, and only then remembered. Remembering them earlier would hide changes from the steps
// that push them. The suspend level is compared with the root's RMS level.
void UpdateMixerRuntime(const MixerConstantData& constant, AudioMixerRuntime& state, AudioKit::System*, float deltaTime,
                        float suspendLevel)
{
    const int32_t P = state.parameterCount;
    // 1. progress
    if (state.transitionTime <= 0.0f)
        state.progress = 1.0f;
    else
        state.progress += deltaTime / state.transitionTime;
    // Keeps a long frame from overshooting: progress 0.9 plus a step of 0.25 ends at 1, not 1.15.
    state.progress = std::min(state.progress, 1.0f);

    // 2. current values
    const float t = state.progress;
    if (state.blendMode == kMixerBlendDirect)
    {
        // A direct blend is linear for all parameters: from 2 to 6 at t = 0.25 gives 3.
        for (int32_t p = 0; p < P; ++p)
            state.currentValues[p] = state.startValues[p] + t * (state.targetValues[p] - state.startValues[p]);
    }
    else
    {
        const MixerSnapshotConstant& s = constant.snapshots[size_t(state.targetSnapshot)];
        // Start of the target snapshot's row: snapshot 2 of a mixer with 10 parameters begins at
        // value 20.
        const float* values = constant.snapshotValues.data() + size_t(state.targetSnapshot) * size_t(P);
        for (int32_t p = 0; p < P; ++p)
            state.currentValues[p] = MixerBlendValue(s.transitionType, state.startValues[p], values[p], t);
        for (uint32_t k = 0; k < s.overrideCount; ++k)
        {
            // An override blends again from the same start value with its own curve, so it
            // replaces the result of the loop above and does not add to it.
            const MixerParameterOverride& o = constant.overrides[size_t(s.firstOverride + k)];
            state.currentValues[o.parameter] =
                MixerBlendValue(o.transitionType, state.startValues[o.parameter], values[o.parameter], t);
        }
    }

    // 3. scripts override exposed parameters
    for (int32_t x = 0; x < state.exposedCount; ++x)
        if (state.exposedValues[x] != -std::numeric_limits<float>::infinity())
            state.currentValues[constant.exposedParameters[size_t(x)]] = state.exposedValues[x];

    // 4. what changed since the last application
    for (int32_t p = 0; p < P; ++p)
        state.changed[p] = state.currentValues[p] != state.lastApplied[p];

    // 5. group volumes and pitches
    for (int32_t g = 0; g < state.groupCount; ++g)
    {
        const MixerGroupConstant& gr = constant.groups[size_t(g)];
        AudioKit::ChannelGroup* group = state.groups[g];
        if (ParameterChanged(state, gr.volumeParameter))
        {
            // Volumes are kept in decibels and faders work with gains; -80 dB or below becomes
            // exactly 0.
            const float gain = MixerDecibelsToGain(ParameterValue(state, gr.volumeParameter));
            // Only the fader that holds the gain flag takes the volume: the embedded one if the
            // group has it, otherwise the last one. The target gain is atomic because the mixing
            // thread uses it.
            for (MixerFaderState* fader : {&state.faderA[g], &state.faderB[g]})
                if (fader->flags.load(std::memory_order_relaxed) & kMixerFaderApplyGain)
                {
                    fader->targetGain.store(gain, std::memory_order_relaxed);
                    if (group)
                        MIXER_CHECK(group->setAudibilityFactor(gain));
                }
        }
        if (group && ParameterChanged(state, gr.pitchParameter))
            MIXER_CHECK(group->setPitch(ParameterValue(state, gr.pitchParameter)));
    }

    // 6. mix levels
    for (int32_t i = 0; i < state.effectCount; ++i)
    {
        const MixerEffectConstant& e = constant.effects[size_t(i)];
        MixerEffectRuntime& r = state.effects[i];
        // An index of -1 never counts as changed, so effects without a mix level are passed over
        // here.
        if (!r.dsp || !ParameterChanged(state, e.mixLevelParameter))
            continue;
        const float level = MixerDecibelsToGain(ParameterValue(state, e.mixLevelParameter));
        r.level = level;
        // The built-in send was given the address of this field as its effect data and picks the
        // new level up from there.
        r.sendLevel.level.store(level, std::memory_order_relaxed);
        if (r.wet)
            MIXER_CHECK(r.wet->setMix(level));
        if (r.dry)
        {
            float other = 1.0f;
            if (e.secondLevel >= 0 && state.effects[e.secondLevel].dry)
            {
                // the referenced level is kept as a gain; at -80 dB or below it is 0
                other = state.effects[e.secondLevel].level;
            }
            // The dry path carries what the wet path leaves, scaled by the second level if there
            // is one. A level of 0.25 gives wet 0.25 and dry 0.75; with a second level of 0.5 the
            // dry part is 0.375.
            MIXER_CHECK(r.dry->setMix((1.0f - level) * other));
        }
        bool bypass = false;
        // The level has just changed, so the effect may have become silent or audible again. The
        // kit is called only if its state differs from the wanted one.
        if (r.dsp->getBypass(&bypass) == AudioKit::kOK && bypass != EffectBypassed(constant, state, i))
            MIXER_CHECK(r.dsp->setBypass(!bypass));
    }

    // 7. effect parameters
    for (int32_t i = 0; i < state.effectCount; ++i)
    {
        const MixerEffectConstant& e = constant.effects[size_t(i)];
        AudioKit::DSP* dsp = state.effects[i].dsp;
        if (!dsp)
            continue;
        for (uint32_t k = 0; k < e.parameterCount; ++k)
        {
            // k is the position within the effect, which the kit expects, while p is the index in
            // the mixer's own value table.
            const int32_t p = constant.effectParameters[size_t(e.firstParameter + k)];
            if (!state.changed[p])
                continue;
            const AudioKit::Result result = dsp->setParameter(int(k), state.currentValues[p]);
            // A value the effect rejects as an invalid float is passed over without a message;
            // other failures are reported.
            if (result != AudioKit::kErrInvalidFloat)
                MIXER_CHECK(result);
        }
    }

    // 8.
    std::copy(state.currentValues, state.currentValues + P, state.lastApplied);

    // 9. suspension
    if (IsAnyChannelPlaying(state.groups[0]))
        SetMixerSuspended(state, false);
    else
    {
        MixerFaderState& root = state.faderB[0];
        // Suspends only if nothing is playing, the root may suspend, its level is below the limit
        // and the countdown has run out.
        if ((root.flags.load(std::memory_order_relaxed) & kMixerFaderMaySuspend) &&
            suspendLevel > root.rmsLevel.load(std::memory_order_relaxed) &&
            root.suspendCountdown.load(std::memory_order_relaxed) == 0)
        {
            // With -1 the test for 0 fails on later updates, so the mixer is not suspended again
            // and again. Waking sets a fresh countdown.
            root.suspendCountdown.store(-1, std::memory_order_relaxed);
            SetMixerSuspended(state, true);
        }
    }
}

void ReleaseMixerRuntime(AudioMixerRuntime* state, const MixerConstantData&, AudioKit::System* system)
{
    if (!state)
        return;
    // Copied out first, because the state is freed with this label too.
    const MemoryLabel label = state->label;
    // Instances go first: they were created with pointers to fader states, send levels and send
    // buffers in the arrays freed further down.
    for (int32_t i = 0; i < state->effectCount; ++i)
        if (state->effects[i].dsp)
            MIXER_CHECK(state->effects[i].dsp->release());
    // children before parents, so no group hands its children to the kit's master
    for (int32_t g = state->groupCount - 1; g >= 0; --g)
    {
        if (state->vuFaders[g])
            MIXER_CHECK(state->vuFaders[g]->release());
        if (state->groups[g])
            MIXER_CHECK(state->groups[g]->release());
    }
    if (state->muteGroup)
        MIXER_CHECK(state->muteGroup->release());
    // Updates the kit after the releases and before the memory those instances were using is
    // freed.
    if (system)
        MIXER_CHECK(system->update());
    const size_t G = size_t(state->groupCount), P = size_t(state->parameterCount);
    FreeArray(label, state->groups, G);
    FreeArray(label, state->vuFaders, G);
    FreeArray(label, state->faderA, G);
    FreeArray(label, state->faderB, G);
    FreeArray(label, state->effects, size_t(state->effectCount));
    FreeArray(label, state->muted, G);
    // The number of floats was not stored. Zero is enough, since floats need no destructor and the
    // block is freed anyway.
    FreeArray(label, state->sendBuffers, 0);
    FreeArray(label, state->startValues, P);
    FreeArray(label, state->currentValues, P);
    FreeArray(label, state->lastApplied, P);
    FreeArray(label, state->changed, P);
    FreeArray(label, state->targetValues, P);
    FreeArray(label, state->exposedValues, size_t(state->exposedCount));
    FreeArray(label, state, 1);
}

// ---- lookups, muting, bypass, suspension

int32_t FindGroupIndex(const MixerConstantData& constant, const uint32_t id[4])
{
    // Compares all 16 bytes of the id in a linear search and returns the first match, or -1.
    for (size_t g = 0; g < constant.groups.size(); ++g)
        if (std::memcmp(constant.groups[g].id, id, sizeof(uint32_t) * 4) == 0)
            return int32_t(g);
    return -1;
}

AudioKit::ChannelGroup* GetGroupChannelGroup(const MixerConstantData& constant, const AudioMixerRuntime& state,
                                             const uint32_t id[4])
{
    const int32_t g = FindGroupIndex(constant, id);
    if (g < 0)
        return nullptr;
    // Muting leaves the group tree as it is; this lookup just hands out the silent group instead.
    // A group pointer fetched before the mute still names the real group.
    return state.muted[g] ? state.muteGroup : state.groups[g];
}

void AttachToMixerRoot(const AudioMixerRuntime& state, AudioKit::ChannelGroup* parent)
{
    // Moves the root out from under the silent group, which is what makes the mixer audible.
    if (parent && state.groups[0])
        MIXER_CHECK(parent->addGroup(state.groups[0]));
}

// Needed after a bypass setting in the constant data changes, because UpdateMixerRuntime compares
// the bypass state only for effects whose mix level has changed.
void ApplyEffectBypass(const MixerConstantData& constant, AudioMixerRuntime& state)
{
    for (int32_t i = 0; i < state.effectCount; ++i)
    {
        AudioKit::DSP* dsp = state.effects[i].dsp;
        bool bypass = false;
        if (dsp && dsp->getBypass(&bypass) == AudioKit::kOK && bypass != EffectBypassed(constant, state, i))
            MIXER_CHECK(dsp->setBypass(!bypass));
    }
}

void SetGroupMuted(const MixerConstantData& constant, AudioMixerRuntime& state, int32_t group, bool muted)
{
    if (group < 0 || group >= state.groupCount)
        return;
    state.muted[group] = muted ? 1 : 0;
    for (int32_t i = 0; i < state.effectCount; ++i)
    {
        const MixerEffectConstant& e = constant.effects[size_t(i)];
        // Built-in effects have negative kinds and are skipped, as their user data is not to be
        // flagged here.
        if (e.group != group || e.kind < 0 || !state.effects[i].dsp)
            continue;
        void* user = nullptr;
        if (state.effects[i].dsp->getUserData(&user) != AudioKit::kOK || !user)
            continue;
        // the plug-in reads its flags on the mixing thread
        auto* plugin = static_cast<AudioPluginEffectState*>(user);
        // Atomic read-modify-write keeps the other flag bits intact while the mixing thread is
        // using them.
        if (muted)
            __atomic_fetch_or(&plugin->flags, 4u, __ATOMIC_RELAXED);
        else
            __atomic_fetch_and(&plugin->flags, ~4u, __ATOMIC_RELAXED);
    }
}

void SetMixerSuspended(AudioMixerRuntime& state, bool suspend)
{
    AudioKit::DSP* head = nullptr;
    // Without a root group or its head there is nothing to switch, and the countdown is left alone
    // too.
    if (!state.groups[0] || !MIXER_CHECK(state.groups[0]->getDSPHead(&head)) || !head)
        return;
    if (!suspend)
    {
        // every wake holds the mixer awake for a second after the last
        // sound, so tails of effects are heard out
        AudioKit::System* system = nullptr;
        int rate = 0;
        // The countdown is in samples, so one second is the sample rate, for example 48000. If
        // either query fails, the countdown keeps its value but the head is still made active
        // below.
        if (MIXER_CHECK(head->getSystemObject(&system)) && system &&
            MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr)))
            state.faderB[0].suspendCountdown.store(rate, std::memory_order_relaxed);
    }
    MIXER_CHECK(head->setActive(!suspend));
}

bool IsMixerSuspended(const AudioMixerRuntime& state)
{
    AudioKit::DSP* head = nullptr;
    // Starts as true, so a mixer whose root or head cannot be reached counts as not suspended.
    bool active = true;
    if (state.groups[0] && state.groups[0]->getDSPHead(&head) == AudioKit::kOK && head)
        head->getActive(&active);
    return !active;
}

// Searches the group's own channels first and then its child groups recursively, stopping at the
// first one that plays. On the root group this covers the whole mixer.
bool IsAnyChannelPlaying(AudioKit::ChannelGroup* group)
{
    if (!group)
        return false;
    int channels = 0, groups = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        AudioKit::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == AudioKit::kOK && channel &&
            channel->isPlaying(&playing) == AudioKit::kOK && playing)
            return true;
    }
    group->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i)
    {
        AudioKit::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == AudioKit::kOK && IsAnyChannelPlaying(child))
            return true;
    }
    return false;
}

// ---- parameters and snapshots

bool SetExposedParameter(AudioMixerRuntime& state, int32_t exposed, float value)
{
    // NaN is refused because it never equals itself: the parameter would count as changed on each
    // update and be sent again every time.
    if (exposed < 0 || exposed >= state.exposedCount || std::isnan(value))
        return false;
    // The value then wins over any snapshot or transition. Storing negative infinity clears it,
    // since the update reads that as not set.
    state.exposedValues[exposed] = value;
    return true;
}

bool TransitionToSnapshot(const MixerConstantData& constant, AudioMixerRuntime& state, int32_t snapshot, float seconds)
{
    if (snapshot < 0 || size_t(snapshot) >= constant.snapshots.size())
        return false;
    // Starts from the values in force now, script overrides included, so interrupting a transition
    // causes no jump. A volume on its way from 0 to -20 dB that has reached -10 continues from
    // -10.
    std::copy(state.currentValues, state.currentValues + state.parameterCount, state.startValues);
    state.blendMode = kMixerBlendToSnapshot;
    state.targetSnapshot = snapshot;
    state.progress = 0.0f;
    // With 2 seconds and updates of 0.5 seconds progress grows by 0.25 and ends at the fourth
    // update. Zero or less makes the next update jump to the target.
    state.transitionTime = seconds;
    return true;
}

void TransitionToValues(AudioMixerRuntime& state, const float* values, float seconds)
{
    std::copy(state.currentValues, state.currentValues + state.parameterCount, state.startValues);
    // The caller must supply one value for each parameter of the mixer. They are copied, so the
    // caller's array is not needed afterwards.
    std::copy(values, values + state.parameterCount, state.targetValues);
    // This mode stays in force after the transition ends, until TransitionToSnapshot is called.
    state.blendMode = kMixerBlendDirect;
    state.progress = 0.0f;
    state.transitionTime = seconds;
}

float GetMixerParameterValue(const AudioMixerRuntime& state, int32_t parameter)
{
    // Gives the value computed by the last update, not one set since then. An index out of range
    // gives 0, which can also be a real value.
    return ParameterValue(state, parameter);
}

// ---- meters

void SetGroupMetering(AudioMixerRuntime& state, int32_t group, bool on)
{
    if (group < 0 || group >= state.groupCount)
        return;
    // The meter was initialized when the mixer was created, so an atomic flag change is enough
    // while the mixing thread runs.
    MixerFaderState& b = state.faderB[group];
    if (on)
        b.flags.fetch_or(kMixerFaderMeter);
    else
        b.flags.fetch_and(~uint32_t(kMixerFaderMeter));
}

MixerMeterReading GetGroupMeter(const AudioMixerRuntime& state, int32_t group)
{
    // An unknown group gives an empty reading instead of an error.
    if (group < 0 || group >= state.groupCount)
        return {};
    return ReadMixerMeter(state.faderB[group]);
}
